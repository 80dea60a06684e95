/*
 * Command handlers and status-bar helpers of the multitrack view. They write zoom, format,
 * position and track-name text into the child frame's status panes, and they run marker deletion
 * through the document's history as an undoable command. They also move the selection to a zero
 * crossing or to the maximum point of one row. The two go-to searches follow one path: take the
 * busy guard, size a read buffer with AllocateSearchBuffer, describe the row's channel with
 * ChannelOfRow, search, then set the selection, edit position and scroll. The update handlers
 * mostly enable their commands from document, selection, transport and m_editMode state.
 */
#include "EditBusyGuard.h"
#include "LabelRecord.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "PositionText.h"
#include "SampleSearch.h"
#include "SelectionModel.h"
#include "ViewHost.h"
#include "DocCommandIds.h"
#include "ViewIds.h"

#include "CommandInterfaces.h"
#include "ComObject.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace {
std::string LoadText(UINT id)
{
    // The buffer starts empty, so a failed load returns an empty string; longer strings are cut to
    // 511 characters.
    char text[512] = "";
    ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}
} // namespace

// Status bar ---------------------------------------------------------------------------------

int CNyMultiTrackView::SetStatusPaneText(int pane, const char* text)
{
    // Without a window or a parent frame there is no bar to write to, so the result is 0; with a
    // frame it is 1 even when the bar control is absent.
    HWND frame = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!frame)
        return 0;
    // The child frame's status bar (control 100).
    if (HWND bar = ::GetDlgItem(frame, 100))
        ::SendMessageA(bar, 0x401, WPARAM(pane), reinterpret_cast<LPARAM>(text));
    return 1;
}

void CNyMultiTrackView::UpdateStatusText()
{
    // Pane 2 gets the zoom text and pane 1 the rate and stored bit depth; pane 1 is written only
    // while a document is attached.
    SetStatusPaneText(2, FormatZoomText(GetSamplesPerPixel(0)).c_str());
    if (CNyMultiTrackDoc* doc = GetMultiTrackDoc())
        SetStatusPaneText(1, FormatFormatText(doc->GetSamplesPerSec(), doc->GetStoredBits()).c_str());
}

void CNyMultiTrackView::UpdatePositionText(int64_t position)
{
    IViewController* controller = GetViewHost().GetController();
    // The transport counter follows the position only while this is the controller's active view
    // and playback runs.
    if (controller && controller->GetActiveView() == this && IsPlaying())
        controller->ShowCounter(position);
    if (m_captionStrip.m_hWnd)
        ::InvalidateRect(m_captionStrip.m_hWnd, nullptr, FALSE);
    // The readouts show the sample values at the new position.
    if (m_scale.m_hWnd) {
        HDC dc = ::GetDC(m_scale.m_hWnd);
        m_scale.FormatScaleLabels(dc, GetFirstVisibleRow());
        ::ReleaseDC(m_scale.m_hWnd, dc);
    }
    // A negative position is replaced by the selection end; the counter call above still received
    // the negative value.
    if (position < 0)
        position = GetSelectionEnd();
    // With the transport idle the video frame at the position's time is rendered; otherwise the
    // host analyses the sound at that position.
    if (IsTransportIdle())
        m_video.RenderFrames(SamplesToTime(position));
    else
        GetViewHost().AnalyzeAt(this, position);
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc)
        return;
    const DocumentSettings& settings = doc->GetSettings();
    // Only the low byte of rulerUnit picks the unit: unit 8 prints the bare sample number
    // (position 44100 shows "44100"); every other unit goes through FormatPosition with the rate
    // and frame rate.
    uint32_t unit = settings.rulerUnit & 0xFF;
    std::string text;
    if (unit == 8) {
        char number[32];
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(position));
        text = number;
    } else {
        text = FormatPosition(doc->GetSamplesPerSec(), unit, settings.frameRate, position);
    }
    SetStatusPaneText(0, text.c_str());
}

void CNyMultiTrackView::ShowTrackName(int track)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    LabelRecord record{};
    // A negative track, a missing document or a track without a label clears pane 0.
    if (track < 0 || !doc || !doc->GetTrackLabel(track, &record)) {
        SetStatusPaneText(0, "");
        return;
    }
    // The name field need not be null-terminated, so strnlen caps the copy at the field size;
    // trailing blanks are then trimmed ("Vox   " shows "Vox"), and an all-blank name gives npos +
    // 1 == 0, which erases everything.
    std::string name(record.name, strnlen(record.name, sizeof record.name));
    name.erase(name.find_last_not_of(' ') + 1);
    SetStatusPaneText(0, name.c_str());
}

