#include "ProgramProcess.h"

#include "UnixPath.h"

#include <commctrl.h>

#include <algorithm>

namespace kvtest {

namespace {

struct Search {
    DWORD pid;
    bool boxes;
    std::vector<HWND> found;
};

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

struct TitleSearch {
    const std::string* text;
    HWND found;
};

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

void ClearProgramKey()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Korvane\\Common\\KorvaneSound");
}

ProgramProcess::ProgramProcess(const std::string& exe, const std::string& arguments, const std::string& folder)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string cmd = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &m_info))
        m_info = {};
}

ProgramProcess::ProgramProcess(const std::string& exe, const std::string& file, const HostLocale& locale)
{
    std::vector<HWND> before = Find(0, false);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string data = UnixPath(temp) + "/kv-locales";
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
    CloseHandle(shell.hThread);
    CloseHandle(shell.hProcess);
    // The host's shell is no process of this system: the program is found by its frame.
    for (DWORD waited = 0; waited < 30000 && !m_info.hProcess; waited += 50, Sleep(50))
        for (HWND frame : Find(0, false)) {
            if (std::find(before.begin(), before.end(), frame) != before.end())
                continue;
            DWORD pid = 0;
            GetWindowThreadProcessId(frame, &pid);
            m_info.hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
            m_info.dwProcessId = m_info.hProcess ? pid : 0;
            break;
        }
}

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

std::vector<HWND> ProgramProcess::Boxes() const
{
    return Find(m_info.dwProcessId, true);
}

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

bool ProgramProcess::WaitForExit(DWORD ms, DWORD* code) const
{
    if (WaitForSingleObject(m_info.hProcess, ms) != WAIT_OBJECT_0)
        return false;
    if (code)
        GetExitCodeProcess(m_info.hProcess, code);
    return true;
}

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

std::string DocumentStatusPart(const ProgramProcess& program, HWND frame, const std::string& title, int part)
{
    HWND window = ChildTitled(frame, title);
    HWND bar = window ? FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr) : nullptr;
    HANDLE process = bar ? OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, program.Id()) : nullptr;
    if (!process)
        return "";
    char text[256] = {};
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
