// The view's window-free arithmetic: layout, time axis, fit, zoom and scroll steps, key
// targets, overview boxes and status texts.
#include "SampleSearch.h"
#include "ViewCore.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// RECT has no equality operator, so the four edges are compared one by one.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Keyed by child id, so the checks below don't depend on the order LayoutViewChildren returns the
// children in; a repeated id keeps the last rectangle.
std::map<int, RECT> Layout(const ViewLayoutInput& in)
{
    std::map<int, RECT> out;
    for (const ViewChildRect& child : LayoutViewChildren(in))
        out[child.id] = child.rect;
    return out;
}

::testing::AssertionResult Is(const RECT& r, int l, int t, int rr, int b)
{
    // Compared as one RECT so that a failure can print the actual and expected corners side by
    // side.
    if (Same(r, RECT{l, t, rr, b}))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                         << ") is not (" << l << "," << t << "," << rr << "," << b << ")";
}
} // namespace

TEST(ViewLayout, PlacesEveryChildByTheTableWhateverTheOptions)
{
    // As the expected rectangles show, the overview bar is 12 high, the ruler row 20, the header
    // column 100 wide and the scale 30 wide; the scroll bars are 16 thick and the zoom boxes 32
    // long.
    ViewLayoutInput full{600, 400, 0, 12, 20, 100, 30};
    auto r = Layout(full);
    // A full layout gives 15 children, more than are checked here.
    ASSERT_EQ(r.size(), 15u);
    EXPECT_TRUE(Is(r[kChildOverview], 0, 0, 600, 12));
    EXPECT_TRUE(Is(r[kChildGroupButton], 0, 12, 100, 32));
    EXPECT_TRUE(Is(r[kChildSelectAll], 100, 12, 130, 32));
    // The ruler runs from the header and scale (100 + 30) to 584, the 600-pixel width less the
    // 16-pixel vertical scroll bar.
    EXPECT_TRUE(Is(r[kChildTimeRuler], 130, 12, 584, 32));
    EXPECT_TRUE(Is(r[kChildTrackArea], 130, 32, 584, 384));
    // The vertical bar ends at 352 = 384 - 32, leaving room for the amplitude zoom box above the
    // size box.
    EXPECT_TRUE(Is(r[kChildVertScroll], 584, 12, 600, 352));
    // The horizontal bar ends at 552 = 584 - 32, leaving room for the time zoom box.
    EXPECT_TRUE(Is(r[kChildHorzScroll], 0, 384, 552, 400));
    EXPECT_TRUE(Is(r[kChildTimeZoom], 552, 384, 584, 400));
    EXPECT_TRUE(Is(r[kChildAmplitudeZoom], 584, 352, 600, 384));
    EXPECT_TRUE(Is(r[kChildSizeBox], 584, 384, 600, 400));
    // The caption strip and the splitter get zero height here: one sits on the bottom edge, the
    // other on the top.
    EXPECT_TRUE(Is(r[kChildCaptionStrip], 0, 400, 600, 400));
    EXPECT_TRUE(Is(r[kChildSplitter], 0, 0, 600, 0));

    // Time Ruler off: the ruler row has no height, the band starts under the overview bar,
    // the vertical scroll bar still starts there.
    ViewLayoutInput noRuler = full;
    // Only the ruler height changes, so the difference from the full layout is the 20 pixels of
    // the ruler row.
    noRuler.rulerHeight = 0;
    auto n = Layout(noRuler);
    EXPECT_TRUE(Is(n[kChildTimeRuler], 130, 12, 584, 12));
    EXPECT_TRUE(Is(n[kChildGroupButton], 0, 12, 100, 12));
    EXPECT_TRUE(Is(n[kChildTrackArea], 130, 12, 584, 384));
    EXPECT_TRUE(Is(n[kChildVertScroll], 584, 12, 600, 352));

    // Header column off: no width, the scale starts at the left edge.
    ViewLayoutInput noHeader = full;
    noHeader.headerWidth = 0;
    auto h = Layout(noHeader);
    // With no header width, the header is an empty column at x = 0, and the 30-pixel scale and the
    // track area move left by 100.
    EXPECT_TRUE(Is(h[kChildTrackHeader], 0, 32, 0, 384));
    EXPECT_TRUE(Is(h[kChildAmplitudeScale], 0, 32, 30, 384));
    EXPECT_TRUE(Is(h[kChildTrackArea], 30, 32, 584, 384));

    // A video track pushes everything down by 50.
    ViewLayoutInput video = full;
    video.videoHeight = 50;
    auto v = Layout(video);
    EXPECT_TRUE(Is(v[kChildVideoTrack], 0, 0, 600, 50));
    // Track area top is 82 = 50 video + 12 overview + 20 ruler.
    EXPECT_TRUE(Is(v[kChildTrackArea], 130, 82, 584, 384));

    // A 40-pixel window: negative widths are placed as computed.
    ViewLayoutInput tiny{40, 40, 0, 12, 20, 100, 30};
    auto t = Layout(tiny);
    // 40 - 16 - 32 = -8: the right edge of the horizontal bar falls left of its own left edge and
    // is kept, not clamped.
    EXPECT_TRUE(Is(t[kChildHorzScroll], 0, 24, -8, 40));
    // The track area's left edge (130) lies right of its right edge (40 - 16 = 24).
    EXPECT_TRUE(Is(t[kChildTrackArea], 130, 32, 24, 24));
    EXPECT_TRUE(Is(t[kChildVertScroll], 24, 12, 40, -8));
}