// Markers ------------------------------------------------------------------------------------

void CNyMultiTrackView::OnDeleteMarker()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    LabelRecord label{};
    // Deletion only runs as a history command, so without a current label or a history nothing
    // happens.
    if (!doc || !doc->GetLabels().GetCurrentLabel(&label) || !doc->GetHistory())
        return;
    // A trackId of -1 keeps track at -1, which later picks a full repaint of ruler and track area
    // over one track's rectangle.
    int track = label.trackId == -1 ? -1 : doc->TrackIdToIndex(label.trackId);
    EndInPlaceEdit();
    ComRef<DelMarkCommand> command(
        ComObject<IEditCommand>::Create<DelMarkCommand>(LoadText(IDS_CMD_CUE).c_str(), doc, label.id));
    // A failed creation reports E_OUTOFMEMORY through the same path as a failed Do; after a
    // failure nothing is repainted and the marker list is left as it was.
    HRESULT hr = command ? doc->GetHistory()->Do(command.Get(), TRUE) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        ShowError(hr);
        return;
    }
    // A label on no track repaints the ruler and track area at once with UpdateWindow; a track's
    // label only invalidates that track's rectangle for the next paint.
    if (track == -1) {
        for (HWND pane : {m_ruler.m_hWnd, m_trackArea.m_hWnd})
            if (pane) {
                ::InvalidateRect(pane, nullptr, TRUE);
                ::UpdateWindow(pane);
            }
    } else if (m_trackArea.m_hWnd) {
        RECT r = GetTrackRect(track);
        ::InvalidateRect(m_trackArea.m_hWnd, &r, TRUE);
    }
    GetViewHost().RefreshMarkerList(-1);
}

void CNyMultiTrackView::OnUpdateDeleteMarker(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

void CNyMultiTrackView::OnEditMarker()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    LabelRecord label{};
    if (doc && doc->GetLabels().GetCurrentLabel(&label))
        GetViewHost().BeginLabelEdit(this, label.id);
}

void CNyMultiTrackView::OnUpdateEditMarker(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    LabelRecord label{};
    // Only a current label whose kind has kLabelLoop in its low byte disables editing; without a
    // document or a current label the command stays enabled.
    ui->Enable(!(doc && doc->GetLabels().GetCurrentLabel(&label) && (label.kind & 0xFF) == kLabelLoop));
}

void CNyMultiTrackView::OnPreviousMarker()
{
    if (IViewController* c = GetViewHost().GetController()) {
        // InvalidateCaret is called with 0 before the controller moves and with 1 after it, so the
        // caret is repainted around the jump.
        InvalidateCaret(0);
        c->PreviousMarker();
        InvalidateCaret(1);
    }
}

void CNyMultiTrackView::OnNextMarker()
{
    if (IViewController* c = GetViewHost().GetController()) {
        InvalidateCaret(0);
        c->NextMarker();
        InvalidateCaret(1);
    }
}

void CNyMultiTrackView::OnUpdatePrevNextMarker(CCmdUI* ui)
{
    IViewController* c = GetViewHost().GetController();
    ui->Enable(c && c->CanGoToMarker());
}

// Go to --------------------------------------------------------------------------------------

void CNyMultiTrackView::OnUpdateGoToPoint(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    HWND capture = ::GetCapture();
    // The command is disabled while any child window of this view holds the mouse capture, while
    // the transport is busy, in edit modes 1 and 2, and for a document with no length or no
    // tracks.
    if (!doc || !selection || (capture && ::IsChild(m_hWnd, capture)) || IsTransportBusy() || m_editMode == 1 ||
        m_editMode == 2 || doc->GetLength() == 0 || doc->GetTrackCount() == 0) {
        ui->Enable(FALSE);
        return;
    }
    int lower = 0, upper = 0;
    selection->GetOrderedRowRange(&lower, &upper);
    // The searches work on a single row, so the command is enabled only for a one-row selection,
    // e.g. rows 3..3 but not 2..3.
    ui->Enable(lower == upper);
}

