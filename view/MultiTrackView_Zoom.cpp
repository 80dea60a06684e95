/*
 * Handles time zoom, amplitude zoom, wave magnification and the two scroll bars of the multitrack
 * view. Time zoom changes go through Zoom or ZoomToFit, which set m_timeZoom, choose a first
 * visible sample and store the zoom in the document settings through KeepZoomInDocument.
 * UpdateHorzScrollBar maps samples to scroll-bar units through a TimeAxis, and AxisExtent lets a
 * recording run past the document length. ScrollToSample shifts the track area and video by pixels
 * and repaints only the strip that comes into view. Vertical scrolling counts rows, held in
 * m_firstVisibleRow and measured with RowHeights. m_deferredUpdate is set to 1 around multi-step
 * changes and back to 0 after them.
 */
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "ViewIds.h"

#include <algorithm>
#include <cstdint>

namespace {
ScrollInfo64 NewScrollInfo(UINT mask)
{
    // The struct is zero-initialised with its size and mask set. When no scroll bar window exists,
    // the fields stay 0, and callers rely on that (page 0, maximum 0).
    ScrollInfo64 info{};
    info.size = sizeof info;
    info.mask = mask;
    return info;
}

SCROLLINFO NewScrollInfo32(UINT mask)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

int WaveWidth(CNyMultiTrackView& view)
{
    // Returns the width of the waveform area in pixels, which can be zero or negative before
    // layout; ZoomToFit and UpdateHorzScrollBar stop on that.
    RECT wave = view.GetTrackWaveRect(-1);
    return wave.right - wave.left;
}

void InvalidateWindow(CWnd& wnd, BOOL erase = TRUE)
{
    // Panes that have no window yet are skipped.
    if (wnd.m_hWnd)
        ::InvalidateRect(wnd.m_hWnd, nullptr, erase);
}

void UpdateWindowNow(CWnd& wnd)
{
    if (wnd.m_hWnd)
        ::UpdateWindow(wnd.m_hWnd);
}
} // namespace

int64_t CNyMultiTrackView::ZoomToFit(int mode, int computeOnly)
{
    int w = WaveWidth(*this);
    // With no wave width, the current zoom is returned unchanged.
    if (w <= 0)
        return m_timeZoom;
    // An amplitude zoom of -1 becomes 4, even on a compute-only call.
    if (m_amplitudeZoom == -1)
        m_amplitudeZoom = 4;
    int64_t zoom = m_timeZoom;
    // Mode -1 keeps the time zoom and only stores the settings. Any other mode fits the whole
    // document length into w pixels; when computeOnly is nonzero, that zoom is returned without
    // being stored.
    if (mode != -1) {
        CNyMultiTrackDoc* doc = GetMultiTrackDoc();
        zoom = FitTimeZoom(doc ? doc->GetLength() : 0, w);
        if (computeOnly)
            return zoom;
        m_timeZoom = zoom;
    }
    if (!computeOnly) {
        KeepZoomInDocument();
        UpdateStatusText();
    }
    return zoom;
}

void CNyMultiTrackView::KeepZoomInDocument()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc)
        return;
    // Called after every time or amplitude zoom change in this file, so the document always
    // carries the current zoom.
    DocumentSettings& s = doc->GetSettings();
    // A project holds 32 bits of it, read back signed: a wider zoom is kept as "fit".
    s.timeZoom = m_timeZoom > 0 && m_timeZoom <= INT32_MAX ? uint32_t(m_timeZoom) : 0;
    s.amplitudeZoom = uint32_t(m_amplitudeZoom);
}

void CNyMultiTrackView::OnFitToWindow()
{
    // The scroll to sample 0 and the fit run with m_deferredUpdate at 1, and UpdateNow paints once
    // after it is cleared.
    m_deferredUpdate = 1;
    EnsureSampleVisible(0);
    ZoomToFit(0, 0);
    UpdateScrollBars();
    m_deferredUpdate = 0;
    UpdateNow();
}

namespace {
enum class ZoomStep { In, Out };
}

