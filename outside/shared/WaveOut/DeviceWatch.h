// DeviceWatch: tells a sound device that has gone away while in use. When the sound server
// behind the wave devices goes (killed, or its sink unloaded), the devices report no error: the
// played or captured count stands still and no buffer comes back. A count that stands still
// for longer than the limit while the device should be moving is taken as the device lost.
#pragma once
#include <windows.h>

class DeviceWatch {
public:
    // The wait starts afresh at now (a device opened, reset or restarted).
    void Restart(DWORD now)
    {
        m_known = false;
        m_timed = true;
        m_since = now;
    }
    // count: what the device has played or captured so far; moving: whether it should be
    // moving now (running, with something queued). True once the count has stood still while
    // moving for more than limitMs (ms of GetTickCount).
    bool Lost(LONGLONG count, bool moving, DWORD now, DWORD limitMs)
    {
        if (!moving || !m_timed || (m_known && count != m_count)) {
            m_timed = true;
            m_since = now;
        }
        m_known = true;
        m_count = count;
        return moving && now - m_since > limitMs;
    }

private:
    LONGLONG m_count = 0;
    DWORD m_since = 0;
    bool m_known = false;
    bool m_timed = false;
};

// How long a device may stand still before it is taken as lost: the sound server's devices
// move every 10 to 15 ms, and a busy machine holds them up for a few hundred at most.
constexpr DWORD kDeviceLostMs = 3000;
// Wine's capture delivers its first block 1.3 to 1.8 s after the start.
constexpr DWORD kFirstCaptureLostMs = 8000;