bool CNyMultiTrackView::AllocateSearchBuffer(std::vector<char>& buffer, uint32_t* frames, int row)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    DWORD rate = doc->GetSamplesPerSec();
    int64_t s = 0, e = 0;
    // At most one second of frames is read: the selection length when shorter, else the rate;
    // 48000 Hz with a 1000-sample selection gives 1000 frames.
    int64_t n = rate;
    if (selection->GetOrderedSelection(&s, &e))
        n = std::min<int64_t>(rate, e - s);
    const size_t frameBytes =
        size_t(ReaderSampleBytes(doc->GetBitsPerSample())) * doc->GetTrackChannels(TrackFromRow(row, 0));
    // On bad_alloc the size drops to a tenth of a second, then to 3 frames, each floored at 1 so
    // an empty selection still gets a frame; at 48000 Hz the tries are 48000, 4800, 3.
    for (int64_t size : {n, int64_t(rate / 10), int64_t(3)}) {
        try {
            buffer.assign(size_t(std::max<int64_t>(size, 1)) * frameBytes, 0);
            *frames = uint32_t(std::max<int64_t>(size, 1));
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    // Only when all three sizes fail is the user told; the caller then returns without touching
    // the selection.
    std::string text = LoadText(IDS_PF_NO_MEMORY);
    MessageBox(text.c_str(), nullptr, MB_ICONEXCLAMATION);
    return false;
}

namespace {
SearchChannel ChannelOfRow(CNyMultiTrackView& view, CNyMultiTrackDoc& doc, int row)
{
    SearchChannel c;
    int track = view.TrackFromRow(row, 0);
    c.track = doc.GetTrack(track);
    // channel is the row's offset inside its track: for a track whose first row is 4, row 5 is
    // channel 1.
    c.channel = row - view.GetTrackRow(track, 0);
    c.channels = doc.GetTrackChannels(track);
    c.bits = doc.GetBitsPerSample();
    c.start = doc.GetTrackExtent(track, -1);
    c.length = doc.GetTrackExtent(track, 0);
    return c;
}
} // namespace

int64_t CNyMultiTrackView::FindZeroCrossing(bool forward, int64_t from, int64_t to, int row, void* buffer,
                                            uint32_t frames)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    return ::FindZeroCrossing(ChannelOfRow(*this, *doc, row), forward, from, to, buffer, frames);
}

int64_t CNyMultiTrackView::FindMaximumPoint(int64_t from, int64_t to, int row, void* buffer, uint32_t frames)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    IViewHost& host = GetViewHost();
    host.OpenProgress(this, LoadText(IDS_VIEW_SEARCHING_MAXIMUM).c_str());
    bool cancelled = false;
    // The callback keeps the host's answer in cancelled and hands it back to the search;
    // CloseProgress then receives the last answer.
    int64_t found = ::FindMaximumPoint(ChannelOfRow(*this, *doc, row), from, to, buffer, frames, [&](int percent) {
        cancelled = host.UpdateProgress(percent);
        return cancelled;
    });
    host.CloseProgress(cancelled);
    return found;
}

void CNyMultiTrackView::OnGoToZeroCrossing()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    // IsBusy is static, so a guard held by any other edit blocks this command; the guard below
    // holds it until return.
    if (EditBusyGuard::IsBusy() || !doc || !selection)
        return;
    EditBusyGuard guard;
    CWaitCursor wait;
    int lower = 0, row = 0;
    // The search runs on the upper row of the ordered row range.
    selection->GetOrderedRowRange(&lower, &row);
    const int track = TrackFromRow(row, 0);
    // An empty track has no crossing: the selection stays.
    if (doc->GetTrackExtent(track, 0) <= 0)
        return;
    std::vector<char> buffer;
    uint32_t frames = 0;
    if (!AllocateSearchBuffer(buffer, &frames, row))
        return;
    int64_t s = 0, e = 0;
    selection->GetOrderedSelection(&s, &e);
    const int64_t last = doc->GetTrackExtent(track, 1) - 1;
    // r1 searches backward from s and r2 forward from e; a negative r1 or an r2 past the track's
    // last sample is treated as no crossing on that side.
    int64_t r1 = FindZeroCrossing(false, s, e, row, buffer.data(), frames);
    int64_t r2 = FindZeroCrossing(true, e, e, row, buffer.data(), frames);
    int64_t caret;
    // For a caret the nearer crossing wins and ties go backward: s 100, r1 96, r2 103 gives 103 (4
    // > 3), while r1 97 gives 97; with neither found the caret stays at s.
    if (s == e) {
        if (r1 >= 0)
            caret = r2 > last ? r1 : (s - r1 <= r2 - s ? r1 : r2);
        else
            caret = r2 <= last ? r2 : s;
        selection->SetSelection(caret, caret);
    } else {
        // For a range the ends are clamped to 0 and last, and the caret goes to the middle:
        // 100..301 puts it at 100 + 201 / 2 = 200.
        r1 = std::max<int64_t>(r1, 0);
        r2 = std::min<int64_t>(r2, last);
        selection->SetSelection(r1, r2);
        caret = r1 + (r2 - r1) / 2;
    }
    selection->InvalidateSelection();
    SetEditPosition(caret);
    EnsureSampleVisible(caret);
}

