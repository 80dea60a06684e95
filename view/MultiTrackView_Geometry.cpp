/*
 * Maps the document's tracks onto vertical pixel rows and its samples onto horizontal pixels for
 * the multitrack view. Each channel of each track is one row, numbered from 0 across the tracks in
 * order, and a track's first row also carries the track's title and marker strip. VisitRowHeights
 * yields row heights; RowHeights, RowsHeight, GetRowHeight and RowTop build on it, and every
 * track, wave, channel, title, marker and spectrum rectangle is measured through RowTop from
 * m_firstVisibleRow. Time goes through a TimeAxis at m_timeZoom, offset by m_firstVisibleSample.
 * SetPaneSizes has to run first: until the width and track area are non-empty, GetTrackRect
 * returns an empty rectangle.
 */
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"

#include <algorithm>

namespace {
// Taken off the view width in GetTrackRect, so a track's right edge stops before the vertical
// scroll bar.
constexpr int kScrollBarWidth = 16;
}

// dynamic_cast gives null when the attached document is not a CNyMultiTrackDoc; the getters below
// then behave as if there were no tracks.
CNyMultiTrackDoc* CNyMultiTrackView::GetMultiTrackDoc() const
{
    return dynamic_cast<CNyMultiTrackDoc*>(GetDocument());
}

CSelectionModel* CNyMultiTrackView::GetSelection() const
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    return doc ? doc->GetSelection() : nullptr;
}

void CNyMultiTrackView::SetPaneSizes(int viewWidth, int trackAreaWidth, int trackAreaHeight)
{
    m_viewWidth = viewWidth;
    m_trackAreaRect = RECT{0, 0, trackAreaWidth, trackAreaHeight};
}

TimeAxis CNyMultiTrackView::Axis()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // Without a document the axis gets a sample rate of 0.
    return TimeAxis{m_timeZoom, doc ? doc->GetSamplesPerSec() : 0};
}

int CNyMultiTrackView::GetChannelHeight(int track)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // A track with kMtFlagFurther set is drawn at amplitude zoom 1, whatever m_amplitudeZoom is.
    int zoom = doc && doc->GetTrackFlag(track, kMtFlagFurther) ? 1 : m_amplitudeZoom;
    // For example, zoom 3 gives 32 * 3 + 5 = 101 pixels, and zoom 1 gives 37.
    return 32 * zoom + 5;
}

int CNyMultiTrackView::GetMarkerAreaHeight()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    // 20 pixels while the marker option is on, 0 otherwise; this height is part of every track's
    // first row.
    return doc && doc->GetViewOption(kCmdViewMarkers) ? 20 : 0;
}

int CNyMultiTrackView::GetRowCount()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc)
        return 0;
    int rows = 0;
    // The sum of all channel counts: a mono track plus a stereo track gives 3 rows.
    for (int t = 0, n = doc->GetTrackCount(); t < n; ++t)
        rows += doc->GetTrackChannels(t);
    return rows;
}

int CNyMultiTrackView::GetTrackRow(int track, int last)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc)
        return 0;
    int row = 0;
    for (int t = 0; t < track; ++t)
        row += doc->GetTrackChannels(t);
    // With last nonzero this is the track's last row instead of its first. For channel counts 1
    // and 2, track 1 starts at row 1 and ends at row 2.
    return last ? row + doc->GetTrackChannels(track) - 1 : row;
}

int CNyMultiTrackView::GetRowOfChannel(int track, int channel)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int channels = doc ? doc->GetTrackChannels(track) : 0;
    // A negative channel picks the track's last channel. A channel out of range, a track with no
    // channels or a missing document all give -1.
    if (channel < 0)
        channel = channels - 1;
    if (channel < 0 || channel >= channels)
        return -1;
    return GetTrackRow(track, 0) + channel;
}

int CNyMultiTrackView::TrackFromRow(int row, int extend)
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int count = doc ? doc->GetTrackCount() : 0;
    int rest = row;
    // Takes each track's channel count off the row until the row falls inside a track. With
    // channel counts 1 and 2, row 0 gives track 0, rows 1 and 2 give track 1, and row 3 gives the
    // track count, 2.
    for (int t = 0; t < count; ++t) {
        rest -= doc->GetTrackChannels(t);
        if (rest < 0)
            return t;
    }
    // With extend set, rows past the end count as one-row tracks after the first spare one. With 3
    // rows and 2 tracks, row 5 gives beyond = 1 and returns track 3, while rows 3 and 4 both
    // return 2.
    if (extend) {
        int beyond = row - GetRowCount() - 1;
        if (beyond > 0)
            return count + beyond;
    }
    return count;
}

