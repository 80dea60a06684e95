// The view in the program's child frame: children and layout, keys, one-key zoom, status
// texts, the overview bar's pixels and the zoom buttons' repeats.
#include "ViewFixture.h"

#include "AmplitudeScaleCore.h"
#include "FontSet.h"
#include "MainFrameIds.h"
#include "MemoryDC.h"
#include "ScreenShot.h"
#include "SkinTables.h"
#include "ViewIds.h"

#include <cstring>
#include <limits>

namespace {
RECT ChildRect(CNyMultiTrackView* view, int id)
{
    RECT r{};
    HWND child = ::GetDlgItem(view->m_hWnd, id);
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, view->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<int32_t> Ramp(int frames)
{
    std::vector<int32_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[size_t(i)] = (i % 200) * 100 - 10000;
    return v;
}
} // namespace

TEST_F(ViewTest, CreatesItsFifteenChildrenAndLaysThemOutByTheOptions)
{
    ASSERT_NE(NewDocument(), nullptr);
    for (int id = 101; id <= 115; ++id)
        EXPECT_NE(::GetDlgItem(view_->m_hWnd, id), nullptr) << "child " << id;
    RECT client;
    ::GetClientRect(view_->m_hWnd, &client);
    RECT area = ChildRect(view_, kChildTrackArea);
    EXPECT_EQ(area.right, client.right - 16);
    EXPECT_EQ(area.bottom, client.bottom - 16);
    RECT ruler = ChildRect(view_, kChildTimeRuler);
    EXPECT_GT(ruler.bottom, ruler.top);

    // Time Ruler off: the band starts under the overview bar.
    Command(kCmdViewTimeRuler);
    RECT overview = ChildRect(view_, kChildOverview);
    EXPECT_EQ(ChildRect(view_, kChildTrackArea).top, overview.bottom);
    Command(kCmdViewTimeRuler);
    EXPECT_EQ(ChildRect(view_, kChildTrackArea).top, area.top);

    // Video Track on a document without video reads off: nothing moves.
    Command(kCmdViewVideoTrack);
    EXPECT_EQ(ChildRect(view_, kChildTrackArea).top, area.top);
    EXPECT_EQ(ChildRect(view_, kChildVideoTrack).bottom, 0);

    // A 40-pixel window places negative sizes without failing.
    ::MoveWindow(child_->m_hWnd, 0, 0, 40, 40, TRUE);
    Pump();
    EXPECT_TRUE(::IsWindow(view_->m_hWnd));
}

TEST_F(ViewTest, KeysMoveTheCaretRowsAndSelectionAsTheKeyboardSays)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, Ramp(30000), 16);
    ComRef<IMtTrack> second;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 2, second.Out(), -1));
    FillTrack(1, Ramp(20000), 16, 2);
    CSelectionModel* sel = doc_->GetSelection();
    sel->SetRowRange(0, -1);
    int64_t s = 0, e = 0;

    // Home at 0 stays at 0.
    sel->SetSelection(0, 0);
    Key(VK_HOME);
    sel->GetSelection(&s, &e);
    EXPECT_EQ(e, 0);

    // Ctrl+Right past every end stop wraps to the smallest.
    sel->SetSelection(30000, 30000);
    Key(VK_RIGHT, false, true);
    sel->GetSelection(&s, &e);
    EXPECT_EQ(e, 20000) << "the nearest end stop above is none; the smallest is track 1's end";
    Key(VK_RIGHT, false, true);
    sel->GetSelection(&s, &e);
    EXPECT_EQ(e, 30000);

    // Shift+Down on the last row of the last track keeps the rows.
    int last = view_->GetRowCount() - 1;
    sel->SetRowRange(last, last);
    Key(VK_DOWN, true);
    int anchor = 0, current = 0;
    sel->GetRowRange(&anchor, &current);
    EXPECT_EQ(anchor, last);
    EXPECT_EQ(current, last);

    // Page Down keeps caret and edit position.
    sel->SetSelection(1234, 1234);
    view_->SetEditPosition(1234);
    view_->SetAmplitudeZoom(16);
    view_->UpdateVertScrollBar();
    Key(VK_NEXT);
    sel->GetSelection(&s, &e);
    EXPECT_EQ(e, 1234);
    EXPECT_EQ(view_->GetEditPosition(), 1234);
    EXPECT_GT(view_->GetFirstVisibleRow(), 0) << "rows scrolled by a page";

    // Esc collapses the range to the caret.
    sel->SetSelection(100, 500);
    Key(VK_ESCAPE);
    sel->GetSelection(&s, &e);
    EXPECT_EQ(s, 500);
    EXPECT_EQ(e, 500);
}

