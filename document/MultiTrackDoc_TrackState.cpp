// Track state, grouping and mixer operations: mute, solo and arming stay consistent (solo
// wins over mute, grouped tracks follow each other, one armed track unless ASIO is in use),
// and the engine plays what ApplySolo derives from them.
#include "MultiTrackDoc.h"

#include "DocumentHost.h"
#include "KvSSException.h"
#include "LevelConversion.h"
#include "ViewGeometry.h"

#include <cmath>

namespace {

// Reads one flag bit from a track, giving 0 both for a null track and when the query fails, so a
// caller cannot tell "flag clear" apart from "no track".
LONG TestFlag(IMtTrack* track, DWORD flag)
{
    LONG value = 0;
    if (!track || FAILED(track->TestFlag(flag, &value)))
        return 0;
    return value;
}

} // namespace

// Converts a track position to the engine's track id, which GetLeadTrack uses to find a track
// again after others are inserted or removed; -1 passes through, a failed lookup gives -1, and
// with no engine the result is 0.
int CNyMultiTrackDoc::GetTrackId(int index)
{
    if (!m_engine)
        return 0;
    if (index == -1)
        return -1;
    LONG id = -1;
    return SUCCEEDED(m_engine->TrackIndexToId(index, &id)) ? id : -1;
}

// Inverse of GetTrackId, with the same handling of -1, a failed lookup and a missing engine.
int CNyMultiTrackDoc::GetTrackIndex(int id)
{
    if (!m_engine)
        return 0;
    if (id == -1)
        return -1;
    LONG index = -1;
    return SUCCEEDED(m_engine->TrackIdToIndex(id, &index)) ? index : -1;
}

// Returns the track's length and writes its span as [offset, offset + length); a negative or
// unknown index leaves both outputs at 0 and returns 0.
int64_t CNyMultiTrackDoc::GetTrackSpan(int index, int64_t* start, int64_t* end)
{
    *start = *end = 0;
    IMtTrack* track = index < 0 ? nullptr : GetTrack(index);
    if (!track)
        return 0;
    LONGLONG offset = 0, length = 0;
    track->GetStartOffset(&offset);
    track->GetLength(&length);
    *start = offset;
    *end = offset + length;
    return length;
}

// A null track or a failed read both give a zeroed record, so callers see group 0 and colour 0
// rather than stale data.
MtGroupRecord CNyMultiTrackDoc::ReadGroupRecord(IMtTrack* track)
{
    MtGroupRecord record{};
    if (track && FAILED(track->GetGroupRecord(&record)))
        record = MtGroupRecord{};
    return record;
}

int CNyMultiTrackDoc::GetTrackGroup(int index)
{
    IMtTrack* track = GetTrack(index);
    return track ? ReadGroupRecord(track).group : -1;
}

// Read-modify-write, so the colour stored in the same record is kept when only the group changes.
void CNyMultiTrackDoc::SetTrackGroup(IMtTrack* track, int group)
{
    if (!track)
        return;
    MtGroupRecord record = ReadGroupRecord(track);
    record.group = group;
    track->SetGroupRecord(&record);
}

// A stored colour of 0 counts as unset: the skin colour is written back into the record, so later
// reads return it directly.
COLORREF CNyMultiTrackDoc::GetTrackColor(IMtTrack* track)
{
    COLORREF fallback = GetDocumentHost().SkinColorAt(1);
    if (!track)
        return fallback;
    MtGroupRecord record = ReadGroupRecord(track);
    if (record.colour == 0) {
        record.colour = fallback;
        track->SetGroupRecord(&record);
    }
    return record.colour;
}

// Read-modify-write, so the group stored in the same record is kept when only the colour changes.
void CNyMultiTrackDoc::SetTrackColor(IMtTrack* track, COLORREF colour)
{
    if (!track)
        return;
    MtGroupRecord record = ReadGroupRecord(track);
    record.colour = colour;
    track->SetGroupRecord(&record);
}

BOOL CNyMultiTrackDoc::GetTrackFlag(int index, DWORD flag)
{
    return TestFlag(GetTrack(index), flag) != 0;
}

