// HiddenActivationGuard: while it lives, nothing of this thread whose top-level window is hidden
// is activated or given the focus. A window built hidden (a pane's frame, a dialog) gives
// itself the focus as it is made, which activates it and takes the activation from the window
// the user is in; under Wine's desktop the main window then also ends up below its own panes
// when it takes the activation back.
#pragma once
#include <windows.h>

class HiddenActivationGuard {
public:
    HiddenActivationGuard() : m_hook(::SetWindowsHookExA(WH_CBT, Filter, nullptr, ::GetCurrentThreadId())) {}
    ~HiddenActivationGuard()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    HiddenActivationGuard(const HiddenActivationGuard&) = delete;
    HiddenActivationGuard& operator=(const HiddenActivationGuard&) = delete;

private:
    static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE || code == HCBT_SETFOCUS) {
            HWND target = reinterpret_cast<HWND>(wParam);
            HWND root = target ? ::GetAncestor(target, GA_ROOT) : nullptr;
            if (root && !::IsWindowVisible(root))
                return 1;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook;
};
