/*
 * Helpers that let a test in its own process drive another process's windows. Pump and WaitFor
 * keep the test's message queue served while polling, and every wait below is built on WaitFor.
 * List-view requests that carry a pointer go through InListProcess: it places the item record and
 * text buffer in the list's own process, writes the request there, sends the message and reads the
 * answer back. The box helpers find the program's boxes by title or text, and SaveActiveDocumentAs
 * walks a save dialog from the menu command to the file on disk.
 */
#include "DialogDriving.h"

#include "ProgramProcess.h"

#include <commctrl.h>
#include <dlgs.h>

#include <cstdint>

namespace cdtest {

void Pump(DWORD ms)
{
    // Dispatches this thread's messages every 20 ms until ms has passed; an ms of 0 returns at
    // once.
    const DWORD until = GetTickCount() + ms;
    while (GetTickCount() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
}

bool WaitFor(const std::function<bool()>& ready, DWORD ms)
{
    const DWORD until = GetTickCount() + ms;
    // ready is checked before any wait, so a condition that already holds returns true without
    // pumping. Between checks 50 ms are pumped, and false comes only once the deadline has passed
    // with ready still false.
    while (!ready()) {
        if (GetTickCount() > until)
            return false;
        Pump(50);
    }
    return true;
}

namespace {

// Runs a list request whose item record (and text buffer) must lie in the list's process.
template <class Fn>
bool InListProcess(HWND list, size_t extra, Fn&& fn)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return false;
    // List-view messages read and write through the pointer in the list's own address space, so
    // the record and the extra bytes are allocated there.
    auto* remote = static_cast<uint8_t*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + extra, MEM_COMMIT,
                                                        PAGE_READWRITE));
    fn(process, remote);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    // false only when the list's process cannot be opened.
    return true;
}

} // namespace

std::string RemoteListText(HWND list, int row, int column)
{
    char text[256] = {};
    const bool done = InListProcess(list, sizeof text, [&](HANDLE process, uint8_t* remote) {
        LVITEMA item{};
        item.iSubItem = column;
        // The text buffer follows the record in the same allocation.
        item.pszText = reinterpret_cast<char*>(remote + sizeof(LVITEMA));
        item.cchTextMax = sizeof text;
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
        // One byte short of the buffer, so the copy always ends with the zero it was cleared to.
        ReadProcessMemory(process, remote + sizeof(LVITEMA), text, sizeof text - 1, nullptr);
    });
    return done ? text : "(no access)";
}

RECT RemoteCellRect(HWND list, int row, int column, int part)
{
    RECT rect{};
    InListProcess(list, 0, [&](HANDLE process, uint8_t* remote) {
        // LVM_GETSUBITEMRECT reads the part from left and the column from top; LVM_GETITEMRECT,
        // used for column 0, reads only left.
        const RECT ask{part, column, 0, 0};
        WriteProcessMemory(process, remote, &ask, sizeof ask, nullptr);
        SendMessageA(list, column ? LVM_GETSUBITEMRECT : LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote, &rect, sizeof rect, nullptr);
    });
    return rect;
}

void RemoteSelectRow(HWND list, int row)
{
    InListProcess(list, 0, [&](HANDLE process, uint8_t* remote) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        // Row -1 clears selected and focused on every row first, so that only row ends up
        // selected.
        SendMessageA(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(remote));
        item.state = item.stateMask;
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(remote));
    });
}

HWND WaitForBoxTitled(const kvtest::ProgramProcess& program, const std::string& title, DWORD ms)
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND box : program.Boxes()) {
                char text[128] = {};
                GetWindowTextA(box, text, sizeof text);
                if (title == text)
                    found = box;
            }
            return found != nullptr;
        },
        ms);
    return found;
}

std::string DescribeBoxes(const kvtest::ProgramProcess& program)
{
    std::string out;
    for (HWND box : program.Boxes()) {
        char title[128] = {};
        GetWindowTextA(box, title, sizeof title);
        // Each box becomes [title: text] followed by a space; no box gives an empty string.
        out += std::string("[") + title + ": " + kvtest::BoxText(box) + "] ";
    }
    return out;
}

bool SaveActiveDocumentAs(const kvtest::ProgramProcess& program, HWND frame, UINT command, const std::string& path)
{
    auto fileDialog = [&]() -> HWND {
        for (HWND box : program.Boxes())
            if (GetDlgItem(box, cmb13) || GetDlgItem(box, edt1))
                return box;
        return nullptr;
    };
    PostMessageA(frame, WM_COMMAND, command, 0);
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = fileDialog()) != nullptr; }, 15000))
        return false;
    // The file type by the name's extension, as a user picks it in the type list.
    const std::string extension = "*" + path.substr(path.find_last_of('.'));
    // The first type entry whose text contains the *.ext pattern is chosen.
    HWND types = GetDlgItem(dialog, cmb1);
    const int count = int(SendMessageA(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t wide[512] = {};
        // Only entries that fit the 512-character buffer are read; longer ones stay empty and
        // never match.
        if (SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < LRESULT(sizeof wide / sizeof wide[0]))
            SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
        char text[512] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        if (std::string(text).find(extension) != std::string::npos) {
            SendMessageA(types, CB_SETCURSEL, i, 0);
            // CB_SETCURSEL alone sends no notification, so the dialog is told of the change as it
            // is for a user's pick.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
            break;
        }
    }
    // cmb13 when present, edt1 otherwise.
    HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return WaitFor(
        [&] {
            for (HWND box : program.Boxes())
                if (box != dialog && GetDlgItem(box, IDNO))
                    PostMessageA(box, WM_COMMAND, IDNO, 0);
            DWORD_PTR idle = 0;
            // Done when the file exists, no box is open and the frame answers WM_NULL within 20 s,
            // so its thread is no longer busy.
            return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && program.Boxes().empty() &&
                   SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &idle);
        },
        60000);
}

} // namespace cdtest
