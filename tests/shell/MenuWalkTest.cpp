// The program's main menus as resources: every item reaches a handler and an update rule on
// the routing chain of a document window, carries its prompt and tool tip, and the top-level
// menus stand where the view enables them by position.
#include "MainFrameFixture.h"
#include "MainFrameIds.h"
#include "DrawIds.h"
#include "EditModeIds.h"
#include "resource.h"
#include "PaintWatch.h"
#include "RealInput.h"

#include <functional>
#include <set>
#include <string>

using namespace kvtest;

namespace {

std::string ItemText(HMENU menu, UINT position)
{
    char text[128] = {};
    ::GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// Every command item of a menu and its sub-menus, with the path of popups that leads to it.
void ForEachItem(HMENU menu, const std::string& path, const std::function<void(UINT, const std::string&)>& visit)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const std::string text = path + "/" + ItemText(menu, UINT(i));
        if (HMENU sub = ::GetSubMenu(menu, i))
            ForEachItem(sub, text, visit);
        else if (UINT id = ::GetMenuItemID(menu, i); id != 0 && id != UINT(-1))
            visit(id, text);
    }
}

bool Routes(CCmdTarget* target, kvfw::Route route, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    kvfw::CmdRequest request;
    request.route = route;
    request.id = id;
    request.cmdUI = &ui;
    request.probeOnly = true;
    return target->OnCmdMsg(request);
}

std::string Prompt(UINT id)
{
    char text[512] = {};
    ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

} // namespace

TEST_F(MainFrameTest, EveryItemOfTheMainMenusReachesAHandlerAndAnUpdateRule)
{
    // Available whenever they can run: the framework enables an item whose handler exists.
    const std::set<UINT> always = {ID_HELP_CONTENTS, ID_HELP_ONLINE, ID_APP_ABOUT, IDC_RULER_UNITS_COMMAND};
    ASSERT_NE(FileNew(), nullptr);
    for (UINT menuId : {IDR_MAINFRAME, IDR_MULTITRACKDOC, IDR_FADE_EDIT_MENU, IDR_ENVELOPE_EDIT_MENU}) {
        HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(menuId));
        ASSERT_NE(menu, nullptr) << menuId;
        int items = 0;
        ForEachItem(menu, std::to_string(menuId), [&](UINT id, const std::string& path) {
            ++items;
            EXPECT_TRUE(Routes(frame_, kvfw::Route::Command, id)) << path << " (" << id << ") has no handler";
            EXPECT_TRUE(always.count(id) || Routes(frame_, kvfw::Route::UpdateUI, id)) << path << " (" << id << ") has no update rule";
            const std::string prompt = Prompt(id);
            EXPECT_FALSE(prompt.empty() || prompt[0] == '\n') << path << " (" << id << ") has no prompt";
        });
        EXPECT_GT(items, 10) << menuId;
        ::DestroyMenu(menu);
    }
}

// The tool bar's buttons and the main menus' items show a tip after their prompt.
TEST_F(MainFrameTest, MenuAndToolBarCommandsCarryAPromptAndATip)
{
    std::set<UINT> ids;
    HWND bar = frame_->GetToolBar().m_hWnd;
    const int buttons = int(::SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < buttons; ++i) {
        TBBUTTON button{};
        ::SendMessageA(bar, TB_GETBUTTON, WPARAM(i), LPARAM(&button));
        if (!(button.fsStyle & TBSTYLE_SEP))
            ids.insert(UINT(button.idCommand));
    }
    EXPECT_GE(ids.size(), 15u);
    for (UINT menuId : {IDR_MAINFRAME, IDR_MULTITRACKDOC}) {
        HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(menuId));
        ForEachItem(menu, "", [&](UINT id, const std::string&) {
            if (id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_FILE16)
                ids.insert(id);
        });
        ::DestroyMenu(menu);
    }
    for (UINT id : ids) {
        const std::string text = Prompt(id);
        const size_t newline = text.find('\n');
        EXPECT_TRUE(newline != std::string::npos && newline > 0 && newline + 1 < text.size())
            << id << ": \"" << text << "\"";
    }
}

// The pointer over a tool-bar button shows the button's prompt in the status bar, and off the
// bar the prompt goes.
TEST_F(MainFrameTest, ThePointerOverAToolBarButtonShowsItsPromptInTheStatusBar)
{
    frame_->UpdateWindow();
    CToolBar& bar = frame_->GetToolBar();
    auto statusAfter = [&](POINT at) {
        kvtest::MouseMove(at);
        std::string shown;
        for (int waited = 0; waited < 2000; waited += 20, ::Sleep(20)) {
            kvtest::PumpPending();
            shown = frame_->GetStatusBar().GetPaneText(0);
            if (!shown.empty() == (::WindowFromPoint(at) == bar.m_hWnd))
                break;
        }
        return shown;
    };
    // Undo greyed, as with nothing to undo: a greyed button explains itself too.
    bar.SendMessage(TB_ENABLEBUTTON, ID_EDIT_UNDO, FALSE);
    for (UINT id : {UINT(ID_FILE_NEW), UINT(ID_FILE_OPEN), UINT(ID_EDIT_UNDO)}) {
        CRect button;
        bar.GetItemRect(bar.CommandToIndex(id), &button);
        CPoint at = button.CenterPoint();
        bar.ClientToScreen(&at);
        const std::string text = Prompt(id);
        EXPECT_EQ(statusAfter(at), text.substr(0, text.find('\n'))) << id;
    }
    // Left after its tip came up, as a user who read the tip leaves it.
    HWND tip = HWND(bar.SendMessage(TB_GETTOOLTIPS));
    ASSERT_NE(tip, nullptr);
    for (int waited = 0; waited < 5000 && !::IsWindowVisible(tip); waited += 20, ::Sleep(20))
        kvtest::PumpPending();
    EXPECT_TRUE(::IsWindowVisible(tip));
    CRect client;
    ::GetWindowRect(frame_->m_hWndMDIClient, &client);
    EXPECT_EQ(statusAfter(client.CenterPoint()), "");
}