void CNyMultiTrackDoc::SetTrackFlag(int index, DWORD flag, BOOL value)
{
    if (IMtTrack* track = GetTrack(index))
        track->SetFlag(flag, value ? 1 : 0);
}

// True only when the track exists, the query succeeds and the engine reports the track silenced;
// this is the state the engine plays, not the mute flag.
BOOL CNyMultiTrackDoc::IsTrackSilenced(int index)
{
    IMtTrack* track = GetTrack(index);
    LONG silenced = 0;
    return track && SUCCEEDED(track->IsSilenced(&silenced)) && silenced;
}

void CNyMultiTrackDoc::SetTrackSilenced(int index, BOOL value)
{
    if (IMtTrack* track = GetTrack(index))
        track->SetSilenced(value ? 1 : 0);
}

void CNyMultiTrackDoc::ApplyTrackFlag32(int index, BOOL value)
{
    if (IMtTrack* track = GetTrack(index))
        track->ApplyFurtherState(value ? 1 : 0);
}

// Unlike the flag accessors, this throws when the track is missing (E_POINTER) or has no envelope
// set (E_NOINTERFACE), and also when the envelope read fails.
float CNyMultiTrackDoc::GetTrackLevel(int index, LONG kind, int64_t position)
{
    IMtTrack* track = GetTrack(index);
    if (!track)
        throw CKvSSException(E_POINTER);
    ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(track);
    if (!envelopes)
        throw CKvSSException(E_NOINTERFACE);
    float value = 0.0f;
    ThrowIfFailed(envelopes->GetValueAt(kind, position, &value));
    return value;
}

IMtEnvelope* CNyMultiTrackDoc::GetTrackEditInterface(int index, LONG kind)
{
    IMtTrack* track = GetTrack(index);
    if (!track)
        throw CKvSSException(E_POINTER);
    ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(track);
    if (!envelopes)
        throw CKvSSException(E_NOINTERFACE);
    ComRef<IMtEnvelope> envelope;
    ThrowIfFailed(envelopes->GetEnvelope(kind, envelope.Out()));
    // The track keeps its envelope alive; the caller holds no reference.
    return envelope.Get();
}

int CNyMultiTrackDoc::GetMasterVolume()
{
    float volume = 1.0f;
    if (!m_engine || FAILED(m_engine->GetMasterVolume(&volume)))
        volume = 1.0f;
    return LevelStep(volume);
}

// The level is scaled by 1/10000 before it reaches the engine, so 10000 gives a gain of 1.0 and
// 5000 gives 0.5.
void CNyMultiTrackDoc::SetMasterVolume(int level)
{
    if (m_engine)
        m_engine->SetMasterVolume(static_cast<float>(level * 0.0001));
    GetDocumentHost().UpdateMasterVolume();
}

CFadeHandleEditor* CNyMultiTrackDoc::GetHandleEditTrack(int index)
{
    // Checked against both the track count and the editor list size, because the two can differ
    // while tracks are added or removed.
    if (!m_handleEditors || index < 0 || index >= GetTrackCount() || index >= static_cast<int>(m_handleEditors->size()))
        return nullptr;
    return &(*m_handleEditors)[static_cast<size_t>(index)];
}

BOOL CNyMultiTrackDoc::HasEditHandles(int index)
{
    CFadeHandleEditor* editor = GetHandleEditTrack(index);
    // A single handle gives no segment to edit, so at least two handles are needed.
    return editor && editor->Handles().size() > 1;
}

void CNyMultiTrackDoc::SetFadeMode(int direction, int curve)
{
    m_fadeDirection = direction;
    m_fadeCurve = curve;
}

void CNyMultiTrackDoc::GetFadeMode(int* direction, int* curve) const
{
    *direction = m_fadeDirection;
    *curve = m_fadeCurve;
}