// Height of a row outside the document's rows. The row just past the end maps to track count,
// whose first row is that same row, so it gets a full first-row height with title and markers;
// other outside rows get the channel height plus 1.
int CNyMultiTrackView::OutsideRowHeight(int row)
{
    int track = TrackFromRow(row, 0);
    int c = GetChannelHeight(track);
    if (row == GetTrackRow(track, 0))
        return GetTrackTitleHeight() + c + 1 + GetMarkerAreaHeight() + 1;
    return c + 1;
}

template <typename Visit>
void CNyMultiTrackView::VisitRowHeights(int from, int to, Visit visit)
{
    // One pass over the tracks: finding each row's track anew made a big session's paint and
    // readouts slow with the square or cube of the track count.
    for (int r = from; r < std::min(to, 0); ++r)
        visit(r, OutsideRowHeight(r));
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int count = doc ? doc->GetTrackCount() : 0;
    int row = 0;
    for (int t = 0; t < count && row < to; ++t) {
        int channels = doc->GetTrackChannels(t);
        // A track that ends at or before from is skipped whole, without working out its height.
        if (row + channels <= from) {
            row += channels;
            continue;
        }
        // Computed once per track and shared by all its channels.
        int c = GetChannelHeight(t);
        for (int k = 0; k < channels; ++k, ++row) {
            if (row >= from && row < to)
                visit(row, k == 0 ? GetTrackTitleHeight() + c + 1 + GetMarkerAreaHeight() + 1 : c + 1);
        }
    }
    // Rows at or past the row count; starts at from when from is beyond the last row.
    for (row = std::max(row, from); row < to; ++row)
        visit(row, OutsideRowHeight(row));
}

std::vector<int> CNyMultiTrackView::RowHeights()
{
    // A negative count is clamped so the vector size stays 0.
    std::vector<int> heights(size_t(std::max(GetRowCount(), 0)));
    VisitRowHeights(0, int(heights.size()), [&](int row, int h) { heights[size_t(row)] = h; });
    return heights;
}

int CNyMultiTrackView::RowsHeight(int from, int to)
{
    int height = 0;
    // Sums heights over rows from up to to, excluding to; gives 0 when to <= from.
    VisitRowHeights(from, to, [&](int, int h) { height += h; });
    return height;
}

int CNyMultiTrackView::GetRowHeight(int row)
{
    return RowsHeight(row, row + 1);
}

int CNyMultiTrackView::RowTop(int row)
{
    // Rows above the first visible one get a top above the track area. With m_firstVisibleRow 2,
    // row 5's top is the area top plus the heights of rows 2 to 4.
    int y = m_trackAreaRect.top;
    if (row > m_firstVisibleRow)
        y += RowsHeight(m_firstVisibleRow, row);
    else if (row < m_firstVisibleRow)
        y -= RowsHeight(row, m_firstVisibleRow);
    return y;
}

RECT CNyMultiTrackView::GetTrackRect(int track)
{
    RECT r{0, 0, 0, 0};
    // Empty until SetPaneSizes has given a width and a non-empty track area.
    if (m_viewWidth <= 0 || IsRectEmpty(&m_trackAreaRect))
        return r;
    r.left = m_trackAreaRect.left;
    // For a view 800 wide this is 800 - 16 - 1 = 783.
    r.right = m_viewWidth - kScrollBarWidth - 1;
    // Track -1 stands for the whole track area.
    if (track == -1) {
        r.top = m_trackAreaRect.top;
        r.bottom = m_trackAreaRect.bottom;
        return r;
    }
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int first = GetTrackRow(track, 0);
    // Without a document the track counts as one channel.
    int channels = doc ? doc->GetTrackChannels(track) : 1;
    r.top = RowTop(first);
    r.bottom = r.top;
    for (int row = first; row < first + channels; ++row)
        r.bottom += GetRowHeight(row);
    return r;
}

