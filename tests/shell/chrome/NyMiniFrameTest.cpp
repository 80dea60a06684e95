// The skinned mini frame driven by posted mouse messages, as the system delivers them.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "FontSet.h"
#include "NyMiniFrame.h"

using namespace chrometest;

namespace {

// The frame's pane; counts its paints.
class CountingPane : public CWnd {
public:
    // Counts each WM_PAINT that reaches the pane; SetUp pumps messages, so a count above zero
    // shows the pane painted after the frame painted its own border.
    int paints = 0;
    // Counts the message and then passes it to CWnd::WindowProc, so the pane still paints as a
    // plain CWnd would.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT)
            ++paints;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A pane and a frame that both handle command 1234.
class CommandPane : public CWnd {
public:
    int handled = 0;
    // The routing test expects this to reach 1 while the frame's counter stays 0, because the pane
    // gets the command first.
    void OnCommand1234() { ++handled; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandPane, CWnd)
    ON_COMMAND(1234, OnCommand1234)
END_MESSAGE_MAP()

class CommandFrame : public CNyMiniFrame {
public:
    int handled = 0;
    // Rises only after the pane's window is destroyed, when the frame is the only handler left.
    void OnCommand1234() { ++handled; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandFrame, CNyMiniFrame)
    ON_COMMAND(1234, OnCommand1234)
END_MESSAGE_MAP()

class MiniFrameTest : public ::testing::Test {
protected:
    // The order matters: the skin colours, fonts and caption image must exist before the frame
    // reads them, and InitCaption comes before the helper loads its image. The pane is created as
    // a child of the frame before SetPane. Pump delivers the queued messages, so the first paints
    // have run before any test checks them.
    void SetUp() override
    {
        InitSkinColors();
        fonts.CreateAll();
        path = WriteCaptionImage(folder);
        frame = new CNyMiniFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Markers", WS_POPUP | WS_THICKFRAME, CRect(100, 100, 300, 200)));
        frame->InitCaption(kCaptionFlagClose | kCaptionFlagRollUp);
        frame->GetCaptionHelper()->InitFromPath(path.c_str(), kCaptionFlagClose | kCaptionFlagRollUp);
        pane = new CountingPane;
        // The caption image's margins are 4 on the left, 4 on the right, 24 on top and 4 at the
        // bottom: 4 + 392 + 4 = 400 wide and 24 + 272 + 4 = 300 high.
        ASSERT_TRUE(pane->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 392, 272), frame, 1));
        frame->SetPane(pane); // 392 x 272 plus the margins: 400 x 300
        frame->ShowWindow(SW_SHOW);
        hwnd = frame->m_hWnd;
        Pump();
    }
    // A test may already have destroyed the frame's window, so IsWindow is checked first.
    // Destroying the frame also destroys the child pane window. The pane's C++ object is deleted
    // afterwards.
    void TearDown() override
    {
        if (IsWindow(hwnd))
            frame->DestroyWindow();
        delete pane;
    }
    // Non-client messages take screen points, so frame-relative points are offset by the window
    // rectangle. The rectangle is read on every call, so points stay correct after the frame moves
    // or resizes.
    POINT At(int x, int y) const
    {
        RECT r = WindowRect(hwnd);
        return {r.left + x, r.top + y};
    }
    SIZE Size() const
    {
        RECT r = WindowRect(hwnd);
        return {r.right - r.left, r.bottom - r.top};
    }

    GdiplusSession gdiplus;
    FontSet fonts;
    kvtest::ScratchFolder folder;
    std::string path;
    CNyMiniFrame* frame = nullptr;
    CountingPane* pane = nullptr;
    HWND hwnd = nullptr;
};

} // namespace

TEST_F(MiniFrameTest, PaneIsSizedIntoTheSkinnedBordersAndPaints)
{
    EXPECT_GT(pane->paints, 0) << "the frame's own paint must leave the pane's update alone";
    EXPECT_EQ(Size().cx, 400);
    EXPECT_EQ(Size().cy, 300);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 392);
    EXPECT_EQ(client.bottom, 272);
}

