// The test main's hang watch: a test that never ends must end its program with its name and
// every thread's stack, not hold the run until its time limit with nothing said.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TestSupport.h"

namespace {

// Run only as the child below: waits for ever, with a second thread waiting too.
TEST(HangWatchChild, DISABLED_NeverEnds)
{
    CloseHandle(CreateThread(
        nullptr, 0, [](void*) -> DWORD { return WaitForSingleObject(GetCurrentProcess(), INFINITE); }, nullptr, 0,
        nullptr));
    WaitForSingleObject(GetCurrentProcess(), INFINITE);
}

TEST(HangWatch, AHungTestEndsItsProgramNamingItWithEveryThreadsStack)
{
    // Its streams go to a file: read once it has ended, whatever it did.
    kvtest::ScratchFolder folder;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE log = CreateFileA(folder.File("child.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, log);
    const std::string exe = kvtest::BinFolder() + "support_tests.exe";
    std::string command = "\"" + exe + "\" --gtest_filter=HangWatchChild.* --gtest_also_run_disabled_tests";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = log;
    si.hStdError = log;
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableA("KV_TEST_HANG_SECONDS", "1");
    const BOOL started =
        CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("KV_TEST_HANG_SECONDS", nullptr);
    CloseHandle(log);
    ASSERT_TRUE(started);
    const DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string output;
    HANDLE read = CreateFileA(folder.File("child.log").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (read != INVALID_HANDLE_VALUE && ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got)
        output.append(buffer, got);
    if (read != INVALID_HANDLE_VALUE)
        CloseHandle(read);

    ASSERT_EQ(WAIT_OBJECT_0, waited) << output;
    EXPECT_EQ(0x4B48u, code) << output;
    EXPECT_NE(std::string::npos, output.find("test hung: HangWatchChild.DISABLED_NeverEnds still running after 1 s"))
        << output;
    // The main thread and the test's own, each with frames in the test program.
    size_t threads = 0;
    for (size_t at = output.find("\nthread "); at != std::string::npos; at = output.find("\nthread ", at + 1))
        ++threads;
    EXPECT_GE(threads, 2u) << output;
    EXPECT_NE(std::string::npos, output.find("support_tests.exe+0x")) << output;
}

} // namespace
