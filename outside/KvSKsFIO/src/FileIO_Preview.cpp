// Preview playback of a sound file through the default sound output, on a thread of its
// own; the end of playback is queued as an event and posted to the notify window.
#include "FileIO.h"

#include "SampleCodec.h"
#include "Sources.h"

#include "WaveOutRing.h"

#include <mmsystem.h>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kPreviewMessage = 0x536;
constexpr LONG kEventComplete = 1;
// "No playback capable device could be found."
constexpr HRESULT kNoPlaybackDevice = static_cast<HRESULT>(0x83E80450);
constexpr WORD kMostChannels = 6;

// The share of each of a file's channels in the left and right of a stereo fold-down: front
// sides to their own side, centre and back or side channels to both or their side at -3 dB, the
// low-frequency channel left out; scaled so that full-scale channels cannot clip.
std::vector<float> FoldDownGains(WORD channels, DWORD mask)
{
    static const DWORD kDefaultMasks[kMostChannels + 1] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F};
    if (mask == 0 && channels <= kMostChannels)
        mask = kDefaultMasks[channels];
    std::vector<float> gains(size_t(channels) * 2, 0.5f);
    DWORD bit = 1;
    for (WORD c = 0; c < channels; ++c) {
        while (bit && !(mask & bit))
            bit <<= 1;
        float left = 0.5f, right = 0.5f;
        switch (bit) {
        case SPEAKER_FRONT_LEFT:
        case SPEAKER_FRONT_LEFT_OF_CENTER:
            left = 1.0f, right = 0.0f;
            break;
        case SPEAKER_FRONT_RIGHT:
        case SPEAKER_FRONT_RIGHT_OF_CENTER:
            left = 0.0f, right = 1.0f;
            break;
        case SPEAKER_FRONT_CENTER:
        case SPEAKER_BACK_CENTER:
            left = right = 0.7071f;
            break;
        case SPEAKER_LOW_FREQUENCY:
            left = right = 0.0f;
            break;
        case SPEAKER_BACK_LEFT:
        case SPEAKER_SIDE_LEFT:
            left = 0.7071f, right = 0.0f;
            break;
        case SPEAKER_BACK_RIGHT:
        case SPEAKER_SIDE_RIGHT:
            left = 0.0f, right = 0.7071f;
            break;
        default:
            break;
        }
        gains[size_t(c) * 2] = left;
        gains[size_t(c) * 2 + 1] = right;
        bit <<= 1;
    }
    float sumLeft = 0, sumRight = 0;
    for (WORD c = 0; c < channels; ++c) {
        sumLeft += gains[size_t(c) * 2];
        sumRight += gains[size_t(c) * 2 + 1];
    }
    const float scale = 1.0f / std::max(1.0f, std::max(sumLeft, sumRight));
    for (float& g : gains)
        g *= scale;
    return gains;
}

// One playback: the file's frames as 16-bit PCM through the shared ring of output buffers.
class PreviewJob {
public:
    // Opens the file and the output; a device that will not open answers with its own code.
    HRESULT Open(const char* path)
    {
        HRESULT hr = Catching([&] {
            OpenSoundFile(path, -1, &m_sound);
            if (m_sound.format.channels == 0 || m_sound.format.channels > kMostChannels)
                throw CKvSSException(kErrNotSupported);
            m_source = OpenSource(path, m_sound);
        });
        if (FAILED(hr))
            return hr;
        // More than two channels are folded down to stereo: the output is a stereo one.
        const WORD channels = m_sound.format.channels;
        if (channels > 2)
            m_gains = FoldDownGains(channels, m_sound.format.channelMask);
        m_out.coding = Coding::PcmLE;
        m_out.channels = std::min<WORD>(channels, 2);
        m_out.rate = m_sound.format.rate;
        m_out.containerBits = m_out.validBits = 16;
        const MMRESULT r = m_ring.Open(WAVE_MAPPER, Pcm16Format(m_out.channels, m_out.rate), kFrames, 4, false);
        // A machine without a sound device refuses here, with the device's own text.
        if (r != MMSYSERR_NOERROR)
            return static_cast<HRESULT>(0x83EE0000u | r);
        return S_OK;
    }

