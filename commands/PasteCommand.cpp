/*
 * Pastes the clipboard's copies into the document, one copy per track, starting at the first
 * selected track. For each copy into an existing track it queues children that shift and trim the
 * track's envelopes, move cue and section labels lying past the selection, optionally copy track
 * properties, and insert the clip over the selection. Copies beyond the last track get newly
 * appended tracks first. The children are built and queued, and then run together by the group's
 * Do, so cancelling the format question leaves the document untouched. Redo and Undo replay the
 * group and set the selection to the pasted span or back to the original one.
 */
#include "ClipboardCommands.h"

#include "ClipCommands.h"
#include "CommandSupport.h"
#include "EnvelopeCommands.h"
#include "MarkCommands.h"
#include "OperationEdge.h"
#include "TrackCommands.h"

namespace {

// The clipboard, open for the length of a scope: closed on every path.
class OpenedClipboard {
public:
    // The clipboard is opened with no owner window, and m_open records success so the destructor
    // closes it only when the open worked.
    OpenedClipboard() : m_open(::OpenClipboard(nullptr) != FALSE) {}
    ~OpenedClipboard()
    {
        if (m_open)
            ::CloseClipboard();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

} // namespace

HRESULT PasteCommand::Do()
{
    if (!m_document)
        return E_POINTER;
    if (!::IsClipboardFormatAvailable(GetCopyClipboardFormat()))
        return E_FAIL;
    OpenedClipboard clipboard;
    if (!clipboard.IsOpen()) {
        DWORD error = ::GetLastError();
        // When no error code is set, E_FAIL is returned so a failed open never reads as success.
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    std::vector<ComRef<IMtClip>> copies;
    // The clipboard stays open through Build as well, since it closes only when Do returns.
    HRESULT hr = ReadClipboardCopies(copies);
    if (FAILED(hr))
        return hr;
    return RunGroupEdge(this, [&] {
        Build(copies);
        return S_OK;
    });
}

void PasteCommand::Build(const std::vector<ComRef<IMtClip>>& copies)
{
    m_document->GetOrderedSelection(&m_range.start, &m_range.end);
    int64_t replaced = Magnitude(m_range.end, m_range.start);
    int count = m_document->GetTrackCount();
    int target = 0;
    // The target is the first selected track. If none is selected, it equals the count, so every
    // copy goes to a new track.
    while (target < count && !m_document->IsTrackSelectedAt(target))
        ++target;

    DWORD rate = m_document->GetSamplesPerSec();
    MtClipFormat first{};
    // k and target advance together: copy k goes to the k-th track from the first selected one,
    // whether or not that track is selected.
    for (size_t k = 0; k < copies.size(); ++k, ++target) {
        IMtClip* copy = copies[k].Get();
        ComRef<IMtClip> clip;
        ThrowIfFailed(copy->CreateSubClip(0, -1, clip.Out()));
        LONGLONG length = 0;
        ThrowIfFailed(clip->GetLength(&length));
        MtClipFormat format{};
        ThrowIfFailed(clip->GetFormat(&format));
        if (k == 0)
            first = format;
        // A copy of another rate is converted as it goes in: what follows moves by its length here.
        if (format.samplesPerSec != rate)
            length = ConvertFrames(length, format.samplesPerSec, rate);
        // m_pasted is the longest copy, so the selection afterwards covers every pasted clip.
        m_pasted = std::max<int64_t>(m_pasted, length);
        if (!m_document->IsMultichannel() && format.channels > 2)
            throw CKvSSException(kErrTooManyChannels);

        bool copyProperties = true;
        if (target < count) {
            int64_t trackStart = 0, trackEnd = 0;
            // A track that already holds sound must have enough channels for the copy and keeps
            // its own properties.
            int64_t held = m_document->GetTrackSpan(target, &trackStart, &trackEnd);
            if (held > 0 && m_document->GetTrackChannels(target) < format.channels)
                throw CKvSSException(kErrTooManyChannels);
            if (held > 0)
                copyProperties = false;
            // If the track starts after the selection, the gap also covers the distance up to it.
            // With the selection at 1000, the track starting at 1500 and a length of 300, the
            // insert is at 1500 with a gap of 500+300=800.
            bool fromSelection = trackStart <= m_range.start;
            int64_t at = fromSelection ? m_range.start : trackStart;
            int64_t gap = fromSelection ? length : (trackStart - m_range.start) + length;
            AddChild(this, NewCommand<InsertEnvelopeRangeCommand>(nullptr, m_document, target, at, gap));
            if (replaced != 0)
                AddChild(this, NewCommand<DeleteEnvelopeRangeCommand>(nullptr, m_document, target, at, replaced));
            std::vector<LabelRecord> labels;
            m_document->FindLabelsInRange(target, labels, m_range.start, -1, -1);
            for (LabelRecord& label : labels) {
                int kind = label.kind & 0xFF;
                // Only cue and section labels (low byte of kind) that lie wholly past the
                // selection end are moved. Pasting 300 over a selection of 100 moves them by +200.
                if ((kind != kLabelCue && kind != kLabelSection) || label.start <= m_range.end ||
                    label.end <= m_range.end)
                    continue;
                label.start += length - replaced;
                label.end += length - replaced;
                Add(ComRef<IEditCommand>(NewCommand<ModMarkCommand>(nullptr, m_document, label)).Get());
            }
        } else {
            // A copy beyond the last track gets a new appended track, index -1, which the
            // following children then target.
            AddChild(this, NewCommand<InsertTrackCommand>(nullptr, m_document, format.channels, -1));
        }
        if (copyProperties) {
            ComRef<TrackPropertyCommand> property(NewCommand<TrackPropertyCommand>(m_document));
            // The last argument tells whether the copy came from this same document.
            ThrowIfFailed(property->InitFromSource(target, copy, PendingCopyDocument(copy) == m_document->Identity()));
            ThrowIfFailed(Add(property.Get()));
        }
        // Each clip goes in at the selection start and replaces the selected length.
        AddChild(this, NewCommand<InsertClipCommand>(nullptr, m_document, target, m_range.start, replaced, clip.Get()));
    }

    // Only the first copy's rate and bits are checked. The question comes after all children are
    // queued but before any has run.
    if (first.samplesPerSec != rate || first.bitsPerSample != m_document->GetBitsPerSample()) {
        if (!AskConvertFormat())
            throw CKvSSException(kErrCancelled);
    }
    m_document->SetTrackSelected(-1, FALSE);
    ThrowIfFailed(CommandGroup::Do());
    // The new selection runs from the start over the longest pasted length.
    m_document->SetSelectionRange(m_range.start, m_range.start + m_pasted, FALSE);
}

HRESULT PasteCommand::Redo()
{
    return RunAtEdge([&] {
        m_document->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Redo());
        m_document->SetSelectionRange(m_range.start, m_range.start + m_pasted, FALSE);
        return S_OK;
    });
}

HRESULT PasteCommand::Undo()
{
    return RunAtEdge([&] {
        m_document->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Undo());
        // Undo restores the selection as it was before the paste.
        m_document->SetSelectionRange(m_range.start, m_range.end, FALSE);
        return S_OK;
    });
}

HRESULT PasteCommand::OnLoaded()
{
    ClearRowsAndSelect(m_document, m_range.start, m_range.end);
    return S_OK;
}
