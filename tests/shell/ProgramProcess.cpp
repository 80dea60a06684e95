/*
 * Starts the program under test, either directly or through the host's shell under a chosen
 * locale, and inspects its windows from outside its process. Every window lookup passes a small
 * search struct by pointer through EnumWindows or EnumChildWindows, and filters by owning process
 * id, visibility and class name; pid 0 matches any process. The Wait methods poll every 50 ms
 * until a window appears, the time runs out or the process has ended. The destructor ends a
 * process still running and closes the handles that either constructor stored in m_info. Describe
 * and DocumentStatusPart read the other process's memory.
 */
#include "ProgramProcess.h"

#include "UnixPath.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

namespace kvtest {

namespace {

// Filter for Collect: pid 0 accepts every process, boxes picks the dialog class over the frame
// class, and matches are appended to found in EnumWindows order.
struct Search {
    DWORD pid;
    bool boxes;
    std::vector<HWND> found;
};

// Always returns TRUE, so every top-level window is visited; class names longer than 63 characters
// are cut and then fail the comparison.
BOOL CALLBACK Collect(HWND wnd, LPARAM lp)
{
    auto* search = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if ((search->pid && pid != search->pid) || !IsWindowVisible(wnd))
        return TRUE;
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (lstrcmpA(cls, search->boxes ? "#32770" : "KorvaneSound FrameWnd") == 0)
        search->found.push_back(wnd);
    return TRUE;
}

// The visible frames or boxes of a process (pid 0: of any).
std::vector<HWND> Find(DWORD pid, bool boxes)
{
    Search search = {pid, boxes, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// text is borrowed from the caller and must outlive the enumeration.
struct TitleSearch {
    const std::string* text;
    HWND found;
};

// Substring match, so an empty text matches the first window visited; returning FALSE stops
// EnumChildWindows at that first match.
BOOL CALLBACK MatchTitle(HWND wnd, LPARAM lp)
{
    auto* search = reinterpret_cast<TitleSearch*>(lp);
    char title[512] = {};
    GetWindowTextA(wnd, title, sizeof title);
    if (std::string(title).find(*search->text) != std::string::npos) {
        search->found = wnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Results are ignored, so a key that is already gone is not an error.
void ClearProgramKey()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvane\\Common\\KorvaneSound");
}

ProgramProcess::ProgramProcess(const std::string& exe, const std::string& arguments, const std::string& folder)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // The command-line buffer must be writable for CreateProcessA, hence the copy passed as
    // &cmd[0]; the exe name is quoted so paths with spaces stay one argument.
    std::string cmd = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &m_info))
        m_info = {};
}

ProgramProcess::ProgramProcess(const std::string& exe, const std::string& file, const HostLocale& locale)
{
    // Frames already shown before the start are recorded so that the loop below takes only a new
    // one.
    std::vector<HWND> before = Find(0, false);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string data = UnixPath(temp) + "/kv-locales";
    // The locale name up to its first dot names the localedef input, e.g. "ja_JP.UTF-8" gives
    // "ja_JP".
    const std::string source = locale.name.substr(0, locale.name.find('.'));
    // A shell quits rather than start the program in a locale it could not make.
    std::string line = "/bin/sh -c \"mkdir -p '" + data + "' && (test -d '" + data + "/" + locale.name +
                       "' || localedef -i " + source + " -f UTF-8 '" + data + "/" + locale.name + "') && LOCPATH='" +
                       data + "' LC_ALL=" + locale.name + " exec wine '" + exe + "'" +
                       (file.empty() ? "" : " '" + file + "'") + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION shell = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &shell))
        return;
    // The shell's handles are closed at once; only the program found by its frame is kept, so
    // hThread stays null here.
    CloseHandle(shell.hThread);
    CloseHandle(shell.hProcess);
    // The host's shell is no process of this system: the program is found by its frame.
    for (DWORD waited = 0; waited < 30000 && !m_info.hProcess; waited += 50, Sleep(50))
        for (HWND frame : Find(0, false)) {
            if (std::find(before.begin(), before.end(), frame) != before.end())
                continue;
            // If OpenProcess fails, hProcess stays null and the outer loop keeps polling, up to 30
            // s in 50-ms steps.
            DWORD pid = 0;
            GetWindowThreadProcessId(frame, &pid);
            m_info.hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
            m_info.dwProcessId = m_info.hProcess ? pid : 0;
            break;
        }
}

// Returns at once when nothing started. A running process is ended with exit code 1 and given up
// to 5 s to go before its handles close.
ProgramProcess::~ProgramProcess()
{
    if (!m_info.hProcess)
        return;
    if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_info.hProcess, 1);
        WaitForSingleObject(m_info.hProcess, 5000);
    }
    if (m_info.hThread)
        CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
}

HWND ProgramProcess::Frame() const
{
    std::vector<HWND> frames = Find(m_info.dwProcessId, false);
    return frames.empty() ? nullptr : frames.front();
}

// The frame is checked before the deadline, so one appearing exactly at ms still counts; with ms
// 15000 that makes up to 301 checks. A process that has exited ends the wait early with null.
HWND ProgramProcess::WaitForFrame(DWORD ms) const
{
    for (DWORD waited = 0;; waited += 50) {
        if (HWND frame = Frame())
            return frame;
        if (waited >= ms || WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0)
            return nullptr;
        Sleep(50);
    }
}

