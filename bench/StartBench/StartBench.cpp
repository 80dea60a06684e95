// Prints, over several runs (medians, with the spread):
// - milliseconds from CreateProcess to the program's main frame being idle: shown with every
//   pane it shows at start, the splash gone, every visible window painted, and its thread
//   answering a message; beside the same for a minimal window program (start_peer.exe),
//   started in turn with it;
// - milliseconds from a second start with a file to that file's window shown in the running copy
//   (and to the second copy's end).
// Each start begins with no documents to reopen. The first pair of starts only warms up and
// counts the panes a finished start shows. Every figure is taken twice: with each program
// started right after the last one ended (back to back), and with the machine left quiet for
// half a second before each start, as a user's start finds it. Under Wine a start made within
// about 100 ms of another program's end ran 2 to 3 times slower, the minimal program's too.
// Run it from the bin folder under Wine; a second program file of the bin folder (an earlier
// build) is timed in turn with this one, each going first in every other run:
//   start_bench.exe [runs] [earlier program file]
#include <windows.h>

#include "WavFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kProgramFrameClass[] = "KorvaneSound FrameWnd";
constexpr char kPeerFrameClass[] = "KvStartPeerFrame";
constexpr char kFileTitle[] = "start bench file";
constexpr DWORD kTimeoutMs = 20000;

std::string Folder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.rfind('\\') + 1);
}

// The visible windows of one process: its frame, how many it owns, and any other (the splash).
struct Scan {
    DWORD pid;
    const char* frameClass;
    HWND frame;
    int owned;
    int stray;
};

bool VisibleWindowOf(HWND wnd, DWORD pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    return owner == pid && IsWindowVisible(wnd);
}

BOOL CALLBACK ScanWindow(HWND wnd, LPARAM lp)
{
    auto* scan = reinterpret_cast<Scan*>(lp);
    if (!VisibleWindowOf(wnd, scan->pid))
        return TRUE;
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpA(cls, scan->frameClass) == 0)
        scan->frame = wnd;
    else if (GetWindow(wnd, GW_OWNER))
        ++scan->owned;
    else
        ++scan->stray;
    return TRUE;
}

Scan ScanProcess(DWORD pid, const char* frameClass)
{
    Scan scan = {pid, frameClass, nullptr, 0, 0};
    EnumWindows(ScanWindow, reinterpret_cast<LPARAM>(&scan));
    return scan;
}

bool Answers(HWND wnd)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &result) != 0;
}

// Whether a visible window of the process still waits for its paint.
struct Unpainted {
    DWORD pid;
    bool found;
};

BOOL CALLBACK FindUnpaintedChild(HWND wnd, LPARAM lp)
{
    auto* search = reinterpret_cast<Unpainted*>(lp);
    if (IsWindowVisible(wnd) && GetUpdateRect(wnd, nullptr, FALSE)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindUnpaintedTop(HWND wnd, LPARAM lp)
{
    auto* search = reinterpret_cast<Unpainted*>(lp);
    if (!VisibleWindowOf(wnd, search->pid))
        return TRUE;
    FindUnpaintedChild(wnd, lp);
    if (!search->found)
        EnumChildWindows(wnd, FindUnpaintedChild, lp);
    return search->found ? FALSE : TRUE;
}

bool AllPainted(DWORD pid)
{
    Unpainted search = {pid, false};
    EnumWindows(FindUnpaintedTop, reinterpret_cast<LPARAM>(&search));
    return !search.found;
}

// The process's visible window of the frame's class, or null.
HWND FindVisibleFrame(DWORD pid, const char* frameClass)
{
    for (HWND wnd = FindWindowExA(nullptr, nullptr, frameClass, nullptr); wnd;
         wnd = FindWindowExA(nullptr, wnd, frameClass, nullptr)) {
        if (VisibleWindowOf(wnd, pid))
            return wnd;
    }
    return nullptr;
}

// Waits until the process shows its frame with at least `panes` owned windows and nothing else,
// every visible window of it painted, and its thread answering (a thread answers a message
// before it paints: the paints are looked for again after each answer). The frame, or null
// after the time-out.
// Once the frame is shown, each look waits first for the thread to answer: while the program
// is busy the bench asks the server nothing, and so slows the start it measures no more for a
// program of many windows than for one of few. Until then it looks for the frame alone.
HWND WaitUntilIdle(DWORD pid, const char* frameClass, int panes)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kTimeoutMs) {
        HWND frame = FindVisibleFrame(pid, frameClass);
        if (frame) {
            if (!Answers(frame))
                return nullptr;
            Scan scan = ScanProcess(pid, frameClass);
            if (scan.frame && scan.owned >= panes && scan.stray == 0 && AllPainted(pid)) {
                if (!Answers(frame))
                    return nullptr;
                if (AllPainted(pid))
                    return scan.frame;
            }
        }
        Sleep(1);
    }
    return nullptr;
}

