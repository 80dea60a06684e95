// The main window's place at start-up from the saved "Position".
#include <gtest/gtest.h>
#include <windows.h>

#include "MainFrameIds.h"
#include "ProgramProcess.h"
#include "RealInput.h"
#include "Settings.h"
#include "TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

TEST(ProgramPlacement, TheSavedPositionPlacesTheMainWindow)
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        const char* what;
        const char* position; // null: none saved
        bool maximised;
        RECT normal; // checked when not maximised
    } cases[] = {
        // Hand-written sizes the window cannot take: none at all, or cut to the work area.
        {"no size", "0:1:-1:-1:-1:-1:100:100:100:100", true, {}},
        {"inverted", "0:1:-1:-1:-1:-1:500:500:100:100", true, {}},
        {"caption above the screen", "0:1:-1:-1:-1:-1:40:-3000:640:-2500", false, {40, work.top, 640, work.top + 500}},
        {"beyond the coordinates", "0:1:-1:-1:-1:-1:-2147483648:-2147483648:2147483647:2147483647", false, work},
        {"nothing saved", nullptr, true, {}},
        {"ten fields", "0:1:-1:-1:-1:-1:40:50:640:530", false, {40, 50, 640, 530}},
        {"nine fields", "0:1:-1:-1:-1:-1:40:50:640", true, {}},
        {"saved maximised", "0:3:-1:-1:-1:-1:40:50:640:530", true, {}},
        {"minimised, restoring to maximised", "2:2:-1:-1:-1:-1:40:50:640:530", true, {}},
        {"minimised, restoring normally", "0:2:-1:-1:-1:-1:60:70:560:470", false, {60, 70, 560, 470}},
    };
    for (const Case& c : cases) {
        kvtest::ClearProgramKey();
        if (c.position)
            SetSettingString(kSettingsSection, "Position", c.position);
        kvtest::ProgramProcess start(kvtest::BinFolder() + "KvSound5EU.exe");
        HWND frame = start.WaitForFrame();
        ASSERT_NE(frame, nullptr) << c.what;
        EXPECT_EQ(IsZoomed(frame) != FALSE, c.maximised) << c.what;
        EXPECT_FALSE(IsIconic(frame)) << c.what;
        if (!c.maximised) {
            WINDOWPLACEMENT placement = {};
            placement.length = sizeof placement;
            GetWindowPlacement(frame, &placement);
            EXPECT_EQ(placement.rcNormalPosition.left, c.normal.left) << c.what;
            EXPECT_EQ(placement.rcNormalPosition.top, c.normal.top) << c.what;
            EXPECT_EQ(placement.rcNormalPosition.right, c.normal.right) << c.what;
            EXPECT_EQ(placement.rcNormalPosition.bottom, c.normal.bottom) << c.what;
        }
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(start.WaitForExit(15000)) << c.what;
    }
}

// A window closed maximised comes back maximised, and a double click on its caption then puts
// it back where it stood before it was maximised.
TEST(ProgramPlacement, AWindowSavedMaximisedRestoresToItsSavedPlace)
{
    kvtest::ClearProgramKey();
    SetSettingString(kSettingsSection, "Position", "2:3:-1:-1:-4:-4:40:50:640:530");
    kvtest::ProgramProcess start(kvtest::BinFolder() + "KvSound5EU.exe");
    HWND frame = start.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(IsZoomed(frame));
    RECT outer{};
    GetWindowRect(frame, &outer);
    const POINT caption{(outer.left + outer.right) / 2,
                        outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    SetForegroundWindow(frame);
    kvtest::Click(caption);
    kvtest::Click(caption);
    // The restore clears the maximised state before it moves the window: both are waited for
    // (this test runs in another process than the window).
    RECT restored = outer;
    for (int i = 0; i < 100 && (IsZoomed(frame) || EqualRect(&restored, &outer)); ++i) {
        Sleep(20);
        GetWindowRect(frame, &restored);
    }
    EXPECT_FALSE(IsZoomed(frame));
    EXPECT_EQ(restored.left, 40);
    EXPECT_EQ(restored.top, 50);
    EXPECT_EQ(restored.right, 640);
    EXPECT_EQ(restored.bottom, 530);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(start.WaitForExit(15000));
}

namespace {

std::vector<std::string> Titles(const std::vector<HWND>& windows)
{
    std::vector<std::string> titles;
    for (HWND window : windows) {
        char title[64] = {};
        GetWindowTextA(window, title, sizeof title);
        titles.push_back(title);
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

std::vector<std::string> ShownPaneTitles(HWND frame, size_t count)
{
    std::vector<HWND> panes;
    for (int i = 0; i < 200 && (panes = kvtest::ShownPanes(frame)).size() < count; ++i)
        Sleep(50);
    Sleep(300); // none still on its way
    return Titles(kvtest::ShownPanes(frame));
}

} // namespace

// Closed while minimised (from the taskbar), the program keeps the panes that minimising hid as
// they were shown, and a pane the user had hidden as hidden: the next start shows the same.
TEST(ProgramPlacement, PanesHiddenByMinimisingAreSavedAsTheUserLeftThem)
{
    kvtest::ClearProgramKey();
    std::vector<std::string> shown;
    {
        kvtest::ProgramProcess first(kvtest::BinFolder() + "KvSound5EU.exe");
        HWND frame = first.WaitForFrame();
        ASSERT_NE(frame, nullptr);
        const size_t atStart = ShownPaneTitles(frame, 1).size();
        ASSERT_GE(atStart, 2u) << "a first start shows its panes";
        // The mixer hidden by its menu item: it stays hidden.
        PostMessageA(frame, WM_COMMAND, ID_VIEW_MIXER, 0);
        for (int i = 0; i < 100 && kvtest::ShownPanes(frame).size() != atStart - 1; ++i)
            Sleep(50);
        shown = Titles(kvtest::ShownPanes(frame));
        ASSERT_EQ(shown.size(), atStart - 1) << "the mixer did not hide";
        // The caption's Minimize button, then the taskbar's Close.
        PostMessageA(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        for (int i = 0; i < 200 && !(IsIconic(frame) && kvtest::ShownPanes(frame).empty()); ++i)
            Sleep(50);
        ASSERT_TRUE(IsIconic(frame));
        ASSERT_TRUE(kvtest::ShownPanes(frame).empty()) << "minimising left panes on screen";
        PostMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(first.WaitForExit(15000));
    }
    kvtest::ProgramProcess second(kvtest::BinFolder() + "KvSound5EU.exe");
    HWND frame = second.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(ShownPaneTitles(frame, shown.size()), shown);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(second.WaitForExit(15000));
}