// Lists the windows first, then each thread of the process with its instruction pointer and up to
// 16 stack words that fall inside a loaded module.
std::string ProgramProcess::Describe() const
{
    std::string text = "windows:";
    struct Windows {
        DWORD pid;
        std::string* text;
    } windows = {m_info.dwProcessId, &text};
    EnumWindows(
        [](HWND wnd, LPARAM lp) -> BOOL {
            auto* w = reinterpret_cast<Windows*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(wnd, &pid);
            if (pid != w->pid)
                return TRUE;
            char cls[64] = {}, title[128] = {};
            GetClassNameA(wnd, cls, sizeof cls);
            GetWindowTextA(wnd, title, sizeof title);
            *w->text += std::string(" [") + cls + " \"" + title + "\"" + (IsWindowVisible(wnd) ? " shown]" : "]");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));

    struct Module {
        uintptr_t base, size;
        std::string name;
    };
    std::vector<Module> modules;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, m_info.dwProcessId);
    if (snapshot != INVALID_HANDLE_VALUE) {
        MODULEENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
            modules.push_back({reinterpret_cast<uintptr_t>(entry.modBaseAddr), entry.modBaseSize, entry.szModule});
        CloseHandle(snapshot);
    }
    // Module ranges are half-open [base, base + size); an address outside all of them gives "",
    // which the stack scan skips.
    auto place = [&](uintptr_t address) -> std::string {
        for (const Module& m : modules)
            if (address >= m.base && address < m.base + m.size) {
                char offset[32];
                snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(address - m.base));
                return m.name + offset;
            }
        return "";
    };
    HANDLE process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, m_info.dwProcessId);
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != m_info.dwProcessId)
                continue;
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
            if (!thread)
                continue;
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_CONTROL;
            // The thread is suspended only for the context and stack reads and is resumed before
            // any text is built; a failed suspend still allows the attempt.
            const bool suspended = SuspendThread(thread) != DWORD(-1);
            const bool read = GetThreadContext(thread, &context) != FALSE;
            // A few kilobytes of its stack, read while it stands still.
            uintptr_t stack[1024] = {};
            SIZE_T got = 0;
            if (read && process)
                ReadProcessMemory(process, reinterpret_cast<void*>(context.Rsp), stack, sizeof stack, &got);
            if (suspended)
                ResumeThread(thread);
            CloseHandle(thread);
            text += "\nthread " + std::to_string(entry.th32ThreadID) + ": " + (read ? place(context.Rip) : "?");
            int shown = 0;
            for (size_t i = 0; i < got / sizeof stack[0] && shown < 16; ++i) {
                const std::string at = place(stack[i]);
                if (!at.empty()) {
                    text += " < " + at;
                    ++shown;
                }
            }
        }
        CloseHandle(snapshot);
    }
    if (process)
        CloseHandle(process);
    return text;
}

std::vector<HWND> ProgramProcess::Boxes() const
{
    return Find(m_info.dwProcessId, true);
}

// Same polling as WaitForFrame, but any visible dialog-class window of the process ends the wait.
HWND ProgramProcess::WaitForBox(DWORD ms) const
{
    for (DWORD waited = 0;; waited += 50) {
        std::vector<HWND> boxes = Boxes();
        if (!boxes.empty())
            return boxes.front();
        if (waited >= ms || WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0)
            return nullptr;
        Sleep(50);
    }
}

// code is written only when the process was seen to end within ms.
bool ProgramProcess::WaitForExit(DWORD ms, DWORD* code) const
{
    if (WaitForSingleObject(m_info.hProcess, ms) != WAIT_OBJECT_0)
        return false;
    if (code)
        GetExitCodeProcess(m_info.hProcess, code);
    return true;
}

// Keeps the first of equally long texts. The 16-byte class buffer is enough for "Static", and
// texts are cut at 2047 characters.
std::string BoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassNameA(child, cls, sizeof cls);
        char buffer[2048] = {};
        GetWindowTextA(child, buffer, sizeof buffer);
        if (lstrcmpiA(cls, "Static") == 0 && lstrlenA(buffer) > static_cast<int>(text.size()))
            text = buffer;
    }
    return text;
}

HWND ChildTitled(HWND top, const std::string& text)
{
    TitleSearch search = {&text, nullptr};
    EnumChildWindows(top, MatchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Owned windows are top-level windows, so they are searched with EnumWindows rather than among the
// frame's children.
std::vector<HWND> ShownPanes(HWND frame)
{
    struct Search {
        HWND frame;
        std::vector<HWND> panes;
    } search = {frame, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetWindow(window, GW_OWNER) == s->frame && IsWindowVisible(window))
                s->panes.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.panes;
}

// Returns "" when no titled window, status bar or process handle is found, or when the remote
// allocation fails.
std::string DocumentStatusPart(const ProgramProcess& program, HWND frame, const std::string& title, int part)
{
    HWND window = ChildTitled(frame, title);
    HWND bar = window ? FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr) : nullptr;
    HANDLE process = bar ? OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, program.Id()) : nullptr;
    if (!process)
        return "";
    char text[256] = {};
    // SB_GETTEXTA writes through a pointer in the receiving process, so the buffer is allocated
    // there; 255 bytes are read back, which leaves the local terminator in place.
    if (void* remote = VirtualAllocEx(process, nullptr, sizeof text, MEM_COMMIT, PAGE_READWRITE)) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000, &result);
        ReadProcessMemory(process, remote, text, sizeof text - 1, nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

} // namespace kvtest
