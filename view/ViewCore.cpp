/*
 * Window-free arithmetic behind the multitrack view: child rectangles, time-axis conversions, zoom
 * fitting and centring, horizontal scroll range and steps, row and stop navigation, the overview
 * bar's boxes and status-bar strings. Each function takes plain values and returns plain values,
 * keeping no state between calls. Time is in 1/10000 s throughout, so conversions scale by 10000
 * and the sample rate, while TimeAxis zoom counts samples per pixel in units of 1/64.
 */
#include "ViewCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

std::array<ViewChildRect, 15> LayoutViewChildren(const ViewLayoutInput& in)
{
    const int W = in.width, H = in.height, v = in.videoHeight;
    const int hw = in.headerWidth, aw = in.scaleWidth;
    // Bands stack top to bottom: video track, overview, ruler row, then the track rows; the right
    // 16 pixels take the vertical scroll bar and the bottom 16 the horizontal one. The splitter
    // and caption strip get zero height. Example: W 800, H 600, v 50, overview 20, ruler 20 gives
    // y1 70 and y2 90.
    const int y1 = v + in.overviewHeight;
    const int y2 = y1 + in.rulerHeight;
    // clang-format off
    return {{
        {kChildVideoTrack, {0, 0, W, v}},
        {kChildSplitter, {0, v, W, v}},
        {kChildOverview, {0, v, W, y1}},
        {kChildGroupButton, {0, y1, hw, y2}},
        {kChildSelectAll, {hw, y1, hw + aw, y2}},
        {kChildTimeRuler, {hw + aw, y1, W - 16, y2}},
        {kChildSizeBox, {W - 16, H - 16, W, H}},
        {kChildTimeZoom, {W - 48, H - 16, W - 16, H}},
        {kChildCaptionStrip, {0, H, W, H}},
        {kChildHorzScroll, {0, H - 16, W - 48, H}},
        {kChildAmplitudeZoom, {W - 16, H - 48, W, H - 16}},
        {kChildVertScroll, {W - 16, y1, W, H - 48}},
        {kChildTrackHeader, {0, y2, hw, H - 16}},
        {kChildAmplitudeScale, {hw, y2, hw + aw, H - 16}},
        {kChildTrackArea, {hw + aw, y2, W - 16, H - 16}},
    }};
    // clang-format on
}

double TimeAxis::SamplesToTime(int64_t samples) const
{
    // Example: 44100 samples at 44100 Hz give 10000.0, one second.
    return rate ? double(samples) * 10000.0 / double(rate) : 0.0;
}

int64_t TimeAxis::TimeToSamples(double time) const
{
    // Truncates toward zero.
    return int64_t(double(rate) * time * 0.0001);
}

double TimeAxis::PixelsToTime(int64_t pixels) const
{
    // Pixels become samples, then time. Example: zoom 128 (2 samples per pixel), rate 44100, 441
    // pixels give 882 samples, 200.0.
    return rate ? SamplesPerPixel() * (double(pixels) * 10000.0 / double(rate)) : 0.0;
}

int64_t TimeAxis::TimeToPixels(double time) const
{
    double v = TimeToPixelsExact(time);
    return v >= 0 ? int64_t(v + 0.5) : int64_t(v - 0.5);
}

double TimeAxis::TimeToPixelsExact(double time) const
{
    // Example: zoom 64, rate 44100, time 10000 gives 44100.0 pixels; a rate of 0 gives 0.
    return double(rate) * time * 0.0001 / SamplesPerPixel();
}

int64_t TimeAxis::SnapToPixel(int64_t position) const
{
    double spp = SamplesPerPixel();
    // Example: zoom 256 (4 samples per pixel) snaps 1003 to 1000; at one sample per pixel or fewer
    // the position is kept.
    if (spp > 1.0) {
        int64_t step = int64_t(spp);
        position = position / step * step;
    }
    return position;
}

int64_t FitTimeZoom(int64_t length, int width)
{
    int64_t zoom = 64;
    // Example: length 5000, width 1000: zoom 128 gives 2500 pixels, 256 gives 1250, 512 gives 625,
    // so 512.
    if (width < 1 || length <= width)
        return zoom;
    zoom = 128;
    while (length / (zoom / 64) > width)
        zoom *= 2;
    return zoom;
}