// A stereo track added below tracks that fill the view shows whole, header and both channels,
// and Ctrl+End brings the rows back to that bottom; not its last channel alone over empty space.
TEST_F(ViewTest, AnAddedTrackAndCtrlEndShowTheLastTrackWhole)
{
    ASSERT_NE(NewDocument(), nullptr);
    // Room for more than one stereo track, not for four.
    child_->MDIMaximize();
    Pump();
    const auto lastTrackIsWhole = [this](const char* what) {
        const RECT area = view_->GetTracksRect();
        const RECT last = view_->GetTrackRect(doc_->GetTrackCount() - 1);
        EXPECT_GT(view_->GetFirstVisibleRow(), 0) << what << ": the rows scrolled";
        EXPECT_GE(last.top, area.top) << what << " area " << area.top << ".." << area.bottom << " track " << last.top
                                      << ".." << last.bottom;
        EXPECT_LE(last.bottom, area.bottom) << what;
    };
    for (int i = 0; i < 3; ++i)
        Command(ID_ADD_STEREO_TRACK);
    ASSERT_EQ(4, doc_->GetTrackCount());
    lastTrackIsWhole("added");
    Key(VK_HOME, false, true);
    EXPECT_EQ(0, view_->GetFirstVisibleRow());
    Key(VK_END, false, true);
    lastTrackIsWhole("Ctrl+End");
    // A window too low for a stereo track shows the last one from its top, header and all,
    // not its second channel alone over an empty band.
    child_->MDIRestore();
    Pump();
    RECT area, frame;
    ::GetClientRect(view_->GetTrackArea().m_hWnd, &area);
    ::GetWindowRect(child_->m_hWnd, &frame);
    const int last = doc_->GetTrackCount() - 1;
    const RECT track = view_->GetTrackRect(last);
    const int low = (track.bottom - track.top) - 20;
    ::MoveWindow(child_->m_hWnd, 0, 0, frame.right - frame.left, frame.bottom - frame.top - area.bottom + low, TRUE);
    Pump();
    Key(VK_HOME, false, true);
    Key(VK_END, false, true);
    EXPECT_EQ(view_->GetTrackRow(last, 0), view_->GetFirstVisibleRow());
}

TEST_F(ViewTest, BracketsZoomAndStatusShowsZoomAndFormat)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, Ramp(100000), 16);
    Command(kCmdFitToWindow);
    int64_t fitted = view_->GetTimeZoom();
    EXPECT_GT(fitted, 64);
    view_->SendMessage(WM_CHAR, ']', 1);
    EXPECT_EQ(view_->GetTimeZoom(), fitted / 2);
    view_->SendMessage(WM_CHAR, '[', 1);
    EXPECT_EQ(view_->GetTimeZoom(), fitted);
    view_->SendMessage(WM_CHAR, ']', 1);
    view_->SendMessage(WM_CHAR, ']', 1);
    EXPECT_EQ(view_->GetTimeZoom(), fitted / 4);

    // Ctrl+F through the document frame's accelerators fits again.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg{};
    msg.hwnd = view_->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'F';
    msg.lParam = 1;
    EXPECT_TRUE(child_->PreTranslateMessage(&msg));
    BYTE none[256] = {};
    ::SetKeyboardState(none);
    EXPECT_EQ(view_->GetTimeZoom(), fitted);

    EXPECT_EQ(StatusText(1), " 44,100Hz 16Bit");
    view_->SetTimeZoom(256);
    view_->UpdateStatusText();
    EXPECT_EQ(StatusText(2), " x4");
    view_->SetTimeZoom(32);
    view_->UpdateStatusText();
    EXPECT_EQ(StatusText(2), " x0.50");
}

