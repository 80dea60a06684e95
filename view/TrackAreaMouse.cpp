// The track area under the mouse: the hit test, the cursor it chooses, the edit position that
// follows the pointer, double clicks, the right button and the context menus with the envelope
// point deletions.
#include "TrackAreaPane.h"

#include "ComObject.h"
#include "CursorIds.h"
#include "EnvelopeEditor.h"
#include "FadeHandleEditor.h"
#include "KsMultiTrack.h"
#include "LabelMarks.h"
#include "LabelTable.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SampleUnits.h"
#include "SelectionModel.h"
#include "ViewDialogs.h"
#include "ViewHost.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// Option numbers read through GetViewOption. An envelope kind is hit-tested only while its option
// is on.
constexpr int kOptionVolumeEnvelopes = 1023;
constexpr int kOptionPanEnvelopes = 1115;

// Edit modes 1 and 2 are the handle edit modes: there, fade handles take the place of envelopes in
// hit tests and presses.
bool InFadeMode(CNyMultiTrackView* view)
{
    return view->GetEditMode() == 1 || view->GetEditMode() == 2;
}

// True only when a host exists and reports an in-place editor. The label cursor and pointer
// tracking stand aside while one is open.
bool InPlaceEditOpen()
{
    IInPlaceEditHost* host = GetInPlaceEditHost();
    return host && host->GetInPlaceEdit();
}

// Envelopes answer the mouse only while read automation is on. A missing track set, a failed call
// or a value of zero or less all count as off.
bool ReadAutomationOn(CNyMultiTrackDoc* doc)
{
    LONG on = 0;
    IMtTrackSet* set = doc->GetTrackSet();
    return set && SUCCEEDED(set->GetReadAutomation(&on)) && on > 0;
}

// Copies each handle's position and gain, in order, into the point form that CEnvelopeEditor
// loads.
std::vector<EnvelopePoint> HandlePoints(const CFadeHandleEditor& handles)
{
    std::vector<EnvelopePoint> points;
    for (const HandlePoint& h : handles.Handles())
        points.push_back(EnvelopePoint{h.position, h.gain});
    return points;
}

// A track's fade handles as an envelope editor sees them (false without handles).
bool LoadFadeHandles(CNyMultiTrackView* view, int track, CEnvelopeEditor* editor)
{
    CFadeHandleEditor* handles = view->GetMultiTrackDoc()->GetHandleEditTrack(track);
    // An empty list counts as no handles, so callers never hit-test an editor that has no points.
    if (!handles || handles->Handles().empty())
        return false;
    int64_t start = 0, end = 0;
    handles->GetRange(&start, &end);
    editor->LoadHandles(view, track, start, end, HandlePoints(*handles));
    return true;
}

// The tracks of a track's group that follow its handles (grouping on, a group number, handles).
std::vector<int> HandleGroupOf(CNyMultiTrackDoc* doc, int track)
{
    std::vector<int> members;
    int group = doc->GetTrackGroup(track);
    // Grouping off, or a group number of zero or less, gives an empty list. The track itself and
    // members without edit handles are left out, so a copy never writes into its own source.
    if (!doc->IsGroupingOn() || group <= 0)
        return members;
    for (int i = 0, n = doc->GetTrackCount(); i < n; ++i)
        if (i != track && doc->GetTrackGroup(i) == group && doc->HasEditHandles(i))
            members.push_back(i);
    return members;
}
} // namespace

// Grouped tracks take the whole handle list of the track a gesture changed.
void CopyHandlesToGroup(CNyMultiTrackDoc* doc, int track)
{
    CFadeHandleEditor* source = doc->GetHandleEditTrack(track);
    // Nothing is copied when the changed track has no handle editor.
    if (!source)
        return;
    for (int member : HandleGroupOf(doc, track)) {
        CFadeHandleEditor* target = doc->GetHandleEditTrack(member);
        if (!target)
            continue;
        // Reset(-1) comes first, so the member's list is rebuilt from the source's handles in the
        // source's order rather than added onto. Each member is repainted after its rebuild.
        target->Reset(-1);
        for (const HandlePoint& h : source->Handles())
            target->SetHandles(h.position, h.gain);
        target->InvalidateTrack(1);
    }
}

// Hit test ------------------------------------------------------------------------------------

