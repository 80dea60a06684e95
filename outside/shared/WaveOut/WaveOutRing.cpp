/*
 * Plays sound through waveOut from a ring of prepared buffers and drives that ring in a playback
 * loop. WHDR_DONE marks a buffer free: the driver sets it when a buffer comes back, and the ring
 * sets it itself after preparing, after a reset and when the device refuses a buffer. Write fills
 * the current buffer and sends it when full or while draining; Send queues it, or while paused
 * holds it for Resume to queue in order. Collect recounts the buffers at the device and counts
 * underruns. PlayThroughWaveOut feeds the ring from a callback, adds silence, drains, and watches
 * for a device that stops moving. ReleaseAside drops an object on a thread of its own.
 */
#include "WaveOutRing.h"

#include "DeviceWatch.h"

#include <algorithm>
#include <cstring>

namespace {

struct Aside {
    std::shared_ptr<void> object;
    HMODULE module = nullptr;
};

// Takes ownership of the Aside, releases the object first, and only then drops the module
// reference while exiting, so this thread's code stays loaded until it is done.
DWORD WINAPI ReleaseAsideThread(void* param)
{
    auto aside = std::unique_ptr<Aside>(static_cast<Aside*>(param));
    const HMODULE module = aside->module;
    aside.reset();
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

} // namespace

void ReleaseAside(std::shared_ptr<void> object)
{
    if (!object)
        return;
    auto aside = std::make_unique<Aside>();
    // The extra reference is taken on the module holding the thread's code; on failure the object
    // is released here on the calling thread as the parameter goes out of scope.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ReleaseAsideThread),
                            &aside->module))
        return;
    aside->object = std::move(object);
    // From here on the thread owns the Aside.
    if (HANDLE thread = CreateThread(nullptr, 0, ReleaseAsideThread, aside.get(), 0, nullptr)) {
        aside.release();
        CloseHandle(thread);
        return;
    }
    // Without a thread the reference is given back, and the object is released here when aside
    // goes out of scope.
    FreeLibrary(aside->module);
}