namespace {
// A press on the time scroll bar at a point of its client area, the moves, then the release, as
// the mouse gives them: the bar tracks them itself and scrolls the view as it goes.
void DragHorzBar(HWND bar, int x, std::initializer_list<int> moves)
{
    RECT r{};
    ::GetClientRect(bar, &r);
    const int y = (r.top + r.bottom) / 2;
    for (int m : moves)
        ::PostMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m, y));
    ::PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(moves.size() ? *(moves.end() - 1) : x, y));
    ::SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
} // namespace

// Zoomed in to the finest step, a long document (more pixels than the bar's control holds) scrolls
// as a short one does: its end comes to the window's middle and no further, whether the bar's right
// arrow is pressed there again or its thumb is dragged to the bar's right end; dragged to the left
// end it shows the start. The bar's arrows went on scrolling past the end into empty space, and
// its thumb at the right end stopped windows short of the end.
TEST_F(ViewTest, ALongDocumentScrolledByItsBarStopsWithItsEndAtTheMiddle)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, Ramp(1000), 16);
    // 40 million samples: at 64 pixels a sample, past the 31 bits of the bar's control.
    const int64_t offset = 40000000;
    ASSERT_EQ(S_OK, doc_->GetTrack(0)->SetStartOffset(offset));
    const int64_t length = doc_->GetLength();
    ASSERT_EQ(length, offset + 1000);
    Command(kCmdFitToWindow);
    while (view_->GetTimeZoom() > 1)
        view_->SendMessage(WM_CHAR, ']', 1);
    const RECT wave = view_->GetTrackWaveRect(-1);
    const int w = wave.right - wave.left;
    // The end in the window, in pixels from its left edge.
    auto endAt = [&] { return view_->SampleToPixel(length - view_->GetFirstVisibleSample()); };

    Key(VK_END);
    const double atEnd = endAt();
    EXPECT_NEAR(atEnd, w / 2, 64) << "End brings the document's end to the middle";
    HWND bar = ::GetDlgItem(view_->m_hWnd, kChildHorzScroll);
    RECT client{};
    ::GetClientRect(bar, &client);
    const int arrow = ::GetSystemMetrics(SM_CXHSCROLL);
    for (int i = 0; i < 3; ++i) {
        DragHorzBar(bar, client.right - arrow / 2, {});
        Pump();
        EXPECT_EQ(endAt(), atEnd) << "right arrow " << i + 1 << " at the end";
    }

    // The thumb's middle, as the bar shows it.
    auto thumb = [&] {
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        EXPECT_TRUE(::GetScrollBarInfo(bar, OBJID_CLIENT, &info));
        return (info.xyThumbTop + info.xyThumbBottom) / 2;
    };
    int from = thumb();
    DragHorzBar(bar, from, {from - 50, 0});
    Pump();
    EXPECT_EQ(view_->GetFirstVisibleSample(), 0) << "the thumb at the bar's left end shows the start";
    from = thumb();
    DragHorzBar(bar, from, {from + 50, int(client.right) - 1});
    Pump();
    EXPECT_NEAR(endAt(), atEnd, 64) << "the thumb at the bar's right end shows the document's end at the middle";
}