short CTrackAreaPane::FadeHitAt(int track, int x, int y)
{
    // The editor's line and point hits become -10 and -11, the fade codes that the cursor and
    // right-button handlers read. Any other hit value is returned unchanged, and a track without
    // handles gives 0.
    CEnvelopeEditor editor;
    if (!LoadFadeHandles(m_view, track, &editor))
        return 0;
    int hit = editor.HitTest(x, y);
    return short(hit == CEnvelopeEditor::kHitLine ? -10 : hit == CEnvelopeEditor::kHitPoint ? -11 : hit);
}

short CTrackAreaPane::EnvelopeHitAt(int track, int x, int y)
{
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    if (!ReadAutomationOn(doc))
        return 0;
    // The line is drawn across the view, but it is the track's only over its own sound: past
    // its ends a press belongs to the selection (a point there would be refused anyway).
    int64_t first = 0, last = 0;
    // A span call that returns zero or less leaves nothing to test.
    if (doc->GetTrackSpan(track, &first, &last) <= 0)
        return 0;
    // Volume (kind 0) is tested before pan (kind 1), so where both lines pass under the pointer
    // the volume codes win: -12 for a line and -13 for a point, against -14 and -15 for pan.
    for (int kind : {0, 1}) {
        if (!doc->GetViewOption(kind == 0 ? kOptionVolumeEnvelopes : kOptionPanEnvelopes))
            continue;
        CEnvelopeEditor editor;
        editor.Load(m_view, track, kind, first, last);
        int hit = editor.HitTest(x, y);
        if (hit == CEnvelopeEditor::kHitLine)
            return short(kind == 0 ? -12 : -14);
        if (hit == CEnvelopeEditor::kHitPoint)
            return short(kind == 0 ? -13 : -15);
    }
    return 0;
}

// Half the pixel width of one sample when zoomed in past one sample per pixel, which moves x from
// a sample's left edge to its middle. For example, 0.25 samples per pixel gives int(0.5 / 0.25) =
// 2. At one or more samples per pixel, or a zero rate, it is 0.
int CTrackAreaPane::SampleHalfStep()
{
    double spp = m_view->GetSamplesPerPixel(0);
    return spp > 0 && spp < 1.0 ? int(0.5 / spp) : 0;
}

// The channel's rectangle with two pixels taken off the top and the bottom: the band that sample
// values are scaled into.
RECT CTrackAreaPane::ValueRect(int row)
{
    RECT r = m_view->GetChannelRect(row, -1);
    return RECT{r.left, r.top + 2, r.right, r.bottom - 2};
}

