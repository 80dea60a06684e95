// The application object and its main frame in the test's own process.
#include <gtest/gtest.h>

#include "MainFrame.h"
#include "NyApp.h"
#include "PaintWatch.h"

TEST(MainFrame, ExitOfTheFileMenuRoutesToTheApplicationWhichClosesTheFrame)
{
    CNyApp app;
    ASSERT_TRUE(app.InitInstance());
    CWnd* frame = app.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    HWND wnd = frame->m_hWnd;
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)));
    char cls[64] = {};
    ::GetClassNameA(wnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "KorvaneSound FrameWnd"); // a second copy finds the running one by it
    char title[64] = {};
    ::GetWindowTextA(wnd, title, sizeof title);
    EXPECT_STREQ(title, "KorvaneSound5 Tarn");

    // Opening the menu asks the routing chain: the application handles Exit, so it is enabled.
    HMENU file = ::GetSubMenu(::GetMenu(wnd), 0);
    ASSERT_NE(file, nullptr);
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)file, 0);
    UINT exitState = ::GetMenuState(file, ID_APP_EXIT, MF_BYCOMMAND);
    ASSERT_NE(exitState, (UINT)-1) << "no Exit item";
    EXPECT_FALSE(exitState & MF_GRAYED);

    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG quit = {};
    ASSERT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop would not end";
    EXPECT_EQ(quit.wParam, 0u);
}

namespace {

// The main window's bars as they paint, seen from this thread's messages.
struct BarPaints {
    int toolBar = 0;
    int statusBar = 0;
    bool saveEnabledAtFirstPaint = true;
    bool cutEnabledAtFirstPaint = true;
};
BarPaints g_bars;

void NotePaint(HWND hwnd)
{
    char cls[64] = {}, parent[64] = {};
    ::GetClassNameA(hwnd, cls, sizeof cls);
    ::GetClassNameA(::GetParent(hwnd), parent, sizeof parent);
    if (lstrcmpA(parent, CMainFrame::kWindowClass) != 0)
        return;
    if (lstrcmpA(cls, TOOLBARCLASSNAMEA) == 0) {
        if (g_bars.toolBar++ == 0) {
            g_bars.saveEnabledAtFirstPaint = ::SendMessageA(hwnd, TB_ISBUTTONENABLED, ID_FILE_SAVE, 0) != 0;
            g_bars.cutEnabledAtFirstPaint = ::SendMessageA(hwnd, TB_ISBUTTONENABLED, ID_EDIT_CUT, 0) != 0;
        }
    } else if (lstrcmpA(cls, STATUSCLASSNAMEA) == 0) {
        ++g_bars.statusBar;
    }
}

} // namespace

// Shown before their command states were set, both bars drew again at the first idle update.
TEST(MainFrame, BarsShowTheirCommandStatesFromTheirFirstPaint)
{
    g_bars = BarPaints();
    CNyApp app;
    BOOL started = FALSE;
    {
        kvtest::PaintWatch watch(NotePaint);
        started = app.InitInstance();
        kvtest::PumpPending();
        app.OnIdle(0);
        kvtest::PumpPending();
    }
    ASSERT_TRUE(started);
    ASSERT_NE(app.m_pMainWnd, nullptr);

    EXPECT_GE(g_bars.toolBar, 1);
    // No document is open: saving and cutting are off from the start.
    EXPECT_FALSE(g_bars.saveEnabledAtFirstPaint);
    EXPECT_FALSE(g_bars.cutEnabledAtFirstPaint);
    EXPECT_EQ(g_bars.statusBar, 1);

    app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    MSG quit = {};
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}
