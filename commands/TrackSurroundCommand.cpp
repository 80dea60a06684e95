/*
 * Reads and writes a track's surround placement (speaker mask, front-rear pan, centre and LFE
 * levels) as one value, and a command that sets it. Do reads the track's settings into m_old
 * before writing m_new, so Undo can put them back. Apply writes without reading, for Redo and
 * Undo.
 */
#include "TrackSurroundCommand.h"

#include "OperationEdge.h"
#include "TrackCommandSupport.h"

TrackSurround TrackSurround::Of(IMtTrack* track)
{
    TrackSurround s;
    DWORD mask = 0;
    ThrowIfFailed(track->GetSpeakerMask(&mask));
    s.speakerMask = mask;
    // The reads stop at the first failure, which is thrown.
    ThrowIfFailed(track->GetFrontRearPan(&s.frontRear));
    ThrowIfFailed(track->GetCenterLevel(&s.centre));
    ThrowIfFailed(track->GetLfeLevel(&s.lfe));
    return s;
}

void TrackSurround::ApplyTo(IMtTrack* track) const
{
    // Written in this order. A refused value throws and leaves the settings after it unwritten,
    // with the earlier ones already set.
    ThrowIfFailed(track->SetSpeakerMask(speakerMask));
    ThrowIfFailed(track->SetFrontRearPan(frontRear));
    ThrowIfFailed(track->SetCenterLevel(centre));
    ThrowIfFailed(track->SetLfeLevel(lfe));
}

bool TrackSurround::operator==(const TrackSurround& other) const
{
    // Floats compare exactly, so any change in a level makes the settings differ.
    return speakerMask == other.speakerMask && frontRear == other.frontRear && centre == other.centre &&
           lfe == other.lfe;
}

HRESULT TrackSurroundCommand::Do()
{
    return RunAtEdge([&] {
        ComRef<IMtTrack> track = TrackAt(m_document, m_trackIndex);
        m_old = TrackSurround::Of(track.Get());
        m_new.ApplyTo(track.Get());
        return S_OK;
    });
}

HRESULT TrackSurroundCommand::Apply(const TrackSurround& settings)
{
    return RunAtEdge([&] {
        settings.ApplyTo(TrackAt(m_document, m_trackIndex).Get());
        return S_OK;
    });
}
