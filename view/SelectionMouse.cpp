/*
 * Handles a left-button press in the track area or the time ruler. The press first sets how the
 * selection starts: Shift extends it, a grabbed edge moves, an audio-drag press starts an audio
 * drag, and anything else makes a new caret. The pane then takes the capture, and a modal loop
 * (TrackSelectionDrag or RunAudioDrag) pulls messages through NextDragMessage until the release,
 * Escape or the loss of the capture. Afterwards the capture is released, ruler carets widen to all
 * tracks, tracking ends and the selection goes to the engine. Last, a finished audio drag is
 * settled, and playback stops if the range has changed.
 */
#include "SelectionMouse.h"

#include "AudioDrag.h"
#include "KvSSException.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "ViewHost.h"

#include <algorithm>
#include <cstdlib>

bool PutOffClose(const MSG& msg)
{
    const bool altF4 = msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4;
    // The low four bits of an SC_ command are masked off before comparing with SC_CLOSE.
    const bool closeCommand = msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE;
    // Thread messages (no hwnd) and all other messages are left alone, and the function returns
    // false.
    if (!msg.hwnd || (!altF4 && !closeCommand && msg.message != WM_CLOSE))
        return false;
    // Alt+F4 is posted again as the close command to the top-level window above msg.hwnd; the
    // other two are posted again unchanged, to the same window.
    if (altF4)
        ::PostMessageA(::GetAncestor(msg.hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        ::PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return true;
}

DragMessage NextDragMessage(HWND pane, MSG* msg)
{
    for (;;) {
        // An empty queue ends the drag if the capture has gone; otherwise WaitMessage blocks until
        // something new arrives.
        if (!::PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (::GetCapture() != pane)
                return DragMessage::kEnded;
            ::WaitMessage();
            continue;
        }
        // Escape and close requests are not dispatched; the caller ends its loop on kEscape.
        if ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) || PutOffClose(*msg))
            return DragMessage::kEscape;
        // Only the pane's own moves and releases go back to the caller, undispatched; everything
        // else runs through the normal dispatch.
        if (msg->hwnd == pane && (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP))
            return DragMessage::kMouse;
        ::TranslateMessage(msg);
        ::DispatchMessageA(msg);
        // A dispatched handler may release the capture, so the capture is checked again after each
        // dispatch.
        if (::GetCapture() != pane)
            return DragMessage::kEnded;
    }
}

int PixelCorrection(CNyMultiTrackView* view)
{
    double spp = view->GetSamplesPerPixel(0);
    // When a sample spans more than one pixel: with spp 0.1, a sample is 10 pixels wide and the
    // result is 10/2 - 3 = 2; with spp 0.25 it is 4/2 - 3 = -1. At spp 1 or above the result is 0.
    return spp > 0 && spp < 1.0 ? int(int(1.0 / spp) / 2) - 3 : 0;
}