WaveOutRing::~WaveOutRing()
{
    // The reset returns every queued buffer, so each can be unprepared before the device is
    // closed.
    if (m_handle) {
        waveOutReset(m_handle);
        for (WAVEHDR& h : m_headers)
            if (h.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(m_handle, &h, sizeof(h));
        waveOutClose(m_handle);
    }
    if (m_event)
        CloseHandle(m_event);
}

MMRESULT WaveOutRing::Open(UINT device, const WAVEFORMATEX& format, size_t frames, int count, bool paused)
{
    // Auto-reset event the device signals as buffers come back; PlayThroughWaveOut waits on it
    // through WaitHandle.
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        return MMSYSERR_NOMEM;
    m_frameBytes = format.nBlockAlign;
    m_rate = format.nSamplesPerSec;
    // 8-bit PCM is unsigned, so its silence is 0x80; every other format is silent at 0.
    m_silenceByte = format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 8 ? 0x80 : 0;
    m_frames = std::max<size_t>(1, frames);
    MMRESULT r = waveOutOpen(&m_handle, device, &format, reinterpret_cast<DWORD_PTR>(m_event), 0, CALLBACK_EVENT);
    // A device that refuses the format is retried through the wave mapper.
    if (r != MMSYSERR_NOERROR && device != WAVE_MAPPER)
        r = waveOutOpen(&m_handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(m_event), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        m_handle = nullptr;
        return r;
    }
    if (paused) {
        waveOutPause(m_handle);
        m_paused = true;
    }
    // At least one buffer, each holding at least one frame.
    m_data.assign(static_cast<size_t>(std::max(1, count)), std::vector<uint8_t>(m_frames * m_frameBytes));
    m_headers.assign(m_data.size(), WAVEHDR{});
    for (size_t i = 0; i < m_headers.size(); ++i) {
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data[i].data());
        m_headers[i].dwBufferLength = static_cast<DWORD>(m_frames * m_frameBytes);
        if (waveOutPrepareHeader(m_handle, &m_headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return MMSYSERR_ERROR;
        // Marked done so that Write and Space treat every prepared buffer as free.
        m_headers[i].dwFlags |= WHDR_DONE;
    }
    return MMSYSERR_NOERROR;
}

// Free room in frames: done buffers times their size, less what the current buffer already holds.
// With four buffers of 1024 frames, three done and 100 filled, that is 3 * 1024 - 100 = 2972.
size_t WaveOutRing::Space()
{
    Collect();
    size_t free = 0;
    for (const WAVEHDR& h : m_headers)
        if (h.dwFlags & WHDR_DONE)
            ++free;
    return free * m_frames - m_fill;
}

// Stops at the first buffer still at the device, leaving the rest unwritten and uncounted, so
// callers keep count within Space.
void WaveOutRing::Write(const void* frames, size_t count)
{
    const uint8_t* from = static_cast<const uint8_t*>(frames);
    while (count > 0) {
        WAVEHDR& h = m_headers[m_next];
        if (!(h.dwFlags & WHDR_DONE))
            return;
        const size_t n = std::min(count, m_frames - m_fill);
        memcpy(m_data[m_next].data() + m_fill * m_frameBytes, from, n * m_frameBytes);
        m_fill += n;
        from += n * m_frameBytes;
        count -= n;
        m_written += static_cast<LONGLONG>(n);
        // While draining, each piece is sent at once, even a partial buffer.
        if (m_fill == m_frames || m_draining)
            Send();
    }
}

// Frames played since the last Reset, clamped to 0 through the frames written; a failed position
// query gives 0.
LONGLONG WaveOutRing::Played()
{
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    if (waveOutGetPosition(m_handle, &t, sizeof(t)) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES)
        return 0;
    const LONGLONG played = static_cast<LONGLONG>(t.u.sample) - m_positionBase;
    return std::max<LONGLONG>(0, std::min(played, m_written));
}

MMRESULT WaveOutRing::Pause()
{
    m_paused = true;
    return waveOutPause(m_handle);
}

// The held buffers are the m_held ones before m_next: with four buffers, m_next 1 and two held, it
// queues buffer 3 and then buffer 0.
void WaveOutRing::Resume()
{
    m_paused = false;
    if (m_held > 0) {
        // In their order; a device that forgot its pause starts on the first, the others follow
        // within the same moment (paused again first, it started some 10 ms later).
        const size_t n = m_headers.size();
        for (size_t i = (m_next + n - static_cast<size_t>(m_held)) % n; m_held > 0; i = (i + 1) % n, --m_held)
            Queue(m_headers[i]);
    }
    waveOutRestart(m_handle);
}

void WaveOutRing::Reset()
{
    waveOutReset(m_handle);
    // The ring's pause is put back on the device after the reset.
    if (m_paused)
        waveOutPause(m_handle);
    // Buffers the reset returned, and any held ones, are free again.
    for (WAVEHDR& h : m_headers)
        h.dwFlags |= WHDR_DONE;
    m_fill = 0;
    m_written = 0;
    m_queued = 0;
    m_held = 0;
    m_draining = false;
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    // Played subtracts this base, so counting starts from 0 after a reset.
    m_positionBase = waveOutGetPosition(m_handle, &t, sizeof(t)) == MMSYSERR_NOERROR ? t.u.sample : 0;
}

void WaveOutRing::SetDraining(bool draining)
{
    m_draining = draining;
    if (draining && m_fill > 0)
        Send();
}

// True only when nothing is at the device, nothing is held and the current buffer is empty.
bool WaveOutRing::Drained()
{
    Collect();
    return m_queued == 0 && m_held == 0 && m_fill == 0;
}

void WaveOutRing::Send()
{
    WAVEHDR& h = m_headers[m_next];
    // The length is what was filled, so a partial last buffer plays only its own frames.
    h.dwBufferLength = static_cast<DWORD>(m_fill * m_frameBytes);
    h.dwFlags &= ~WHDR_DONE;
    if (m_paused)
        ++m_held;
    else
        Queue(h);
    m_fill = 0;
    m_next = (m_next + 1) % m_headers.size();
}

void WaveOutRing::Queue(WAVEHDR& h)
{
    // A refused buffer is marked free again so Write can reuse it.
    if (waveOutWrite(m_handle, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        h.dwFlags |= WHDR_DONE;
    else
        ++m_queued;
}

void WaveOutRing::Collect()
{
    // Buffers not done less the held ones are those at the device.
    int queued = -m_held;
    for (const WAVEHDR& h : m_headers)
        if (!(h.dwFlags & WHDR_DONE))
            ++queued;
    // An underrun is counted when buffers were at the device, none are now, and the ring is
    // neither paused nor draining.
    if (m_queued > 0 && queued == 0 && !m_paused && !m_draining)
        ++m_underruns;
    m_queued = queued;
}

// Plays whatever fill supplies (frames written into the buffer, 0 at the end), then silence, until
// every buffer has come back, and returns true. It returns false when stop is signalled, after a
// reset, or when the device is taken as lost, without a reset; deviceLost tells which.
bool PlayThroughWaveOut(WaveOutRing& ring, size_t blockFrames, const std::function<size_t(void*, size_t)>& fill,
                        HANDLE stop, bool* deviceLost)
{
    if (deviceLost)
        *deviceLost = false;
    DeviceWatch watch;
    // A buffer comes back once the device counts it played, which runs ahead of the speakers by
    // the sound server's buffering (60-105 ms): silence follows the last sound, longer than
    // that, so that the end is heard before the reset drops what the server still holds.
    constexpr DWORD kTailMs = 200;
    std::vector<uint8_t> block;
    bool ended = false;
    size_t tail = 0;
    // Started on its first buffer, the device plays it while the next ones are still being
    // filled, and the sound server runs dry and skips a piece of the start: it starts once the
    // first pass has queued all the ring takes.
    ring.Pause();
    bool started = false;
    bool draining = false;
    for (;;) {
        while (!draining) {
            const size_t space = std::min(ring.Space(), blockFrames);
            if (space == 0)
                break;
            // The block only grows, to the largest request seen.
            block.resize(std::max(block.size(), space * ring.FrameBytes()));
            size_t got = 0;
            if (!ended) {
                got = fill(block.data(), space);
                if (got == 0) {
                    ended = true;
                    // At 48000 Hz the tail is 48000 * 200 / 1000 = 9600 frames of silence.
                    tail = size_t(ring.Rate()) * kTailMs / 1000;
                }
            }
            if (ended) {
                got = std::min(space, tail);
                std::memset(block.data(), ring.SilenceByte(), got * ring.FrameBytes());
                tail -= got;
            }
            if (got)
                ring.Write(block.data(), got);
            if (ended && tail == 0) {
                draining = true;
                ring.SetDraining(true);
            }
        }
        if (!started) {
            started = true;
            ring.Resume();
            watch.Restart(GetTickCount());
        }
        // The end is heard once every buffer has come back.
        if (draining && ring.Drained())
            break;
        HANDLE waits[2];
        DWORD count = 0;
        if (stop)
            waits[count++] = stop;
        waits[count++] = ring.WaitHandle();
        // stop comes first, so WAIT_OBJECT_0 means stop whenever it is given. The 500 ms timeout
        // lets the watch run even when no buffer comes back.
        if (WaitForMultipleObjects(count, waits, FALSE, 500) == WAIT_OBJECT_0 && stop) {
            ring.Reset();
            return false;
        }
        const LONGLONG played = ring.Played();
        // Not reset: a server that has stopped answering would hold the reset until it answers.
        if (watch.Lost(played, ring.Written() > played, GetTickCount(), kDeviceLostMs)) {
            if (deviceLost)
                *deviceLost = true;
            return false;
        }
    }
    ring.Reset();
    return true;
}
