// Floating mini frames and frame titles.
#include "FrameworkTestSupport.h"
#include "PaintWatch.h"

#include <map>
#include <string>

TEST_F(FrameworkTest, MiniFrameOpensAsAToolWindowOfTheMainFrameAndClosesItself)
{
    int liveBefore = CSampleMiniFrame::s_liveCount;
    // The frame is allocated on the heap and never deleted by the test: the live count returning
    // after WM_CLOSE shows that closing it deletes the object.
    CSampleMiniFrame* frame = new CSampleMiniFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Pane", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, CRect(10, 10, 210, 160),
                              m_app->MainFrame()));
    HWND hwnd = frame->m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    // The tool-window style was never asked for in Create, yet the frame must carry it.
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_TOOLWINDOW);
    // A WS_POPUP window given a parent gets that parent as its owner, not as its parent window.
    EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), m_app->MainFrame()->m_hWnd);
    char title[32] = "";
    ::GetWindowTextA(hwnd, title, static_cast<int>(sizeof title));
    EXPECT_STREQ(title, "Pane");
    // A client pane fills it.
    CWnd* pane = new CWnd;
    // The pane starts with an empty rectangle; only RecalcLayout can make it fill the frame's
    // client area.
    ASSERT_TRUE(pane->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    CRect client, paneRect;
    frame->GetClientRect(&client);
    pane->GetClientRect(&paneRect);
    EXPECT_EQ(paneRect.Size(), client.Size());
    EXPECT_EQ(CSampleMiniFrame::s_liveCount, liveBefore + 1);

    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    // WM_CLOSE destroys the window before SendMessage returns, so the live count can be checked
    // right after it.
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CSampleMiniFrame::s_liveCount, liveBefore);
    delete pane; // a plain CWnd is not deleted with its window
    // The main frame and its documents are untouched.
    EXPECT_TRUE(::IsWindow(m_app->MainFrame()->m_hWnd));
}