TEST_F(MiniFrameTest, DraggingTheCaptionMovesTheFrame)
{
    // x = 150, y = 12 lies inside the 24-pixel caption band and away from the buttons, so the
    // press answers HTCAPTION.
    POINT press = At(150, 12);
    EXPECT_EQ(PressNonClient(hwnd, press), HTCAPTION);
    MoveCaptured(hwnd, {press.x + 30, press.y + 40});
    MoveCaptured(hwnd, {press.x + 55, press.y - 20});
    ReleaseCaptured(hwnd, {press.x + 55, press.y - 20});
    RECT r = WindowRect(hwnd);
    // Only the last point counts, taken relative to the press: 100 + 55 = 155 and 100 - 20 = 80.
    // The earlier move to +30, +40 leaves no trace.
    EXPECT_EQ(r.left, 155);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(Size().cx, 400);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MiniFrameTest, SizingFromACornerStaysWithinTheLimits)
{
    // Here the minimum height is -100. The cases show that its magnitude, 100, still limits the
    // height.
    frame->SetSizeLimits(150, -100, 500, 400);
    const struct {
        int dx, dy;
        LONG left, top, width, height;
    } moves[] = {
        {50, 20, 100, 100, 450, 320},       // the bottom-right corner follows the mouse
        {1000, 1000, 100, 100, 500, 400},   // up to the maximum
        {-1000, -1000, 100, 100, 150, 100}, // down to the minimum (the height's sign only stops the top edge)
    };
    // The window's last pixel, 399, 299, is the bottom-right corner. 400 + 50 = 450 and 300 + 20 =
    // 320 fit within the 500 x 400 maximum.
    POINT press = At(399, 299);
    EXPECT_EQ(PressNonClient(hwnd, press), HTBOTTOMRIGHT);
    for (const auto& m : moves) {
        MoveCaptured(hwnd, {press.x + m.dx, press.y + m.dy});
        RECT r = WindowRect(hwnd);
        EXPECT_EQ(r.left, m.left) << m.dx;
        EXPECT_EQ(r.top, m.top) << m.dx;
        EXPECT_EQ(r.right - r.left, m.width) << m.dx;
        EXPECT_EQ(r.bottom - r.top, m.height) << m.dx;
    }
    ReleaseCaptured(hwnd, {press.x - 1000, press.y - 1000});

    // From the top-left corner the opposite corner stays put.
    frame->SetSizeLimits(150, 100, 500, 400);
    RECT before = WindowRect(hwnd);
    press = At(0, 0);
    EXPECT_EQ(PressNonClient(hwnd, press), HTTOPLEFT);
    // Moving the top-left corner by -40, -30 turns 150 x 100 into 190 x 130, which is inside the
    // 150..500 by 100..400 limits. Only the left and top edges move.
    MoveCaptured(hwnd, {press.x - 40, press.y - 30});
    ReleaseCaptured(hwnd, {press.x - 40, press.y - 30});
    RECT after = WindowRect(hwnd);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.left, before.left - 40);
    EXPECT_EQ(after.top, before.top - 30);
}

TEST_F(MiniFrameTest, RollingUpAndDownTwiceRestoresTheSizeExactly)
{
    frame->SetSizeLimits(128, 128, 1000, 1000);
    const SIZE original = Size();
    for (int round = 0; round < 2; ++round) {
        // Once by the roll-up button, once by a double click on the caption.
        if (round == 0) {
            // The x value is 363: 4 for the right margin, 18 for the close button's slot (4 gap +
            // 14), then one more 18-pixel slot to the left for the roll-up button, plus 3 to land
            // inside it.
            POINT button = At(400 - 4 - 18 - 18 + 3, 10);
            PressNonClient(hwnd, button);
            ReleaseCaptured(hwnd, button);
        } else {
            SendMessageA(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenParam(At(150, 12)));
        }
        EXPECT_TRUE(frame->IsRolledUp()) << round;
        // Rolled up, the frame keeps only its 24-pixel top margin.
        EXPECT_EQ(Size().cy, 24) << round;
        EXPECT_EQ(Size().cx, original.cx) << round;
        EXPECT_FALSE(pane->IsWindowVisible()) << round;
        // Rolled up it answers to no border sizing.
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, ScreenParam(At(399, 23))), HTCAPTION) << round;

        // A second double click on the caption rolls the frame down. The width and height must
        // come back exactly, on both rounds.
        SendMessageA(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenParam(At(150, 12)));
        EXPECT_FALSE(frame->IsRolledUp()) << round;
        EXPECT_EQ(Size().cx, original.cx) << round;
        EXPECT_EQ(Size().cy, original.cy) << round;
        EXPECT_TRUE(pane->IsWindowVisible()) << round;
    }
    // Rolled up, the frame cannot be sized taller than its caption.
    frame->SetRolledUp(TRUE);
    MINMAXINFO info = {};
    // The message is sent directly with a zeroed MINMAXINFO, so both track heights come from the
    // frame's own handler.
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(info.ptMinTrackSize.y, 24);
    EXPECT_EQ(info.ptMaxTrackSize.y, 24);
    frame->SetRolledUp(FALSE);
    // Rolling down by SetRolledUp restores the remembered height, just as the button or the double
    // click does.
    EXPECT_EQ(Size().cy, original.cy);
}