int64_t ZoomFirstSample(const ZoomTarget& t)
{
    const int64_t F = t.first, G = t.last, span = t.newLast - t.newFirst;
    // Keeps the old window's middle at the middle of the new span.
    const int64_t aboutWindow = F + (G - F) / 2 - span / 2;
    int64_t n;
    // An empty selection while not playing centres on the caret (clamped to the length) when it
    // lies in the old window, otherwise on the window.
    if (!t.playing && t.start == t.end) {
        int64_t caret = std::min(t.start, t.length);
        n = (caret >= F && caret <= G) ? caret - span / 2 : aboutWindow;
    } else {
        const int64_t s = t.start, e = t.end;
        // A selection wholly outside the window centres the window; one inside it or covering it
        // is centred itself; one crossing only the left edge centres its end, one crossing the
        // right edge its start. Example: F 0, G 1000, selection 400..600, span 2000 gives n = 400
        // - 1800/2 = -500.
        if (e < F || s > G)
            n = aboutWindow;
        else if ((F <= s && e <= G) || (s <= F && G <= e))
            n = s - (span - (e - s)) / 2;
        else if (s < F)
            n = e - span / 2;
        else
            n = s - span / 2;
    }
    // Zooming out caps n so the new window's middle never lies past the document end.
    if (t.zoomOut)
        n = std::min(n, t.length - span / 2);
    return n;
}

HorzScrollRange ComputeHorzScrollRange(int64_t docPixels, int w)
{
    HorzScrollRange r;
    // Only a document wider than the area gets a range; otherwise all stay 0. Example: docPixels
    // 3000, w 800 gives maximum 3401, page 800.
    if (docPixels + 1 - w > 0) {
        r.maximum = docPixels + 1 + w / 2;
        r.page = UINT(w);
    }
    return r;
}

int64_t HorzLineStep(const TimeAxis& axis, int64_t page)
{
    double time = axis.PixelsToTime(page);
    // Tries an eighth of the page's time, then a seventh, and so on, taking the first step whose
    // round trip through samples is not 0 pixels.
    for (int d = 8; d > 0; --d) {
        int64_t line = axis.TimeToPixels(time / d);
        if (axis.SamplesToPixelsViaTime(axis.PixelsToSamplesViaTime(line)) != 0)
            return line;
    }
    return 0;
}

int64_t ScrollSampleDistance(const TimeAxis& axis, int64_t firstVisible, int64_t oldPos, int64_t newPos)
{
    if (newPos == 0 && oldPos > 0)
        return firstVisible;
    int64_t d = axis.PixelsToSamplesViaTime(oldPos - newPos);
    double spp = axis.SamplesPerPixel();
    if (spp >= 1.0) {
        // The trip through time may fall a hair short of a whole pixel either way: round.
        int64_t k = int64_t(spp);
        // Example: 4 samples per pixel and d -7 gives (7 + 2) / 4 * 4 = 8, so -8.
        int64_t magnitude = (std::llabs(d) + k / 2) / k * k;
        d = d < 0 ? -magnitude : magnitude;
    } else {
        d = int64_t(double(d) / spp * spp);
    }
    return d;
}

int AxisPixel(double pixels)
{
    // Clamped to plus or minus 2^29, so the conversion to int cannot overflow.
    constexpr double kFar = 1 << 29;
    return int(std::max(-kFar, std::min(pixels, kFar)));
}

int64_t EnsureVisibleTarget(int64_t p, int64_t first, int64_t last, int64_t half, bool canScroll)
{
    // A negative p counts as 0.
    p = std::max<int64_t>(p, 0);
    if (!canScroll)
        return -1;
    // Past the window's middle: p is placed half a window in. Example: first 0, half 500, p 800
    // gives 300.
    if (p > first + half)
        return std::max<int64_t>(p - half, 0);
    // Left of the window or past last: aim half a window before p, falling to 0 when that is below
    // half.
    if (p < first || p > last) {
        int64_t t = p - half;
        return t < half ? 0 : t;
    }
    return -1;
}

namespace {
// Counts consecutive rows from `from` in direction step that fit into what remains of *height,
// subtracting each, stopping at the first row that does not fit or at either end.
int Walk(const std::vector<int>& heights, int from, int step, int* height)
{
    int k = 0;
    for (int r = from; r >= 0 && r < int(heights.size()) && heights[r] <= *height; r += step) {
        *height -= heights[r];
        ++k;
    }
    return k;
}
} // namespace