// Collects the run of tracks with zero extent at the end, in track order; with five tracks where
// only 3 and 4 are empty, the result is {3, 4}. Inserting at the front keeps that order while
// walking backwards.
void CNyMultiTrackDoc::GetEmptyTrailingTracks(std::vector<IMtTrack*>& tracks)
{
    tracks.clear();
    for (int i = GetTrackCount() - 1; i >= 0; --i) {
        if (GetTrackExtent(i, 0) != 0)
            break;
        tracks.insert(tracks.begin(), GetTrack(i));
    }
}

void CNyMultiTrackDoc::RepaintTrackState()
{
    if (ViewGeometry* view = GetMultiTrackView())
        view->RepaintTracks();
    GetDocumentHost().RefreshMixer(FALSE);
}

// First finds whether any track is soloed. If one is, every track without solo is silenced;
// otherwise exactly the muted tracks are silenced and each track's further-state flag is applied.
// The engine is called only where the silenced state changes.
void CNyMultiTrackDoc::ApplySolo()
{
    int count = GetTrackCount();
    bool solo = false;
    for (int i = 0; i < count && !solo; ++i)
        solo = GetTrackFlag(i, kMtFlagSolo) != 0;
    for (int i = 0; i < count; ++i) {
        bool silenced = IsTrackSilenced(i) != 0;
        bool wanted = solo ? !GetTrackFlag(i, kMtFlagSolo) : GetTrackFlag(i, kMtFlagMute) != 0;
        if (silenced != wanted)
            SetTrackSilenced(i, wanted);
        if (!solo)
            ApplyTrackFlag32(i, GetTrackFlag(i, kMtFlagFurther));
    }
}

