// The Controller's measuring side: the position and remaining-time counters, the recording
// device and its sound-card volume, input monitoring, and the objects a recording starts with.
#include "NyControlView.h"

#include "AudioFormat.h"
#include "ChunkFile.h"
#include "CommandSupport.h"
#include "DiskSpaceInfo.h"
#include "DocumentHost.h"
#include "FileCommands.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "NyException.h"
#include "Settings.h"
#include "TaggedInterface.h"
#include "TempFilePaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mmsystem.h>

namespace {

constexpr int kRecordChannelLimit = 6;

// Turns a failed HRESULT into a thrown CNyException, so each step of PrepareRecording below ends
// the whole preparation at the first failure; success codes, S_FALSE among them, pass through.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw CNyException(hr);
}

} // namespace

TakeDescription MakeTakeDescription(const char* documentPath, uint32_t documentValue, uint32_t rate, uint16_t bits,
                                    uint16_t channels)
{
    // The zero start matters: every byte not written below stays zero, so a path shorter than its
    // 128-byte room is terminated and unused fields read as zero.
    TakeDescription d{};
    std::memcpy(d.bytes + 0, "5.00", 4);
    std::memcpy(d.bytes + 32, "J", 1);
    std::memcpy(d.bytes + 64, "R4", 2);
    if (documentPath) {
        // 128 bytes of room: a longer path is cut so that the terminator stays inside.
        const size_t length = std::min<size_t>(std::strlen(documentPath), 127);
        std::memcpy(d.bytes + 96, documentPath, length);
    }
    // The four trailing fields fill bytes 484 to 495 in the machine's byte order, leaving 496 to
    // 499 zero; the path room (96 to 223) and the journal path written by PrepareRecording at 224
    // stay below 484.
    std::memcpy(d.bytes + 484, &documentValue, 4);
    std::memcpy(d.bytes + 488, &rate, 4);
    std::memcpy(d.bytes + 492, &bits, 2);
    std::memcpy(d.bytes + 494, &channels, 2);
    return d;
}

// ---- counters

void CNyControlView::DrawCounter(CDC* dc)
{
    // Nothing is drawn before the digit font exists, so calls made before the pane is set up do
    // nothing.
    if (!dc || !m_positionFont)
        return;
    // Whole and hundredths from the integer time: through a double, 2.13 s read 2.12.
    const int64_t units =
        m_view ? m_view->SamplesToTime(m_counterPosition) : m_counterPosition * 10000 / int64_t(m_defaultRate);
    // units are ten-thousandths of a second: 21300 gives whole 2 and hundredths 1300 / 100 = 13,
    // "00:00:02.13"; without a view, 44100 samples at 44100 Hz give 10000, "00:00:01.00".
    const int64_t whole = units / 10000;
    const int hundredths = int(units % 10000 / 100);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(whole / 3600), int(whole / 60 % 60), int(whole % 60),
                  hundredths);
    const int x = m_compact ? 13 : 11;
    const int y = m_compact ? 8 : 11;
    m_positionFont->DrawText(dc, x, y, text);
}

void CNyControlView::ResetCounter(bool toZero)
{
    // With toZero false the counter follows the engine: the recorder's position is preferred while
    // monitoring or recording holds it, else the play status; with neither, position stays 0.
    if (toZero) {
        m_counterPosition = 0;
    } else {
        LONGLONG position = 0;
        if (m_recorder)
            m_recorder->GetPosition(&position);
        else if (m_status)
            m_status->GetPosition(&position);
        m_counterPosition = position;
    }
    // The counter is also redrawn at once when the window exists, not left for the next paint.
    if (m_hWnd) {
        CClientDC dc(m_hWnd);
        DrawCounter(&dc);
    }
}