namespace {
// A long document zoomed in to the finest step (64 pixels a sample) at its start: its one track
// starts 40 million samples in, 2.56 billion pixels away, more than an int holds.
class FarTrackTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_NE(NewDocument(), nullptr);
        HideEnvelopes();
        FillTrack(0, Ramp(1000), 16);
        ASSERT_EQ(S_OK, doc_->GetTrack(0)->SetStartOffset(40000000));
        Command(kCmdFitToWindow);
        while (view_->GetTimeZoom() > 1)
            view_->SendMessage(WM_CHAR, ']', 1);
    }

    // Every 37th pixel of a pane's row y across the waveform area, the pane repainted whole.
    std::vector<COLORREF> Colours(int id, int y)
    {
        HWND pane = ::GetDlgItem(view_->m_hWnd, id);
        ::InvalidateRect(pane, nullptr, TRUE);
        ::UpdateWindow(pane);
        RECT client{};
        ::GetClientRect(pane, &client);
        HDC dc = ::GetDC(pane);
        const std::vector<uint32_t> pixels = kvtest::DcPixels(dc, client.right, client.bottom);
        ::ReleaseDC(pane, dc);
        const RECT wave = view_->GetTrackWaveRect(-1);
        std::vector<COLORREF> row;
        for (int x = wave.left + 2; x < wave.right - 2; x += 37) {
            const uint32_t p = pixels[size_t(y) * size_t(client.right) + size_t(x)];
            row.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        return row;
    }
};
} // namespace

// A selection that reaches that far past the window shows in the track area and in the ruler as
// any other: its far end wrapped round to a coordinate left of the window, and the selection
// made with Shift+Home from the end vanished from both panes.
TEST_F(FarTrackTest, ASelectionReachingFarPastTheWindowShows)
{
    Key(VK_END);
    // The first Home stops at the track's start, the second at the document's.
    Key(VK_HOME, true);
    Key(VK_HOME, true);
    Pump();
    int64_t start = 0, end = 0;
    ASSERT_TRUE(doc_->GetSelection()->GetOrderedSelection(&start, &end));
    ASSERT_EQ(start, 0);
    ASSERT_EQ(end, doc_->GetLength());
    ASSERT_EQ(view_->GetFirstVisibleSample(), 0);
    // Before the track's start the row holds no wave: it is the selection's colour but for the
    // grid's lines.
    const RECT wave = view_->GetTrackWaveRect(0);
    const std::vector<COLORREF> area = Colours(kChildTrackArea, wave.top + (wave.bottom - wave.top) * 3 / 8);
    EXPECT_GT(std::count(area.begin(), area.end(), SkinColorAt(6)) * 10, std::ptrdiff_t(area.size()) * 8)
        << "the track area's selection";
    RECT ruler{};
    ::GetClientRect(::GetDlgItem(view_->m_hWnd, kChildTimeRuler), &ruler);
    const std::vector<COLORREF> band = Colours(kChildTimeRuler, ruler.bottom - 4);
    EXPECT_GT(std::count(band.begin(), band.end(), SkinColorAt(37)) * 10, std::ptrdiff_t(band.size()) * 8)
        << "the ruler's selection band";
}

// The empty stretch before the track's start is hatched to its end at the window's right edge:
// the far start wrapped round to a coordinate left of the window, and the row showed the plain
// background of a track's sound instead.
TEST_F(FarTrackTest, TheStretchBeforeAFarTrackStartIsHatched)
{
    ASSERT_EQ(view_->GetFirstVisibleSample(), 0);
    int64_t start = 0, end = 0;
    ASSERT_FALSE(doc_->GetSelection()->GetOrderedSelection(&start, &end));
    const COLORREF hatch[2] = {SkinColorAt(9), SkinColorAt(20)};
    ASSERT_TRUE(hatch[0] != SkinColorAt(1) && hatch[1] != SkinColorAt(1));
    const RECT wave = view_->GetTrackWaveRect(0);
    const std::vector<COLORREF> row = Colours(kChildTrackArea, wave.top + (wave.bottom - wave.top) * 3 / 8);
    const auto hatched =
        std::count_if(row.begin(), row.end(), [&](COLORREF c) { return c == hatch[0] || c == hatch[1]; });
    EXPECT_GT(hatched * 10, std::ptrdiff_t(row.size()) * 8);
}