TEST_F(FrameworkTest, ModalStateDisablesTheFrameAndItsFloatingPanes)
{
    CSampleMiniFrame* pane = new CSampleMiniFrame;
    ASSERT_TRUE(pane->Create(nullptr, "Pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), m_app->MainFrame()));
    CSampleMainFrame* main = m_app->MainFrame();
    // The modal state nests: two Begin calls need two End calls, so the frame stays disabled after
    // the first End.
    main->BeginModalState();
    main->BeginModalState();
    EXPECT_FALSE(main->IsWindowEnabled());
    // Beginning the modal state on the main frame also disables the floating pane it owns.
    EXPECT_FALSE(pane->IsWindowEnabled());
    main->EndModalState();
    EXPECT_FALSE(main->IsWindowEnabled());
    main->EndModalState();
    EXPECT_TRUE(main->IsWindowEnabled());
    EXPECT_TRUE(pane->IsWindowEnabled());
    pane->DestroyWindow();
}

TEST_F(FrameworkTest, FrameTitleFollowsTheActiveDocument)
{
    CSampleMainFrame* main = m_app->MainFrame();
    char title[64] = "";
    ::GetWindowTextA(main->m_hWnd, title, static_cast<int>(sizeof title));
    EXPECT_STREQ(title, "Sample App");
    CSampleDoc* doc = NewDocument();
    doc->SetTitle("Renamed");
    // The caption is read only after a pump and an idle pass, which gives the frame its chance to
    // take the new title.
    PumpAndIdle(*m_app);
    ::GetWindowTextA(main->m_hWnd, title, static_cast<int>(sizeof title));
    EXPECT_STREQ(title, "Sample App - Renamed");
}

TEST_F(FrameworkTest, WindowMenuListsEachDocumentWindowByItsTitle)
{
    CSampleDoc* doc = NewDocument();
    doc->SetTitle("Renamed");
    PumpAndIdle(*m_app);
    HMENU bar = ::GetMenu(m_app->MainFrame()->m_hWnd);
    ASSERT_NE(bar, nullptr);
    std::string found;
    // The search goes through every top-level popup and stops at the first one whose item 0xFF00
    // has text.
    for (int i = 0; i < ::GetMenuItemCount(bar) && found.empty(); ++i) {
        char text[128] = "";
        if (HMENU popup = ::GetSubMenu(bar, i))
            if (::GetMenuStringA(popup, 0xFF00, text, sizeof text, MF_BYCOMMAND) > 0)
                found = text;
    }
    EXPECT_NE(found.find("Renamed"), std::string::npos) << "the window list shows \"" << found << "\"";
}

TEST_F(FrameworkTest, FrameWhoseWindowCannotBeCreatedIsDeletedLikeAClosedOne)
{
    // An unknown window class fails before the window gets any message.
    int liveBefore = CSampleMiniFrame::s_liveCount;
    CSampleMiniFrame* frame = new CSampleMiniFrame;
    // Create fails here without the window getting a message; the live count coming back shows the
    // object was deleted anyway, so `frame` must not be used after this line.
    EXPECT_FALSE(frame->Create("KvFwNoSuchClass", "Pane", WS_POPUP, CRect(0, 0, 50, 50), m_app->MainFrame()));
    EXPECT_EQ(CSampleMiniFrame::s_liveCount, liveBefore);

    // The same for an MDI child frame.
    int childrenBefore = CSampleCountedChild::s_liveCount;
    CSampleCountedChild* child = new CSampleCountedChild;
    EXPECT_FALSE(child->Create("KvFwNoSuchClass", "Child"));
    EXPECT_EQ(CSampleCountedChild::s_liveCount, childrenBefore);
    // The failed child must leave no active MDI child behind.
    EXPECT_EQ(m_app->MainFrame()->MDIGetActive(), nullptr);
}

namespace {
// A bordered pane that keeps its border inside the space the frame gives it.
class CInsetPane : public CWnd {
public:
    // The base version turns the given client space into a window rectangle, growing it by the
    // border; shrinking it by one pixel on each side brings the window edge back to the given
    // space. Example: space 0,0,100,80 with WS_BORDER grows to -1,-1,101,81, and the inflate
    // returns 0,0,100,80.
    void CalcWindowRect(RECT* rect, UINT adjustType) override
    {
        CWnd::CalcWindowRect(rect, adjustType);
        ::InflateRect(rect, -1, -1);
    }
};
} // namespace

TEST_F(FrameworkTest, FrameLaysItsPaneOutThroughThePanesWindowRectangle)
{
    CSampleMiniFrame* frame = new CSampleMiniFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Pane", WS_POPUP | WS_THICKFRAME, CRect(10, 10, 210, 160), m_app->MainFrame()));
    CRect client;
    frame->GetClientRect(&client);

    // By default the border lies outside the given space: the pane's client area fills it.
    CWnd plain;
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    CRect inner;
    plain.GetClientRect(&inner);
    // With the plain CWnd the border lies outside the frame's client area, so the pane's client
    // size equals the frame's.
    EXPECT_EQ(inner.Size(), client.Size());
    plain.DestroyWindow();

    // An override decides otherwise.
    CInsetPane inset;
    ASSERT_TRUE(inset.Create(nullptr, nullptr, WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST));
    frame->RecalcLayout();
    CRect outer;
    inset.GetWindowRect(&outer);
    frame->ScreenToClient(&outer);
    // With the override, the pane's window rectangle, border included, equals the frame's client
    // area.
    EXPECT_EQ(outer, client);
    inset.DestroyWindow();
    frame->DestroyWindow();
}

// A new frame's document area has no scroll bars from its first paint on: it has no document
// window to scroll to.
TEST_F(FrameworkTest, ANewFramesDocumentAreaPaintsWithoutScrollBars)
{
    auto* frame = new CSampleMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
    const HWND client = frame->m_hWndMDIClient;
    ASSERT_TRUE(::IsWindow(client));
    // The scroll bar check runs twice, before the frame is shown and again after its first paint.
    EXPECT_EQ(::GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    frame->ShowWindow(SW_SHOWNA);
    frame->UpdateWindow();
    EXPECT_EQ(::GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
    frame->DestroyWindow();
    // Destroying this extra frame must leave the application's main window pointing at the
    // fixture's frame.
    EXPECT_EQ(m_app->m_pMainWnd, m_app->MainFrame());
}

namespace {
// Moves of one window, counted as they happen.
HWND g_watched = nullptr;
int g_moves = 0;
// Counts the WM_WINDOWPOSCHANGED messages of g_watched whose flags lack SWP_NOSIZE, so only
// changes of size are counted.
LRESULT CALLBACK CountMoves(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == g_watched && message->message == WM_WINDOWPOSCHANGED &&
        !(reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_NOSIZE))
        ++g_moves;
    // The message is always passed down the hook chain, whether it was counted or not.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace

// The document area goes straight to its place between the bars as the frame is sized: the
// system's frame procedure first stretched it over the whole client area, under the bars.
TEST_F(FrameworkTest, AResizedFramesDocumentAreaMovesOnceStraightBetweenItsBars)
{
    auto* frame = new CSampleMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
    frame->ShowWindow(SW_SHOWNA);
    g_watched = frame->m_hWndMDIClient;
    g_moves = 0;
    // The hook watches this thread only and lives just around SetWindowPos; the size messages are
    // sent before SetWindowPos returns, so the hook sees them all.
    HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, CountMoves, nullptr, ::GetCurrentThreadId());
    frame->SetWindowPos(nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::UnhookWindowsHookEx(hook);
    // Exactly one size change: the document area went straight to its place between the bars and
    // was not first stretched over the whole client area.
    EXPECT_EQ(g_moves, 1);

    CRect client, area, toolBar, dialogBar;
    frame->GetClientRect(&client);
    ::GetWindowRect(frame->m_hWndMDIClient, &area);
    frame->m_toolBar.GetWindowRect(&toolBar);
    frame->m_dialogBar.GetWindowRect(&dialogBar);
    EXPECT_EQ(area.top, toolBar.bottom);
    EXPECT_LE(area.bottom, dialogBar.top);
    EXPECT_EQ(area.Width(), client.Width());
    frame->DestroyWindow();
}

namespace {
// The WM_WINDOWPOSCHANGING each of this thread's windows gets while it lives.
class PositioningCount {
public:
    // Looks the window up without adding it to the map, so a window that got no message counts as
    // 0 and the method stays const.
    int Of(HWND wnd) const { return m_counts.count(wnd) ? m_counts.at(wnd) : 0; }
    int All() const
    {
        int all = 0;
        for (const auto& entry : m_counts)
            all += entry.second;
        return all;
    }

private:
    std::map<HWND, int> m_counts;
    // Declared after m_counts, so it is built after the map and destroyed before it, and its
    // callback never reaches a map that does not exist.
    kvtest::PaintWatch m_watch{[this](HWND wnd) { ++m_counts[wnd]; }, WM_WINDOWPOSCHANGING};
};
} // namespace

// A layout asked for again, with nothing changed, positions no window: each such call cost
// about ten server round trips under Wine, and a start asked for many.
TEST_F(FrameworkTest, ALayoutAskedForAgainPositionsNothing)
{
    auto* frame = new CSampleMainFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
    frame->ShowWindow(SW_SHOWNA);
    // This first RecalcLayout settles the layout, so the one counted next starts from a finished
    // layout.
    frame->RecalcLayout();
    CRect area;
    ::GetWindowRect(frame->m_hWndMDIClient, &area);
    {
        PositioningCount count;
        frame->RecalcLayout();
        EXPECT_EQ(count.All(), 0);
    }
    CRect again;
    ::GetWindowRect(frame->m_hWndMDIClient, &again);
    EXPECT_EQ(again, area);
    {
        // A changed frame still lays its bars and document area out.
        PositioningCount count;
        // Making the frame 40 pixels wider changes its size, so the document area and the tool bar
        // are each positioned exactly once.
        frame->SetWindowPos(nullptr, 0, 0, area.Width() + 40, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(count.Of(frame->m_hWndMDIClient), 1);
        EXPECT_EQ(count.Of(frame->m_toolBar.m_hWnd), 1);
    }
    frame->DestroyWindow();
}

TEST_F(FrameworkTest, OnlyAChildWindowAlreadyInPlaceIsLeftAsItIs)
{
    CSampleMiniFrame* frame = new CSampleMiniFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Pane", WS_POPUP | WS_VISIBLE, CRect(10, 10, 210, 160), m_app->MainFrame()));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, CRect(5, 6, 55, 46), frame, 1));
    const HWND popup = frame->m_hWnd;
    CRect popupRect;
    frame->GetWindowRect(&popupRect);

    struct Case {
        const char* what;
        HWND wnd;
        int x, y, cx, cy;
        UINT flags;
        int positionings;
    };
    // Without SWP_NOZORDER the call changes the z-order, so the "to the top" case drops it and
    // must count one positioning.
    const UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
    // Only a child already at the asked place and size, and not asked to change its frame, z-order
    // or visibility, is skipped; a pop-up is positioned even when nothing changes.
    const Case cases[] = {
        {"child, same place and size", child.m_hWnd, 5, 6, 50, 40, kKeep, 0},
        {"child, same size, any place", child.m_hWnd, 70, 70, 50, 40, kKeep | SWP_NOMOVE, 0},
        {"child, same place, any size", child.m_hWnd, 5, 6, 9, 9, kKeep | SWP_NOSIZE, 0},
        {"child, frame changed", child.m_hWnd, 5, 6, 50, 40, kKeep | SWP_FRAMECHANGED, 1},
        {"child, to the top", child.m_hWnd, 5, 6, 50, 40, SWP_NOACTIVATE, 1},
        {"child, shown", child.m_hWnd, 5, 6, 50, 40, kKeep | SWP_SHOWWINDOW, 1},
        {"child, moved", child.m_hWnd, 6, 6, 50, 40, kKeep, 1},
        {"child, sized", child.m_hWnd, 5, 6, 50, 41, kKeep, 1},
        {"pop-up, same place and size", popup, popupRect.left, popupRect.top, popupRect.Width(), popupRect.Height(),
         kKeep, 1},
    };
    for (const Case& c : cases) {
        ::SetWindowPos(child.m_hWnd, nullptr, 5, 6, 50, 40, kKeep);
        int positionings = 0;
        {
            PositioningCount count;
            EXPECT_TRUE(AfxSetWindowPos(c.wnd, nullptr, c.x, c.y, c.cx, c.cy, c.flags)) << c.what;
            positionings = count.Of(c.wnd);
        }
        EXPECT_EQ(positionings, c.positionings) << c.what;
        CRect after;
        ::GetWindowRect(c.wnd, &after);
        // The rectangle is checked only when neither SWP_NOMOVE nor SWP_NOSIZE is given, because
        // those cases pass a place or size that must be ignored.
        if (c.wnd == child.m_hWnd && !(c.flags & (SWP_NOMOVE | SWP_NOSIZE))) {
            frame->ScreenToClient(&after);
            EXPECT_EQ(after, CRect(c.x, c.y, c.x + c.cx, c.y + c.cy)) << c.what;
        }
    }
    // The move of the wrapper goes the same way.
    ::SetWindowPos(child.m_hWnd, nullptr, 5, 6, 50, 40, kKeep);
    {
        PositioningCount count;
        // MoveWindow to the place the child already has must position nothing; one pixel lower at
        // 885 must position it once.
        child.MoveWindow(5, 6, 50, 40);
        EXPECT_EQ(count.Of(child.m_hWnd), 0);
        child.MoveWindow(5, 7, 50, 40);
        EXPECT_EQ(count.Of(child.m_hWnd), 1);
    }
    child.DestroyWindow();
    frame->DestroyWindow();
}
