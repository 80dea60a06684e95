/*
 * Starts a copy of the program from a scratch "bin" folder next to an empty "images" folder. It
 * polls that process's visible dialog windows until the first one shows, and reads that box's
 * message and caption. After a pause it counts the boxes again, answers OK, and waits for the
 * process to end, terminating it after 15 seconds. Handles are closed before any assertion runs,
 * so a failing ASSERT cannot leave them open. CollectBoxes fills the Box that EnumWindows passes
 * through its LPARAM, and BoxText picks the message out of a box's children.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Holds the process whose windows count and the boxes found so far; each EnumWindows pass gets it
// through its LPARAM.
struct Box {
    DWORD pid;
    std::vector<HWND> found;
};

// Dialog-class windows (message boxes) of one process.
BOOL CALLBACK CollectBoxes(HWND wnd, LPARAM lp)
{
    auto* box = reinterpret_cast<Box*>(lp);
    // Sixteen characters fit "#32770" with room to spare; a longer class name is cut short by
    // GetClassNameA and then fails the compare.
    char cls[16] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == box->pid && lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(wnd))
        box->found.push_back(wnd);
    // Returning TRUE keeps the enumeration going, so every matching top-level window is collected,
    // not just the first.
    return TRUE;
}

// The text of the box's static control that holds its message.
std::string BoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(child, cls, sizeof cls);
        char buffer[1024] = {};
        GetWindowTextA(child, buffer, sizeof buffer);
        // The longest Static text wins, so a shorter or empty Static child never replaces the
        // message; texts past 1023 characters are cut by the buffer.
        if (lstrcmpiA(cls, "Static") == 0 && lstrlenA(buffer) > static_cast<int>(text.size()))
            text = buffer;
    }
    return text;
}

} // namespace

// A copy of the program beside an images folder that lacks its images stops at start-up with
// one box naming the first missing file under the program's name, and shows no main window.
TEST(ProgramStart, AMissingSkinImageEndsTheStartWithOneBoxNamingIt)
{
    kvtest::ScratchFolder scratch;
    const std::string bin = scratch.File("bin\\");
    const std::string images = scratch.File("images\\");
    ASSERT_TRUE(CreateDirectoryA(bin.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(images.c_str(), nullptr));
    const std::string exe = bin + "KvSound5EU.exe";
    // The exe sits in bin with images as its sibling folder, so the images it looks for are
    // missing.
    ASSERT_TRUE(CopyFileA((kvtest::BinFolder() + "KvSound5EU.exe").c_str(), exe.c_str(), FALSE));

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cmd = "\"" + exe + "\"";
    // The command line is the quoted path in a writable buffer (&cmd[0]), and the current
    // directory is bin.
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, bin.c_str(), &si, &pi));

    Box box = {pi.dwProcessId, {}};
    // At most 300 polls 50 ms apart, about 15 seconds, ending at the first box found.
    for (int i = 0; i < 300 && box.found.empty(); ++i) {
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&box));
        if (box.found.empty())
            Sleep(50);
    }
    std::string text;
    char caption[64] = "";
    if (!box.found.empty()) {
        text = BoxText(box.found.front());
        GetWindowTextA(box.found.front(), caption, sizeof caption);
        Sleep(200); // a second box would be up by now
        box.found.clear();
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&box));
        // OK goes to the first box of the recount, which lets the program go on to end.
        PostMessageA(box.found.empty() ? nullptr : box.found.front(), WM_COMMAND, IDOK, 0);
    }
    // A process still running after 15 seconds leaves exited false and is terminated, so no copy
    // outlives the test.
    const bool exited = WaitForSingleObject(pi.hProcess, 15000) == WAIT_OBJECT_0;
    if (!exited)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    ASSERT_FALSE(text.empty()) << "no box named the missing image";
    // The count comes from the recount 200 ms after the first box, not from the poll that found
    // it.
    EXPECT_EQ(box.found.size(), 1u) << "one box, for the first missing image only";
    const std::string prefix = "ImageFile Not Found:\n";
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    EXPECT_NE(text.find("images\\"), std::string::npos) << text;
    EXPECT_STREQ(caption, "KorvaneSound5 Tarn US");
    EXPECT_TRUE(exited) << "the program went on after its box";

    // RemoveDirectoryA removes only an empty folder, so the copied exe is deleted first.
    DeleteFileA(exe.c_str());
    RemoveDirectoryA(bin.c_str());
    RemoveDirectoryA(images.c_str());
}