TEST_F(MiniFrameTest, CloseActsOnlyWhenReleasedOnTheButton)
{
    POINT close = At(385, 10);
    EXPECT_EQ(PressNonClient(hwnd, close), HTCLOSE);
    EXPECT_EQ(frame->GetCaptionHelper()->GetPressedCode(), kCaptionClose);
    POINT away = At(150, 12);
    MoveCaptured(hwnd, away);
    ReleaseCaptured(hwnd, away);
    MSG pending;
    EXPECT_FALSE(PeekMessageA(&pending, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetCapture(), nullptr);

    PressNonClient(hwnd, close);
    ReleaseCaptured(hwnd, close);
    // Closing only hides the frame.
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(MiniFrameTest, SavedPlacementIsStretchedToTheMinimum)
{
    const struct {
        int minW, minH, maxW, maxH;
        RECT saved;
        RECT expected;
    } cases[] = {
        {200, 150, 1000, 1000, {50, 60, 150, 110}, {50, 60, 250, 210}},
        {200, 150, 1000, 1000, {50, 60, 450, 360}, {50, 60, 450, 360}},
        {200, 120, 1000, 120, {50, 60, 450, 360}, {50, 60, 450, 180}},
    };
    for (const auto& c : cases) {
        frame->SetSizeLimits(c.minW, c.minH, c.maxW, c.maxH);
        // Only the normal position is filled in. The expected results show that the left and top
        // are kept, and that the size is raised to the minimum and capped at the maximum: 100 x 50
        // becomes 200 x 150, and 400 x 300 with a 120 maximum height becomes 400 x 120.
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = c.saved;
        frame->ShowPane(&placement, FALSE);
        RECT r = WindowRect(hwnd);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(MiniFrameTest, SizingKeepsTheFrameWithinItsLimits)
{
    RECT work = {};
    // The work area's width is the expected result when the greatest width is -1.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left;
    const struct {
        int minW, minH, maxW, maxH;
        BOOL rolledUp;
        SIZE asked;
        SIZE expected;
    } cases[] = {
        {200, 150, 500, 400, FALSE, {300, 200}, {300, 200}},
        {200, 150, 500, 400, FALSE, {100, 50}, {200, 150}},
        {200, 150, 500, 400, FALSE, {900, 800}, {500, 400}},
        // A fixed size, as the controller has.
        {302, 114, 302, 114, FALSE, {600, 50}, {302, 114}},
        // No greatest width: the work area's.
        {200, 120, -1, 120, FALSE, {workWidth + 50, 300}, {workWidth, 120}},
        // A greatest size below the least: the least wins.
        {300, 200, 250, 150, FALSE, {400, 400}, {300, 200}},
        // Rolled up: the caption's height only.
        {200, 150, 500, 400, TRUE, {300, 300}, {300, 24}},
    };
    for (const auto& c : cases) {
        // Each case starts unrolled, so the new limits are set on a full-height frame before it is
        // rolled up, if the case asks for that.
        frame->SetRolledUp(FALSE);
        frame->SetSizeLimits(c.minW, c.minH, c.maxW, c.maxH);
        frame->SetRolledUp(c.rolledUp);
        // SetWindowPos asks for the size, and the frame's own size handling clamps it: 100 x 50
        // becomes 200 x 150, and 900 x 800 becomes 500 x 400.
        SetWindowPos(hwnd, nullptr, 0, 0, c.asked.cx, c.asked.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(Size().cx, c.expected.cx) << c.asked.cx << " x " << c.asked.cy;
        EXPECT_EQ(Size().cy, c.expected.cy) << c.asked.cx << " x " << c.asked.cy;
    }
    frame->SetRolledUp(FALSE);
    // A frame without a sizing border is placed as asked.
    frame->ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    frame->SetSizeLimits(200, 150, 500, 400);
    SetWindowPos(hwnd, nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Size().cx, 120);
    EXPECT_EQ(Size().cy, 90);
}

TEST(MiniFrameCommands, ThePaneHandlesACommandBeforeTheFrame)
{
    auto* frame = new CommandFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Pane", WS_POPUP, CRect(0, 0, 200, 100)));
    CommandPane pane;
    ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 100, 50), frame, 1));
    frame->SetPane(&pane);
    // RouteCommand returns TRUE because the pane's message map handled 1234.
    EXPECT_TRUE(frame->RouteCommand(1234));
    EXPECT_EQ(pane.handled, 1);
    EXPECT_EQ(frame->handled, 0);
    pane.DestroyWindow();
    // With the pane's window gone, the command reaches the frame's own map.
    EXPECT_TRUE(frame->RouteCommand(1234));
    EXPECT_EQ(frame->handled, 1);
    // Closing only hides the frame.
    frame->ShowWindow(SW_SHOW);
    // WM_CLOSE is sent, not posted, so its effect can be checked at once.
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    EXPECT_FALSE(frame->IsWindowVisible());
    frame->DestroyWindow();
}