int CountFittingRows(const std::vector<int>& rowHeights, int from, int height)
{
    int k = Walk(rowHeights, from, 1, &height);
    // Rows above are tried only when space is left. Example: heights {40, 40, 40}, from 1, height
    // 100: rows 1 and 2 fit with 20 left, row 0 does not, so 2.
    if (height > 0)
        k += Walk(rowHeights, from - 1, -1, &height);
    return k;
}

void CountRowsAround(const std::vector<int>& rowHeights, int from, int height, int* down, int* up)
{
    int h = height;
    *down = std::max(1, Walk(rowHeights, from, 1, &h));
    h = height;
    *up = std::max(1, Walk(rowHeights, from - 1, -1, &h));
}

int BottomFirstRow(const std::vector<int>& rowHeights, int height, int lastTrackRow)
{
    const int rows = int(rowHeights.size());
    // Example: heights {60, 40, 40}, height 100: rows 2 and 1 fit with 20 left, so first is 1.
    const int first = std::max(0, rows - Walk(rowHeights, rows - 1, -1, &height));
    // A last track too tall to fit whole shows from its first row.
    if (lastTrackRow >= 0 && lastTrackRow < rows && first > lastTrackRow)
        return lastTrackRow;
    // When no row fits, first equals rows and is brought back to the last row; with no rows at all
    // it gives 0.
    return std::min(first, std::max(0, rows - 1));
}

int64_t NearestStopBelow(std::vector<int64_t> stops, int64_t caret)
{
    if (stops.empty())
        return caret;
    // Sorted from largest down; example stops {10, 50, 30}: caret 30 gives 10, caret 5 finds none
    // below and gives 50.
    std::sort(stops.begin(), stops.end(), std::greater<int64_t>());
    for (int64_t s : stops)
        if (s < caret)
            return s;
    return stops.front();
}

int64_t NearestStopAbove(std::vector<int64_t> stops, int64_t caret)
{
    if (stops.empty())
        return caret;
    // Sorted from smallest up; example stops {10, 50, 30}: caret 30 gives 50, caret 60 finds none
    // above and gives 10.
    std::sort(stops.begin(), stops.end());
    for (int64_t s : stops)
        if (s > caret)
            return s;
    return stops.front();
}

namespace {
// Maps flat row indices to tracks, track t owning channels[t] consecutive rows; Track gives
// channels.size() for a row past the end.
struct Rows {
    const std::vector<int>& channels;
    int Count() const
    {
        int n = 0;
        for (int c : channels)
            n += c;
        return n;
    }
    int First(int track) const
    {
        int row = 0;
        for (int t = 0; t < track && t < int(channels.size()); ++t)
            row += channels[t];
        return row;
    }
    int Last(int track) const { return First(track) + channels[track] - 1; }
    int Track(int row) const
    {
        for (int t = 0; t < int(channels.size()); ++t) {
            row -= channels[t];
            if (row < 0)
                return t;
        }
        return int(channels.size());
    }
};
} // namespace

RowRange MoveRows(const std::vector<int>& channels, RowRange rows, int pivot, bool down, bool shift)
{
    Rows map{channels};
    const int last = map.Count() - 1;
    if (last < 0)
        return rows;
    // Without shift the current row moves one row, clamped to [0, last], and the anchor follows
    // it.
    if (!shift) {
        rows.current = std::clamp(rows.current + (down ? 1 : -1), 0, last);
        rows.anchor = rows.current;
        return rows;
    }
    const int tracks = int(channels.size());
    // tp is the pivot's track and tc the current row's track.
    const int tp = map.Track(pivot), tc = map.Track(rows.current);
    if (!down) {
        // Moving up below the pivot's track shrinks by one track; unless that reaches the pivot's
        // track, the anchor goes to its first row.
        if (tp < tc) {
            rows.current = map.Last(tc - 1);
            if (tc - 1 != tp)
                rows.anchor = map.First(tp);
        } else if (tp == tc || tc < 1) {
            int next = std::max(rows.current - 1, 0);
            int t = map.Track(next);
            if (t != tc) {
                rows.anchor = map.Last(tp);
                rows.current = map.First(t);
            } else {
                rows.current = next;
            }
        } else {
            // Above the pivot's track, moving up grows the range by a whole track.
            rows.current = map.First(tc - 1);
            if (tc - 1 != tp)
                rows.anchor = map.Last(tp);
        }
        return rows;
    }
    if (tp > tc && tc < tracks - 1) {
        rows.current = map.First(tc + 1);
        if (tc + 1 != tp)
            rows.anchor = map.Last(tp);
    } else if (tp < tc) {
        // On the last track there is no track to grow into.
        if (tc + 1 < tracks) {
            rows.current = map.Last(tc + 1);
            if (tc + 1 != tp)
                rows.anchor = map.First(tp);
        }
    } else {
        // Example: channels {2, 2}, pivot 0, current 1 moving down: next row 2 lies in track 1, so
        // anchor 0 and current 3.
        int next = std::min(rows.current + 1, last);
        int t = map.Track(next);
        if (t != tc) {
            rows.anchor = map.First(tp);
            rows.current = map.Last(t);
        } else {
            rows.current = next;
        }
    }
    return rows;
}