BOOL CALLBACK FindFileWindow(HWND wnd, LPARAM lp)
{
    char text[MAX_PATH] = {};
    GetWindowTextA(wnd, text, sizeof text);
    if (IsWindowVisible(wnd) && strstr(text, kFileTitle)) {
        *reinterpret_cast<HWND*>(lp) = wnd;
        return FALSE;
    }
    return TRUE;
}

// Waits for the running copy's frame to show a visible window titled with the bench's file and
// to answer after it, looking each time after the frame's thread has answered (as above).
bool WaitForFileWindow(HWND frame)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kTimeoutMs) {
        if (!Answers(frame))
            return false;
        HWND found = nullptr;
        EnumChildWindows(frame, FindFileWindow, reinterpret_cast<LPARAM>(&found));
        if (found)
            return Answers(frame);
        Sleep(1);
    }
    return false;
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b)
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(b.QuadPart - a.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// The quiet time before each start: none back to back.
constexpr DWORD kSettleMs = 500;
DWORD g_settleMs = 0;

void Settle()
{
    ::Sleep(g_settleMs);
}

bool Start(const std::string& exe, const std::string& arguments, PROCESS_INFORMATION* pi)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string cmd = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    return CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi) != FALSE;
}

void Close(PROCESS_INFORMATION* pi, HWND frame)
{
    if (frame)
        PostMessageA(frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi->hProcess, kTimeoutMs) != WAIT_OBJECT_0)
        TerminateProcess(pi->hProcess, 1);
    CloseHandle(pi->hThread);
    CloseHandle(pi->hProcess);
}

BOOL CALLBACK ListStray(HWND wnd, LPARAM lp)
{
    const auto* scan = reinterpret_cast<const Scan*>(lp);
    char cls[64] = {}, text[128] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (!VisibleWindowOf(wnd, scan->pid) || lstrcmpA(cls, scan->frameClass) == 0 || GetWindow(wnd, GW_OWNER))
        return TRUE;
    GetWindowTextA(wnd, text, sizeof text);
    printf("    another window shown: class %s, \"%s\"\n", cls, text);
    return TRUE;
}

// Why a start reached no idle frame: whether the program ended, and what it shows.
void DescribeNoIdle(const PROCESS_INFORMATION& pi, const char* frameClass, int panes)
{
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) {
        printf("    the program ended, exit code %lu\n", static_cast<unsigned long>(code));
        return;
    }
    Scan scan = ScanProcess(pi.dwProcessId, frameClass);
    printf("    the program runs: main frame %s, %d of the %d panes shown at the warm-up, %s\n",
           scan.frame ? "shown" : "not shown", scan.owned, panes,
           scan.frame && !Answers(scan.frame) ? "not answering"
           : AllPainted(pi.dwProcessId)       ? "all painted"
                                              : "a window unpainted");
    EnumWindows(ListStray, reinterpret_cast<LPARAM>(&scan));
}

// A start with no documents of an earlier run to reopen.
void ForgetLastFiles()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Last File List");
}

struct Figures {
    std::vector<double> values;
    void Add(double ms) { values.push_back(ms); }
    void Print(const char* what) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) {
            printf("  %-48s no figures\n", what);
            return;
        }
        printf("  %-48s median %4.0f ms (%.0f..%.0f)\n", what, sorted[sorted.size() / 2], sorted.front(),
               sorted.back());
    }
};

} // namespace