// Shared by zoom in and zoom out. It takes the view's fields by reference, so it writes m_timeZoom
// and m_deferredUpdate directly.
static void Zoom(CNyMultiTrackView& view, ZoomStep step, int64_t& zoom, int& deferred, UINT_PTR playTimer)
{
    CNyMultiTrackDoc* doc = view.GetMultiTrackDoc();
    if (!doc)
        return;
    // Zooming in stops at 1; integer halving takes 3 to 1.
    if (step == ZoomStep::In && zoom <= 1)
        return;
    // Zooming out beyond 64 needs a scroll bar with a nonzero page; without a scroll bar window
    // the page stays 0 and nothing happens.
    if (step == ZoomStep::Out && zoom > 64) {
        ScrollInfo64 info = NewScrollInfo(SIF_ALL);
        if (view.GetHorzScrollBar().m_hWnd)
            view.GetHorzScrollBar().GetScrollPos64(&info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
        if (info.page == 0)
            return;
    }
    // ZoomFirstSample receives the document length, the selection (replaced by the play position
    // while one is set) and the visible ranges before and after the step.
    ZoomTarget t;
    t.length = doc->GetLength();
    if (CSelectionModel* selection = doc->GetSelection())
        selection->GetOrderedSelection(&t.start, &t.end);
    if (view.GetPlayPosition() >= 0) {
        t.start = t.end = view.GetPlayPosition();
        t.playing = true;
    }
    view.GetVisibleRange(&t.first, &t.last);
    // For example, zoom 100 becomes 50 when zooming in and 200 when zooming out.
    zoom = step == ZoomStep::In ? zoom / 2 : zoom * 2;
    // The visible range is read again after the zoom has changed, and zoomOut tells
    // ZoomFirstSample which way the step went.
    view.GetVisibleRange(&t.newFirst, &t.newLast);
    t.zoomOut = step == ZoomStep::Out;
    int64_t first = ZoomFirstSample(t);
    deferred = 1;
    view.SetFirstVisibleSample(first);
    view.UpdateHorzScrollBar();
    deferred = 0;
    // While the play timer runs, the edit position is left alone; otherwise the first visible
    // sample is made visible and the edit position is cleared with -1.
    if (!playTimer) {
        view.EnsureSampleVisible(view.GetFirstVisibleSample());
        view.SetEditPosition(-1);
    }
    view.KeepZoomInDocument();
    view.UpdateStatusText();
}

void CNyMultiTrackView::OnZoomIn()
{
    Zoom(*this, ZoomStep::In, m_timeZoom, m_deferredUpdate, m_playTimer);
}

void CNyMultiTrackView::OnZoomOut()
{
    Zoom(*this, ZoomStep::Out, m_timeZoom, m_deferredUpdate, m_playTimer);
}

void CNyMultiTrackView::OnUpdateTimeZoom(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    ui->Enable(doc && doc->GetLength() != 0);
}

void CNyMultiTrackView::OnUpdateAmplitudeZoom(CCmdUI* ui)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    ui->Enable(doc && doc->GetTrackCount() > 0);
}

void CNyMultiTrackView::ChangeWaveMagnification(int direction)
{
    // Magnification doubles up to 64 or halves down to 1, stepping 1, 2, 4, up to 64. At a limit,
    // or with direction 0, nothing is redrawn.
    if (direction > 0 && m_magnification < 64)
        m_magnification *= 2;
    else if (direction < 0 && m_magnification > 1)
        m_magnification /= 2;
    else
        return;
    InvalidateWindow(m_scale);
    InvalidateWindow(m_trackArea);
}

void CNyMultiTrackView::OnZoomInAmplitude()
{
    // Holding Ctrl turns both amplitude commands into wave magnification; GetKeyState is negative
    // while the key is down.
    if (::GetKeyState(VK_CONTROL) < 0) {
        ChangeWaveMagnification(1);
    } else if (m_amplitudeZoom < 16) {
        ++m_amplitudeZoom;
        KeepZoomInDocument();
        UpdateVertScrollBar();
    }
}

void CNyMultiTrackView::OnZoomOutAmplitude()
{
    if (::GetKeyState(VK_CONTROL) < 0) {
        ChangeWaveMagnification(-1);
    } else if (m_amplitudeZoom > 1) {
        --m_amplitudeZoom;
        KeepZoomInDocument();
        UpdateVertScrollBar();
    }
}