namespace {
// What the pointer's drop-down showed once it stood open: whether a tool tip lay over it.
struct DropDownLook {
    HWND tip = nullptr;
    bool looked = false;
    bool menuShown = false;
    bool tipOverMenu = false;
};
DropDownLook g_dropDown;

void CALLBACK LookAtDropDown(HWND wnd, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(wnd, id);
    g_dropDown.looked = true;
    HWND menu = ::FindWindowA("#32768", nullptr);
    g_dropDown.menuShown = menu && ::IsWindowVisible(menu);
    RECT menuRect{}, tipRect{}, both{};
    if (g_dropDown.menuShown && ::IsWindowVisible(g_dropDown.tip)) {
        ::GetWindowRect(menu, &menuRect);
        ::GetWindowRect(g_dropDown.tip, &tipRect);
        g_dropDown.tipOverMenu = ::IntersectRect(&both, &menuRect, &tipRect) != FALSE;
    }
    ::EndMenu();
}
} // namespace

// The Add Track arrow clicked just before its tip was due: the tip stays off the drop-down,
// whose first item it covered.
TEST_F(MainFrameTest, ATipDueWhenTheAddTrackArrowIsClickedStaysOffTheDropDown)
{
    ASSERT_NE(FileNew(), nullptr);
    frame_->SendMessageToObjectDescendants(WM_IDLEUPDATECMDUI, TRUE, 0);
    frame_->UpdateWindow();
    CToolBar& bar = frame_->GetToolBar();
    ASSERT_TRUE(bar.SendMessage(TB_ISBUTTONENABLED, ID_ADD_TRACK));
    g_dropDown = DropDownLook{};
    g_dropDown.tip = HWND(bar.SendMessage(TB_GETTOOLTIPS));
    ASSERT_NE(g_dropDown.tip, nullptr);
    ::SendMessageA(g_dropDown.tip, TTM_SETDELAYTIME, TTDT_INITIAL, 600);
    CRect button;
    bar.GetItemRect(bar.CommandToIndex(ID_ADD_TRACK), &button);
    const POINT arrow = kvtest::ScreenPoint(bar.m_hWnd, button.right - 4, button.CenterPoint().y);
    CRect client;
    ::GetWindowRect(frame_->m_hWndMDIClient, &client);
    kvtest::MouseMove(client.CenterPoint());
    for (int i = 0; i < 10; ++i, ::Sleep(10))
        kvtest::PumpPending();
    // Onto the arrow: the tip's wait starts; the click comes well inside it.
    kvtest::MouseMove(arrow);
    for (int i = 0; i < 5; ++i, ::Sleep(10))
        kvtest::PumpPending();
    ASSERT_FALSE(::IsWindowVisible(g_dropDown.tip));
    ::SetTimer(frame_->m_hWnd, 0x7E57, 1500, LookAtDropDown);
    kvtest::Click(arrow);
    for (int waited = 0; waited < 10000 && !g_dropDown.looked; waited += 10, ::Sleep(10))
        kvtest::PumpPending();
    ::KillTimer(frame_->m_hWnd, 0x7E57);
    ASSERT_TRUE(g_dropDown.looked);
    EXPECT_TRUE(g_dropDown.menuShown);
    EXPECT_FALSE(g_dropDown.tipOverMenu);
}

// The view greys and enables Edit, Effects, Special, Tools, Control and Window by position.
TEST_F(MainFrameTest, TheDocumentMenuBarKeepsItsMenusWhereTheViewLooksForThem)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MULTITRACKDOC));
    const char* const expected[] = {"&File",  "&Edit",     "&View",   "Effect&s", "S&pecial",
                                    "&Tools", "&Control", "&Window", "&Help"};
    ASSERT_EQ(::GetMenuItemCount(menu), int(std::size(expected)));
    for (UINT i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(ItemText(menu, i), expected[i]);
    // The Effects menu's noise reduction, equaliser and generator sub-menus follow their first
    // item; the Special menu holds the channel commands.
    HMENU effects = ::GetSubMenu(menu, 3);
    std::set<std::string> popups;
    for (int i = 0; i < ::GetMenuItemCount(effects); ++i)
        if (::GetSubMenu(effects, i))
            popups.insert(ItemText(effects, UINT(i)));
    EXPECT_EQ(popups, (std::set<std::string>{"E&qualizer", "&Noise Reduction", "&Generate"}));
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 4), 0), 1122u);
    ::DestroyMenu(menu);
}