namespace {

// A row's track and its first and last rows.
void TrackRows(CNyMultiTrackView* view, int row, int* first, int* last)
{
    int track = view->TrackFromRow(row, 0);
    *first = view->GetTrackRow(track, 0);
    *last = view->GetTrackRow(track, 1);
}

// Rows for a press at row clicked with Shift: the farRow end stays, tracks widen to whole ones.
void ShiftRows(CNyMultiTrackView* view, CSelectionModel* selection, int clicked)
{
    int lower = 0, upper = 0;
    selection->GetOrderedRowRange(&lower, &upper);
    // A click strictly inside the current row range leaves the rows as they are.
    if (clicked > lower && clicked < upper)
        return;
    // The end farther from the click stays: a click at or above lower keeps upper.
    int farRow = clicked <= lower ? upper : lower;
    int clickedFirst = 0, clickedLast = 0, farFirst = 0, farLast = 0;
    TrackRows(view, clicked, &clickedFirst, &clickedLast);
    TrackRows(view, farRow, &farFirst, &farLast);
    // Within one track the rows are exact; across tracks both ends widen to whole tracks. For
    // example, with rows 2..5 and a click on row 8 in a later track, the range runs from the first
    // row of row 2's track to the last row of row 8's track.
    if (view->TrackFromRow(farRow, 0) == view->TrackFromRow(clicked, 0))
        selection->SetRowRange(farRow, clicked);
    else if (clicked < farRow)
        selection->SetRowRange(farLast, clickedFirst);
    else
        selection->SetRowRange(farFirst, clickedLast);
}

// Above or below the track area the rows scroll one line, then the drag waits a moment.
void ScrollRowsToward(CNyMultiTrackView* view, HWND pane, int y)
{
    RECT client;
    ::GetClientRect(pane, &client);
    // Inside the client rectangle nothing scrolls; outside it, each pumped message scrolls one
    // line, and the 50 ms Sleep blocks the window thread between those scrolls.
    if (y >= client.top && y < client.bottom)
        return;
    view->SendMessage(WM_VSCROLL, y < client.top ? SB_LINEUP : SB_LINEDOWN, 0);
    ::UpdateWindow(view->m_hWnd);
    ::Sleep(50);
}

void TrackSelectionDrag(CNyMultiTrackView* view, HWND pane, bool fromRuler, int x, int y, bool keepRows)
{
    // The anchor is the selection's first value, as SelectionMouseDown left it, and it stays fixed
    // for the whole drag. The press's row range is kept so that it can be restored.
    CSelectionModel* selection = view->GetSelection();
    int dx = PixelCorrection(view);
    int64_t anchor = 0, end = 0;
    selection->GetSelection(&anchor, &end);
    int anchorRow = view->RowFromY(y, 0);
    int rows = view->GetRowCount();
    int pressAnchor = 0, pressCurrent = 0;
    selection->GetRowRange(&pressAnchor, &pressCurrent);
    bool moved = false;
    bool sizing = false;
    HCURSOR remembered = nullptr;
    for (;;) {
        MSG msg;
        DragMessage next = NextDragMessage(pane, &msg);
        // Both the end of the capture and Escape leave the selection as last set; nothing is
        // undone here.
        if (next == DragMessage::kEnded)
            break;
        if (next == DragMessage::kEscape)
            break;
        // The short casts keep negative coordinates when the captured pointer is left of or above
        // the pane.
        POINT p{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
        // Nothing changes until the pointer has moved at least 2 pixels horizontally. After that,
        // moved stays true, so every later message updates the selection.
        if (moved || std::abs(p.x - x) >= 2) {
            moved = true;
            RECT wave = view->GetTrackWaveRect(-1);
            // Beyond either side of the wave area, each message scrolls horizontally by one line.
            if (p.x < wave.left)
                view->SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
            else if (p.x > wave.right)
                view->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
            if (!fromRuler)
                ScrollRowsToward(view, pane, p.y);
            // Rows follow the pointer only for new-caret drags (keepRows is false), and only when
            // not in all-tracks mode.
            if (!keepRows && !selection->IsAllTracksMode() && rows > 0) {
                int row = view->RowFromY(p.y, 0);
                // A row at or past the row count is clamped: to row 0 when the pointer is above
                // the pane, else to the last row.
                if (row >= rows)
                    row = p.y < 0 ? 0 : rows - 1;
                int newAnchor = pressAnchor, newCurrent = pressCurrent;
                // In another track the range covers whole tracks. Dragging down, it runs from the
                // first row of the anchor's track to the last row of the pointer's track; dragging
                // up, it runs the other way.
                if (view->TrackFromRow(row, 0) != view->TrackFromRow(anchorRow, 0)) {
                    int anchorFirst = 0, anchorLast = 0, first = 0, last = 0;
                    TrackRows(view, anchorRow, &anchorFirst, &anchorLast);
                    TrackRows(view, row, &first, &last);
                    newAnchor = row > anchorRow ? anchorFirst : anchorLast;
                    newCurrent = row > anchorRow ? last : first;
                }
                // Back in the pressed track the rows are those of the press again.
                int anchorNow = 0, currentNow = 0;
                selection->GetRowRange(&anchorNow, &currentNow);
                // SetRowRange is called only when the rows actually differ.
                if (anchorNow != newAnchor || currentNow != newCurrent)
                    selection->SetRowRange(newAnchor, newCurrent);
            }
            int64_t position = view->XToSample(p.x + dx);
            // A negative sample from XToSample is replaced by the first visible sample.
            if (position < 0)
                position = view->GetFirstVisibleSample();
            // With Alt held in the track area, the position snaps to the ruler tick at or before
            // it.
            if ((::GetKeyState(VK_MENU) & 0x8000) && !fromRuler)
                position = view->GetTimeRuler().GetTickAtOrBefore(position);
            selection->SetSelection(anchor, position, TRUE);
            selection->InvalidateSelection();
            // A range shows the resize cursor, a caret the one before it.
            if (selection->HasSelection() != sizing) {
                // sizing follows HasSelection. remembered holds the cursor that was current before
                // IDC_SIZEWE, and it comes back when the range shrinks to a caret.
                sizing = !sizing;
                if (sizing) {
                    view->GetTrackArea().SetCaretHidden(1);
                    remembered = ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
                } else {
                    ::SetCursor(remembered);
                }
            }
        }
        // The release is handled only after its position has been applied.
        if (msg.message == WM_LBUTTONUP)
            break;
    }
    // A drag that ends on a range restores the cursor that was current before the resize cursor.
    if (sizing)
        ::SetCursor(remembered);
}

// After an audio drag: the document where it ended tells the engine its selection again, and
// a pending drop runs.
void FinishAudioDrag(CNyMultiTrackView* view, const AudioDragOutcome& drag)
{
    try {
        // This applies only when the drag ended over another view: that view's own selection is
        // set to itself again and its caret repainted.
        if (drag.ended && drag.ended != view) {
            CSelectionModel* ended = drag.ended->GetSelection();
            int64_t s = 0, e = 0;
            ended->GetSelection(&s, &e);
            ended->SetSelection(s, e, TRUE);
            drag.ended->GetTrackArea().InvalidateCaret(1);
        }
    } catch (const CKvSSException& e) {
        // An error here is shown, and a pending drop still runs.
        GetViewHost().ShowErrorBox(e.m_hr, nullptr);
    }
    // A negative dropPosition means that no drop is pending.
    if (CSelectionModel::DragState().dropPosition < 0)
        return;
    // Without a target view, DropAudio receives a null document.
    HRESULT hr = view->GetSelection()->DropAudio(drag.target ? drag.target->GetMultiTrackDoc() : nullptr);
    if (FAILED(hr))
        GetViewHost().ShowErrorBox(hr, nullptr);
}

} // namespace

int SelectionEdgeAt(CNyMultiTrackView* view, int x, int y)
{
    CSelectionModel* selection = view->GetSelection();
    int64_t start = 0, end = 0;
    // A missing selection, or a false return from GetOrderedSelection, gives 0.
    if (!selection || !selection->GetOrderedSelection(&start, &end))
        return 0;
    int row = view->RowFromY(y, 0);
    // Rows past the row count and unselected rows never count as an edge.
    if (row >= view->GetRowCount() || !selection->IsRowSelected(row))
        return 0;
    int left = view->GetTrackWaveRect(-1).left;
    int64_t first = view->GetFirstVisibleSample();
    // The start is tested first. With the start at pixel 100, the end at 102 and x at 101, both
    // are within 3 pixels, so 1 wins.
    if (std::abs(x - (left + AxisPixel(view->SampleToPixel(start - first)))) <= 3)
        return 1;
    if (std::abs(x - (left + AxisPixel(view->SampleToPixel(end - first)))) <= 3)
        return 2;
    return 0;
}

namespace {

// Playback plays the range that was selected when it started: a new selection made with the
// mouse meanwhile stops it. A recording goes on.
void StopPlayingAnotherRange(CNyMultiTrackView* view, int64_t lo, int64_t hi)
{
    IViewController* controller = GetViewHost().GetController();
    CSelectionModel* selection = view->GetSelection();
    // This applies only while playing and not recording; without a controller or a selection
    // nothing happens.
    if (!controller || !selection || !controller->IsPlaying() || controller->IsRecording())
        return;
    int64_t s = 0, e = 0;
    selection->GetOrderedSelection(&s, &e);
    // If the range is the same as at the press, playback goes on.
    if (s == lo && e == hi)
        return;
    try {
        controller->Stop();
    } catch (const CKvSSException& error) {
        GetViewHost().ShowErrorBox(error.m_hr, nullptr);
    }
}

} // namespace

void SelectionMouseDown(CNyMultiTrackView* view, HWND pane, bool fromRuler, int edge, int x, int y, UINT flags)
{
    CSelectionModel* selection = view ? view->GetSelection() : nullptr;
    // A view without rows takes no press.
    if (!selection || view->GetRowCount() == 0)
        return;
    int dx = PixelCorrection(view);
    if (edge < 0)
        edge = SelectionEdgeAt(view, x, y);
    // Tracking stays on through the modal loop until the SetTracking(FALSE) after it.
    selection->SetTracking(TRUE);
    // The pressed sample is clamped to 0, and the row to the last row.
    int64_t position = std::max<int64_t>(0, view->XToSample(x + dx));
    int row = std::min(view->RowFromY(y, 0), view->GetRowCount() - 1);
    bool keepRows = false;
    bool audioDrag = false;
    CTrackAreaPane& area = view->GetTrackArea();
    int64_t lo = 0, hi = 0;
    selection->GetOrderedSelection(&lo, &hi);
    // The ordered range at the press is kept for StopPlayingAnotherRange.
    const int64_t pressedLo = lo, pressedHi = hi;
    // BeginAudioDrag runs for every press, before the kind of press is chosen.
    selection->BeginAudioDrag(row);
    if (flags & MK_SHIFT) {
        if (!fromRuler)
            ShiftRows(view, selection, row);
        // With Shift, the end nearer the press moves. For lo 100, hi 200 and a press at 130, 30 <
        // 70, so the anchor is 200; a press at 180 keeps 100. A press exactly in the middle keeps
        // lo.
        if (position <= lo)
            selection->SetSelection(hi, position, TRUE);
        else if (position >= hi)
            selection->SetSelection(lo, position, TRUE);
        else if (position - lo < hi - position)
            selection->SetSelection(hi, position, TRUE);
        else
            selection->SetSelection(lo, position, TRUE);
        selection->InvalidateSelection();
        keepRows = true;
    } else if (edge) {
        // The grabbed edge moves; the other one becomes the anchor.
        area.SetCaretHidden(1);
        // Edge 1 (the start) makes hi the anchor; edge 2 makes lo the anchor.
        selection->SetSelection(edge == 1 ? hi : lo, position, TRUE);
        area.InvalidateCaret(1);
        selection->InvalidateSelection();
        keepRows = true;
    } else if (!fromRuler && IsAudioDragPress(view, position, row)) {
        // An audio-drag press leaves the selection untouched.
        audioDrag = true;
    } else {
        selection->SetAllTracksMode(FALSE);
        int first = row, last = row;
        // A ruler press selects all rows in all-tracks mode; a track-area press takes its rows
        // from the channel zone under the point.
        if (fromRuler) {
            selection->SetAllTracksMode(TRUE);
            first = 0;
            last = view->GetRowCount() - 1;
        } else {
            selection->UpdateChannelZone(x, y);
            selection->RowsForZone(selection->GetZoneCode(), row, &first, &last);
        }
        area.SetCaretHidden(1);
        selection->SetRowRange(first, last);
        // The two-argument SetSelection makes a caret at the press.
        selection->SetSelection(position, position);
        area.InvalidateCaret(1);
        selection->InvalidateSelection();
    }
    ::SetCapture(pane);
    AudioDragOutcome drag;
    if (audioDrag)
        drag = RunAudioDrag(view, x, y, position, row);
    else
        TrackSelectionDrag(view, pane, fromRuler, x, y, keepRows);
    if (::GetCapture() == pane)
        ::ReleaseCapture();
    // A ruler caret drag is rewritten afterwards: all-tracks mode, the ordered range and every
    // row.
    if (fromRuler && !keepRows) {
        selection->SetAllTracksMode(TRUE);
        int64_t s = 0, e = 0;
        selection->GetOrderedSelection(&s, &e);
        selection->SetSelection(s, e);
        selection->SetRowRange(0, view->GetRowCount() - 1);
        selection->InvalidateSelection();
    }
    selection->SetTracking(FALSE);
    try {
        // An engine error is shown; the steps after it still run.
        selection->SendTrackSelectionToEngine(-1);
        int64_t s = 0, e = 0;
        selection->GetSelection(&s, &e);
        selection->SendRangeToEngine(s, e);
    } catch (const CKvSSException& e) {
        GetViewHost().ShowErrorBox(e.m_hr, nullptr);
    }
    area.InvalidateCaret(1);
    if (audioDrag)
        FinishAudioDrag(view, drag);
    GetViewHost().UpdateAnalysisAndEffects();
    // Playback is compared against the range at the press, so a release back on the same range
    // does not stop it.
    StopPlayingAnotherRange(view, pressedLo, pressedHi);
}