namespace {
// The dark pixels of a window's client area inside a rectangle, row by row.
std::vector<bool> DarkPixels(HDC dc, int width, int height, const RECT& inside)
{
    const std::vector<uint32_t> pixels = kvtest::DcPixels(dc, width, height);
    std::vector<bool> dark;
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            dark.push_back(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96);
        }
    return dark;
}
} // namespace

// At the finest zoom (64 pixels a sample, ticks 5 us apart) the ruler's first label at the start
// of the document reads 00:00:00.00000, as the pane draws it on the screen: it read .00005, the
// time of the next label, and every label of that zoom was one label ahead of its tick.
TEST_F(ViewTest, AtTheFinestZoomTheRulerLabelsTheStartWithZero)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, Ramp(1000), 16);
    Command(kCmdFitToWindow);
    while (view_->GetTimeZoom() > 1)
        view_->SendMessage(WM_CHAR, ']', 1);
    ASSERT_EQ(view_->GetFirstVisibleSample(), 0);
    HWND ruler = ::GetDlgItem(view_->m_hWnd, kChildTimeRuler);
    ::InvalidateRect(ruler, nullptr, TRUE);
    ::UpdateWindow(ruler);
    RECT client{};
    ::GetClientRect(ruler, &client);
    const RECT w = view_->GetTrackWaveRect(-1);
    // The label's box as the pane draws it, as wide as the label.
    HDC screen = ::GetDC(ruler);
    HGDIOBJ oldFont = ::SelectObject(screen, FontSet::Get(0)->m_hObject);
    SIZE extent{};
    ::GetTextExtentPoint32A(screen, "00:00:00.00000", 14, &extent);
    ::SelectObject(screen, oldFont);
    const RECT label{w.left + 1, client.top + 1, w.left + 1 + extent.cx, client.top + 16};
    const std::vector<bool> shown = DarkPixels(screen, client.right, client.bottom, label);
    // The same text drawn black on white in the pane's font.
    auto drawn = [&](const char* text) {
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
        ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HGDIOBJ old = ::SelectObject(memory, FontSet::Get(0)->m_hObject);
        ::SetBkMode(memory, TRANSPARENT);
        ::SetTextColor(memory, RGB(0, 0, 0));
        RECT box{label.left, label.top, w.right + 1, label.bottom};
        ::DrawTextA(memory, text, -1, &box, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
        ::SelectObject(memory, old);
        std::vector<bool> dark = DarkPixels(memory, client.right, client.bottom, label);
        ::SelectObject(memory, oldBitmap);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        return dark;
    };
    const std::vector<bool> zero = drawn("00:00:00.00000"), next = drawn("00:00:00.00005");
    ::ReleaseDC(ruler, screen);
    ASSERT_NE(zero, next) << "the two labels look alike in this font";
    EXPECT_EQ(shown, zero) << "the ruler's first label at the document's start";
    EXPECT_NE(shown, next);
}

TEST_F(ViewTest, A24BitDocumentReadsAsFloatsInTheEngine)
{
    ASSERT_NE(NewDocument(24, 48000), nullptr);
    EXPECT_EQ(doc_->GetSamplesPerSec(), 48000u);
    EXPECT_GT(doc_->GetBitsPerSample(), 16) << "bits " << doc_->GetBitsPerSample();
}

// A conversion to another rate and bit depth (Sample Type, or an import that converts the
// document) and its undo: the amplitude readouts keep reading the samples in the document's
// own range, and the status bar shows the new format.
TEST_F(ViewTest, ReadoutsAndStatusFollowAConversionOfTheDocumentAndItsUndo)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, std::vector<int32_t>(44100, 16384), 16);
    Command(kCmdFitToWindow);
    view_->SetEditPosition(22050);
    auto readout = [&] {
        return FormatAmplitudeReadout(view_->GetAmplitudeScale().Units(),
                                      view_->GetTrackArea().GetSampleValue(0, view_->GetEditPosition()));
    };
    ASSERT_EQ(readout(), "50% ");
    ASSERT_EQ(StatusText(1), " 44,100Hz 16Bit");

    ASSERT_EQ(S_OK, doc_->ConvertSampleType(48000, 24, 0));
    Pump();
    view_->SetEditPosition(24000);
    EXPECT_EQ(readout(), "50% ");
    EXPECT_EQ(StatusText(1), " 48,000Hz 24Bit");

    doc_->OnEditUndo();
    Pump();
    view_->SetEditPosition(22050);
    EXPECT_EQ(readout(), "50% ");
    EXPECT_EQ(StatusText(1), " 44,100Hz 16Bit");
}