RECT CNyMultiTrackView::GetVisibleTrackRect(int track)
{
    RECT r = GetTrackRect(track);
    // Clamps the track rectangle to the track area; the right edge goes at most to one pixel
    // inside the area.
    r.left = std::max(r.left, m_trackAreaRect.left);
    r.right = std::min(r.right, m_trackAreaRect.right - 1);
    return r;
}

RECT CNyMultiTrackView::GetTracksRect()
{
    RECT r = m_trackAreaRect;
    r.right -= 1;
    int rows = GetRowCount();
    int end = RowTop(rows);
    // When the rows end above the area's bottom, the bottom moves up to their end, but never above
    // the top.
    if (end < r.bottom)
        r.bottom = std::max(end, static_cast<int>(r.top));
    return r;
}

RECT CNyMultiTrackView::GetTrackWaveRect(int track)
{
    RECT r = GetVisibleTrackRect(track);
    if (track == -1)
        return r;
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    int c = GetChannelHeight(track);
    int channels = doc ? doc->GetTrackChannels(track) : 1;
    // The wave starts below the title and marker strip.
    r.top += GetTrackTitleHeight() + GetMarkerAreaHeight();
    // Each channel takes c pixels plus a one-pixel gap, less the last gap: 2 channels at c = 37
    // are 75 pixels high.
    r.bottom = r.top + (c + 1) * channels - 1;
    return r;
}

RECT CNyMultiTrackView::GetChannelRect(int a, int channel)
{
    int track = a;
    // With channel -1, a is a row number, split here into its track and its channel within it;
    // otherwise a is a track.
    if (channel == -1) {
        track = TrackFromRow(a, 0);
        channel = a - GetTrackRow(track, 0);
    }
    int c = GetChannelHeight(track);
    RECT r = GetTrackWaveRect(track);
    r.top += (c + 1) * channel;
    r.bottom = r.top + c;
    return r;
}

int CNyMultiTrackView::TrackFromY(int y, int bounded)
{
    RECT tracks = GetTracksRect();
    if (y < tracks.top)
        return -1;
    int rows = GetRowCount();
    int top = tracks.top;
    // Walks rows down from the first visible one. With bounded set, a y past the last row gives
    // -1; without it, rows past the end keep their outside heights, and TrackFromRow returns the
    // track count for them.
    for (int row = m_firstVisibleRow;; ++row) {
        if (bounded && row >= rows)
            return -1;
        int bottom = top + GetRowHeight(row);
        if (y < bottom)
            return TrackFromRow(row, 0);
        top = bottom;
    }
}

double CNyMultiTrackView::GetSamplesPerPixel(int raw)
{
    // These three conversions build the axis from m_timeZoom with a sample rate of 0.
    return TimeAxis{m_timeZoom, 0}.SamplesPerPixel(raw);
}

double CNyMultiTrackView::SampleToPixel(int64_t samples)
{
    return TimeAxis{m_timeZoom, 0}.SampleToPixel(samples);
}

int64_t CNyMultiTrackView::PixelToSample(double pixels)
{
    return TimeAxis{m_timeZoom, 0}.PixelToSample(pixels);
}

int64_t CNyMultiTrackView::XToSample(int x)
{
    RECT wave = GetTrackWaveRect(-1);
    // A point left of the wave area gives -1; one right of it is clamped to the wave's right edge.
    if (x < wave.left)
        return -1;
    x = std::min(x, static_cast<int>(wave.right));
    return m_firstVisibleSample + PixelToSample(x - wave.left);
}

int64_t CNyMultiTrackView::GetVisibleRange(int64_t* first, int64_t* last)
{
    RECT wave = GetTrackWaveRect(-1);
    *first = m_firstVisibleSample;
    *last = m_firstVisibleSample + PixelToSample(wave.right - wave.left);
    return *last - *first;
}

int64_t CNyMultiTrackView::GetSelectionEnd()
{
    // Stays 0 when there is no selection model.
    int64_t start = 0, end = 0;
    if (CSelectionModel* selection = GetSelection())
        selection->GetOrderedSelection(&start, &end);
    return end;
}