// Gives a code for what lies under (x, y): the fade or envelope codes -10 to -15 first, then 0
// outside, -3 spectrum, -5 or -2 marker strip, -4 or 0 title, and in a channel row 1 for an
// editable sample, 4 or 5 for a selection edge, else -1. Once the test gets past the envelope
// checks, m_hitCode is cleared from 1, and it is set to 1 again over an editable sample.
short CTrackAreaPane::HitTest(int x, int y)
{
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    if (!doc)
        return 0;
    int track = m_view->TrackFromY(y, 1);
    if (track < 0)
        return 0;
    // In a handle edit mode, a track with a handle editor answers only with fade codes, and its
    // envelopes are never tested.
    if (InFadeMode(m_view)) {
        if (doc->GetHandleEditTrack(track))
            return FadeHitAt(track, x, y);
    } else if (short envelope = EnvelopeHitAt(track, x, y)) {
        return envelope;
    }
    if (m_hitCode == 1)
        m_hitCode = 0;
    RECT visible = m_view->GetVisibleTrackRect(track);
    // The left and right edges themselves count as outside, the top edge as inside.
    if (x <= visible.left || x >= visible.right || y < visible.top || y >= visible.bottom)
        return 0;
    POINT p{x, y};
    RECT spectrum = m_view->GetTrackSpectrumRect(track);
    if (::PtInRect(&spectrum, p))
        return -3;
    RECT markers = m_view->GetTrackMarkerRect(track);
    if (::PtInRect(&markers, p))
        return doc->GetLabels().HitTest(track, x, y, LabelHitHalfWidth()) == 1 ? -5 : -2;
    RECT title = m_view->GetTrackTitleRect(track);
    if (::PtInRect(&title, p)) {
        int64_t at = m_view->XToSample(x), start = doc->GetTrackExtent(track, -1);
        // For -4 the pointer's sample must lie between the start and the start plus the extent
        // read with 0, both ends included, and the view must be idle.
        bool onClip = start <= at && at <= start + doc->GetTrackExtent(track, 0);
        return short(onClip && doc->IsViewIdle() ? -4 : 0);
    }
    int row = m_view->RowFromY(y, 0);
    RECT rowRect = m_view->GetChannelRect(row, -1);
    // A row index past the last row, or a point outside that row's rectangle, hits nothing.
    if (row >= m_view->GetRowCount() || !::PtInRect(&rowRect, p))
        return 0;
    int64_t first = m_view->GetFirstVisibleSample();
    CSelectionModel* selection = doc->GetSelection();
    int64_t s = 0, e = 0;
    // Without a selection the sample box test runs, and only while IsSampleWide holds. Otherwise
    // the whole row reads -1.
    if (!selection || !selection->GetSelection(&s, &e)) {
        if (!m_view->IsSampleWide())
            return -1;
        int64_t at = m_view->XToSample(x);
        RECT r = ValueRect(row);
        // The box centre is the sample's pixel in the row plus SampleHalfStep, at the y its value
        // maps to in ValueRect. PtInRect leaves the right and bottom edges out, so a centre of
        // (120, 40) is hit from (117, 37) to (122, 42).
        int sx = int(m_view->SampleToPixel(at - first)) + rowRect.left + SampleHalfStep();
        int sy = SampleValueToY(r.left, r.top, r.right, r.bottom, GetSampleValue(row, at),
                                m_view->GetWaveMagnification(), FullScaleForBits(doc->GetBitsPerSample()));
        RECT box{sx - 3, sy - 3, sx + 3, sy + 3};
        int64_t spanStart = 0, spanEnd = 0;
        doc->GetTrackSpan(track, &spanStart, &spanEnd);
        // The span's end is one past its last sample: nothing there to edit.
        if (!::PtInRect(&box, p) || at < spanStart || at >= spanEnd)
            return -1;
        // m_hitCode 1 records the editable sample for the cursor, the double click and the press,
        // which all read it after this call.
        m_hitCode = 1;
        return 1;
    }
    short result = -1;
    // With a selection, a pointer within 4 pixels of the start edge gives 4 and one within 4
    // pixels of the end edge gives 5. The end is checked second, so it wins when both are that
    // close, e.g. on a selection two pixels wide.
    if (std::abs(x - (AxisPixel(m_view->SampleToPixel(s - first)) + rowRect.left)) <= 4)
        result = 4;
    if (std::abs(x - (AxisPixel(m_view->SampleToPixel(e - first)) + rowRect.left)) <= 4)
        result = 5;
    // Edges count only in a selected row, and other rows read -1.
    return selection->IsRowSelected(row) ? result : short(-1);
}

short CTrackAreaPane::HitTestAtCursor()
{
    // Uses the pointer's current place in client coordinates rather than a message's, so
    // OnSetCursor sees where the mouse is now.
    POINT p;
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    return HitTest(p.x, p.y);
}

// Maps y back to a sample value: the band's centre is 0 and its top is full scale, divided by the
// magnification, which counts as 1 when it is 0. With top 10, bottom 110, full scale 32768 and
// magnification 1, half is 50: y 60 gives 0, y 35 gives 16384, and y 10 gives 32768, which the
// clamp lowers to 32767. A band under two pixels high gives 0.
int32_t CTrackAreaPane::YToSampleValue(int, int top, int, int bottom, int y, int magnification, int32_t fullScale)
{
    int64_t half = (bottom - top) / 2;
    if (half == 0)
        return 0;
    int64_t m = magnification ? magnification : 1;
    int64_t v = (int64_t(top - y) + half) * fullScale / half / m;
    return int32_t(std::min<int64_t>(fullScale - 1, v));
}

// Cursor and pointer ----------------------------------------------------------------------------

BOOL CTrackAreaPane::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != HTCLIENT || !m_view)
        return static_cast<BOOL>(Default());
    short code = HitTestAtCursor();
    LPCSTR system = nullptr;
    // Points (-11, -13, -15) take the four-way arrow, lines (-10, -12, -14) the cross, and
    // selection edges the west-east arrow. A label takes the up arrow unless an in-place editor is
    // open.
    switch (code) {
    case -15:
    case -13:
    case -11:
        system = IDC_SIZEALL;
        break;
    case -14:
    case -12:
    case -10:
        system = IDC_CROSS;
        break;
    case 4:
    case 5:
        system = IDC_SIZEWE;
        break;
    case -5:
        if (!InPlaceEditOpen())
            system = IDC_UPARROW;
        break;
    default:
        break;
    }
    // m_hitCode 1, set by the hit test just run, overrides every choice above with the cross.
    if (m_hitCode == 1)
        system = IDC_CROSS;
    HCURSOR cursor = nullptr;
    // -4 takes a cursor from the program's own module. When no cursor is chosen, or loading fails,
    // the default handling sets it.
    if (code == -4)
        cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), kCursorHandOffset);
    else if (system)
        cursor = ::LoadCursor(nullptr, system);
    if (!cursor)
        return static_cast<BOOL>(Default());
    ::SetCursor(cursor);
    return TRUE;
}