// The amplitude readout shows a negative peak with its sign: in the program's readout font a
// "-100% " or a 24-bit "-8388607 " is wider than the box's template, and the box cut the minus
// off, so a negative peak read as its positive twin.
TEST_F(ViewTest, TheAmplitudeReadoutShowsTheSignOfANegativePeak)
{
    struct Case {
        WORD bits;
        DWORD rate;
        uint32_t unit;
        int32_t peak;
    };
    const Case cases[] = {
        {16, 44100, kRulerPercentage, 32767},
        {16, 44100, kRulerDecimal, 32767},
        {24, 48000, kRulerDecimal, 8388607},
    };
    for (const Case& c : cases) {
        ASSERT_NE(NewDocument(c.bits, c.rate), nullptr);
        FillTrack(0, {-c.peak, c.peak}, c.bits);
        CAmplitudeScalePane& scale = view_->GetAmplitudeScale();
        scale.SetUnits(c.unit | kRulerSamples, -1);
        const std::string negative = FormatAmplitudeReadout(scale.Units(), -c.peak);
        ASSERT_EQ(negative[0], '-') << negative;
        RECT client;
        ::GetClientRect(scale.m_hWnd, &client);
        CClientDC screen(scale.m_hWnd);
        // The readout box starts 6 pixels in; its trailing blank may fall off the column.
        HGDIOBJ old = ::SelectObject(screen.m_hDC, FontSet::Get(5)->m_hObject);
        SIZE text{};
        ::GetTextExtentPoint32A(screen.m_hDC, negative.c_str(), int(negative.size()) - 1, &text);
        ::SelectObject(screen.m_hDC, old);
        EXPECT_LE(6 + text.cx, client.right) << negative << "is cut by the scale column's edge";
        const auto draw = [&](int64_t position) {
            MemoryDC buffer;
            CDC* dc = buffer.Create(&screen, client);
            EXPECT_NE(dc, nullptr);
            std::vector<COLORREF> pixels;
            if (!dc)
                return pixels;
            dc->FillSolidRect(client, RGB(255, 255, 255));
            view_->SetEditPosition(position);
            scale.FormatScaleLabel(dc->m_hDC, 0);
            for (int y = client.top; y < client.bottom; ++y)
                for (int x = client.left; x < client.right; ++x)
                    pixels.push_back(::GetPixel(dc->m_hDC, x, y));
            return pixels;
        };
        const std::vector<COLORREF> low = draw(0), high = draw(1);
        ASSERT_EQ(low.size(), high.size());
        ASSERT_TRUE(std::count(high.begin(), high.end(), RGB(255, 255, 255)) < std::ptrdiff_t(high.size()))
            << "the readout drew nothing";
        size_t differing = 0;
        for (size_t i = 0; i < low.size(); ++i)
            differing += low[i] != high[i];
        EXPECT_GT(differing, 0u) << c.bits << "-bit " << negative << "drew as its positive twin";
    }
}