void CNyMultiTrackView::OnGoToMaximumPoint()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    if (EditBusyGuard::IsBusy() || !doc || !selection)
        return;
    EditBusyGuard guard;
    CWaitCursor wait;
    int lower = 0, row = 0;
    selection->GetOrderedRowRange(&lower, &row);
    std::vector<char> buffer;
    uint32_t frames = 0;
    if (!AllocateSearchBuffer(buffer, &frames, row))
        return;
    int64_t s = 0, e = 0;
    const int track = TrackFromRow(row, 0);
    const int64_t last = doc->GetTrackExtent(track, 1) - 1;
    // With a selection the search covers s..e; without one it covers the whole track, 0 up to last
    // + 1.
    int64_t found = selection->GetOrderedSelection(&s, &e) ? FindMaximumPoint(s, e, row, buffer.data(), frames)
                                                           : FindMaximumPoint(0, last + 1, row, buffer.data(), frames);
    InvalidateCaret(0);
    // A search that finds nothing leaves the caret at s.
    if (found < 0)
        found = s;
    selection->SetSelection(found, found);
    selection->InvalidateSelection();
    SetEditPosition(found);
    EnsureSampleVisible(found);
    InvalidateCaret(1);
}

void CNyMultiTrackView::OnUpdateGoToSelection(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // While recording the command is disabled before its text is even set.
    if (IsRecording()) {
        ui->Enable(FALSE);
        return;
    }
    ui->SetText(LoadText(IDS_VIEW_GO_SELECTION_TEXT).c_str());
    if (!doc || IsTransportBusy() || m_editMode == 1 || m_editMode == 2 || doc->GetTrackCount() == 0)
        ui->Enable(FALSE);
    else
        ui->Enable(doc->GetLength() != 0);
}

void CNyMultiTrackView::OnGoToSelection()
{
    if (IsRecording()) {
        // While recording the command only scrolls to the play position and keeps the selection
        // and caret.
        EnsureSampleVisible(m_playPosition);
        return;
    }
    CSelectionModel* selection = GetSelection();
    if (!selection)
        return;
    InvalidateCaret(0);
    SetEditPosition(-1);
    int64_t s = 0, e = 0;
    selection->GetSelection(&s, &e);
    // m_noIntermediateRepaint is 1 across both scroll calls and is reset before the caret
    // invalidation and UpdateNow.
    m_noIntermediateRepaint = 1;
    EnsureSampleVisible(0);
    EnsureSampleVisible(s);
    m_noIntermediateRepaint = 0;
    InvalidateCaret(1);
    UpdateNow();
}

// Properties and context menu ----------------------------------------------------------------

void CNyMultiTrackView::OnProperties()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    int track = 0;
    // The first selected track goes to the dialog; with none selected or no document, track 0 is
    // used.
    for (int t = 0, n = doc ? doc->GetTrackCount() : 0; t < n; ++t)
        if (selection && selection->IsTrackSelectedAt(t)) {
            track = t;
            break;
        }
    GetViewHost().RunPropertiesDialog(this, track);
}

void CNyMultiTrackView::OnUpdateProperties(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    IViewController* c = GetViewHost().GetController();
    if (!doc || !doc->GetTrackSet() || doc->GetTrackCount() == 0 || (c && c->HasRecordingTake()) ||
        !IsTransportIdle() || m_editMode == 1 || m_editMode == 2)
        ui->Enable(FALSE);
}

void CNyMultiTrackView::OnContextMenu(CWnd*, CPoint point)
{
    UINT id = HasSelection() ? 413 : 409;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        // A keyboard-invoked context menu arrives with -1 coordinates, so it is placed at 4,4 of
        // the view's client area instead.
        if (point.x == -1 || point.y == -1) {
            point = CPoint(4, 4);
            ::ClientToScreen(m_hWnd, &point);
        }
        HWND owner = m_hWnd;
        // The owner is the nearest ancestor that is not a child window, so the menu's commands go
        // to the top-level window.
        while (owner && (::GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner))
            owner = ::GetParent(owner);
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
    }
    ::DestroyMenu(menu);
}
