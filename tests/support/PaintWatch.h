// Sees the paints of this thread's windows while it lives, sent or taken from the queue: what
// the program drew, counted through its own message handling. WM_NCPAINT instead counts the
// draws of window frames (and of scroll bars drawn in them); any other message is seen the
// same way. One at a time per process.
#pragma once
#include <windows.h>

#include <functional>
#include <utility>

namespace kvtest {

class PaintWatch {
public:
    explicit PaintWatch(std::function<void(HWND)> onPaint, UINT message = WM_PAINT)
        : onPaint_(std::move(onPaint)), message_(message)
    {
        current_ = this;
        const DWORD thread = ::GetCurrentThreadId();
        sent_ = ::SetWindowsHookExA(WH_CALLWNDPROC, Sent, nullptr, thread);
        queued_ = ::SetWindowsHookExA(WH_GETMESSAGE, Queued, nullptr, thread);
    }
    ~PaintWatch()
    {
        ::UnhookWindowsHookEx(queued_);
        ::UnhookWindowsHookEx(sent_);
        current_ = nullptr;
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

private:
    static void Note(HWND hwnd, UINT message)
    {
        if (current_ && message == current_->message_)
            current_->onPaint_(hwnd);
    }
    static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION) {
            const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
            Note(call->hwnd, call->message);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Queued(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && wParam == PM_REMOVE) {
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            Note(msg->hwnd, msg->message);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline PaintWatch* current_ = nullptr;
    std::function<void(HWND)> onPaint_;
    UINT message_;
    HHOOK sent_ = nullptr;
    HHOOK queued_ = nullptr;
};

// Handles what this thread's queue holds now.
inline void PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

} // namespace kvtest
