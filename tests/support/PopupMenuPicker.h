// Answers the next popup menu the code under test opens (its modal loop runs inside the call
// that opens it): picks an item by its place with the keyboard, or clicks the item carrying a
// command with the mouse, and notes the menu's items.
#pragma once
#include "RealInput.h"

#include <windows.h>

#include <vector>

namespace kvtest {

struct PopupMenuPicker {
    // place -1: closes the menu.
    static void Arm(int place) { Start(place, 0); }
    static void ArmClick(UINT command) { Start(-1, command); }
    static void Disarm()
    {
        if (timer)
            ::KillTimer(nullptr, timer);
        timer = 0;
    }

    static inline int pick = 0, ticks = 0;
    static inline UINT command = 0;
    static inline bool clicked = false, enabled = false; // the command's item, when one was asked for
    static inline UINT_PTR timer = 0;
    static inline std::vector<UINT> items;

private:
    static void Start(int place, UINT id)
    {
        pick = place;
        command = id;
        ticks = 0;
        clicked = enabled = false;
        items.clear();
        timer = ::SetTimer(nullptr, 0, 20, &PopupMenuPicker::Tick);
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND menu = ::FindWindowA("#32768", nullptr);
        if (!menu || !::IsWindowVisible(menu)) {
            if (++ticks > 150)
                Disarm();
            return;
        }
        if (items.empty()) {
            HMENU handle = reinterpret_cast<HMENU>(::SendMessageA(menu, 0x01E1 /* MN_GETHMENU */, 0, 0));
            for (int i = 0, n = ::GetMenuItemCount(handle); i < n; ++i)
                items.push_back(::GetMenuItemID(handle, i));
            if (command)
                for (int i = 0; i < int(items.size()); ++i) {
                    RECT item;
                    if (items[size_t(i)] != command || !::GetMenuItemRect(nullptr, handle, UINT(i), &item))
                        continue;
                    enabled = !(::GetMenuState(handle, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
                    clicked = true;
                    Disarm();
                    Click(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
                    return;
                }
            if (pick >= 0) {
                for (int i = 0; i <= pick; ++i)
                    ::PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
                ::PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
                return;
            }
        }
        // Nothing to choose, or the keys were not taken: close the menu rather than wait for ever.
        ::EndMenu();
        Disarm();
    }
};

} // namespace kvtest