void CTrackAreaPane::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_view)
        AttachToView();
    if (!m_view || InPlaceEditOpen())
        return;
    // While the left button is down with m_hitCode at 1, 4 or 5, the edit position is left where
    // it is.
    if ((flags & MK_LBUTTON) && (m_hitCode == 1 || m_hitCode == 4 || m_hitCode == 5))
        return;
    // One point for the whole program: a move message that repeats it changes nothing.
    static POINT last{0, 0};
    if (point.x == last.x && point.y == last.y)
        return;
    last = point;
    double spp = m_view->GetSamplesPerPixel(0);
    // The same half-sample step as SampleHalfStep, less 3 pixels, when zoomed past one sample per
    // pixel. At 0.1 samples per pixel the pointer's x is read 2 pixels to the right (5 - 3);
    // otherwise x is used as it is.
    int off = spp > 0 && spp < 1.0 ? -3 + int(0.5 / spp) : 0;
    m_view->SetEditPosition(m_view->XToSample(point.x + off));
}

// Double click ----------------------------------------------------------------------------------

void CTrackAreaPane::OnLButtonDblClk(UINT flags, CPoint point)
{
    CBaseWin::OnLButtonDblClk(flags, point);
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    // Nothing happens while the view is busy or in a handle edit mode.
    if (!doc || !doc->IsViewIdle() || InFadeMode(m_view))
        return;
    // m_hitCode 1 comes from the hit tests run before the double click, so the sample path skips a
    // new hit test. m_pressRow is the row OnLButtonDown stored.
    if (m_hitCode == 1) {
        // The sample whose square the hit test found: its box lies right of the sample's
        // column, so the pointer's own column is that sample's on either half of the square.
        int64_t at = std::max<int64_t>(0, m_view->XToSample(point.x));
        int32_t value = GetSampleValue(m_pressRow, at);
        const int32_t shown = value;
        const ViewDialogs& dialogs = GetViewDialogs();
        // OK on the value as it was edits nothing, as a drag that ends where it began: no step
        // to undo and no change to the document.
        if (dialogs.sampleValue && dialogs.sampleValue(m_view, at, &value) && value != shown &&
            EditSamples(m_pressRow, at, value)) {
            // Only the edited sample's column is repainted: from 3 pixels left of its centre to 4
            // pixels right, over the row's full height.
            RECT r = m_view->GetChannelRect(m_pressRow, -1);
            int x = int(m_view->SampleToPixel(at - m_view->GetFirstVisibleSample())) + r.left + SampleHalfStep();
            RECT box{x - 3, r.top, x + 4, r.bottom};
            ::InvalidateRect(m_hWnd, &box, FALSE);
        }
        return;
    }
    short code = HitTest(point.x, point.y);
    bool shift = (flags & MK_SHIFT) != 0;
    // A label, a press row outside the rows, or, without Shift, any code but plain row space (-1)
    // ends the double click. With Shift the other codes pass.
    if (code == -5 || m_pressRow < 0 || m_pressRow >= m_view->GetRowCount() || (!shift && code != -1))
        return;
    CSelectionModel* selection = doc->GetSelection();
    int track = m_view->TrackFromRow(m_pressRow, 0);
    int64_t clipStart = doc->GetTrackExtent(track, -1), clipEnd = doc->GetTrackExtent(track, 1);
    int64_t at = m_view->XToSample(point.x);
    int64_t lower = clipStart, upper = clipEnd;
    // Inside the clip, the selection becomes the stretch between the nearest label edges on either
    // side, held to the clip. With a clip of 0 to 5000, a point at 1000, and labels at 200 to 600
    // before it and 1500 to 1800 after it, the selection is 600 to 1500. On or outside the clip's
    // ends, the track's rows are selected and the whole clip is used.
    if (clipStart < at && at < clipEnd) {
        // The marks nearest on either side narrow the clip to the stretch around the point.
        CLabelTable& labels = doc->GetLabels();
        LabelRecord r{};
        if (labels.FindById(labels.FindNearest(track, at, -1, -1, false), &r)) {
            for (int64_t edge : {r.start, r.end})
                if (edge < at)
                    lower = std::max(lower, edge);
        }
        if (labels.FindById(labels.FindNearest(track, at, 1, -1, false), &r)) {
            for (int64_t edge : {r.start, r.end})
                if (edge > at)
                    upper = std::min(upper, edge);
        }
    } else {
        selection->SetRowRange(m_view->GetTrackRow(track, 0), m_view->GetTrackRow(track, 1));
        // An empty clip leaves no samples to select: the rows change, but the sample range does
        // not.
        if (clipEnd <= clipStart) {
            selection->InvalidateSelection();
            GetViewHost().UpdateAnalysisAndEffects();
            return;
        }
    }
    int64_t oldStart = 0, oldEnd = 0;
    bool had = selection->GetOrderedSelection(&oldStart, &oldEnd);
    // Shift widens the new range to take in the old selection as well.
    if (shift && had) {
        lower = std::min(lower, oldStart);
        upper = std::max(upper, oldEnd);
    }
    selection->SetSelection(lower, upper, TRUE);
    // The repaint covers the old and the new range together, so the old highlight is cleared.
    m_view->InvalidateSampleRange(std::min(lower, oldStart), std::max(upper, oldEnd), 0, m_view->GetRowCount() - 1);
    selection->InvalidateSelection();
    GetViewHost().UpdateAnalysisAndEffects();
}

