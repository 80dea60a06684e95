// Keys typed into the running program as a user types them: the frame's Alt accelerators.
#include <gtest/gtest.h>
#include <windows.h>

#include "ProgramProcess.h"
#include "RealInput.h"
#include "TestSupport.h"

#include <string>

using namespace kvtest;

namespace {

struct TitleSearch {
    DWORD pid;
    const char* title;
    HWND found;
};

// The process's top-level window of that exact title, shown or not.
HWND PaneTitled(DWORD pid, const char* title)
{
    TitleSearch search = {pid, title, nullptr};
    ::EnumWindows(
        [](HWND wnd, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<TitleSearch*>(lp);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(wnd, &owner);
            char text[64] = {};
            ::GetWindowTextA(wnd, text, sizeof text);
            if (owner != s->pid || std::string(text) != s->title)
                return TRUE;
            s->found = wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Alt held down while the key goes down; then both come up, Alt first when altUpFirst (as a
// quick hand lets go).
void AltKey(WORD key, bool altUpFirst)
{
    kvtest::KeyStrokes().Down(VK_MENU).Down(key).Up(altUpFirst ? VK_MENU : key).Up(altUpFirst ? key : VK_MENU).Send();
}

bool InMenuMode(HWND frame)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(frame, nullptr), &info) && (info.flags & GUI_INMENUMODE);
}

template <class Condition>
bool WaitFor(Condition condition, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 50, ::Sleep(50))
        if (condition())
            return true;
    return condition();
}

// The program's frame once its start is done (a pane still being shown by it would count as a
// first press); null when the frame or the idle moment never comes.
HWND WaitForIdleFrame(ProgramProcess& program)
{
    const HWND frame = program.WaitForFrame();
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, program.Id());
    if (!frame || !process)
        return nullptr;
    const bool idle = ::WaitForInputIdle(process, 15000) == 0;
    ::CloseHandle(process);
    return idle ? frame : nullptr;
}

} // namespace

// Alt+1 and Alt+2 hide and show the Controller and the Mixer each time they are pressed,
// whichever key comes up first. The Alt key's release must not arm the menu bar, which would
// take the next keys for itself.
TEST(ProgramKeys, AnAltNumberTogglesItsPaneEveryTimeAndLeavesTheMenuBarAlone)
{
    ProgramProcess program(BinFolder() + "KvSound5EU.exe");
    const HWND frame = WaitForIdleFrame(program);
    ASSERT_NE(frame, nullptr);
    struct Case {
        WORD key;
        const char* pane;
    } cases[] = {{'1', "Controller"}, {'2', "Mixer"}};
    for (const Case& c : cases) {
        HWND pane = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            return (pane = PaneTitled(program.Id(), c.pane)) != nullptr && ::IsWindowVisible(pane);
        })) << c.pane;
        ::SetForegroundWindow(frame);
        ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == frame; }));
        for (int press = 1; press <= 4; ++press) {
            const bool shown = ::IsWindowVisible(pane) != FALSE;
            AltKey(c.key, press % 2 == 0);
            EXPECT_TRUE(WaitFor([&] { return (::IsWindowVisible(pane) != FALSE) != shown; }))
                << c.pane << ": press " << press << " left it " << (shown ? "shown" : "hidden");
            ::Sleep(200);
            EXPECT_FALSE(InMenuMode(frame)) << c.pane << ": press " << press << " armed the menu bar";
        }
    }
}

// The View menu's letters: T for Selection Control shows or hides that pane and leaves the
// tool bar alone, B hides and shows the tool bar. The tool bar took T as well, and Wine runs
// the first item of a letter at once, so the pane could not be reached by its letter.
TEST(ProgramKeys, TheViewMenusLettersReachTheSelectionControlAndTheToolBar)
{
    ProgramProcess program(BinFolder() + "KvSound5EU.exe");
    const HWND frame = WaitForIdleFrame(program);
    ASSERT_NE(frame, nullptr);
    HWND pane = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (pane = PaneTitled(program.Id(), "Selection Control")) != nullptr; }));
    const HWND toolBar = ::FindWindowExA(frame, nullptr, "ToolbarWindow32", nullptr);
    ASSERT_NE(toolBar, nullptr);
    ASSERT_TRUE(::IsWindowVisible(toolBar));
    ::SetForegroundWindow(frame);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == frame; }));
    const auto choose = [&](WORD letter) {
        kvtest::KeyStrokes().Alt('V').Send();
        EXPECT_TRUE(WaitFor([&] { return InMenuMode(frame); })) << "the View menu opens";
        kvtest::KeyStrokes().Press(letter).Send();
        EXPECT_TRUE(WaitFor([&] { return !InMenuMode(frame); })) << char(letter) << " closes the menu";
    };
    for (int press = 1; press <= 2; ++press) {
        const bool shown = ::IsWindowVisible(pane) != FALSE;
        choose('T');
        EXPECT_TRUE(WaitFor([&] { return (::IsWindowVisible(pane) != FALSE) != shown; }))
            << "T, press " << press << " left the Selection Control " << (shown ? "shown" : "hidden");
        EXPECT_TRUE(::IsWindowVisible(toolBar)) << "T, press " << press;
    }
    for (bool shownAfter : {false, true}) {
        choose('B');
        EXPECT_TRUE(WaitFor([&] { return (::IsWindowVisible(toolBar) != FALSE) == shownAfter; }))
            << "B leaves the tool bar " << (shownAfter ? "hidden" : "shown");
    }
}

// The frame's context menu, opened from the keyboard: S opens Audio Device Settings and leaves
// the status bar alone. The status bar took S first, and Wine runs the first item of a letter
// at once.
TEST(ProgramKeys, TheFramesContextMenuTakesSForAudioDeviceSettings)
{
    ProgramProcess program(BinFolder() + "KvSound5EU.exe");
    const HWND frame = WaitForIdleFrame(program);
    ASSERT_NE(frame, nullptr);
    const HWND statusBar = ::FindWindowExA(frame, nullptr, "msctls_statusbar32", nullptr);
    ASSERT_NE(statusBar, nullptr);
    ASSERT_TRUE(::IsWindowVisible(statusBar));
    ::SetForegroundWindow(frame);
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == frame; }));
    ::PostMessageA(frame, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frame), MAKELPARAM(-1, -1));
    ASSERT_TRUE(WaitFor([&] { return InMenuMode(frame); })) << "the menu opens";
    kvtest::KeyStrokes().Press('S').Send();
    const HWND box = program.WaitForBox(5000);
    ASSERT_NE(box, nullptr) << "S opens a dialog";
    char title[64] = {};
    ::GetWindowTextA(box, title, sizeof title);
    EXPECT_STREQ("Audio Device Settings", title);
    EXPECT_TRUE(::IsWindowVisible(statusBar));
    ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }));
}
