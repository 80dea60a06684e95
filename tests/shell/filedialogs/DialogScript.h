// Scripts that drive this thread's dialogs from a timer while their modal loops run: the
// system's file dialogs and the program's boxes over them.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <functional>
#include <string>

namespace kvtest {

// Runs a script on a thread timer while a dialog's modal loop (or a box's over it) runs.
class TimerScript {
public:
    explicit TimerScript(std::function<bool()> script) : m_script(std::move(script))
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 50, &TimerScript::Tick);
    }
    ~TimerScript()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current && !s_current->m_done && !s_current->m_busy) {
            s_current->m_busy = true;
            s_current->m_done = s_current->m_script();
            s_current->m_busy = false;
        }
    }
    inline static TimerScript* s_current = nullptr;
    std::function<bool()> m_script;
    UINT_PTR m_timer = 0;
    bool m_done = false, m_busy = false;
};

inline HWND NameBox(HWND explorer)
{
    HWND box = ::GetDlgItem(explorer, cmb13);
    return box ? box : ::GetDlgItem(explorer, edt1);
}

// The list of files the dialog shows, or null while its view is not made yet.
inline HWND FileList(HWND explorer)
{
    HWND shellView = ::FindWindowExA(explorer, nullptr, "SHELLDLL_DefView", nullptr);
    return shellView ? ::FindWindowExA(shellView, nullptr, "SysListView32", nullptr) : nullptr;
}

// A file of the dialog's list chosen as a click chooses it; false while the list lacks it.
inline bool ChooseInFileList(HWND list, const char* name)
{
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = name;
    const int index = int(::SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
    if (index < 0)
        return false;
    LVITEMA item{};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    return true;
}

// The visible dialog box of this thread that the test takes (one with a certain control), or
// null.
inline HWND FindThreadDialog(const std::function<bool(HWND)>& takes)
{
    struct Search {
        const std::function<bool(HWND)>* takes;
        HWND found;
    } search{&takes, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND wnd, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[16] = {};
            GetClassNameA(wnd, cls, sizeof(cls));
            if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(wnd) && (*s->takes)(wnd)) {
                s->found = wnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The system's open or save dialog of this thread, or null.
inline HWND FindFileDialog()
{
    return FindThreadDialog([](HWND wnd) { return NameBox(wnd) != nullptr; });
}

// The dialog of this thread that holds a control of that id, or null.
inline HWND FindDialogWithControl(int id)
{
    return FindThreadDialog([id](HWND wnd) { return ::GetDlgItem(wnd, id) != nullptr; });
}

// The message box of this thread showing over the dialog, or null.
inline HWND FindBox(HWND explorer)
{
    // A message box's text is the static control 0xFFFF.
    return FindThreadDialog([explorer](HWND wnd) { return wnd != explorer && GetDlgItem(wnd, 0xFFFF) != nullptr; });
}

} // namespace kvtest