OverviewBoxes ComputeOverviewBoxes(const RECT& client, int64_t length, int64_t first, int64_t last, int64_t start,
                                   int64_t end, int64_t playPosition)
{
    OverviewBoxes b;
    if (length <= 0)
        return b;
    RECT inner{client.left + 1, client.top + 5, client.right - 2, client.bottom - 2};
    // The inner width spans the document plus one window, so the window box can reach past the
    // document's end. Example: inner width 200, length 900, window 0..100 gives 0.2 pixels per
    // sample and a document box 180 wide.
    double scale = double(inner.right - inner.left) / double(length + last - first);
    auto x = [&](int64_t s) { return inner.left + int(double(s) * scale); };
    b.document = inner;
    b.document.right = x(length);
    b.window = RECT{x(first), inner.top + 2, x(last), inner.bottom - 2};
    if (start == end && playPosition != -1)
        start = end = playPosition;
    b.selection = RECT{x(start), inner.top + 1, x(end), inner.bottom - 1};
    // An empty selection still gets a one-pixel box.
    if (start == end)
        b.selection.right = b.selection.left + 1;
    b.valid = true;
    return b;
}

std::string FormatZoomText(double samplesPerPixel)
{
    char text[32];
    // At least one sample per pixel prints as an integer, truncated.
    if (samplesPerPixel >= 1.0)
        std::snprintf(text, sizeof text, " x%d", int(samplesPerPixel));
    else
        std::snprintf(text, sizeof text, " x%.2f", samplesPerPixel);
    return text;
}

std::string FormatFormatText(DWORD rate, int bits)
{
    char text[48];
    // Rates of 1000 and up get a thousands comma: 44100 prints as 44,100.
    if (rate / 1000 != 0)
        std::snprintf(text, sizeof text, " %d,%03dHz %dBit", int(rate / 1000), int(rate % 1000), bits);
    else
        std::snprintf(text, sizeof text, " %dHz %dBit", int(rate), bits);
    return text;
}

std::string FormatLengthText(double seconds)
{
    // Milliseconds first, so that 59.9996 s carries into the next minute.
    long long ms = seconds > 0 ? std::llround(seconds * 1000.0) : 0;
    char text[48];
    // Example: 3725.5 s is 3725500 ms, printed 01:02:05.500; hours do not wrap, and a length of 0
    // or less prints as zero.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

int64_t VideoFrameStep(int64_t caret, DWORD rate, double fps, int k, bool forward)
{
    // -1 when the step, the frame rate or the sample rate is zero.
    if (k == 0 || fps == 0.0 || rate == 0)
        return -1;
    // The first whole sample at or after a frame's exact start.
    auto position = [&](int64_t frame) {
        double exact = double(frame) * double(rate) / fps;
        int64_t p = int64_t(exact);
        return double(p) == exact ? p : p + 1;
    };
    // base is the caret's k-frame block. Example: rate 48000, fps 25, k 1, caret 1000 gives base
    // 0: forward yields 1920, back yields 0; from caret 1920 back first finds 1920 itself and
    // steps to 0.
    int64_t base = int64_t(double(caret) * fps / double(rate) / k);
    if (forward)
        return position((base + 1) * k);
    int64_t frame = base * k;
    int64_t p = position(frame);
    if (p == caret)
        p = position(frame - k);
    // A step back before the first frame stops at 0.
    return std::max<int64_t>(p, 0);
}
