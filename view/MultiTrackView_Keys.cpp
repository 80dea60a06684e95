/*
 * Handles keys, the mouse wheel and the display-option commands of the multitrack view. OnKeyDown
 * filters keys, saves the old time and row selection, lets KeyAction move the caret and row range
 * in the CSelectionModel, then invalidates only what changed and puts the edit position at the
 * selection's end. While KeyAction runs, m_deferredUpdate is 1, so the invalidate helpers mark
 * areas without painting them at once. OnChar turns typed characters into WM_COMMAND messages or
 * controller calls, and OnKeyUp drops queued repeats of the winding keys. ToggleOption flips a
 * document view option and lays the view out again; the OnUpdate handlers show the options' states
 * in menus and toolbars.
 */
#include "EditModeIds.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "ViewHost.h"
#include "ViewIds.h"

#include <algorithm>
#include <cctype>

namespace {
bool KeyDown(int key)
{
    // GetKeyState sets the high bit, which makes the value negative, while the key is down.
    return ::GetKeyState(key) < 0;
}

void SendCommand(HWND hwnd, int id)
{
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}
} // namespace

std::vector<int> CNyMultiTrackView::TrackChannels()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    std::vector<int> channels;
    // One entry per track, its channel count; MoveRows works on this list.
    for (int t = 0, n = doc ? doc->GetTrackCount() : 0; t < n; ++t)
        channels.push_back(doc->GetTrackChannels(t));
    return channels;
}

std::vector<int64_t> CNyMultiTrackView::Stops(bool ends)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    // The candidate stops for Home and End: 0 or the document length, plus the start (-1) or end
    // (1) extent of each selected track. Two selected tracks give three stops.
    std::vector<int64_t> stops{ends ? (doc ? doc->GetLength() : 0) : 0};
    for (int t = 0, n = doc ? doc->GetTrackCount() : 0; t < n; ++t)
        if (selection && selection->IsTrackSelectedAt(t))
            stops.push_back(doc->GetTrackExtent(t, ends ? 1 : -1));
    return stops;
}

void CNyMultiTrackView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    (void)flags;
    // No key acts while the left mouse button is held down.
    if (KeyDown(VK_LBUTTON))
        return;
    // In an edit mode, Escape cancels the handles instead of clearing the selection.
    if (m_editMode != 0 && key == VK_ESCAPE) {
        SendCommand(m_hWnd, kCmdHandleCancel);
        return;
    }
    // The mode's one-key commands (as keys, not accelerators: letters typed into an edit box
    // of the view must stay letters).
    if (m_editMode != 0 && (key == 'E' || key == 'R')) {
        SendCommand(m_hWnd, key == 'E' ? ID_HANDLE_EXECUTE : ID_HANDLE_RESET);
        return;
    }
    // Ends any in-place edit and flushes pending paints before the old state is read.
    EndInPlaceEdit();
    UpdateNow();
    CSelectionModel* selection = GetSelection();
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!selection || !doc) {
        Default();
        return;
    }
    const bool idle = IsTransportIdle();
    // Outside an edit mode, Backspace with no selection goes to the default handling; Delete and
    // Backspace delete only while the transport is idle and are swallowed otherwise.
    if (m_editMode == 0 && (key == VK_BACK || key == VK_DELETE)) {
        if (key == VK_BACK && !selection->HasSelection()) {
            Default();
            return;
        }
        if (idle)
            SendCommand(m_hWnd, kCmdEditDelete);
        return;
    }
    bool acts;
    // Decides whether the key acts: Return and Insert only when the transport is idle, the arrow
    // keys, Home, End, A and S only when it is not busy, and Escape only when there is a
    // selection. Page Up and Page Down just scroll, and any other key goes to the default
    // handling.
    switch (key) {
    case VK_RETURN:
    case VK_INSERT:
        acts = idle;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        ::SendMessageA(m_hWnd, WM_VSCROLL, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        return;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case 'A':
    case 'S':
        acts = !IsTransportBusy();
        break;
    case VK_ESCAPE:
        acts = selection->HasSelection();
        break;
    default:
        Default();
        return;
    }
    if (!acts)
        return;

    // The old time and row ranges are kept so that only the changed area is repainted afterwards.
    int64_t oldStart = 0, oldEnd = 0;
    bool oldRange = selection->GetOrderedSelection(&oldStart, &oldEnd);
    int oldLower = 0, oldUpper = 0;
    selection->GetOrderedRowRange(&oldLower, &oldUpper);
    SetEditPosition(-1);
    InvalidateCaret(0);
    // Keeps the repaint helpers from painting at once until KeyAction is done.
    m_deferredUpdate = 1;

    // Repeat is at least 1, so a step always moves.
    KeyAction(key, std::max(repeat, 1u), KeyDown(VK_SHIFT), KeyDown(VK_CONTROL));
    // Keys that can move the caret in time bring the mixer's automation in step; Up, Down and
    // Insert change rows only.
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case 'A':
    case 'S':
        SyncMixerAutomation();
        break;
    default:
        break;
    }

    InvalidateCaret(1);
    int64_t newStart = 0, newEnd = 0;
    bool newRange = selection->GetOrderedSelection(&newStart, &newEnd);
    int newLower = 0, newUpper = 0;
    selection->GetOrderedRowRange(&newLower, &newUpper);
    bool rowsChanged = newLower != oldLower || newUpper != oldUpper;
    bool timeChanged = newStart != oldStart || newEnd != oldEnd;
    // Repaints the union of the old and new time spans over every row, when either state had a
    // time range and the rows, the time or the Insert toggle changed.
    if ((oldRange || newRange) && (key == VK_INSERT || rowsChanged || timeChanged))
        InvalidateSampleRange(std::min(oldStart, newStart), std::max(oldEnd, newEnd), 0, -1);
    if (m_overview.m_hWnd)
        ::InvalidateRect(m_overview.m_hWnd, nullptr, FALSE);
    if (rowsChanged)
        RepaintTrackHeader();
    // The deferral ends before the selection is set once more with TRUE and the view is flushed.
    m_deferredUpdate = 0;
    int64_t start = 0, end = 0;
    selection->GetSelection(&start, &end);
    selection->SetSelection(start, end, TRUE);
    // While idle, the edit position follows the selection's end.
    if (idle)
        SetEditPosition(end);
    UpdateNow();
}