std::string CNyControlView::RemainingText()
{
    uint32_t rate = 0;
    uint16_t bits = 0, channels = 0;
    // Without a document engine, or when one of its format queries fails, the time is measured in
    // the document's format (or 44100 Hz, 16 bits), always with two channels.
    if (!GetRecordFormat(&rate, &bits, &channels))
        GetDefaultRecordFormat(&rate, &bits, &channels);
    AudioFormat format;
    format.Set(rate, bits, channels);
    const int64_t bytes = GetRecordableBytes();
    int64_t seconds = format.FramesToTime(format.BytesToFrames64(bytes)) / 10000000;
    // A full drive shows 0:00:00; while the record status is 2 the drive-full code is posted once
    // to the engine-end handler, and m_endNotice keeps later calls from posting it again.
    if (seconds <= 0) {
        if (GetRecordStatus() == 2 && !m_endNotice && m_hWnd) {
            ::PostMessageA(m_hWnd, kMsgPlayEnd, static_cast<WPARAM>(kErrRecordDriveFull), 0);
            m_endNotice = 1;
        }
        seconds = 0;
    }
    // Nine cells hold 999:59:59; a longer time lost its last digits ("2065:41:1").
    seconds = std::min<int64_t>(seconds, 1000 * 3600 - 1);
    CString pattern;
    // The pattern comes from string resource 20217, with the built-in pattern only when the
    // resource is missing.
    if (!pattern.LoadString(20217))
        pattern = "%d:%02d:%02d";
    char inner[64];
    std::snprintf(inner, sizeof inner, pattern.GetString(), int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
    char text[64];
    // "%9.9s" pads a short text on the left to nine cells and cuts a longer one to its first nine
    // characters.
    std::snprintf(text, sizeof text, "%9.9s", inner);
    return text;
}

void CNyControlView::UpdateCounter(CDC* dc)
{
    const std::string text = RemainingText();
    // RemainingText runs even without the font, so its one-time drive-full post still happens.
    if (!m_remainingFont)
        return;
    const int x = m_compact ? 213 : 307;
    const int y = m_compact ? 68 : 97;
    // A given dc is drawn into; without one the window's client area is used, and with no window
    // nothing is drawn.
    if (dc) {
        m_remainingFont->DrawText(dc, x, y, text.c_str());
    } else if (m_hWnd) {
        CClientDC client(m_hWnd);
        m_remainingFont->DrawText(&client, x, y, text.c_str());
    }
}

int64_t CNyControlView::GetRecordableBytes()
{
    DiskSpaceInfo info;
    // The free space is that of the temp-file folder, where the takes are written; RecordableBytes
    // combines it with the recording state, the bytes recorded so far and m_recordBase.
    info.Query(TempFilePaths().GetFolder());
    LONGLONG recorded = 0;
    if (m_recorder)
        m_recorder->GetRecordedBytes(&recorded);
    return RecordableBytes(info, IsRecording(), recorded, m_recordBase);
}

// ---- recording format

bool CNyControlView::GetRecordFormat(uint32_t* rate, uint16_t* bits, uint16_t* channels)
{
    IMtTrackSet* engine = DocumentEngine();
    if (!engine)
        return false;
    DWORD r = 0;
    WORD b = 0, c = 0;
    // The outputs are written only after all three queries succeed, so a false return leaves the
    // caller's values untouched.
    if (FAILED(engine->GetSamplesPerSec(&r)) || FAILED(engine->GetBitsPerSample(&b)) ||
        FAILED(engine->GetRecordChannels(&c)))
        return false;
    *rate = r;
    *bits = b;
    *channels = c;
    return true;
}

void CNyControlView::GetDefaultRecordFormat(uint32_t* rate, uint16_t* bits, uint16_t* channels)
{
    if (CNyMultiTrackDoc* doc = Document()) {
        *rate = doc->GetSamplesPerSec();
        *bits = doc->GetBitsPerSample();
        *channels = 2;
        return;
    }
    *rate = m_defaultRate;
    *bits = 16;
    *channels = 2;
}

void CNyControlView::CheckRecordFormat()
{
    uint32_t rate = 0;
    uint16_t bits = 0, channels = 0;
    if (!GetRecordFormat(&rate, &bits, &channels))
        GetDefaultRecordFormat(&rate, &bits, &channels);
    // Monitoring runs in the format it started with: a new depth restarts it.
    const uint32_t wanted = bits;
    if (wanted == m_requestedBits)
        return;
    m_requestedBits = wanted;
    if (!m_monitoring || IsRecording())
        return;
    // The first call finds monitoring on and turns it off; the second starts it again in the new
    // depth, and a failure of that start goes to MonitoringFailed.
    SetupMonitoring(); // off
    MonitoringFailed(SetupMonitoring());
}

// ---- monitoring

HRESULT CNyControlView::SetupMonitoring()
{
    // With no view, no engine or a recording running, the toggle changes nothing and reports
    // success.
    if (!m_view || !m_engine || IsRecording())
        return S_OK;
    ComRef<IMtSourceLink> link;
    HRESULT hr = m_engine->QueryInterface(__uuidof(IMtSourceLink), link.OutVoid());
    if (FAILED(hr))
        return hr;
    // SetupMonitoring toggles: when on it turns monitoring off, drops the recorder interface and
    // clears the document engine's monitoring.
    if (m_monitoring) {
        m_monitoring = 0;
        m_recorder.Reset();
        if (IMtTrackSet* engine = DocumentEngine())
            link->SetMonitoring(engine, 0);
        return S_OK;
    }
    m_monitoring = 1;
    hr = link->SetMonitoring(DocumentEngine(), 1);
    if (FAILED(hr))
        return hr;
    // The recorder interface is fetched anew after monitoring starts; ResetCounter and
    // GetRecordableBytes read their positions and byte counts from it.
    m_recorder.Reset();
    hr = m_engine->QueryInterface(__uuidof(IMtRecorder), m_recorder.OutVoid());
    if (FAILED(hr))
        return hr;
    if (m_mixer)
        m_mixer->StartMeterTimer();
    return S_OK;
}

void CNyControlView::ToggleMonitoring()
{
    MonitoringFailed(SetupMonitoring());
}

void CNyControlView::UpdateMonitoring()
{
    // Monitoring follows the armed tracks only with several inputs (an ASIO driver), which
    // this program does not drive.
}

// ---- recording device

void CNyControlView::EnumWaveInDevices()
{
    m_recordVolumeControl = DWORD(-1);
    std::string wanted;
    // An empty setting keeps the wave mapper; a name is matched on its first 32 characters, the
    // size of szPname, and a name no device has also falls back to the mapper.
    GetSettingString("Settings", "WaveInDevice", "", &wanted);
    // Without a recording device there is nothing to open: the wave mapper's open would only
    // fail, after starting the sound system's device thread (about 9 ms of such a start).
    const UINT count = waveInGetNumDevs();
    if (count == 0)
        return;
    UINT device = WAVE_MAPPER;
    if (!wanted.empty()) {
        for (UINT i = 0; i < count; ++i) {
            WAVEINCAPSA caps{};
            if (waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                std::strncmp(caps.szPname, wanted.c_str(), 32) == 0) {
                device = i;
                break;
            }
        }
    }
    // 16-bit stereo at 44100 Hz: 44100 * 4 = 176400 bytes a second, four bytes a frame; the device
    // is opened only to get a handle that the mixer is opened by, and closed right after.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEIN in = nullptr;
    if (waveInOpen(&in, device, &format, 0, 0, WAVE_ALLOWSYNC) != MMSYSERR_NOERROR)
        return;
    m_mixerDevice.Close();
    m_mixerDevice.Open(reinterpret_cast<UINT_PTR>(in), MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                       reinterpret_cast<DWORD_PTR>(m_hWnd), 0, MIXER_OBJECTF_HWAVEIN | CALLBACK_WINDOW);
    waveInClose(in);
    MSG msg;
    // Messages waiting in this thread's queue are dispatched here, before the mixer's lines are
    // read.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (!m_mixerDevice.IsOpen() || m_mixerDevice.ReadSourceList() != 0)
        return;
    // Only the first selected source is looked at; the loop ends after it whether or not a line of
    // the same name gave a control id.
    for (const MixerSourceItem& source : m_mixerDevice.SourceItems()) {
        if (!source.selected)
            continue;
        if (m_mixerDevice.ReadLines() == 0)
            for (const MixerLineRecord& line : m_mixerDevice.Lines())
                if (std::strncmp(line.name, source.name, MIXER_LONG_NAME_CHARS) == 0) {
                    m_recordVolumeControl = line.controlId;
                    break;
                }
        break;
    }
}

LRESULT CNyControlView::OnMixerChange()
{
    // Without a known volume control a change message is ignored.
    if (m_recordVolumeControl == DWORD(-1))
        return 0;
    EnumWaveInDevices();
    const DWORD control = m_recordVolumeControl;
    const int volume = GetRecordVolume();
    // The record strip's fader must not write the value back to the card.
    m_recordVolumeControl = DWORD(-1);
    if (m_mixer)
        m_mixer->SetRecordLevel(volume);
    m_recordVolumeControl = control;
    return 0;
}

void CNyControlView::ReloadDeviceSettings()
{
    EnumWaveInDevices();
    if (m_mixer) {
        m_mixer->RefreshRecordStrip();
        m_mixer->InvalidateAll();
    }
    CheckRecordFormat();
    UpdateMonitoring();
    UpdateCounter(nullptr);
    if (!m_engine)
        return;
    ComRef<IMtDeviceWindow> device;
    if (SUCCEEDED(m_engine->QueryInterface(__uuidof(IMtDeviceWindow), device.OutVoid())))
        device->SetMainWindow(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
}

void CNyControlView::SetRecordVolume(int value)
{
    if (m_recordVolumeControl == DWORD(-1))
        return;
    // 0 to 10000 maps onto 0 to 65535: 5000 * 6.5535 = 32767.5, stored as 32767 in both the low
    // and high words, one per channel.
    const DWORD level = DWORD(value * 6.5535) & 0xFFFF;
    m_mixerDevice.SetControlValue(m_recordVolumeControl, level | (level << 16));
}

int CNyControlView::GetRecordVolume()
{
    if (m_recordVolumeControl == DWORD(-1))
        return 0;
    DWORD packed = 0;
    if (m_mixerDevice.GetControlValue(m_recordVolumeControl, &packed) != 0)
        return 0;
    // Only the low word is read back and scaled by 10000 / 65535: 32767 gives 4999, so a set and
    // get can differ by one.
    return int((packed & 0xFFFF) * 0.15259021896696423);
}

// ---- recording objects

void CNyControlView::PrepareRecording()
{
    CNyMultiTrackDoc* doc = Document();
    if (!doc)
        throw CNyException(E_POINTER);
    ComRef<IMtRecordItems> records;
    Check(m_engine->QueryInterface(__uuidof(IMtRecordItems), records.OutVoid()));
    ComRef<IMtItemList> items;
    Check(records->GetItemList(items.Out()));
    Check(items->ResetItems(0));

    // Channels are counted as all tracks' channels, minus each track a take goes to, plus the
    // take's own channels: four stereo tracks are 8, a mono take onto one of them makes 8 - 2 + 1
    // = 7, above the limit of 6.
    int total = 0;
    for (int i = 0; i < doc->GetTrackCount(); ++i)
        total += doc->GetTrackChannels(i);
    ComRef<IUnknown> item;
    LONG trackId = -1;
    while (items->NextItem(item.Out(), &trackId) == S_OK) {
        const int index = doc->GetTrackIndex(trackId);
        // A take whose track id gives no valid index subtracts nothing; one whose info cannot be
        // read adds 0 channels.
        if (index >= 0 && index < doc->GetTrackCount())
            total -= doc->GetTrackChannels(index);
        ComRef<IMtItem> take;
        MtFileItemRecord info{};
        if (SUCCEEDED(item->QueryInterface(__uuidof(IMtItem), take.OutVoid())))
            take->GetInfo(&info);
        total += info.channels;
    }
    if (total > kRecordChannelLimit)
        throw CNyException(kErrTooManyRecordChannels);

    // The previous recording's command and take store are released before the new ones replace
    // them.
    ReleaseRecording();
    m_recordingCommand = ComRef<IEditCommand>(NewCommand<RecordingCommand>(doc, items.Get()));
    const char* path = TempFilePaths().MakeTempFileName("KVC");
    // An empty or missing temp name is reported as out of memory.
    if (!path || !*path)
        throw CNyException(E_OUTOFMEMORY);
    m_takeStore = ComRef<IJournalFile>(ComObject<IJournalFile>::Create<RecordingTakeStore>());
    if (!m_takeStore)
        throw CNyException(E_OUTOFMEMORY);
    Check(m_takeStore->Open(path));

    ComRef<IChunkFile> file;
    Check(m_takeStore->GetChunkFile(file.Out()));
    Check(file->CreateChunkById(MakeTag("KSCMKDOC"), 0));
    uint32_t rate = doc->GetSamplesPerSec();
    // Two channels are recorded in the description unless the track set reports its own record
    // channel count.
    uint16_t channels = 2;
    if (IMtTrackSet* engine = doc->GetTrackSet()) {
        WORD c = 0;
        if (SUCCEEDED(engine->GetRecordChannels(&c)))
            channels = c;
    }
    TakeDescription description =
        MakeTakeDescription(doc->GetPathName().GetString(), 0, rate, doc->GetBitsPerSample(), channels);
    // The journal of the document names it for a recovery, also when it was never saved.
    if (ComRef<IJournalFile> journal = QueryCom<IJournalFile>(doc->GetHistory()))
        journal->GetPath(reinterpret_cast<char*>(description.bytes + 224), 259);
    if (file->Write(description.bytes, sizeof description.bytes) != sizeof description.bytes)
        throw CNyException(E_FAIL);
    // The description chunk is closed before the command is saved after it in the same store.
    Check(file->Ascend());
    // The recording command itself, with its takes: after a crash the takes written so far
    // come back from here.
    ComRef<IPersistCommand> persist = QueryCom<IPersistCommand>(m_recordingCommand.Get());
    if (!persist)
        throw CNyException(E_NOINTERFACE);
    Check(persist->Save(m_takeStore.Get()));
}