// Right button and context menus ----------------------------------------------------------------

void CTrackAreaPane::OnRButtonDown(UINT flags, CPoint point)
{
    if (!m_view)
        AttachToView();
    // Outside a handle edit mode the right button gets default handling.
    if (!m_view || !InFadeMode(m_view)) {
        Default();
        return;
    }
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    int track = m_view->TrackFromY(point.y, 1);
    if (track < 0) {
        Default();
        return;
    }
    short code = HitTest(point.x, point.y);
    // A line under the pointer only marks m_hitCode, so that OnRButtonUp swallows the release.
    if (code == -14 || code == -12 || code == -10) {
        m_hitCode = code;
        return;
    }
    if (code != -11) {
        Default();
        return;
    }
    m_hitCode = -11;
    CFadeHandleEditor* handles = doc->GetHandleEditTrack(track);
    CEnvelopeEditor editor;
    if (!handles || !LoadFadeHandles(m_view, track, &editor))
        return;
    int64_t at = m_view->XToSample(point.x);
    EnvelopePoint segment[3];
    int found = 0;
    // The segment is searched at the pointer, then 3 pixels right, then 3 pixels left, and the
    // first place that finds one fixes the position.
    for (int dx : {0, 3, -3})
        if ((found = editor.FindSegment(m_view->XToSample(point.x + dx), segment)) != 0) {
            at = m_view->XToSample(point.x + dx);
            break;
        }
    // If none of the three places finds a segment, nothing happens. A result of 3 picks
    // segment[1]; otherwise the nearer end wins, with ties going left. Between 100 and 300, a
    // position of 180 is 80 from 100 and 120 from 300, so 100 is picked.
    if (!found)
        return;
    // The handle at the position, else the nearer end of the segment around it.
    int64_t handle =
        found == 3 ? segment[1].position
                   : (at - segment[0].position <= segment[1].position - at ? segment[0].position : segment[1].position);
    const std::vector<HandlePoint>& list = handles->Handles();
    // The first and last handles are never chosen, and a list of fewer than three handles is left
    // alone.
    if (list.size() < 3 || handle == list.front().position || handle == list.back().position)
        return;
    // Reset is handed the chosen position. Grouped tracks then take the resulting list, and the
    // track repaints.
    handles->Reset(handle);
    CopyHandlesToGroup(doc, track);
    handles->InvalidateTrack(1);
    (void)flags;
}

void CTrackAreaPane::OnRButtonUp(UINT flags, CPoint point)
{
    // Codes -10 to -15 stored by OnRButtonDown are cleared here, and the release goes no further,
    // so the base handler does not run for that click.
    if (m_hitCode <= -10 && m_hitCode >= -15) {
        m_hitCode = 0;
        return;
    }
    if (!m_view)
        AttachToView();
    int track = m_view ? m_view->TrackFromY(point.y, 1) : -1;
    // Over a track with a handle editor the release also stops here, leaving m_hitCode as it is.
    if (track >= 0 && m_view->GetMultiTrackDoc()->GetHandleEditTrack(track))
        return;
    m_hitCode = 0;
    CBaseWin::OnRButtonUp(flags, point);
}