    // Plays to the end (every written buffer back from the device) or until stop is set; true
    // when it played to the end. A source that fails to read stops it there and sets failure
    // to the read's code; a device that goes away under it sets lost.
    bool Play(HANDLE stop, bool* lost, HRESULT* failure)
    {
        const Storage storage = StorageOfBits(m_sound.format.EngineBits());
        const int channels = m_sound.format.channels;
        std::vector<uint8_t> in(kFrames * m_sound.format.BlockAlign());
        std::vector<uint8_t> mid(kFrames * size_t(channels) * 4);
        // Every channel as 16-bit samples, before the fold-down.
        StoredFormat wide = m_out;
        wide.channels = m_sound.format.channels;
        std::vector<int16_t> all(m_gains.empty() ? 0 : kFrames * size_t(channels));
        *failure = S_OK;
        const bool ended = PlayThroughWaveOut(
            m_ring, kFrames,
            [&](void* out, size_t frames) -> size_t {
                try {
                    const size_t got = m_source->Read(in.data(), frames);
                    uint8_t* outs[1] = {mid.data()};
                    DecodeFrames(m_sound.format, in.data(), got, storage, outs, channels);
                    if (m_gains.empty()) {
                        EncodeFrames(m_out, storage, mid.data(), got, static_cast<uint8_t*>(out));
                        return got;
                    }
                    EncodeFrames(wide, storage, mid.data(), got, reinterpret_cast<uint8_t*>(all.data()));
                    auto* stereo = static_cast<int16_t*>(out);
                    for (size_t f = 0; f < got; ++f) {
                        float left = 0, right = 0;
                        for (int c = 0; c < channels; ++c) {
                            const float v = all[f * size_t(channels) + size_t(c)];
                            left += v * m_gains[size_t(c) * 2];
                            right += v * m_gains[size_t(c) * 2 + 1];
                        }
                        stereo[f * 2] = static_cast<int16_t>(std::clamp(left, -32768.0f, 32767.0f));
                        stereo[f * 2 + 1] = static_cast<int16_t>(std::clamp(right, -32768.0f, 32767.0f));
                    }
                    return got;
                } catch (const CKvSSException& e) {
                    *failure = e.m_hr;
                    return 0;
                }
            },
            stop, lost);
        return ended && SUCCEEDED(*failure);
    }

private:
    static constexpr size_t kFrames = 8192;
    WaveOutRing m_ring;
    SoundFile m_sound;
    std::unique_ptr<SoundSource> m_source;
    StoredFormat m_out;
    // Left and right share of each channel when the file has more than two; empty otherwise.
    std::vector<float> m_gains;
};

} // namespace

HRESULT FileIO::StopPreview()
{
    if (m_preview.joinable()) {
        SetEvent(m_stop);
        m_preview.join();
    }
    if (m_stop) {
        CloseHandle(m_stop);
        m_stop = nullptr;
    }
    return S_OK;
}

HRESULT FileIO::PlayPreview(HWND notify, const char* path)
{
    StopPreview();
    {
        // An end left unread is the replaced preview's: the window would take it for this one's.
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_events.clear();
    }
    if (!path || !*path)
        return E_INVALIDARG;
    auto job = std::make_shared<PreviewJob>();
    const HRESULT hr = job->Open(path);
    if (FAILED(hr))
        return hr;
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_notify = notify;
    const HANDLE stop = m_stop;
    m_preview = std::thread([this, job, stop, notify]() mutable {
        bool lost = false;
        HRESULT failure = S_OK;
        // Nothing more is heard from a device gone, or from a file that another program cut
        // short or changed under the preview: that ends it too, with the reason. Only a stop
        // asked for ends it without a word.
        if (!job->Play(stop, &lost, &failure) && !lost && SUCCEEDED(failure))
            return;
        {
            std::lock_guard<std::mutex> guard(m_eventLock);
            m_events.emplace_back(kEventComplete, lost ? LONG_PTR(kNoPlaybackDevice) : LONG_PTR(failure));
        }
        if (notify)
            PostMessageA(notify, kPreviewMessage, 0, 0);
        // Its server may only have stopped answering: the stop that joins this thread does not
        // wait for it.
        if (lost)
            ReleaseAside(std::move(job));
    });
    return S_OK;
}

HRESULT FileIO::GetNextEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG)
{
    if (!code)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_eventLock);
    if (m_events.empty())
        return S_FALSE;
    *code = m_events.front().first;
    if (param1)
        *param1 = m_events.front().second;
    m_events.pop_front();
    if (param2)
        *param2 = 0;
    return S_OK;
}
