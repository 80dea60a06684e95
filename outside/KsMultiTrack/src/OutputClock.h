// OutputClock: an output's played count between the steps in which the device moves it. The
// sound server's devices advance their count every 10 to 15 ms from a thread of the program's
// own; on a busy machine that thread runs late, its count stops for up to hundreds of ms and
// then moves one step at a time, while the server plays on in real time. So the count is read
// against the wall clock: while running, the count keeps to a line of one frame per frame's
// time, and the most advanced reading of the last second (once the start has settled) places
// that line. A reading behind the line is taken forward to it, by at most `most` frames (what
// the server holds past the count); without a settled line, by the time since the count last
// moved, at most one step's worth. A pause keeps the count where it was when the output stopped.
#pragma once
#include <windows.h>

#include <algorithm>
#include <deque>

class OutputClock {
public:
    // The count for a raw reading of the device now; never less than an earlier one while running.
    LONGLONG Read(LONGLONG raw, DWORD rate, LONGLONG most) { return ReadAt(raw, rate, most, Ticks(), Frequency()); }
    // The same at time now of a clock of frequency ticks per second.
    LONGLONG ReadAt(LONGLONG raw, DWORD rate, LONGLONG most, LONGLONG now, LONGLONG frequency)
    {
        if (m_frozen)
            return m_frozenAt;
        const LONGLONG behind = Behind(raw, rate, now, frequency);
        const LONGLONG sinceStep = std::min((now - m_since) * rate / frequency, Step(rate));
        m_last =
            std::max(m_last, raw + std::clamp<LONGLONG>(std::max(behind, sinceStep), 0, std::max<LONGLONG>(0, most)));
        return m_last;
    }
    // The output has just stopped (paused) with its count at raw, written frames given to it:
    // the count holds where the sound stopped until Thaw. The server stops on a step of the
    // count, so only what the count lags behind its line by more than a step is added, and
    // never past what the server was given (a late writer leaves it less than it can hold).
    void Stop(LONGLONG raw, LONGLONG written, DWORD rate, LONGLONG most)
    {
        StopAt(raw, written, rate, most, Ticks(), Frequency());
    }
    void StopAt(LONGLONG raw, LONGLONG written, DWORD rate, LONGLONG most, LONGLONG now, LONGLONG frequency)
    {
        const LONGLONG late = m_frozen ? 0 : Behind(raw, rate, now, frequency) - Step(rate);
        Freeze(raw + std::clamp<LONGLONG>(late, 0, std::max<LONGLONG>(0, std::min(most, written - raw))));
    }
    // The output stopped (paused) or goes on: the count holds still at stoppedAt in between.
    void Freeze(LONGLONG stoppedAt)
    {
        m_frozenAt = stoppedAt;
        m_frozen = true;
    }
    void Thaw(LONGLONG raw) { ThawAt(raw, Ticks()); }
    void ThawAt(LONGLONG raw, LONGLONG now)
    {
        const bool wasFrozen = m_frozen;
        m_frozen = false;
        Start(raw, now);
        // Shown at the pause, the position does not go back when the sound goes on.
        if (wasFrozen)
            m_last = std::max(raw, m_frozenAt);
    }
    void Reset()
    {
        m_frozen = false;
        m_raw = -1;
        m_base = -1;
        m_last = 0;
        m_line.clear();
    }

private:
    static constexpr int kMostStepMs = 15;
    // A start's first steps come late or early by up to 30 ms before they keep time.
    static constexpr int kSettleMs = 200;
    // Long enough to bridge a stopped count, short enough that the device's clock cannot
    // drift from the wall clock within it.
    static constexpr int kWindowMs = 1000;

    struct Reading {
        LONGLONG ticks;
        LONGLONG offset;
    };

    static LONGLONG Step(DWORD rate) { return static_cast<LONGLONG>(rate) * kMostStepMs / 1000; }
    // Notes a reading; how far the line of the last window lies past raw (0 until the start
    // has settled).
    LONGLONG Behind(LONGLONG raw, DWORD rate, LONGLONG now, LONGLONG frequency)
    {
        if (m_base < 0)
            Start(raw, now);
        if (raw != m_raw) {
            m_raw = raw;
            m_since = now;
        }
        if ((now - m_base) * 1000 < kSettleMs * frequency)
            return 0;
        // The line through a reading: where it puts the count at the base time.
        const LONGLONG elapsed = (now - m_base) * rate / frequency;
        const LONGLONG offset = raw - elapsed;
        while (!m_line.empty() && m_line.back().offset <= offset)
            m_line.pop_back();
        m_line.push_back({now, offset});
        while ((now - m_line.front().ticks) * 1000 > kWindowMs * frequency)
            m_line.pop_front();
        return m_line.front().offset + elapsed - raw;
    }
    void Start(LONGLONG raw, LONGLONG now)
    {
        m_raw = raw;
        m_since = now;
        m_base = now;
        m_last = raw;
        m_line.clear();
    }
    static LONGLONG Ticks()
    {
        LARGE_INTEGER t;
        ::QueryPerformanceCounter(&t);
        return t.QuadPart;
    }
    static LONGLONG Frequency()
    {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }

    LONGLONG m_raw = -1;
    LONGLONG m_since = 0;
    LONGLONG m_base = -1;
    LONGLONG m_last = 0;
    LONGLONG m_frozenAt = 0;
    bool m_frozen = false;
    // Readings of the last window, most advanced line first.
    std::deque<Reading> m_line;
};