void CNyMultiTrackView::UpdateScrollBars()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int w = WaveWidth(*this);
    int64_t length = doc ? doc->GetLength() : 0;
    // If the document end would appear less than half a wave width from the left edge, the first
    // sample is pulled back so the end sits at mid-width. For example, with length 10,000 and
    // PixelToSample(400) of 4,000, the first sample becomes 6,000.
    if (m_timeZoom > 0 && SampleToPixel(length - m_firstVisibleSample) < w / 2)
        SetFirstVisibleSample(length - PixelToSample(w / 2));
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
}

int64_t CNyMultiTrackView::AxisExtent()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // The axis is as long as the document or the recording extent, whichever is longer, so a take
    // past the end widens the scroll range.
    return std::max<int64_t>(doc ? doc->GetLength() : 0, m_recordingExtent);
}

void CNyMultiTrackView::UpdateHorzScrollBar()
{
    int w = WaveWidth(*this);
    // Without a width or a positive zoom, only m_sampleWide is reset and the bar is left as it
    // was.
    if (w <= 0 || m_timeZoom <= 0) {
        m_sampleWide = 0;
        return;
    }
    TimeAxis axis = Axis();
    HorzScrollRange range = ComputeHorzScrollRange(axis.SamplesToPixelsViaTime(AxisExtent()), w);
    // When everything fits, the view is pinned to sample 0.
    if (range.minimum == range.maximum)
        m_firstVisibleSample = 0;
    if (m_horzScroll.m_hWnd) {
        ScrollInfo64 info = NewScrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL);
        info.minimum = range.minimum;
        info.maximum = range.maximum;
        info.page = range.page;
        // The position is set in scroll-bar units converted from the first visible sample, in the
        // same units as the range.
        info.position = axis.SamplesToPixelsViaTime(m_firstVisibleSample);
        m_horzScroll.SetScrollInfo64(&info, TRUE);
        m_horzScroll.EnableScrollBar(range.minimum == range.maximum ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    }
    // m_sampleWide becomes 1 when one sample spans at least 5 pixels.
    m_sampleWide = SampleToPixel(1) >= 5.0 ? 1 : 0;
    m_video.UpdateLayout();
    InvalidateWindow(m_ruler);
    InvalidateWindow(m_video);
    InvalidateWindow(m_trackArea);
    InvalidateWindow(m_overview, FALSE);
}

