/*
 * Checks the MemoryDC double buffer and the text progress bar against real GDI drawing on skintest
 * canvases. The MemoryDC tests create buffers for a target device context and a client rectangle,
 * draw into them, then copy or read pixels back. They cover refused sizes, the bitmaps shared
 * between paints, buffers created while others are alive, and buffers that own their bitmap. The
 * progress bar tests host the control in a popup window that is never shown. They render it onto a
 * canvas and compare pixels with system colours on either side of the split point the class
 * computes.
 */
#include <gtest/gtest.h>

#include "MemoryDC.h"
#include "SkinFixture.h"
#include "TextProgressCtrl.h"

#include <set>

using skintest::Canvas;

// Each case pairs a target with a client rectangle. A zero width, a zero height or a null target
// must give no device context, while a valid pair gives a bitmap of at least 30 by 20.
TEST(MemoryDC, GivesABitmapOfAtLeastTheClientSizeOrNothing)
{
    Canvas target(4, 4);
    const struct {
        CDC* target;
        CRect rect;
        bool made;
    } cases[] = {
        {target.dc(), CRect(0, 0, 30, 20), true},
        {target.dc(), CRect(0, 0, 0, 20), false},
        {target.dc(), CRect(0, 0, 30, 0), false},
        {nullptr, CRect(0, 0, 30, 20), false},
    };
    for (const auto& c : cases) {
        MemoryDC buffer;
        CDC* dc = buffer.Create(c.target, c.rect);
        EXPECT_EQ(dc != nullptr, c.made) << c.rect.right << "x" << c.rect.bottom;
        if (dc) {
            // Reads the bitmap selected into the buffer's DC, compared with GE rather than EQ
            // because a reused bitmap may be larger than the request.
            const CSize size = GetBitmapSize((HBITMAP)GetCurrentObject(*dc, OBJ_BITMAP));
            EXPECT_GE(size.cx, 30);
            EXPECT_GE(size.cy, 20);
        }
    }
}

// Fills the whole buffer, then copies only the 3 by 3 square starting at (2,2) onto a white 10 by
// 10 canvas. Pixel (3,3) lies inside that square and takes the fill colour, while (6,6) lies
// outside it and stays white.
TEST(MemoryDC, WhatIsDrawnCopiesToTheTarget)
{
    Canvas target(10, 10);
    MemoryDC buffer;
    CDC* dc = buffer.Create(target.dc(), CRect(0, 0, 10, 10));
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(CRect(0, 0, 10, 10), RGB(10, 20, 30));
    target.dc()->BitBlt(2, 2, 3, 3, dc, 2, 2, SRCCOPY);
    EXPECT_EQ(target.At(3, 3), RGB(10, 20, 30));
    EXPECT_EQ(target.At(6, 6), RGB(255, 255, 255)) << "only the damaged rectangle is copied";
}

// The buffers share their bitmaps between paints: each is handed out black whatever the last one
// drew, a larger one grows it, one made while another is in use (an element drawn into its
// pane's buffer) draws apart from it in a bitmap also kept, and one kept between paints, or made
// while every shared bitmap is in use, has a bitmap of its own.
TEST(MemoryDC, EachBufferStartsBlackAndABufferInUseIsNotShared)
{
    Canvas target(8, 8);
    const auto bitmapOf = [](CDC* dc) { return static_cast<HBITMAP>(GetCurrentObject(*dc, OBJ_BITMAP)); };
    // GdiFlush completes any batched GDI fills before GetPixel reads, so the read sees what was
    // just drawn.
    const auto pixel = [](CDC* dc, int x, int y) {
        GdiFlush();
        return GetPixel(*dc, x, y);
    };
    // Bitmap handles remembered from one block so a later block can check that the same shared
    // bitmap comes back.
    HBITMAP keptShared = nullptr, nestedShared = nullptr;
    {
        MemoryDC buffer;
        CDC* dc = buffer.Create(target.dc(), CRect(0, 0, 8, 8));
        ASSERT_NE(dc, nullptr);
        keptShared = bitmapOf(dc);
        // Painting the first shared bitmap red lets the next block show that a reused bitmap is
        // handed out black, not with this leftover colour.
        dc->FillSolidRect(CRect(0, 0, 8, 8), RGB(200, 10, 10));
    }
    {
        // outer is created first and receives the bitmap remembered above. inner is created while
        // outer is alive, so it must get another bitmap, and filling inner must leave outer black.
        MemoryDC outer, inner;
        CDC* a = outer.Create(target.dc(), CRect(0, 0, 6, 6));
        CDC* b = inner.Create(target.dc(), CRect(0, 0, 6, 6));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bitmapOf(a), keptShared);
        EXPECT_NE(bitmapOf(b), keptShared);
        b->FillSolidRect(CRect(0, 0, 6, 6), RGB(1, 2, 3));
        EXPECT_EQ(pixel(a, 3, 3), RGB(0, 0, 0));
        EXPECT_EQ(pixel(b, 3, 3), RGB(1, 2, 3));
        // Both buffers end at the brace, and the handle of inner's bitmap is kept. The next nested
        // pair must give inner that same bitmap back, black again though it held RGB(1,2,3).
        a->FillSolidRect(CRect(0, 0, 6, 6), RGB(40, 50, 60));
        nestedShared = bitmapOf(b);
    }
    {
        MemoryDC outer, inner;
        ASSERT_NE(outer.Create(target.dc(), CRect(0, 0, 6, 6)), nullptr);
        ASSERT_NE(inner.Create(target.dc(), CRect(0, 0, 6, 6)), nullptr);
        EXPECT_EQ(bitmapOf(inner.GetDC()), nestedShared) << "kept between paints too";
        EXPECT_EQ(pixel(inner.GetDC(), 3, 3), RGB(0, 0, 0));
    }
    {
        // With five buffers alive at once the set must hold five distinct handles, however many
        // shared bitmaps exist, so the extra buffers get bitmaps of their own.
        MemoryDC held[5];
        std::set<HBITMAP> bitmaps;
        for (MemoryDC& buffer : held) {
            ASSERT_NE(buffer.Create(target.dc(), CRect(0, 0, 4, 4)), nullptr);
            bitmaps.insert(bitmapOf(buffer.GetDC()));
        }
        EXPECT_EQ(bitmaps.size(), 5u) << "every buffer in use draws in a bitmap of its own";
    }
    {
        // A buffer kept between paints leaves the shared bitmap to the others.
        MemoryDC kept(MemoryDC::Sharing::Own), next;
        // A Sharing::Own buffer takes a fresh bitmap even though keptShared is free, and the next
        // ordinary buffer still receives keptShared.
        ASSERT_NE(kept.Create(target.dc(), CRect(0, 0, 6, 6)), nullptr);
        EXPECT_NE(bitmapOf(kept.GetDC()), keptShared);
        ASSERT_NE(next.Create(target.dc(), CRect(0, 0, 6, 6)), nullptr);
        EXPECT_EQ(bitmapOf(next.GetDC()), keptShared);
    }
    // A 3000 pixel wide request must grow the bitmap and start black even at its far corner. After
    // painting it, a second Create on the same buffer for 4 by 4 must again hand out black pixels.
    MemoryDC larger;
    CDC* dc = larger.Create(target.dc(), CRect(0, 0, 3000, 5));
    ASSERT_NE(dc, nullptr);
    EXPECT_GE(GetBitmapSize(bitmapOf(dc)).cx, 3000);
    EXPECT_EQ(pixel(dc, 2999, 4), RGB(0, 0, 0));
    dc->FillSolidRect(CRect(0, 0, 3000, 5), RGB(7, 8, 9));
    larger.Create(target.dc(), CRect(0, 0, 4, 4));
    EXPECT_EQ(pixel(larger.GetDC(), 3, 3), RGB(0, 0, 0));
}

