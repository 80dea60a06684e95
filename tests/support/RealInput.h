// Mouse and keys as a user gives them: SendInput into the system's input queue, so that the
// window under the pointer gets them with everything the system adds (hit tests, capture,
// double clicks, focus). Positions are screen pixels.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

namespace kvtest {

inline INPUT MouseInput(POINT at, DWORD flags)
{
    const int w = ::GetSystemMetrics(SM_CXSCREEN) - 1, h = ::GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Rounded up so that the scaled-back pixel is the one asked for.
    input.mi.dx = (at.x * 65535 + w - 1) / w;
    input.mi.dy = (at.y * 65535 + h - 1) / h;
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return input;
}

inline void MouseMove(POINT at)
{
    INPUT input = MouseInput(at, MOUSEEVENTF_MOVE);
    ::SendInput(1, &input, sizeof input);
}

inline void MouseDown(POINT at)
{
    INPUT input[2] = {MouseInput(at, MOUSEEVENTF_MOVE), MouseInput(at, MOUSEEVENTF_LEFTDOWN)};
    ::SendInput(2, input, sizeof input[0]);
}

inline void MouseUp(POINT at)
{
    INPUT input[2] = {MouseInput(at, MOUSEEVENTF_MOVE), MouseInput(at, MOUSEEVENTF_LEFTUP)};
    ::SendInput(2, input, sizeof input[0]);
}

inline void Click(POINT at)
{
    INPUT input[3] = {MouseInput(at, MOUSEEVENTF_MOVE), MouseInput(at, MOUSEEVENTF_LEFTDOWN),
                      MouseInput(at, MOUSEEVENTF_LEFTUP)};
    ::SendInput(3, input, sizeof input[0]);
}

// A key pressed and released (virtual key codes; letters as 'A'..'Z').
inline void PressKey(WORD key)
{
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof input[0]);
}

// Keys given in one SendInput call, in the order they were added.
class KeyStrokes {
public:
    KeyStrokes& Down(WORD key) { return Add(key, 0); }
    KeyStrokes& Up(WORD key) { return Add(key, KEYEVENTF_KEYUP); }
    KeyStrokes& Press(WORD key) { return Down(key).Up(key); }
    // The key pressed with Alt held, as a mnemonic is typed.
    KeyStrokes& Alt(WORD key) { return Down(VK_MENU).Press(key).Up(VK_MENU); }
    KeyStrokes& Press(std::initializer_list<WORD> keys)
    {
        for (WORD key : keys)
            Press(key);
        return *this;
    }
    void Send() { ::SendInput(static_cast<UINT>(m_keys.size()), m_keys.data(), sizeof(INPUT)); }

private:
    KeyStrokes& Add(WORD key, DWORD flags)
    {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = flags;
        m_keys.push_back(input);
        return *this;
    }
    std::vector<INPUT> m_keys;
};

// The client point of a window on the screen.
inline POINT ScreenPoint(HWND window, int x, int y)
{
    POINT at{x, y};
    ::ClientToScreen(window, &at);
    return at;
}

// The middle of a horizontal scroll bar's right arrow, in the bar's client points.
inline POINT RightArrowOf(HWND horzBar)
{
    RECT r{};
    ::GetClientRect(horzBar, &r);
    return POINT{r.right - ::GetSystemMetrics(SM_CXHSCROLL) / 2, (r.top + r.bottom) / 2};
}

} // namespace kvtest