void CNyMultiTrackDoc::SetTrackMute(int index, BOOL value)
{
    // Mute and solo exclude each other on a track, so muting always clears the track's solo.
    if (!CanMute())
        return;
    int count = GetTrackCount();
    // A negative index applies the mute value to every track, and no group handling is needed.
    if (index >= 0) {
        int group = GetTrackGroup(index);
        SetTrackFlag(index, kMtFlagMute, value);
        SetTrackFlag(index, kMtFlagSolo, FALSE);
        // With grouping on, every track that shares the clicked track's group takes the same mute
        // value and loses its solo.
        if (m_grouping) {
            for (int i = 0; i < count; ++i) {
                if (i == index || GetTrackGroup(i) != group)
                    continue;
                SetTrackFlag(i, kMtFlagMute, value);
                if (GetTrackFlag(i, kMtFlagSolo))
                    SetTrackFlag(i, kMtFlagSolo, FALSE);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            SetTrackFlag(i, kMtFlagMute, value);
            SetTrackFlag(i, kMtFlagSolo, FALSE);
        }
    }
    ApplySolo();
    RepaintTrackState();
}

void CNyMultiTrackDoc::SetTrackSolo(int index, BOOL value)
{
    // With grouping off this check always passes. With grouping on it needs at least two distinct
    // groups, because soloing a group that holds every track would solo all of them.
    if (!HasMultipleGroups())
        return;
    int count = GetTrackCount();
    int group = GetTrackGroup(index);
    SetTrackFlag(index, kMtFlagSolo, value);
    SetTrackFlag(index, kMtFlagMute, FALSE);
    // Grouped tracks follow the clicked track's solo value and have their mute cleared, mirroring
    // SetTrackMute.
    if (m_grouping) {
        for (int i = 0; i < count; ++i) {
            if (i == index || GetTrackGroup(i) != group)
                continue;
            SetTrackFlag(i, kMtFlagSolo, value);
            if (GetTrackFlag(i, kMtFlagMute))
                SetTrackFlag(i, kMtFlagMute, FALSE);
        }
    }
    if (value) {
        // Soloing every track solos nothing.
        bool all = count > 0;
        for (int i = 0; i < count && all; ++i)
            all = GetTrackFlag(i, kMtFlagSolo) != 0;
        if (all)
            for (int i = 0; i < count; ++i)
                SetTrackFlag(i, kMtFlagSolo, FALSE);
    }
    ApplySolo();
    RepaintTrackState();
}

void CNyMultiTrackDoc::SetTrackRecord(int index, BOOL value)
{
    DocumentHost& host = GetDocumentHost();
    // Arming is refused while the transport is busy.
    if (!IsEditable() || host.IsTransportBusy())
        return;
    RepaintTrackState();
    int count = GetTrackCount();
    // With ASIO several tracks may be armed at once. Monitoring is set up again only when the
    // armed set goes from empty to non-empty or back; if that fails, this track's previous flag is
    // restored and the error is shown.
    if (host.IsAsioInUse()) {
        bool anyBefore = false;
        for (int i = 0; i < count && !anyBefore; ++i)
            anyBefore = GetTrackFlag(i, kMtFlagRecord) != 0;
        BOOL previous = GetTrackFlag(index, kMtFlagRecord);
        SetTrackFlag(index, kMtFlagRecord, value);
        bool anyAfter = false;
        for (int i = 0; i < count && !anyAfter; ++i)
            anyAfter = GetTrackFlag(i, kMtFlagRecord) != 0;
        if (anyBefore != anyAfter) {
            HRESULT hr = host.SetupMonitoring();
            if (FAILED(hr)) {
                SetTrackFlag(index, kMtFlagRecord, previous);
                RefreshController();
                host.ShowErrorText(hr);
            }
        }
        RefreshController();
        RepaintTrackState();
        return;
    }
    // Without ASIO, a track that already holds audio must have the same channel count as the
    // recording format, which falls back to 2 channels. Every other track is then disarmed, so at
    // most one track is armed.
    if (value) {
        WORD recordChannels = 2;
        if (!m_engine || FAILED(m_engine->GetRecordChannels(&recordChannels)))
            recordChannels = 2;
        if (GetTrackChannels(index) != recordChannels && GetTrackExtent(index, 0) != 0) {
            host.ShowErrorText(kDocErrRecordChannels);
            return;
        }
        for (int i = 0; i < count; ++i)
            if (GetTrackFlag(i, kMtFlagRecord))
                SetTrackFlag(i, kMtFlagRecord, FALSE);
    }
    SetTrackFlag(index, kMtFlagRecord, value);
    RepaintTrackState();
}

HRESULT CNyMultiTrackDoc::CheckRecordTracks()
{
    // Only matters when recording while playing. With six or more tracks, an error is returned
    // unless at least one track is still empty.
    if (!GetDocumentHost().IsRecordWhilePlaying())
        return S_OK;
    int count = GetTrackCount();
    if (count < 6)
        return S_OK;
    for (int i = 0; i < count; ++i)
        if (GetTrackExtent(i, 0) == 0)
            return S_OK;
    return kDocErrNoMoreTracks;
}

// Keeps both the position and the engine id, so GetLeadTrack can follow the lead track when tracks
// are reordered.
void CNyMultiTrackDoc::RememberLeadTrack(int index)
{
    m_leadTrack = index;
    LONG id = -1;
    m_leadTrackId = m_engine && SUCCEEDED(m_engine->TrackIndexToId(index, &id)) ? id : -1;
}

int CNyMultiTrackDoc::GetLeadTrack() const
{
    if (!m_engine)
        return m_leadTrack;
    LONG index = -1;
    // Resolving the id also refreshes the cached index, which needs m_leadTrack to be writable
    // from this const method.
    if (m_leadTrackId != -1 && SUCCEEDED(m_engine->TrackIdToIndex(m_leadTrackId, &index)) && index >= 0)
        return m_leadTrack = index;
    // The lead track is gone: the track now at its place leads (the last one when it was last),
    // so that a group press never joins a track to the group of no track. Its id stays, so
    // that Undo of the deletion gives the lead back.
    LONG count = 0;
    if (FAILED(m_engine->GetTrackCount(&count)) || count <= 0)
        return 0;
    // Clamps the remembered position into the current tracks. A lead at index 4 with only four
    // tracks left gives 3, and a negative index gives 0.
    return m_leadTrack < 0 ? 0 : m_leadTrack < count ? m_leadTrack : count - 1;
}

void CNyMultiTrackDoc::SetLeadTrack(int index)
{
    RememberLeadTrack(index);
    GetDocumentHost().RefreshMixer(FALSE);
}

void CNyMultiTrackDoc::EnableGrouping(BOOL value)
{
    m_grouping = value ? 1 : 0;
    RepaintTrackState();
}

void CNyMultiTrackDoc::AssignGroupToLeadTrack(int index, BOOL useLead)
{
    // Joins the lead track's group, or otherwise takes a free group number so the track stands
    // alone.
    int group = useLead ? GetTrackGroup(GetLeadTrack()) : GetFreeGroupNumber();
    SetTrackGroup(GetTrack(index), group);
    RepaintTrackState();
}

void CNyMultiTrackDoc::BuildFadeHandles(int direction, int curve)
{
    if (!m_handleEditors)
        return;
    ViewGeometry* view = GetMultiTrackView();
    int count = GetTrackCount();
    // In edit mode 2, each track inside the selection gets flat handles at 1.0 at both ends of its
    // range, and the fade settings are ignored.
    if (view && view->GetEditMode() == 2) {
        for (int i = 0; i < count; ++i) {
            CFadeHandleEditor* editor = GetHandleEditTrack(i);
            if (!editor)
                continue;
            int64_t start = 0, end = 0;
            editor->Reset(-1);
            editor->GetRange(&start, &end);
            if (start < 0) // a track outside the selection: no handle to show or drag
                continue;
            editor->SetHandles(start, 1.0f);
            editor->SetHandles(end, 1.0f);
            editor->InvalidateTrack(1);
        }
        return;
    }
    // Only the sine and linear curves build handles; a linear fade is just the two end handles.
    if (curve != kCmdFadeSine && curve != kCmdFadeLinear)
        return;
    bool fadeIn = direction == kCmdFadeIn;
    float a = fadeIn ? 0.0f : 1.0f;
    float b = fadeIn ? 1.0f : 0.0f;
    for (int i = 0; i < count; ++i) {
        CFadeHandleEditor* editor = GetHandleEditTrack(i);
        if (!editor)
            continue;
        int64_t start = 0, end = 0;
        editor->Reset(-1);
        editor->GetRange(&start, &end);
        if (start < 0)
            continue;
        editor->SetHandles(start, a);
        editor->SetHandles(end, b);
        // Adds 90 handles at odd k from 1 to 179, each at start + (end - start) * k / 180. For a
        // fade-in at k = 1, sin(0.5π + π/180) gives percent 1; at k = 89 it gives 50; at k = 179
        // it gives 99. The 1.5π offset runs the same values in reverse for a fade-out. Ranges
        // under 3 samples keep only the end handles.
        if (curve == kCmdFadeSine && end - start >= 3) {
            for (int k = 1; k < 180; k += 2) {
                int64_t position = start + (end - start) * k / 180;
                double angle = (k / 180.0 + (fadeIn ? 0.5 : 1.5)) * 3.1415926535;
                int percent = 50 - static_cast<int>(std::sin(angle) * 50.0);
                editor->SetHandles(position, static_cast<float>(percent * 0.01));
            }
        }
        editor->InvalidateTrack(1);
    }
}

void CNyMultiTrackDoc::RefreshController()
{
    GetDocumentHost().RefreshController();
}

void CNyMultiTrackDoc::UpdateMixer()
{
    GetDocumentHost().RefreshMixer(TRUE);
}

BOOL CNyMultiTrackDoc::IsEditable()
{
    return !GetDocumentHost().IsTransportBusy();
}

BOOL CNyMultiTrackDoc::HasMultipleGroups()
{
    // With grouping off this always reports TRUE, so SetTrackSolo is never blocked. With grouping
    // on it needs two tracks whose group numbers differ.
    if (!m_grouping)
        return TRUE;
    int count = GetTrackCount();
    if (count <= 1)
        return FALSE;
    int first = GetTrackGroup(0);
    for (int i = 1; i < count; ++i)
        if (GetTrackGroup(i) != first)
            return TRUE;
    return FALSE;
}

BOOL CNyMultiTrackDoc::CanMute()
{
    return TRUE;
}