void CNyMultiTrackView::UpdateVertScrollBar()
{
    int h = m_trackAreaRect.bottom - m_trackAreaRect.top;
    if (h <= 0)
        return;
    std::vector<int> heights = RowHeights();
    int rows = int(heights.size());
    // Rows taken away (or grown to fit) leave no first visible row past the end.
    m_firstVisibleRow = std::max(0, std::min(m_firstVisibleRow, rows - 1));
    int fitting = CountFittingRows(heights, m_firstVisibleRow, h);
    // If all rows fit from the first visible row, the view returns to row 0, and the bar collapses
    // to 0..0 with page 0, which disables it.
    if (rows <= fitting)
        m_firstVisibleRow = 0;
    SCROLLINFO info = NewScrollInfo32(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL);
    info.nMax = rows - 1;
    // The range is 0..rows-1 with a page of one row, so each scroll position is one row.
    info.nPage = 1;
    if (rows <= fitting)
        info.nMin = info.nMax = int(info.nPage = 0);
    info.fMask |= SIF_POS;
    info.nPos = m_firstVisibleRow;
    if (m_vertScroll.m_hWnd) {
        m_vertScroll.SetScrollInfo(&info, TRUE);
        m_vertScroll.EnableScrollBar(info.nMin == info.nMax ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    }
    InvalidateWindow(m_header);
    InvalidateWindow(m_scale);
    InvalidateWindow(m_trackArea);
}

void CNyMultiTrackView::OnHScroll(UINT code, UINT, CWnd*)
{
    EndInPlaceEdit();
    if (!m_horzScroll.m_hWnd)
        return;
    ScrollInfo64 info = NewScrollInfo(SIF_ALL);
    m_horzScroll.GetScrollPos64(&info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
    // The line step comes from the axis and the page; a zero step leaves the bar inert.
    int64_t line = HorzLineStep(Axis(), info.page);
    if (line == 0)
        return;
    int64_t position;
    switch (code) {
    case SB_LINELEFT:
        position = info.position - line;
        break;
    case SB_LINERIGHT:
        position = info.position + line;
        break;
    case SB_PAGELEFT:
        // A page is three line steps.
        position = info.position - 3 * line;
        break;
    case SB_PAGERIGHT:
        position = info.position + 3 * line;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = info.trackPosition;
        break;
    case SB_LEFT:
        position = 0;
        break;
    case SB_RIGHT:
        position = info.maximum;
        break;
    default:
        return;
    }
    // The position is clamped to 0..maximum-page; for example, maximum 5,000 and page 800 allow at
    // most 4,200. A page larger than the maximum makes the upper bound negative, and the next line
    // turns that into 0.
    position = std::min<int64_t>(std::max<int64_t>(position, 0), info.maximum - int64_t(info.page));
    if (code == SB_LEFT || position < 0)
        position = 0;
    if (position == info.position)
        return;
    // The position here is in scroll-bar units, like info.position; ScrollToSample converts the
    // difference into samples.
    ScrollToSample(info, position);
    InvalidateWindow(m_ruler);
    UpdateWindowNow(m_ruler);
    m_overview.Redraw();
}

namespace {
// While playing the view scrolls on every tick of the play timer: the bar is drawn again only
// when its thumb lands on other pixels or its state changes.
void MoveScrollThumb(CScrollBar64& bar, ScrollInfo64* info, bool enable)
{
    SCROLLBARINFO before{};
    before.cbSize = sizeof before;
    const bool known = ::GetScrollBarInfo(bar.m_hWnd, OBJID_CLIENT, &before) != FALSE;
    bar.SetScrollInfo64(info, FALSE);
    // EnableScrollBar is called only when the state read beforehand differs from the wanted one,
    // or when it could not be read.
    if (!known || ((before.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0) == enable)
        bar.EnableScrollBar(enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    SCROLLBARINFO after{};
    after.cbSize = sizeof after;
    // SetScrollInfo64 was told not to redraw, so the bar is repainted only when the thumb moved or
    // its position could not be read.
    if (!known || !::GetScrollBarInfo(bar.m_hWnd, OBJID_CLIENT, &after) || after.xyThumbTop != before.xyThumbTop ||
        after.xyThumbBottom != before.xyThumbBottom)
        ::InvalidateRect(bar.m_hWnd, nullptr, FALSE);
}
} // namespace

void CNyMultiTrackView::ScrollToSample(ScrollInfo64& info, int64_t position)
{
    TimeAxis axis = Axis();
    // d is the scroll distance in samples and dx its width in pixels; a move of zero pixels
    // changes nothing.
    int64_t d = ScrollSampleDistance(axis, m_firstVisibleSample, info.position, position);
    int dx = int(SampleToPixel(d));
    if (dx == 0)
        return;
    RECT wave = GetTrackWaveRect(-1), tracks = GetTracksRect();
    // The rows rectangle leaves one pixel at the top and at the bottom of the tracks rectangle out
    // of the scroll.
    RECT rows{wave.left, tracks.top + 1, wave.right, tracks.bottom - 1};
    CPlayCursorLine& line = m_trackArea.GetPlayCursorLine();
    bool lineShown = m_trackArea.m_hWnd && line.IsShown();
    // DrawOnWindow(-1) is called once before the move and once after it, so the two calls must
    // stay paired around the scroll.
    if (lineShown)
        line.DrawOnWindow(-1);
    SetFirstVisibleSample(m_firstVisibleSample - d);
    // A jump of a full wave width or more repaints the rows. A smaller jump blits with
    // ScrollWindowEx and invalidates only the uncovered strip; for example, dx 30 invalidates the
    // left 31 pixels and dx -30 the right 30.
    if (std::abs(dx) >= wave.right - wave.left) {
        if (m_trackArea.m_hWnd)
            ::InvalidateRect(m_trackArea.m_hWnd, &rows, FALSE);
        InvalidateWindow(m_video);
    } else {
        // The caret is taken off before the blit and put back after it.
        InvalidateCaret(0);
        if (m_trackArea.m_hWnd) {
            ::ScrollWindowEx(m_trackArea.m_hWnd, dx, 0, &rows, &rows, nullptr, nullptr, 0);
            RECT strip = rows;
            if (dx > 0)
                strip.right = rows.left + dx + 1;
            else
                strip.left = rows.right + dx;
            ::InvalidateRect(m_trackArea.m_hWnd, &strip, FALSE);
        }
        m_video.ScrollBy(dx);
        InvalidateCaret(1);
    }
    if (lineShown)
        line.DrawOnWindow(-1);
    info.mask = SIF_POS | SIF_DISABLENOSCROLL;
    // The thumb is set from the new first sample, clamped at 0.
    info.position = axis.SamplesToPixelsViaTime(std::max<int64_t>(m_firstVisibleSample, 0));
    if (m_horzScroll.m_hWnd)
        MoveScrollThumb(m_horzScroll, &info, info.minimum != info.maximum);
}

int CNyMultiTrackView::EnsureSampleVisible(int64_t position, bool paintNow)
{
    // Negative positions are treated as 0.
    position = std::max<int64_t>(position, 0);
    int w = WaveWidth(*this);
    int64_t half = PixelToSample(w / 2);
    int64_t first = 0, last = 0;
    GetVisibleRange(&first, &last);
    ScrollInfo64 info = NewScrollInfo(SIF_ALL);
    if (m_horzScroll.m_hWnd)
        m_horzScroll.GetScrollPos64(&info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
    // When the scroll position already equals the maximum (or there is no bar, so both are 0),
    // nothing scrolls; only a position left of the view resets it to sample 0.
    bool canScroll = info.maximum != info.position;
    if (!canScroll) {
        if (position < first)
            SetFirstVisibleSample(0);
        return 1;
    }
    // A negative target means the position needs no scroll.
    int64_t target = EnsureVisibleTarget(position, first, last, half, canScroll);
    if (target >= 0) {
        ScrollToSample(info, Axis().SamplesToPixelsViaTime(target));
        InvalidateWindow(m_ruler);
        // With paintNow false, as on the play-timer path, the ruler is only invalidated and the
        // overview redraw is deferred.
        if (paintNow) {
            UpdateWindowNow(m_ruler);
            m_overview.Redraw();
        } else {
            m_overview.RedrawLater();
        }
    }
    return 1;
}

void CNyMultiTrackView::OnVScroll(UINT code, UINT, CWnd*)
{
    EndInPlaceEdit();
    if (!m_vertScroll.m_hWnd)
        return;
    SCROLLINFO info = NewScrollInfo32(SIF_ALL);
    m_vertScroll.GetScrollInfo(&info, SIF_ALL);
    int p = m_firstVisibleRow, down = 1, up = 1;
    // down and up are the numbers of rows that a page moves forward and back from p at the current
    // area height.
    CountRowsAround(RowHeights(), p, m_trackAreaRect.bottom - m_trackAreaRect.top, &down, &up);
    int position;
    switch (code) {
    case SB_LINEUP:
        position = p - 1;
        break;
    case SB_LINEDOWN:
        position = p + 1;
        break;
    case SB_PAGEUP:
        position = p - up;
        break;
    case SB_PAGEDOWN:
        position = p + down;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = BottomRow();
        break;
    default:
        return;
    }
    // The position is clamped to 0..nMax, so SB_BOTTOM or a thumb drag cannot pass the last bar
    // position.
    position = std::max(0, std::min(position, info.nMax));
    if (position == p)
        return;
    ScrollRowsTo(position);
}

int CNyMultiTrackView::BottomRow()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    const int tracks = doc ? doc->GetTrackCount() : 0;
    // The row of the last track is passed, or -1 when there are no tracks.
    return BottomFirstRow(RowHeights(), m_trackAreaRect.bottom - m_trackAreaRect.top,
                          tracks > 0 ? GetTrackRow(tracks - 1, 0) : -1);
}

void CNyMultiTrackView::ScrollRowsTo(int top)
{
    // No clamping happens here; OnVScroll passes values that are already inside the bar range.
    m_firstVisibleRow = top;
    if (m_vertScroll.m_hWnd)
        ::SetScrollPos(m_vertScroll.m_hWnd, SB_CTL, top, TRUE);
    InvalidateWindow(m_trackArea);
    InvalidateWindow(m_header);
    InvalidateWindow(m_scale);
}
