// The volume line of a long envelope drawn into a memory bitmap: where points lie denser than
// the pixels, the line paints exactly the pixels of every stretch drawn on its own.
#include "ViewFixture.h"
#include "ScreenShot.h"

#include "EnvelopeEditor.h"
#include "KsMultiTrack.h"
#include "SkinTables.h"
#include "ViewIds.h"

#include <cmath>

namespace {

// A white 32-bit bitmap of the pane's size with its own device context.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = kvtest::TopDownInfo32(width, height);
        dc = ::CreateCompatibleDC(nullptr);
        bitmap_ = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = ::SelectObject(dc, bitmap_);
        ::PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas()
    {
        ::SelectObject(dc, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc);
    }
    bool Painted(int x, int y) const { return (bits_[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF; }

    HDC dc = nullptr;

private:
    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

} // namespace

class EnvelopePaintTest : public ViewTest {};

TEST_F(EnvelopePaintTest, DensePointsPaintThePixelsOfEveryStretchDrawnAlone)
{
    ASSERT_TRUE(NewFilledTrack()); // 64 samples per pixel from sample 0
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(doc_->GetTrack(0));
    ComRef<IMtEnvelope> level;
    ASSERT_TRUE(set && SUCCEEDED(set->GetEnvelope(kMtEnvLevel, level.Out())));
    // Columns of nine points swinging across the row, then points wider apart than a column,
    // then a slow slope whose points mostly share their column's row.
    for (int64_t p = 0; p < 64 * 100; p += 7)
        level->InsertPoint(p, (p / 7) % 2 ? 1.4f : 0.2f + float(p % 640) / 1000.0f);
    for (int64_t p = 64 * 100; p < 64 * 200; p += 64 * 9)
        level->InsertPoint(p, float(0.8 + 0.5 * std::sin(double(p) / 2000.0)));
    for (int64_t p = 64 * 200; p < 64 * 300; p += 5)
        level->InsertPoint(p, 0.5f + float(p - 64 * 200) / 20000.0f);

    RECT wave = view_->GetTrackWaveRect(0), client;
    ::GetClientRect(view_->GetTrackArea().m_hWnd, &client);
    ASSERT_GT(wave.right - wave.left, 300);
    int64_t first = 0, last = 0;
    view_->GetVisibleRange(&first, &last);
    CEnvelopeEditor editor;
    editor.Load(view_, 0, 0, first, last);
    ASSERT_GT(editor.Points().size(), 2000u);

    Canvas drawn(client.right, client.bottom), alone(client.right, client.bottom);
    editor.Draw(drawn.dc, wave);

    // Every stretch on its own, and a square at the first point of each column.
    ::IntersectClipRect(alone.dc, wave.left, wave.top, wave.right, wave.bottom);
    ::SelectObject(alone.dc, ::GetStockObject(BLACK_PEN));
    ::SelectObject(alone.dc, ::GetStockObject(BLACK_BRUSH));
    auto at = [&](const EnvelopePoint& p) {
        return POINT{wave.left + int(std::trunc(view_->SampleToPixel(p.position - first))),
                     editor.ValueToY(wave, p.value)};
    };
    POINT previous = at(editor.Points().front());
    int squareX = INT_MIN;
    for (const EnvelopePoint& point : editor.Points()) {
        POINT p = at(point);
        if (p.x != previous.x || p.y != previous.y) {
            ::MoveToEx(alone.dc, previous.x, previous.y, nullptr);
            ::LineTo(alone.dc, p.x, p.y);
        }
        if (p.x != squareX) {
            ::PatBlt(alone.dc, p.x - 2, p.y - 2, 5, 5, PATCOPY);
            squareX = p.x;
        }
        previous = p;
    }
    ::MoveToEx(alone.dc, previous.x, previous.y, nullptr);
    ::LineTo(alone.dc, wave.right, previous.y);
    ::GdiFlush();

    int differ = 0, painted = 0;
    for (int y = wave.top; y < wave.bottom; ++y)
        for (int x = wave.left; x < wave.right; ++x) {
            differ += drawn.Painted(x, y) != alone.Painted(x, y);
            painted += drawn.Painted(x, y);
        }
    EXPECT_EQ(0, differ);
    EXPECT_GT(painted, 3000);
}

// Zoomed in to the finest step (64 pixels a sample) halfway along a stretch of 40 million samples,
// the volume line crosses the window at the stretch's level there, as the track area paints it:
// the stretch's ends lay further off than an int reaches and wrapped round, and the line was
// missing from the window. Its first half sample at the left edge is no level stub at the value
// of the point before the window.
TEST_F(EnvelopePaintTest, AStretchFarLongerThanTheWindowCrossesItAtItsLevel)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, std::vector<int32_t>(1000, 1000), 16);
    ComRef<IMtTrack> second;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 1, second.Out(), -1));
    FillTrack(1, std::vector<int32_t>(1000, 1000), 16);
    ASSERT_EQ(S_OK, doc_->GetTrack(1)->SetStartOffset(40000000));
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(doc_->GetTrack(0));
    ComRef<IMtEnvelope> level;
    ASSERT_TRUE(set && SUCCEEDED(set->GetEnvelope(kMtEnvLevel, level.Out())));
    ASSERT_EQ(S_OK, level->InsertPoint(0, 1.4f));
    ASSERT_EQ(S_OK, level->InsertPoint(40000000, 0.2f));
    Command(kCmdFitToWindow);
    doc_->GetSelection()->SetSelection(20000000, 20000000);
    while (view_->GetTimeZoom() > 1)
        view_->SendMessage(WM_CHAR, ']', 1);
    int64_t first = 0, last = 0;
    view_->GetVisibleRange(&first, &last);
    ASSERT_TRUE(first < 20000000 && 20000000 < last);

    HWND area = view_->GetTrackArea().m_hWnd;
    ::InvalidateRect(area, nullptr, TRUE);
    ::UpdateWindow(area);
    RECT client{};
    ::GetClientRect(area, &client);
    HDC dc = ::GetDC(area);
    const std::vector<uint32_t> pixels = kvtest::DcPixels(dc, client.right, client.bottom);
    ::ReleaseDC(area, dc);
    const RECT wave = view_->GetTrackWaveRect(0);
    CEnvelopeEditor editor;
    editor.Load(view_, 0, 0, first, last);
    // The volume line's colour while the mix reads the envelopes, and while it does not.
    LONG reading = 0;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->GetReadAutomation(&reading));
    const COLORREF colour = SkinColorAt(reading > 0 ? 29 : 31);
    // Halfway the level is 0.8; across the window it changes by far less than a pixel.
    const int expected = editor.ValueToY(wave, 0.8f);
    for (int x = wave.left + 2; x < wave.right - 2; x += 97) {
        std::vector<int> rows;
        for (int y = wave.top; y < wave.bottom; ++y) {
            const uint32_t p = pixels[size_t(y) * size_t(client.right) + size_t(x)];
            if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == colour)
                rows.push_back(y);
        }
        ASSERT_EQ(rows.size(), 1u) << "column " << x;
        EXPECT_NEAR(rows[0], expected, 1) << "column " << x;
    }
}
