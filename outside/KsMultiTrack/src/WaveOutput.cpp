// The waveOut back end of the engine's output: the shared waveOut ring, 16-bit frames.
#include "AudioDevices.h"

#include "WaveOutRing.h"

#include <algorithm>
#include <vector>

namespace {

// The sound driver starts the thread that feeds the server at a device's first start, and under
// load that thread first ran 30 to 250 ms late, while the server had been given 45 ms: the first
// play of a fresh device went silent some 40 ms in. So a fresh device first plays a little
// silence, and takes sound only once that has come back, its thread running. Pauses and
// resumes asked for meanwhile apply then.
constexpr int kWarmUpMs = 10;
constexpr DWORD kMostWarmUpMs = 500;

class WaveOutput : public AudioOutput {
public:
    HRESULT Open(const DeviceSettings& s, DWORD rate, WORD channels, bool paused)
    {
        m_rate = rate;
        if (waveOutGetNumDevs() == 0)
            return static_cast<HRESULT>(0x83E80836);
        const WAVEFORMATEXTENSIBLE format = PcmFormat(rate, channels, 16, s.waveOutExtensible);
        const int count = std::clamp(s.waveOutBufferCount, 3, 20);
        m_bufferMs = std::clamp(s.waveOutBufferMs, 100, 500);
        const size_t frames = std::max<size_t>(64, static_cast<size_t>(rate) * m_bufferMs / 1000 / count);
        const MMRESULT r = m_ring.Open(FindWaveOutDevice(s.waveOutDevice), format.Format, frames, count, paused);
        if (r != MMSYSERR_NOERROR)
            return WaveOpenError(r, true);
        m_paused = paused;
        const size_t warmUp = static_cast<size_t>(rate) * kWarmUpMs / 1000;
        const std::vector<uint8_t> silence(warmUp * m_ring.FrameBytes(), m_ring.SilenceByte());
        m_ring.SetDraining(true);
        m_ring.Write(silence.data(), warmUp);
        m_ring.Resume();
        m_warmingSince = GetTickCount();
        m_warming = true;
        return S_OK;
    }

    bool Warming() override
    {
        if (m_warming && (m_ring.Drained() || GetTickCount() - m_warmingSince >= kMostWarmUpMs))
            EndWarmUp();
        return m_warming;
    }
    size_t Space() override { return m_warming ? 0 : m_ring.Space(); }
    void Write(const int16_t* frames, size_t count) override { m_ring.Write(frames, count); }
    LONGLONG Played() override { return m_warming ? 0 : m_ring.Played(); }
    LONGLONG Written() const override { return m_warming ? 0 : m_ring.Written(); }
    void Pause() override
    {
        m_paused = true;
        if (!m_warming)
            m_ring.Pause();
    }
    void Resume() override
    {
        m_paused = false;
        if (!m_warming)
            m_ring.Resume();
    }
    void Reset() override
    {
        if (m_warming)
            EndWarmUp();
        else
            m_ring.Reset();
    }
    HANDLE WaitHandle() const override { return m_ring.WaitHandle(); }
    LONG Underruns() const override { return m_ring.Underruns(); }
    int BufferMs() const override { return m_bufferMs; }
    void SetDraining(bool draining) override { m_ring.SetDraining(draining); }
    LONGLONG HeardDelay() const override { return static_cast<LONGLONG>(m_rate) * kHeardDelayMs / 1000; }
    // A stream that ended under the device refuses even a pause.
    bool Answers() override { return m_ring.Pause() == MMSYSERR_NOERROR; }

private:
    // The warm-up's silence is dropped; the device is left as the caller last asked.
    void EndWarmUp()
    {
        m_warming = false;
        m_ring.Pause();
        m_ring.Reset();
        if (!m_paused)
            m_ring.Resume();
    }

    WaveOutRing m_ring;
    bool m_paused = false;
    bool m_warming = false;
    DWORD m_warmingSince = 0;
    DWORD m_rate = 44100;
    int m_bufferMs = 200;
};

} // namespace

std::unique_ptr<AudioOutput> OpenWaveOutput(const DeviceSettings& settings, DWORD rate, WORD channels,
                                            bool startPaused, HRESULT* hr)
{
    auto out = std::make_unique<WaveOutput>();
    *hr = out->Open(settings, rate, channels, startPaused);
    return SUCCEEDED(*hr) ? std::move(out) : nullptr;
}