// With shift the anchor stays and only the caret moves, widening or narrowing the selection;
// without it the selection collapses to the caret. The result of GetSelection is used unchecked.
void CNyMultiTrackView::MoveCaretTo(int64_t caret, bool shift)
{
    CSelectionModel* selection = GetSelection();
    int64_t start = 0, end = 0;
    selection->GetSelection(&start, &end);
    selection->SetSelection(shift ? start : caret, caret);
}

void CNyMultiTrackView::KeyAction(UINT key, UINT repeat, bool shift, bool ctrl)
{
    CSelectionModel* selection = GetSelection();
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int64_t anchor = 0, caret = 0;
    // These are the unordered anchor and caret, not start and end.
    selection->GetSelection(&anchor, &caret);
    int anchorRow = 0, currentRow = 0;
    selection->GetRowRange(&anchorRow, &currentRow);
    const int lastRow = GetRowCount() - 1;
    const int64_t length = doc->GetLength();
    // A and S step by video frames and do nothing when there is no video.
    if ((key == 'A' || key == 'S') && !m_video.HasVideo())
        return;
    // Ctrl+Left and Ctrl+A become Home, and Ctrl+Right and Ctrl+S become End. ctrl is cleared, so
    // the row jump in the Home and End branch runs only for a real Ctrl+Home or Ctrl+End.
    if (ctrl && (key == VK_LEFT || key == 'A'))
        key = VK_HOME, ctrl = false;
    if (ctrl && (key == VK_RIGHT || key == 'S'))
        key = VK_END, ctrl = false;
    switch (key) {
    case VK_RETURN:
        // Return swaps the anchor and the caret.
        selection->SetSelection(caret, anchor);
        return;
    case VK_ESCAPE:
        selection->SetSelection(caret, caret);
        return;
    case VK_HOME:
    case VK_END: {
        bool home = key == VK_HOME;
        // Home goes to the nearest stop below the caret among 0 and the selected tracks' starts;
        // End goes to the nearest stop above among the length and their ends.
        caret = home ? NearestStopBelow(Stops(false), caret) : NearestStopAbove(Stops(true), caret);
        if (ctrl) {
            int row = home ? 0 : lastRow;
            selection->SetRowRange(shift ? anchorRow : row, row);
            ScrollRowsTo(home ? 0 : BottomRow());
        }
        MoveCaretTo(caret, shift);
        EnsureSampleVisible(caret);
        return;
    }
    case 'A':
    case 'S': {
        const double seconds = m_video.GetFrameDuration();
        // A frame duration of 0 or less passes a rate of 0; a negative result means there is no
        // frame to step to.
        int64_t to = VideoFrameStep(caret, doc->GetSamplesPerSec(), seconds > 0 ? 1.0 / seconds : 0.0,
                                    m_video.GetFrameStep(), key == 'S');
        if (to < 0)
            return;
        int64_t first = 0, last = 0;
        GetVisibleRange(&first, &last);
        // A forward step past the document end, and past the visible end, stops at the last
        // visible sample.
        if (key == 'S' && to >= length && to >= last)
            to = last;
        MoveCaretTo(to, shift);
        if (to < first || to > last)
            EnsureSampleVisible(to);
        return;
    }
    case VK_LEFT: {
        int64_t first = 0, last = 0;
        GetVisibleRange(&first, &last);
        if (caret < first || caret > last)
            EnsureSampleVisible(caret);
        // One pixel's worth of samples, at least 1. At 256 samples per pixel and repeat 3 the
        // caret goes back 768 samples, but not below 0.
        int64_t step = std::max<int64_t>(PixelToSample(1.0), 1);
        caret = std::max<int64_t>(caret - int64_t(repeat) * step, 0);
        MoveCaretTo(caret, shift);
        if (caret < m_firstVisibleSample)
            ::SendMessageA(m_hWnd, WM_HSCROLL, SB_PAGELEFT, 0);
        return;
    }
    case VK_RIGHT: {
        int64_t first = 0, last = 0;
        GetVisibleRange(&first, &last);
        if (caret < first || caret > last) {
            EnsureSampleVisible(caret);
            // The range is read again after the scroll, so that the clamp below uses the new
            // visible end.
            GetVisibleRange(&first, &last);
        }
        int64_t step = std::max<int64_t>(PixelToSample(1.0), 1);
        caret += int64_t(repeat) * step;
        // Past the document end the caret cannot go beyond the visible end.
        if (caret >= length && caret >= last)
            caret = last;
        MoveCaretTo(caret, shift);
        if (caret > last)
            ::SendMessageA(m_hWnd, WM_HSCROLL, SB_PAGERIGHT, 0);
        return;
    }
    case VK_UP:
    case VK_DOWN: {
        bool down = key == VK_DOWN;
        // While the range is a single row, that row becomes the pivot from which Shift grows the
        // range.
        if (anchorRow == currentRow)
            m_pivotRow = currentRow;
        RowRange rows = MoveRows(TrackChannels(), RowRange{anchorRow, currentRow}, m_pivotRow, down, shift);
        if (!shift)
            selection->SetSelection(caret, caret);
        // Ctrl jumps to the first or last row; without Shift both ends of the range go there.
        if (ctrl) {
            rows.current = down ? lastRow : 0;
            if (!shift)
                rows.anchor = rows.current;
        }
        selection->SetRowRange(rows.anchor, rows.current);
        // Scrolls one line only when the current row has left the view; Ctrl scrolls all the way.
        if (ctrl)
            ScrollRowsTo(down ? BottomRow() : 0);
        else if (!down && rows.current < m_firstVisibleRow)
            ::SendMessageA(m_hWnd, WM_VSCROLL, SB_LINEUP, 0);
        else if (down && GetChannelRect(rows.current, -1).bottom > GetTracksRect().bottom)
            ::SendMessageA(m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
        return;
    }
    case VK_INSERT: {
        int lower = 0, upper = 0;
        selection->GetOrderedRowRange(&lower, &upper);
        // Insert toggles all rows: a range that already spans every row (upper - lower == lastRow,
        // so 0..3 with 4 rows) falls back to the remembered row; otherwise the lower row is
        // remembered and all rows are selected in all-tracks mode.
        if (upper - lower == lastRow) {
            selection->SetRowRange(m_rememberedRow, m_rememberedRow);
        } else {
            m_rememberedRow = lower;
            selection->SetAllTracksMode(TRUE);
            selection->SetRowRange(0, lastRow);
        }
        return;
    }
    default:
        return;
    }
}

BOOL CNyMultiTrackView::OnMouseWheel(UINT, short distance, CPoint point)
{
    RECT area{0, 0, 0, 0}, ruler{0, 0, 0, 0};
    if (m_trackArea.m_hWnd)
        ::GetWindowRect(m_trackArea.m_hWnd, &area);
    if (m_ruler.m_hWnd)
        ::GetWindowRect(m_ruler.m_hWnd, &ruler);
    // Outside the track area and the ruler the wheel scrolls vertically; over them it scrolls in
    // time, except while playing.
    if (!::PtInRect(&area, point) && !::PtInRect(&ruler, point)) {
        ::SendMessageA(m_hWnd, WM_VSCROLL, distance >= 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        ::SetFocus(m_hWnd);
    } else if (!IsPlaying()) {
        VideoAnimationOff still(m_video);
        int64_t oldFirst = m_firstVisibleSample, oldEdit = m_editPosition;
        ::SendMessageA(m_hWnd, WM_HSCROLL, distance >= 0 ? SB_LINELEFT : SB_LINERIGHT, 0);
        if (oldEdit >= 0)
            SetEditPosition(oldEdit - oldFirst + m_firstVisibleSample);
        ::SetFocus(m_hWnd);
    }
    // The default handling runs in every case.
    return static_cast<BOOL>(Default());
}

void CNyMultiTrackView::OnChar(UINT ch, UINT, UINT flags)
{
    Default();
    // Bit 0x4000 of the flags is the key's previous state, so firstPress is false for
    // auto-repeats.
    const bool firstPress = !(flags & 0x4000);
    CSelectionModel* selection = GetSelection();
    IViewController* controller = GetViewHost().GetController();
    // Letters match in either case.
    switch (std::toupper(static_cast<int>(ch))) {
    case '1':
        SendCommand(m_hWnd, kCmdAddMonoTrack);
        break;
    case '2':
        SendCommand(m_hWnd, kCmdAddStereoTrack);
        break;
    case 'B':
    case 'F':
        if (controller) {
            // Stops any winding under way before rewinding or going forward, with the caret hidden
            // around the jump.
            controller->StopWinding();
            InvalidateCaret(0);
            if (std::toupper(static_cast<int>(ch)) == 'B')
                controller->Rewind();
            else
                controller->FastForward();
            InvalidateCaret(1);
            UpdatePlayPosition(0);
        }
        break;
    case 'H':
    case 'W':
        // While idle, H or W goes back to the start: every row, an empty selection at 0 in
        // all-tracks mode, scrolled to the left.
        if (IsTransportIdle() && selection) {
            selection->SetRowRange(0, -1);
            selection->SetSelection(0, 0, TRUE);
            selection->SetAllTracksMode(TRUE);
            selection->InvalidateSelection();
            ::SendMessageA(m_hWnd, WM_HSCROLL, SB_LEFT, 0);
            SetEditPosition(0);
        }
        break;
    case 'J':
    case 'K':
        if (firstPress && controller)
            controller->WindFromKey(std::toupper(static_cast<int>(ch)) == 'J');
        break;
    case 'L':
        if (firstPress && selection && selection->HasSelection() && !IsTransportBusy())
            SendCommand(m_hWnd, kCmdNewLoop);
        break;
    case 'M':
        // Acts on the first press only: a section over the selection when there is one and the
        // transport is not busy, a cue point otherwise.
        if (!firstPress)
            break;
        if (selection && selection->HasSelection() && !IsTransportBusy()) {
            SendCommand(m_hWnd, kCmdNewSection);
        } else {
            SendCommand(m_hWnd, kCmdNewCuePoint);
            if (selection)
                selection->InvalidateSelection();
        }
        break;
    case 'X':
        if (IsTransportIdle())
            SendCommand(m_hWnd, kCmdGoToMaximumPoint);
        break;
    case 'Z':
        if (IsTransportIdle())
            SendCommand(m_hWnd, kCmdGoToZeroCrossing);
        break;
    case ']':
        SendCommand(m_hWnd, kCmdZoomIn);
        break;
    case '[':
        SendCommand(m_hWnd, kCmdZoomOut);
        break;
    case '}':
        SendCommand(m_hWnd, kCmdZoomInAmplitude);
        break;
    case '{':
        SendCommand(m_hWnd, kCmdZoomOutAmplitude);
        break;
    default:
        break;
    }
}

void CNyMultiTrackView::OnKeyUp(UINT key, UINT, UINT)
{
    // For F and B, key messages of the same key already queued are removed up to and including its
    // next key-up; the loop stops at a message for any other key.
    if (key == 'F' || key == 'B') {
        // Queued repeats of a winding key end with it.
        MSG msg;
        while (::PeekMessageA(&msg, m_hWnd, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE) && msg.wParam == key) {
            ::PeekMessageA(&msg, m_hWnd, msg.message, msg.message, PM_REMOVE);
            if (msg.message == WM_KEYUP)
                break;
        }
    }
    // While Shift is held, neither the analysis update nor the default handling runs.
    if (KeyDown(VK_SHIFT))
        return;
    // Escape skips the update of analysis and effects.
    if (key != VK_ESCAPE)
        GetViewHost().UpdateAnalysisAndEffects();
    Default();
}

// Display options -----------------------------------------------------------------------------

void CNyMultiTrackView::ToggleOption(int id)
{
    // Flips the option in the document. The envelope options only make every document redraw,
    // while the others change pane sizes and need a new layout and scroll bar.
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc)
        return;
    doc->SetViewOption(id, !doc->GetViewOption(id));
    if (id == kCmdViewVolumeEnvelopes || id == kCmdViewPanEnvelopes) {
        GetViewHost().UpdateAllDocuments();
        return;
    }
    RecalcLayout();
    UpdateVertScrollBar();
}

void CNyMultiTrackView::OnVideoTrack()
{
    ToggleOption(kCmdViewVideoTrack);
}

void CNyMultiTrackView::OnUpdateVideoTrack(CCmdUI* ui)
{
    // Checked by whether the video pane has a client height, not by the stored option.
    ui->Enable(m_video.HasVideo());
    RECT r{0, 0, 0, 0};
    if (m_video.m_hWnd)
        ::GetClientRect(m_video.m_hWnd, &r);
    ui->SetCheck(r.bottom > 0);
}

void CNyMultiTrackView::OnSpectrum()
{
    ToggleOption(kCmdViewSpectrum);
}

void CNyMultiTrackView::OnUpdateSpectrum(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // Spectrum and markers cannot be toggled while an edit mode is active.
    ui->Enable(m_editMode == 0);
    ui->SetCheck(doc && doc->GetViewOption(kCmdViewSpectrum));
}

void CNyMultiTrackView::OnTimeRuler()
{
    ToggleOption(kCmdViewTimeRuler);
}

void CNyMultiTrackView::OnUpdateTimeRuler(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    ui->Enable(TRUE);
    ui->SetCheck(doc && doc->GetViewOption(kCmdViewTimeRuler));
}

void CNyMultiTrackView::OnMarkers()
{
    ToggleOption(kCmdViewMarkers);
}

void CNyMultiTrackView::OnUpdateMarkers(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    ui->Enable(m_editMode == 0);
    ui->SetCheck(doc && doc->GetViewOption(kCmdViewMarkers));
}

void CNyMultiTrackView::OnShowVolumeEnvelopes()
{
    ToggleOption(kCmdViewVolumeEnvelopes);
}

void CNyMultiTrackView::OnUpdateShowVolumeEnvelopes(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    ui->Enable(TRUE);
    ui->SetCheck(doc && doc->GetViewOption(kCmdViewVolumeEnvelopes));
}

void CNyMultiTrackView::OnShowPanEnvelopes(UINT id)
{
    // Only the first id of the range toggles an option; the second just has every document
    // updated.
    if (id == kCmdViewPanEnvelopes)
        ToggleOption(kCmdViewPanEnvelopes);
    else
        GetViewHost().UpdateAllDocuments();
}

void CNyMultiTrackView::OnUpdateShowPanEnvelopes(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (ui->m_nID == UINT(kCmdViewPanEnvelopes2)) {
        // The second pan envelope belongs to surround documents only.
        bool surround = doc && doc->IsMultichannel();
        ui->Enable(surround);
        ui->SetCheck(FALSE);
        return;
    }
    ui->Enable(TRUE);
    ui->SetCheck(doc && doc->GetViewOption(kCmdViewPanEnvelopes));
}

// Does nothing, so it never disables the commands mapped to it.
void CNyMultiTrackView::OnUpdateKeepEnabled(CCmdUI*) {}