// Go to Maximum Point puts the caret on the loudest sample; the readout shows that sample at
// every zoom. At 16 samples per pixel it showed the first sample of the caret's pixel, a dozen
// samples before the peak.
TEST_F(ViewTest, TheReadoutShowsTheSampleTheCaretWentToAtEveryZoom)
{
    constexpr int64_t kPeak = 1004; // not on a 16-sample pixel boundary
    for (WORD bits : {WORD(8), WORD(16)}) {
        SCOPED_TRACE(testing::Message() << bits << "-bit");
        ASSERT_NE(NewDocument(bits, 44100), nullptr);
        // A quiet ramp with one full-scale peak.
        std::vector<uint8_t> raw;
        for (int i = 0; i < 4000; ++i) {
            int32_t v = i == kPeak ? 32767 : (i % 97) * 100;
            if (bits == 8) {
                raw.push_back(uint8_t(128 + (v >> 8)));
            } else {
                raw.push_back(uint8_t(v));
                raw.push_back(uint8_t(v >> 8));
            }
        }
        FillTrackRaw(0, raw, bits, 1);
        doc_->GetSelection()->SetRowRange(0, 0);
        HWND scale = view_->GetAmplitudeScale().m_hWnd;
        const auto readoutAfterSearch = [&](int zoom) {
            view_->SetTimeZoom(zoom);
            view_->SetFirstVisibleSample(0);
            ::RedrawWindow(view_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            doc_->GetSelection()->SetSelection(900, 1100, TRUE);
            Command(kCmdGoToMaximumPoint);
            Pump();
            int64_t s = 0, e = 0;
            doc_->GetSelection()->GetSelection(&s, &e);
            EXPECT_EQ(e, kPeak) << "zoom " << zoom;
            return kvtest::ClientPixels(scale);
        };
        const std::vector<uint32_t> exact = readoutAfterSearch(64), coarse = readoutAfterSearch(16 * 64);
        ASSERT_FALSE(exact.empty());
        EXPECT_TRUE(exact == coarse) << "the readout at 16 samples per pixel is not the peak's";
        // The readout tells the peak from its neighbours.
        view_->SetTimeZoom(64);
        view_->SetEditPosition(kPeak - 12);
        Pump();
        EXPECT_FALSE(kvtest::ClientPixels(scale) == exact);
    }
}

// A float document may hold a sample that is no number (a project of another tool): the
// readout on it shows silence, as its waveform and playback do, where it showed full scale.
TEST_F(ViewTest, TheReadoutOnASampleThatIsNoNumberShowsSilence)
{
    ASSERT_NE(NewDocument(32, 44100), nullptr);
    std::vector<float> samples(4000, 0.25f);
    samples[1000] = std::numeric_limits<float>::quiet_NaN();
    samples[2000] = 0.0f;
    samples[3000] = 1.0f;
    std::vector<uint8_t> raw(samples.size() * 4);
    std::memcpy(raw.data(), samples.data(), raw.size());
    FillTrackRaw(0, raw, 32, 1);
    doc_->GetSelection()->SetRowRange(0, 0);
    HWND scale = view_->GetAmplitudeScale().m_hWnd;
    const auto readoutAt = [&](int64_t position) {
        view_->SetEditPosition(position);
        Pump();
        return kvtest::ClientPixels(scale);
    };
    const std::vector<uint32_t> nan = readoutAt(1000), silence = readoutAt(2000), full = readoutAt(3000);
    ASSERT_FALSE(silence.empty());
    ASSERT_FALSE(silence == full) << "silence and full scale read alike";
    EXPECT_TRUE(nan == silence) << "the sample that is no number does not read as silence";
    EXPECT_EQ(0, view_->GetTrackArea().GetSampleValue(0, 1000));
}

// A press on a track's number (a track drag), an edit or Undo clears the edit position; the
// readout then repainted showed the document's first sample, not the caret's.
TEST_F(ViewTest, WithTheEditPositionClearedTheReadoutStaysOnTheCaret)
{
    constexpr int64_t kCaret = 2000;
    ASSERT_NE(NewDocument(8, 44100), nullptr);
    std::vector<uint8_t> raw(4000, 140);
    raw[0] = 0;        // the first sample at full negative
    raw[kCaret] = 255; // the caret's at full positive
    FillTrackRaw(0, raw, 8, 1);
    HWND scale = view_->GetAmplitudeScale().m_hWnd;
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    ASSERT_NE(header, nullptr);
    const auto shown = [&] {
        ::RedrawWindow(scale, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return kvtest::ClientPixels(scale);
    };
    doc_->GetSelection()->SetSelection(kCaret, kCaret, TRUE);
    view_->SetEditPosition(kCaret);
    const std::vector<uint32_t> atCaret = shown();
    view_->SetEditPosition(0);
    ASSERT_FALSE(shown() == atCaret) << "the two readouts look alike";

    view_->SetEditPosition(kCaret);
    // A click on the track's number: a track drag that goes nowhere.
    const RECT track = view_->GetTrackRect(0);
    POINT number{11 + 4, track.top + 6 + 4}, inView = number, onScreen = number;
    ::MapWindowPoints(header, view_->m_hWnd, &inView, 1);
    // The pointer where the press is, as a user's: a move the system makes up when the drag
    // lets the mouse go lands there, not over the track area where an earlier test left it.
    ::ClientToScreen(header, &onScreen);
    ::SetCursorPos(onScreen.x, onScreen.y);
    ::PostMessageA(view_->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(inView.x, inView.y));
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(number.x, number.y));
    Pump();
    ASSERT_EQ(view_->GetEditPosition(), -1);
    EXPECT_TRUE(shown() == atCaret) << "the readout left the caret";
}

TEST_F(ViewTest, OverviewBarPaintsDocumentWindowAndSelectionInTheirColours)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, Ramp(100000), 16);
    view_->SetTimeZoom(64);
    view_->UpdateScrollBars();
    doc_->GetSelection()->SetSelection(50000, 60000);
    RECT client;
    ::GetClientRect(view_->GetOverviewBar().m_hWnd, &client);
    ASSERT_GT(client.right, 100);
    CClientDC screen(view_->GetOverviewBar().m_hWnd);
    MemoryDC buffer;
    CDC* dc = buffer.Create(&screen, client);
    ASSERT_NE(dc, nullptr);
    view_->GetOverviewBar().Render(dc, client);
    int64_t first = 0, last = 0;
    view_->GetVisibleRange(&first, &last);
    OverviewBoxes boxes = ComputeOverviewBoxes(client, 100000, first, last, 50000, 60000, -1);
    auto pixel = [&](int x, int y) { return ::GetPixel(dc->m_hDC, x, y); };
    int y = (boxes.document.top + boxes.document.bottom) / 2;
    EXPECT_EQ(pixel((boxes.selection.left + boxes.selection.right) / 2, y), SkinColorAt(50));
    EXPECT_EQ(pixel(boxes.window.left + 1, y), SkinColorAt(49));
    EXPECT_EQ(pixel(boxes.document.right - 1, boxes.document.top), SkinColorAt(48));
}

