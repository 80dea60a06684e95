#include "FwControls.h"

namespace {

// Whether the control shows its arrows (and its window) as EnableScrollBar(arrows) leaves them.
bool IsInState(HWND bar, UINT arrows)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof info;
    if (!bar || !::GetScrollBarInfo(bar, OBJID_CLIENT, &info))
        return false;
    const bool firstOff = (info.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) != 0;
    const bool lastOff = (info.rgstate[5] & STATE_SYSTEM_UNAVAILABLE) != 0;
    // Both arrows off disables the control's window as well.
    const bool windowOn = ::IsWindowEnabled(bar) != FALSE;
    return firstOff == ((arrows & ESB_DISABLE_LTUP) != 0) && lastOff == ((arrows & ESB_DISABLE_RTDN) != 0) &&
           windowOn == ((arrows & ESB_DISABLE_BOTH) != ESB_DISABLE_BOTH);
}

} // namespace

BOOL CScrollBar::EnableScrollBarControl(HWND bar, UINT arrows)
{
    // Asked for the state it is in, Wine's control still repaints itself (some 45 server round
    // trips when themed); the state reads back in one. The answer is the system's for that case.
    if (IsInState(bar, arrows))
        return FALSE;
    return ::EnableScrollBar(bar, SB_CTL, arrows);
}
