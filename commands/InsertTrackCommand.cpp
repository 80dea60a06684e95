/*
 * Inserts one empty track with a given channel count into the document's track set, either at a
 * given index or appended at the end, and then selects it and gives it a default label. Do creates
 * the track and keeps a reference to it. Undo detaches that same track object and removes its
 * label. Redo attaches it again and restores the label. The track is therefore made only once and
 * reused on every later step.
 */
#include "TrackCommands.h"

#include "CommandSupport.h"
#include "OperationEdge.h"
#include "StreamChunkFile.h"
#include "TrackCommandSupport.h"

#include <cstring>

InsertTrackCommand::InsertTrackCommand(const char* name, CommandDocument* document, WORD channels, int trackIndex)
    : RecordedCommand(name), m_document(document), m_channels(channels), m_trackIndex(trackIndex)
{
}

void InsertTrackCommand::GiveLabelName(const char* name)
{
    // At most size-1 bytes are copied, so the final byte is never written and a longer name is cut
    // short.
    std::strncpy(m_labelName, name, sizeof m_labelName - 1);
}

int InsertTrackCommand::TargetIndex()
{
    // The index is used only when the command does not append. Otherwise the new track is the last
    // one: with 5 tracks after insertion, the target is 4.
    if (m_trackIndex >= 0 && !Appends())
        return m_trackIndex;
    return m_document->GetTrackCount() - 1;
}

void InsertTrackCommand::SelectOnly(int index)
{
    m_document->SetTrackSelected(-1, FALSE);
    m_document->SetTrackSelected(index, TRUE);
}

HRESULT InsertTrackCommand::Do()
{
    return RunAtEdge([&] {
        if (!m_document || !m_document->GetTrackSet())
            throw CKvSSException(E_POINTER);
        // A track with more channels than the document allows is refused before anything is
        // created.
        if (m_channels > m_document->GetChannelLimit())
            throw CKvSSException(kErrFormatNotSupported);
        ComRef<IMtTrack> track;
        HRESULT hr = ThrowIfFailed(
            m_document->GetTrackSet()->InsertTrack(0, m_channels, track.Out(), Appends() ? -1 : m_trackIndex));
        // The track is kept so that Undo and Redo detach and attach this same object.
        m_track = std::move(track);
        // The engine makes a track in group 0, which every added track would share: they muted
        // together and Solo was refused. An added track is in a group of its own, as a loaded one is.
        if (Appends())
            m_document->SetTrackGroup(m_track.Get(), m_document->GetFreeGroupNumber());
        int target = TargetIndex();
        // Appending selects only the new track, while an insert at an index adds it to the current
        // selection.
        if (Appends())
            SelectOnly(target);
        else
            m_document->SetTrackSelected(target, TRUE);
        // The label is stored in m_label, and Undo and Redo act on it only when its id is
        // positive.
        GiveTrackLabel(m_document, target, m_labelName, &m_label);
        return hr;
    });
}

HRESULT InsertTrackCommand::Redo()
{
    return RunAtEdge([&] {
        // Without a track, Do never made one, so there is nothing to attach.
        if (!m_track)
            return S_OK;
        HRESULT hr =
            ThrowIfFailed(m_document->GetTrackSet()->AttachTrack(m_track.Get(), Appends() ? -1 : m_trackIndex));
        if (m_label.id > 0)
            m_document->SetLabelAt(m_label);
        SelectOnly(TargetIndex());
        return hr;
    });
}

HRESULT InsertTrackCommand::Undo()
{
    return RunAtEdge([&] {
        if (!m_track)
            return S_OK;
        HRESULT hr = ThrowIfFailed(m_document->GetTrackSet()->DetachTrack(m_track.Get()));
        if (m_label.id > 0)
            m_document->RemoveLabel(m_label);
        // The track count has already dropped by one here. The clamp keeps the target inside the
        // set: inserting at index 3 of 4 tracks and undoing leaves 3 tracks, so 3 becomes 2.
        int target = m_trackIndex >= 0 && !Appends() ? m_trackIndex : m_document->GetTrackCount() - 1;
        if (target >= m_document->GetTrackCount())
            target = m_document->GetTrackCount() - 1;
        SelectOnly(target);
        return hr;
    });
}