TEST(TimeAxis, ConvertsAsTheTableOfValuesSays)
{
    // Zoom 64 is one sample per pixel; times come out in units where 44100 samples at 44100 Hz
    // make 10000.
    TimeAxis one{64, 44100};
    EXPECT_DOUBLE_EQ(one.SampleToPixel(1000), 1000.0);
    // A fractional pixel truncates: 10.9 gives sample 10.
    EXPECT_EQ(one.PixelToSample(10.9), 10);
    EXPECT_EQ(one.SnapToPixel(1003), 1003);
    EXPECT_EQ(one.TimeToPixels(0.5), 2);
    // Negative times convert symmetrically with positive ones.
    EXPECT_EQ(one.TimeToPixels(-0.5), -2);
    EXPECT_DOUBLE_EQ(one.SamplesToTime(44100), 10000.0);

    // Zoom 256 is four samples per pixel: snapping drops to a multiple of 4, so 1003 gives 1000
    // and 7 gives 4.
    TimeAxis four{256, 44100};
    EXPECT_EQ(four.SnapToPixel(1003), 1000);
    EXPECT_EQ(four.SnapToPixel(7), 4);
    // -3 snaps to 0, toward zero rather than down to -4.
    EXPECT_EQ(four.SnapToPixel(-3), 0) << "never negative once the view stores it at 0";

    // Zoom 16 spreads one sample over four pixels, so every sample is already on a pixel and
    // snapping changes nothing.
    TimeAxis magnified{16, 44100};
    EXPECT_EQ(magnified.SnapToPixel(7), 7);
    EXPECT_DOUBLE_EQ(magnified.SampleToPixel(1), 4.0);
}

TEST(TimeAxis, GivesZeroTimesWithoutASampleRate)
{
    // With a sample rate of 0, every time-based conversion yields 0.
    TimeAxis none{64, 0};
    EXPECT_EQ(none.SamplesToTime(44100), 0.0);
    EXPECT_EQ(none.PixelsToTime(100), 0.0);
    EXPECT_EQ(none.PixelsToSamplesViaTime(100), 0);
    EXPECT_EQ(none.SamplesToPixelsViaTime(100), 0);
}