UINT CTrackAreaPane::ContextMenuAt(POINT client)
{
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    int track = doc ? m_view->TrackFromY(client.y, 1) : -1;
    if (track >= 0) {
        RECT markers = m_view->GetTrackMarkerRect(track);
        if (::PtInRect(&markers, client) && doc->GetLabels().HitTest(track, client.x, client.y, LabelHitHalfWidth()))
            return IDM_TRACKAREA_LABEL;
    }
    // OnSetCursor puts the four-way arrow over an envelope or fade point, so the current cursor
    // stands for the last hit test. LoadCursor hands back the shared system handle, so the
    // comparison can match.
    if (::GetCursor() && ::GetCursor() == ::LoadCursor(nullptr, IDC_SIZEALL))
        return IDM_TRACKAREA_POINT;
    return ContextMenuId();
}

void CTrackAreaPane::OnContextMenu(CWnd* wnd, CPoint point)
{
    // An open label editor: a writable one gives the focus back, a read-only one ends.
    LeaveInPlaceEdit();
    POINT client = point;
    // (-1, -1) is how Windows reports a menu asked for from the keyboard. The client point 4, 4 is
    // used instead, in both client and screen form.
    if (point.x == -1 && point.y == -1) {
        client = POINT{4, 4};
        point = CPoint(client);
        ClientToScreen(&point);
    } else {
        ::ScreenToClient(m_hWnd, &client);
    }
    // Kept for DeleteEnvelopePoints, which runs later from the menu command and tests this point
    // rather than where the pointer is by then.
    m_contextPoint = client;
    UINT id = ContextMenuAt(client);
    // Only the label and point menus are built here, and other ids go to the base handler.
    if (id != IDM_TRACKAREA_LABEL && id != IDM_TRACKAREA_POINT) {
        CBaseWin::OnContextMenu(wnd, point);
        return;
    }
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!menu)
        return;
    HWND owner = m_hWnd;
    // The owner is the first window up the chain that is not a child, or that has no parent. It
    // receives the menu's WM_COMMAND.
    while (owner && (::GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner))
        owner = ::GetParent(owner);
    // TrackPopupMenu returns only once the menu closes, so the loaded menu can be destroyed right
    // after it.
    if (HMENU popup = ::GetSubMenu(menu, 0))
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
}

void CTrackAreaPane::OnDeleteAllPoints()
{
    DeleteEnvelopePoints(1);
}

void CTrackAreaPane::OnDeleteCurrentPoint()
{
    DeleteEnvelopePoints(0);
}

void CTrackAreaPane::DeleteEnvelopePoints(int all)
{
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    int track = doc ? m_view->TrackFromY(m_contextPoint.y, 1) : -1;
    // Without a history there is nowhere to record the deletion, so nothing is deleted.
    if (track < 0 || !doc->GetHistory())
        return;
    // Fade handles are no envelope: over them (or their line) nothing is deleted.
    short code = HitTest(m_contextPoint.x, m_contextPoint.y);
    // -15 and -14 are the pan envelope (kind 1), and -13 and -12 are volume (kind 0).
    int kind = code == -15 || code == -14 ? 1 : code == -13 || code == -12 ? 0 : -1;
    if (kind < 0)
        return;
    CEnvelopeEditor editor;
    ComRef<IEditCommand> command;
    if (all) {
        // For all points, the editor loads positions 0 to INT64_MAX / 2 and DeletePoint gets -1
        // instead of a position.
        editor.Load(m_view, track, kind, 0, INT64_MAX / 2);
        editor.DeletePoint(-1, command.Out());
    } else {
        int64_t first = 0, last = 0;
        m_view->GetVisibleRange(&first, &last);
        // For one point, the editor covers the visible range, and a point must still be hit at the
        // stored menu point.
        editor.Load(m_view, track, kind, first, last);
        if (editor.HitTest(m_contextPoint.x, m_contextPoint.y) != CEnvelopeEditor::kHitPoint)
            return;
        editor.DeletePoint(editor.GetHitPosition(), command.Out());
    }
    // No command means nothing changed, so there is no undo step and no modified flag.
    if (!command)
        return;
    doc->GetHistory()->Add(command.Get(), TRUE);
    doc->SetModifiedFlag(TRUE);
    m_view->InvalidateTrackArea(m_view->GetTrackWaveRect(track));
}