namespace {

// Fixture with a 300 by 100 popup host and a 200 by 24 child bar, captioned Loading with id 7.
// client is the bar's client rectangle, used for every render, and destroying the parent in
// TearDown also destroys the child bar.
class TextProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 300, 100), nullptr, 0));
        ASSERT_TRUE(bar.Create("Loading", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 24), &parent, 7));
        bar.GetClientRect(&client);
    }
    void TearDown() override { parent.DestroyWindow(); }

    CWnd parent;
    CTextProgressCtrl bar;
    CRect client;
};

} // namespace

TEST_F(TextProgress, SplitsTheBarInTwoColoursAtItsPosition)
{
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    const struct {
        int lower, upper, position;
    } cases[] = {{0, 100, 50}, {0, 100, 0}, {0, 100, 100}, {0, 100, 25}, {-50, 50, 0}, {10, 20, 15}};
    // Each case sets the range and position, renders the whole client area and checks only the
    // bottom row, where no text is drawn. The split must equal (position - lower) / (upper -
    // lower) * width, truncated; for example {-50, 50, 0} on a client 200 wide gives 0.5 * 200 =
    // 100.
    for (const auto& c : cases) {
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.position);
        Canvas canvas(client.Width(), client.Height());
        bar.Render(canvas.dc(), client);
        const int split = CTextProgressCtrl::SplitPoint(c.position, c.lower, c.upper, client.Width());
        EXPECT_EQ(split, int(double(c.position - c.lower) / (c.upper - c.lower) * client.Width()));
        // The bottom row holds no text.
        const int y = client.Height() - 1;
        for (int x = 0; x < client.Width(); ++x)
            ASSERT_EQ(canvas.At(x, y), x < split ? highlight : face) << x << " at " << c.position;
    }
}

// At position 50 the split is half the width. Every pixel in the highlight text colour must lie
// left of it and every pixel in the button text colour right of it, and both colours must appear.
TEST_F(TextProgress, TextOverTheBarIsInverted)
{
    bar.SetPos(50);
    Canvas canvas(client.Width(), client.Height());
    bar.Render(canvas.dc(), client);
    const int split = client.Width() / 2;
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT), buttonText = GetSysColor(COLOR_BTNTEXT);
    int doneText = 0, restText = 0, wrong = 0;
    for (int y = 0; y < client.Height(); ++y)
        for (int x = 0; x < client.Width(); ++x) {
            const COLORREF c = canvas.At(x, y);
            if (c == highlightText)
                (x < split ? doneText : wrong)++;
            if (c == buttonText)
                (x >= split ? restText : wrong)++;
        }
    EXPECT_GT(doneText, 0);
    EXPECT_GT(restText, 0);
    EXPECT_EQ(wrong, 0);
}

// A new bar starts at position 0, so the first SetPos returns 0. SplitPoint with lower equal to
// upper must return 0 rather than divide by an empty range.
TEST_F(TextProgress, SetPosReturnsThePreviousPosition)
{
    EXPECT_EQ(bar.SetPos(30), 0);
    EXPECT_EQ(bar.SetPos(60), 30);
    EXPECT_EQ(CTextProgressCtrl::SplitPoint(5, 7, 7, 100), 0) << "an empty range splits at the left";
}
