/*
 * Gathers what the audio devices need from the settings, compares the output part of two such
 * readings, and looks up waveOut and waveIn device ids by product name. It also builds the PCM
 * format both directions open with and turns waveOut or waveIn open failures into the engine's
 * codes. OpenAudioOutput then hands the settings to the DirectSound or waveOut back end, as the
 * directSound flag says.
 */
#include "AudioDevices.h"

#include "Settings.h"

#include <algorithm>
#include <cstring>

namespace {

std::string Setting(const char* name)
{
    std::string text;
    GetSettingStringDefault(name, &text);
    return text;
}

// A device's product name holds at most MAXPNAMELEN - 1 characters, so only that many are
// compared. A longer setting matches only a device whose name fills the whole field, as it would
// if cut short. An empty name never matches, so the lookups fall back to WAVE_MAPPER.
bool SameName(const char* device, const std::string& name)
{
    return !name.empty() && strncmp(device, name.c_str(), MAXPNAMELEN - 1) == 0 &&
           (name.size() < MAXPNAMELEN || strlen(device) == MAXPNAMELEN - 1);
}

} // namespace

DeviceSettings DeviceSettings::Read()
{
    DeviceSettings s;
    s.directSound = GetSettingIntDefault("DirectSoundUse") != 0;
    s.directSoundDevice = Setting("DirectSoundDevice");
    s.directSoundBufferMs = GetSettingIntDefault("DirectSoundBufferLength");
    s.directSoundExtensible = GetSettingIntDefault("DirectSoundEnableExTensible") != 0;
    s.waveOutDevice = Setting("WaveOutDevice");
    s.waveOutBufferMs = GetSettingIntDefault("WaveOutBufferLength");
    s.waveOutBufferCount = GetSettingIntDefault("WaveOutBufferCount");
    s.waveOutExtensible = GetSettingIntDefault("WaveOutEnableExTensible") != 0;
    s.waveInDevice = Setting("WaveInDevice");
    // The setting counts tenths of a second, clamped to 5..50. For example, 20 gives 2000 ms, and
    // 3 is raised to 5, giving 500 ms.
    s.waveInBufferMs = std::clamp(GetSettingIntDefault("WaveInBufferCount"), 5, 50) * 100;
    s.waveInOffsetMs = std::clamp(GetSettingIntDefault("WaveInOffset"), 0, 1000);
    s.waveInExtensible = GetSettingIntDefault("WaveInUseExTensible") != 0;
    s.asio = GetSettingIntDefault("AsioUse") != 0;
    return s;
}

bool SameOutputSettings(const DeviceSettings& a, const DeviceSettings& b)
{
    if (a.directSound != b.directSound)
        return false;
    // Only the active back end's fields are compared: with DirectSound on, differing waveOut
    // fields still count as the same output.
    if (a.directSound)
        return a.directSoundDevice == b.directSoundDevice && a.directSoundBufferMs == b.directSoundBufferMs &&
               a.directSoundExtensible == b.directSoundExtensible;
    return a.waveOutDevice == b.waveOutDevice && a.waveOutBufferMs == b.waveOutBufferMs &&
           a.waveOutBufferCount == b.waveOutBufferCount && a.waveOutExtensible == b.waveOutExtensible;
}

UINT FindWaveOutDevice(const std::string& name)
{
    UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && SameName(caps.szPname, name))
            return i;
    }
    // No device with a matching name, or an empty name: the system's default mapper is used.
    return WAVE_MAPPER;
}

UINT FindWaveInDevice(const std::string& name)
{
    UINT count = waveInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && SameName(caps.szPname, name))
            return i;
    }
    return WAVE_MAPPER;
}

WAVEFORMATEXTENSIBLE PcmFormat(DWORD rate, WORD channels, WORD bits, bool extensible, bool isFloat)
{
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = WAVE_FORMAT_PCM;
    f.Format.nChannels = channels;
    f.Format.nSamplesPerSec = rate;
    f.Format.wBitsPerSample = bits;
    // For example, stereo at 16 bits gives 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
    f.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
    // Beyond 16 bits or two channels the plain PCM tag is not used. Any count above two channels
    // gets the 5.1 speaker mask.
    if (extensible || bits > 16 || channels > 2) {
        f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        // cbSize counts the bytes that follow the WAVEFORMATEX header.
        f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        f.Samples.wValidBitsPerSample = bits;
        f.dwChannelMask = channels == 1   ? SPEAKER_FRONT_CENTER
                          : channels == 2 ? (SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT)
                                          : KSAUDIO_SPEAKER_5POINT1;
        // KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT, kept here rather than linked from a GUID library.
        f.SubFormat =
            GUID{isFloat ? 0x00000003u : 0x00000001u, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    }
    return f;
}

HRESULT WaveOpenError(MMRESULT result, bool playback)
{
    switch (result) {
    case MMSYSERR_ALLOCATED:
        return static_cast<HRESULT>(0x83E80835);
    case MMSYSERR_BADDEVICEID:
    case MMSYSERR_NODRIVER:
        return static_cast<HRESULT>(0x83E80836);
    case MMSYSERR_NOMEM:
        return E_OUTOFMEMORY;
    default:
        // Any other failure gets a separate code for playback and for recording.
        return static_cast<HRESULT>(playback ? 0x83E803EA : 0x83E8083F);
    }
}

std::unique_ptr<AudioOutput> OpenAudioOutput(const DeviceSettings& settings, DWORD rate, WORD channels, HWND window,
                                             bool startPaused, HRESULT* hr)
{
    return settings.directSound ? OpenDirectSoundOutput(settings, rate, channels, window, startPaused, hr)
                                : OpenWaveOutput(settings, rate, channels, startPaused, hr);
}