TEST(FitTimeZoom, FitsAtOneSamplePerPixelOrTheSmallestPowerOfTwoAbove)
{
    struct Case {
        int64_t length;
        int width;
        int64_t zoom;
    } cases[] = {{500, 500, 64}, {501, 500, 128}, {1000, 500, 128}, {1002, 500, 256}, {0, 500, 64}, {10, 0, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(FitTimeZoom(c.length, c.width), c.zoom) << c.length << " in " << c.width;
}

TEST(ScrollSampleDistance, OnePixelRightThenLeftRestoresTheFirstSample)
{
    // Every rate and zoom pair is tried, since pixel positions go through time and the rate
    // changes the rounding.
    for (DWORD rate : {44100u, 48000u, 22050u, 96000u}) {
        for (int64_t zoom : {64, 128, 256, 1024, 4096}) {
            TimeAxis axis{zoom, rate};
            // zoom / 64 gives samples per pixel: 1 at 64, 64 at 4096.
            const int64_t samplesPerPixel = zoom / 64;
            for (int64_t first :
                 {int64_t(0), int64_t(4096) * samplesPerPixel, int64_t(123457) / samplesPerPixel * samplesPerPixel}) {
                int64_t pos = axis.SamplesToPixelsViaTime(first);
                // The distance is subtracted, so a step one pixel right returns a negative
                // distance.
                int64_t right = axis.SnapToPixel(first - ScrollSampleDistance(axis, first, pos, pos + 1));
                EXPECT_GT(right, first) << "a step right was lost at zoom " << zoom << ", " << rate << " Hz";
                int64_t rightPos = axis.SamplesToPixelsViaTime(right);
                int64_t back = axis.SnapToPixel(right - ScrollSampleDistance(axis, right, rightPos, rightPos - 1));
                // The step back must land exactly on the starting sample; a rounding error of one
                // sample would snap to a neighbouring pixel.
                EXPECT_EQ(back, first) << "zoom " << zoom << ", " << rate << " Hz, from " << first;
            }
        }
    }
}

TEST(ScrollSampleDistance, BackToPositionZeroIsExactlySampleZero)
{
    TimeAxis axis{1024, 44100};
    // Scrolling from position 7716 to 0 must return the full 123451 samples, so that first minus
    // distance is exactly 0.
    EXPECT_EQ(ScrollSampleDistance(axis, 123451, 7716, 0), 123451);
}

TEST(ZoomFirstSample, CentresTheCaretOrTheRangeOrKeepsTheWindowCentre)
{
    // Window 1000..2000 becomes 500 wide at zoom in.
    ZoomTarget t;
    t.length = 100000;
    t.first = 1000, t.last = 2000, t.newFirst = 1000, t.newLast = 1500;
    t.start = t.end = 1800;
    // New width 500, half 250: caret 1800 inside the window gives 1800 - 250 = 1550.
    EXPECT_EQ(ZoomFirstSample(t), 1550) << "caret inside comes to the middle";
    t.start = t.end = 5000;
    // Caret 5000 lies outside 1000..2000, so the old centre 1500 is kept: 1500 - 250 = 1250.
    EXPECT_EQ(ZoomFirstSample(t), 1250) << "caret outside: the window's centre stays";
    t.start = 1200, t.end = 1400;
    // The range 1200..1400 has its centre at 1300, so 1300 - 250 = 1050.
    EXPECT_EQ(ZoomFirstSample(t), 1050) << "range inside is centred";
    t.start = t.end = 1900;
    t.playing = true;
    EXPECT_EQ(ZoomFirstSample(t), 1650) << "the play position is centred";

    ZoomTarget out;
    out.zoomOut = true;
    out.length = 2500;
    out.first = 1000, out.last = 2000, out.newFirst = 1000, out.newLast = 3000;
    out.start = out.end = 1500;
    // New width 2000, caret 1500: 1500 - 1000 = 500, and the window 500..2500 then ends at the
    // document end 2500.
    EXPECT_EQ(ZoomFirstSample(out), 500) << "the end never goes left of the middle";
}

TEST(HorzScrollRange, EndsWithTheDocumentEndAtTheWindowMiddle)
{
    HorzScrollRange wide = ComputeHorzScrollRange(1000, 400);
    // The range runs half a page (200) past the last sample, so the document end can be scrolled
    // to the window's middle.
    EXPECT_EQ(wide.maximum, 1000 + 1 + 200);
    EXPECT_EQ(wide.page, 400u);
    HorzScrollRange fits = ComputeHorzScrollRange(399, 400);
    // A 399-sample document fits a 400-pixel window, so range and page are both 0, leaving nothing
    // to scroll.
    EXPECT_EQ(fits.maximum, 0);
    EXPECT_EQ(fits.page, 0u);
}

TEST(KeyTargets, StopsAndRows)
{
    // Home at 0 with no selected track: the largest start stop, 0.
    EXPECT_EQ(NearestStopBelow({0}, 0), 0);
    // The stops don't need to be sorted: of 0, 500 and 200, the largest below 400 is 200.
    EXPECT_EQ(NearestStopBelow({0, 500, 200}, 400), 200);
    // Ctrl+Right past every stop wraps to the smallest end stop.
    EXPECT_EQ(NearestStopAbove({1000, 800, 1000}, 1200), 800);
    EXPECT_EQ(NearestStopAbove({1000, 800}, 900), 1000);

    // Row counts per track: five rows in all, with track starts at rows 0, 2 and 3.
    const std::vector<int> tracks{2, 1, 2}; // rows 0-1, 2, 3-4
    struct Case {
        RowRange rows;
        int pivot;
        bool down, shift;
        RowRange expected;
        const char* what;
    } cases[] = {
        {{4, 4}, 4, true, true, {4, 4}, "Shift+Down on the last row of the last track keeps the rows"},
        {{2, 4}, 2, true, true, {2, 4}, "grown to the last track: Shift+Down keeps the rows"},
        {{4, 4}, 4, true, false, {4, 4}, "Down on the last row stays"},
        {{0, 0}, 0, true, false, {1, 1}, "Down moves both rows"},
        {{2, 2}, 2, true, true, {2, 4}, "Shift+Down crosses into the next track whole"},
        {{2, 2}, 2, false, true, {2, 0}, "Shift+Up crosses into the previous track whole"},
        {{1, 1}, 1, false, false, {0, 0}, "Up moves both rows"},
    };
    for (const Case& c : cases) {
        // anchor stays where the selection began, and current is the row the key moved.
        RowRange got = MoveRows(tracks, c.rows, c.pivot, c.down, c.shift);
        EXPECT_EQ(got.anchor, c.expected.anchor) << c.what;
        EXPECT_EQ(got.current, c.expected.current) << c.what;
    }
}

TEST(KeyTargets, RowsScrolledToTheBottomEndWithTheLastRowsThatFitWhole)
{
    // heights are row heights, height is the area's height, and lastTrackRow is the first row of
    // the last track.
    const struct {
        std::vector<int> heights;
        int height, lastTrackRow, first;
        const char* what;
    } cases[] = {
        {{137, 137, 137, 137}, 365, 2, 2, "the last two rows fit: a stereo track shows whole"},
        {{137, 137, 137, 137}, 365, 3, 2, "rows above a last mono track fill the area"},
        {{137, 137}, 365, 1, 0, "every row fits: no scroll"},
        {{137, 100, 137}, 365, 2, 1, "rows of mixed heights"},
        {{137, 400}, 365, 1, 1, "a last row taller than the area is still the one shown"},
        {{143, 143, 143, 134}, 276, 2, 2, "a stereo track a pixel taller than the area shows from its top"},
        {{143, 143, 143, 134}, 100, 2, 2, "and so does one twice as tall"},
        {{143, 143, 143, 134}, 140, 3, 3, "a last mono track taller than the area"},
        {{}, 365, -1, 0, "no rows"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BottomFirstRow(c.heights, c.height, c.lastTrackRow), c.first) << c.what;
}

TEST(OverviewBoxes, WindowAndDocumentShareTheLeftEdgeAtTheStart)
{
    // The expected edges 1 + 100 and 1 + 70 show that the inner area starts at x = 1 and maps 10
    // samples to a pixel in these cases.
    RECT client{0, 0, 203, 20}; // inner width 200
    OverviewBoxes start = ComputeOverviewBoxes(client, 1000, 0, 1000, 0, 0, -1);
    ASSERT_TRUE(start.valid);
    EXPECT_EQ(start.document.left, start.window.left);
    EXPECT_EQ(start.document.right, 1 + 100);
    EXPECT_EQ(start.selection.right - start.selection.left, 1) << "a caret is a 1-pixel line";
    // Document end at the window's middle: the window box ends half a window beyond it.
    OverviewBoxes end = ComputeOverviewBoxes(client, 1000, 500, 1500, 0, 0, 700);
    // 50 pixels at 10 samples per pixel is 500 samples, half of the 1000-sample window.
    EXPECT_EQ(end.window.right - end.document.right, 50);
    EXPECT_EQ(end.selection.left, 1 + 70) << "while playing the line follows the play position";
    // A document of length 0 gives no boxes.
    EXPECT_FALSE(ComputeOverviewBoxes(client, 0, 0, 1000, 0, 0, -1).valid);
}

TEST(StatusTexts, ZoomFormatAndLength)
{
    EXPECT_EQ(FormatZoomText(4.0), " x4");
    // A whole ratio drops its decimals, any other ratio shows two.
    EXPECT_EQ(FormatZoomText(0.5), " x0.50");
    EXPECT_EQ(FormatZoomText(2.0), " x2");
    EXPECT_EQ(FormatFormatText(44100, 16), " 44,100Hz 16Bit");
    EXPECT_EQ(FormatFormatText(800, 8), " 800Hz 8Bit");
    EXPECT_EQ(FormatLengthText(3723.5), "01:02:03.500");
    // 59.9996 rounds to the millisecond and carries into the minute, instead of showing
    // 00:00:60.000.
    EXPECT_EQ(FormatLengthText(59.9996), "00:01:00.000");
    EXPECT_EQ(FormatLengthText(0.0), "00:00:00.000");
}

TEST(ScanMaximum, FirstOfEqualMagnitudesWinsAcrossChunksChannelsAndSizes)
{
    for (int stride : {1, 2, 3}) {
        for (int channel = 0; channel < stride; ++channel) {
            std::vector<float> frames(size_t(5000) * stride, 0.0f);
            // at(i) is the i-th sample of the channel being tested, inside interleaved frames of
            // stride samples.
            auto at = [&](size_t i) -> float& { return frames[i * stride + channel]; };
            at(10) = 0.25f;
            at(1500) = -0.5f; // first of the loudest
            at(3000) = 0.5f;
            at(4999) = 0.5f;
            if (stride > 1)
                frames[(channel + 1) % stride] = 0.9f; // louder, on another channel
            double best = 0;
            // -0.5 at 1500 wins by magnitude, and the later 0.5 values, being only equal, don't
            // replace it; 32 marks float samples.
            EXPECT_EQ(ScanMaximum(&at(0), 32, 5000, stride, &best), 1500) << stride << "/" << channel;
            EXPECT_EQ(best, 0.5);
            // best is already 0.5, so a second scan finds nothing strictly louder and returns -1.
            EXPECT_EQ(ScanMaximum(&at(0), 32, 5000, stride, &best), -1) << "nothing beats the best so far";
        }
    }
    std::vector<int16_t> pcm{0, -300, 300, 299};
    double best = 0;
    // 16-bit samples are compared by magnitude as well: -300 at index 1 comes before the equal
    // 300.
    EXPECT_EQ(ScanMaximum(pcm.data(), 16, 4, 1, &best), 1);
}

// A block read to the end of the search buffer: the scan of the last channel of a stereo block
// must not touch the float after the block. The block ends where an inaccessible page begins.
TEST(ScanMaximum, ReadsNoFurtherThanTheBlocksLastSample)
{
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    constexpr uint32_t kLargest = 1028;
    // Room for the largest block, then the guard page.
    const size_t room = (size_t(kLargest) * 2 * sizeof(float) + page - 1) / page * page;
    char* base = static_cast<char*>(::VirtualAlloc(nullptr, room + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
    DWORD old = 0;
    // Reading one float past the block now faults, which turns an overread into a crash instead of
    // a silent pass.
    ASSERT_TRUE(::VirtualProtect(base + room, page, PAGE_NOACCESS, &old));
    for (uint32_t frames : {4u, 8u, 12u, 100u, 1024u, kLargest}) {
        // Each block is placed so that its last float is the last accessible one.
        float* block = reinterpret_cast<float*>(base + room) - size_t(frames) * 2;
        for (uint32_t i = 0; i < frames * 2; ++i)
            block[i] = (i % 2 ? 0.001f : 0.9f) * float(i % 7);
        block[frames * 2 - 1] = -0.5f; // the right channel's loudest is its last sample
        double best = 0;
        // block + 1 with stride 2 reads only the right channel; its last sample, at frames - 1, is
        // the loudest.
        EXPECT_EQ(ScanMaximum(block + 1, 32, frames, 2, &best), int64_t(frames) - 1) << frames;
        EXPECT_EQ(best, 0.5) << frames;
    }
    ::VirtualFree(base, 0, MEM_RELEASE);
}