namespace {

struct ProgramFigures {
    std::string exe;
    Figures starts, handovers, secondEnds;
};

// One start of the program to its idle frame, then a second start handing it the file. False
// when the program shows no idle frame.
bool TimeProgram(ProgramFigures* program, const std::string& file, bool warmUp, int* panes)
{
    ForgetLastFiles();
    PROCESS_INFORMATION pi = {};
    Settle();
    const LARGE_INTEGER t0 = Now();
    const char* name = program->exe.c_str() + program->exe.rfind('\\') + 1;
    if (!Start(program->exe, "", &pi)) {
        printf("%s: cannot start it (error %lu)\n", name, static_cast<unsigned long>(GetLastError()));
        return false;
    }
    HWND frame = WaitUntilIdle(pi.dwProcessId, kProgramFrameClass, *panes);
    const LARGE_INTEGER t1 = Now();
    if (!frame) {
        printf("%s: no idle main frame within %lu s of its %s start\n", name,
               static_cast<unsigned long>(kTimeoutMs / 1000), warmUp ? "warm-up" : "timed");
        DescribeNoIdle(pi, kProgramFrameClass, *panes);
        Close(&pi, nullptr);
        return false;
    }
    if (warmUp) {
        // What a finished start shows, once everything has settled.
        Sleep(2000);
        *panes = ScanProcess(pi.dwProcessId, kProgramFrameClass).owned;
    } else {
        program->starts.Add(Ms(t0, t1));
    }

    PROCESS_INFORMATION second = {};
    Settle();
    const LARGE_INTEGER t2 = Now();
    if (Start(program->exe, "\"" + file + "\"", &second)) {
        const bool opened = WaitForFileWindow(frame);
        const LARGE_INTEGER t3 = Now();
        WaitForSingleObject(second.hProcess, kTimeoutMs);
        const LARGE_INTEGER t4 = Now();
        CloseHandle(second.hThread);
        CloseHandle(second.hProcess);
        if (!warmUp) {
            if (opened)
                program->handovers.Add(Ms(t2, t3));
            program->secondEnds.Add(Ms(t2, t4));
        }
    }
    Close(&pi, frame);
    return true;
}

// Every run of the peer and the programs with the pause given before each start; false when a
// program shows no idle frame.
bool TimeAll(int runs, DWORD settleMs, const std::string& peer, const std::string& file,
             std::vector<ProgramFigures>* programs, Figures* peerStarts, int* panes)
{
    g_settleMs = settleMs;
    for (int run = 0; run <= runs; ++run) {
        const bool warmUp = run == 0;
        PROCESS_INFORMATION pi = {};
        Settle();
        const LARGE_INTEGER t0 = Now();
        if (Start(peer, "", &pi)) {
            HWND frame = WaitUntilIdle(pi.dwProcessId, kPeerFrameClass, 0);
            if (frame && !warmUp)
                peerStarts->Add(Ms(t0, Now()));
            Close(&pi, frame);
        }
        // The programs take turns at going first: the one started right after another finds
        // more of what they share still warm.
        for (size_t k = 0; k < programs->size(); ++k) {
            ProgramFigures& program = (*programs)[run % 2 ? programs->size() - 1 - k : k];
            if (!TimeProgram(&program, file, warmUp, panes))
                return false;
        }
    }
    return true;
}

void PrintAll(const char* how, const Figures& peerStarts, const std::vector<ProgramFigures>& programs)
{
    printf(" %s\n", how);
    peerStarts.Print("minimal window program, start to idle frame:");
    for (const ProgramFigures& program : programs) {
        printf("  %s\n", program.exe.substr(program.exe.rfind('\\') + 1).c_str());
        program.starts.Print("start to idle frame:");
        program.handovers.Print("second start, to the file's window shown:");
        program.secondEnds.Print("second start, to the second copy's end:");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string peer = Folder() + "start_peer.exe";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string file = std::string(temp) + kFileTitle + ".wav";
    kvtest::WriteWav16(file, 2, 44100, std::vector<int16_t>(2 * 44100, 0));

    struct Mode {
        const char* how;
        DWORD settleMs;
        std::vector<ProgramFigures> programs;
        Figures peerStarts;
    };
    Mode modes[2] = {{"back to back:", 0, {}, {}},
                     {"on a quiet machine (half a second after the last program's end):", kSettleMs, {}, {}}};
    int panes = 0;
    for (Mode& mode : modes) {
        mode.programs.resize(argc > 2 ? 2 : 1);
        mode.programs[0].exe = Folder() + "KvSound5EU.exe";
        if (argc > 2)
            mode.programs[1].exe = Folder() + argv[2];
        if (!TimeAll(runs, mode.settleMs, peer, file, &mode.programs, &mode.peerStarts, &panes)) {
            printf("Start-up not timed: a start failed in the runs %s\n", mode.how);
            return 1;
        }
    }
    ForgetLastFiles();
    DeleteFileA(file.c_str());
    printf("Start-up over %d runs (after one warm-up; %d panes shown at start):\n", runs, panes);
    for (const Mode& mode : modes)
        PrintAll(mode.how, mode.peerStarts, mode.programs);
    return 0;
}