namespace {
// A parent that counts the zoom commands its button posts.
class CommandCounter : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override
    {
        if (message == WM_COMMAND)
            ++counts[LOWORD(wp)];
        return CWnd::WindowProc(message, wp, lp);
    }
    std::map<int, int> counts;
};

void PumpFor(DWORD ms)
{
    DWORD until = ::GetTickCount() + ms;
    while (int(until - ::GetTickCount()) > 0) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(5);
    }
}
} // namespace

TEST_F(ViewTest, HeldZoomHalfPostsOnceThenEvery200MsAndNeverSwitchesHalves)
{
    CommandCounter parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "zoom", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CZoomButton button;
    ASSERT_TRUE(button.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 16, 32}, &parent, 108));
    button.Attach();
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 4));
    PumpFor(20);
    EXPECT_EQ(parent.counts[kCmdZoomInAmplitude], 1) << "one command at once";
    PumpFor(300);
    EXPECT_EQ(parent.counts[kCmdZoomInAmplitude], 2) << "then one after 200 ms";
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 24)); // onto the lower half
    PumpFor(450);
    EXPECT_EQ(parent.counts[kCmdZoomInAmplitude], 2) << "off the pressed half: no repeats";
    EXPECT_EQ(parent.counts[kCmdZoomOutAmplitude], 0) << "never switches halves";
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8, 24));
    EXPECT_EQ(button.GetMode(), ' ');
    button.DestroyWindow();
    parent.DestroyWindow();
}