int64_t CNyMultiTrackView::SetFirstVisibleSample(int64_t position)
{
    // Snapped to a pixel boundary, and never negative.
    m_firstVisibleSample = std::max<int64_t>(TimeAxis{m_timeZoom, 0}.SnapToPixel(position), 0);
    return m_firstVisibleSample;
}

void CNyMultiTrackView::SetEditPosition(int64_t position)
{
    // Kept to the sample, not snapped to its pixel: the readouts and the status bar show the
    // sample the caret is on (a search's peak or crossing lies anywhere inside a pixel).
    // The ruler's mark moves by inversion: off at the old place, on at the new one.
    HDC ruler = m_ruler.m_hWnd ? ::GetDC(m_ruler.m_hWnd) : nullptr;
    // The ruler's DC is null when the ruler has no window; both calls then get that null.
    m_ruler.InvertPositionMark(ruler);
    m_editPosition = position;
    m_ruler.InvertPositionMark(ruler);
    if (ruler)
        ::ReleaseDC(m_ruler.m_hWnd, ruler);
    // The position text follows the edit position only while nothing plays (m_playPosition == -1)
    // and only for a real position.
    if (m_playPosition == -1 && position >= 0)
        UpdatePositionText(position);
}

int64_t CNyMultiTrackView::SetPlayPosition(int64_t position)
{
    if (position == m_playPosition)
        return m_playPosition;
    // Both positions are turned into pixels first, so that the overview and the text are updated
    // only when the cursor's pixel changes.
    double before = SampleToPixel(m_playPosition), after = SampleToPixel(position);
    m_playPosition = position;
    if (m_trackArea.m_hWnd) {
        // A negative play position hides the play cursor line; any other one moves it.
        if (position < 0)
            m_trackArea.GetPlayCursorLine().Hide();
        else
            m_trackArea.GetPlayCursorLine().Update();
    }
    if (before != after && position >= 0) {
        m_overview.RedrawLater();
        UpdatePositionText(position);
    }
    return m_playPosition;
}

int CNyMultiTrackView::GetSpectrumHeight()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (!doc || !doc->GetViewOption(kCmdViewSpectrum))
        return 0;
    // Half of track 0's channel height plus 1: 37 gives 19.
    return GetChannelHeight(0) / 2 + 1;
}

RECT CNyMultiTrackView::GetTrackTitleRect(int track)
{
    RECT r = GetVisibleTrackRect(track);
    // Inset one pixel from the left; its height is the title height.
    r.left += 1;
    r.bottom = r.top + GetTrackTitleHeight();
    return r;
}

RECT CNyMultiTrackView::GetTrackMarkerRect(int track)
{
    RECT r = GetTrackTitleRect(track);
    // Sits directly under the title rectangle.
    r.top = r.bottom;
    r.bottom = r.top + GetMarkerAreaHeight();
    return r;
}

RECT CNyMultiTrackView::GetTrackSpectrumRect(int track)
{
    RECT r = GetTrackWaveRect(track);
    // Placed one pixel below the wave; an empty wave rectangle is returned unchanged.
    if (r.bottom - r.top != 0) {
        r.top = r.bottom + 1;
        r.bottom = r.top + GetSpectrumHeight();
    }
    return r;
}

int CNyMultiTrackView::RowFromY(int y, int withTitle)
{
    int rows = GetRowCount();
    // With withTitle set, a track's first row reaches up over its title and marker strip, and 2
    // more pixels for every track but the first.
    auto band = [&](int row, RECT* r) {
        *r = GetChannelRect(row, -1);
        if (withTitle && row < rows && row == GetTrackRow(TrackFromRow(row, 0), 0))
            r->top -= GetMarkerAreaHeight() + GetTrackTitleHeight() + (row == 0 ? 0 : 2);
    };
    for (int row = m_firstVisibleRow; row < rows; ++row) {
        RECT r;
        band(row, &r);
        if (y >= r.top && y <= r.bottom)
            return row;
    }
    // Without titles, a y in no visible band gives the row count.
    if (!withTitle)
        return rows;
    // Past the last row the channel rectangles go on at the default height.
    int row = rows;
    int top = RowTop(rows);
    for (;; ++row) {
        int bottom = top + GetDefaultChannelHeight();
        // Gives up 10000 rows past the end.
        if (bottom >= y || row > rows + 10000)
            return row;
        top = bottom + 1;
    }
}
