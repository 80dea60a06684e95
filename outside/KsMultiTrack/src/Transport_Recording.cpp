// CTransport's recording: the input drained into one take per armed track, monitoring, and
// the takes handed over as items at the stop.
#include "TransportObject.h"

#include "Item.h"
#include "ItemList.h"
#include "KvSSException.h"

#include <algorithm>
#include <cmath>

namespace {

// Peak of one channel as a meter reads it: 0..32767, full scale 32768.
LONG PeakOf(const float* frames, size_t count, int channels, int channel)
{
    float peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(frames[i * channels + channel]));
    // Samples are interleaved, so frame i of a channel sits at i * channels + channel. A peak of
    // 0.25 gives 8192, and a peak of -1.0 gives 32768, which is held to 32767.
    return static_cast<LONG>(std::min(32767.0f, std::nearbyint(peak * 32768.0f)));
}

} // namespace

HRESULT CTransport::GetRecordedEnd(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *position = m_recordStart + (m_takes.empty() ? 0 : m_takes.front().file->Frames());
    return S_OK;
}

LONG CTransport::GetRecorderStatus()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // 0 means no input is open, 1 an input that has delivered no sound yet, 2 a recording writing
    // its takes, and 3 a live input that is not writing (monitoring, armed, or stopped by a failed
    // write).
    if (!m_in)
        return 0;
    if (!m_inputSeen)
        return 1;
    return m_writing ? 2 : 3;
}

HRESULT CTransport::GetInputLevels(LONG* left, LONG* right)
{
    if (!left || !right)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *left = m_in ? m_inputLeft : 0;
    *right = m_in ? m_inputRight : 0;
    return S_OK;
}

HRESULT CTransport::GetTakeBytes(LONGLONG* bytes)
{
    if (!bytes)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *bytes = 0;
    // The total covers every take, including one whose writes have failed.
    for (const Take& t : m_takes)
        *bytes += t.file->Bytes();
    return S_OK;
}

STDMETHODIMP CTransport::SetMonitoring(IUnknown* trackSet, LONG on)
{
    // Turning monitoring off needs no track set.
    if (!on) {
        StopMonitoring();
        return S_OK;
    }
    if (!trackSet)
        return E_POINTER;
    MtFormat format;
    HRESULT hr = S_OK;
    {
        ComRef<IMtTrackSet> set;
        hr = trackSet->QueryInterface(__uuidof(IMtTrackSet), set.OutVoid());
        if (FAILED(hr))
            return hr;
        try {
            format = RecordFormat(set.Get());
        } catch (const CKvSSException& e) {
            // RecordFormat reports a failing set by throwing, and that is turned back into its
            // HRESULT here.
            return e.m_hr;
        }
    }
    // The worker is joined before m_lock is taken and started again below, so no worker pass runs
    // while m_in is opened.
    JoinWorker();
    std::lock_guard<std::mutex> guard(m_lock);
    m_monitoring = true;
    // During a recording the input keeps the recording's format; only otherwise does the monitored
    // set's format become m_inputFormat.
    if (m_state != kRecording)
        m_inputFormat = format;
    // An input that is already open, whether the recording's or an earlier monitor's, is kept as
    // it is.
    if (!m_in) {
        DeviceSettings settings = DeviceSettings::Read();
        // With ASIO settings no input is opened here, and the call fails with kMtErrNoDevice.
        hr = settings.asio ? kMtErrNoDevice : S_OK;
        if (SUCCEEDED(hr))
            m_in = AudioInput::Open(settings, format.rate, format.channels, format.bits, &hr);
        // A freshly opened input has delivered nothing yet, and its watch starts counting from
        // now.
        m_inputSeen = false;
        m_inWatch.Restart(GetTickCount());
    }
    if (!m_in)
        m_monitoring = false;
    // Whatever else runs goes on.
    if (m_in || m_out)
        StartWorker();
    return m_in ? S_OK : hr;
}

MtFormat CTransport::RecordFormat(IMtTrackSet* set)
{
    MtFormat f;
    WORD channels = 2;
    // The channel count starts at 2 in case the set does not fill it in. Any failing query throws
    // E_UNEXPECTED: SetMonitoring catches this, and StartRecording lets it propagate.
    if (FAILED(set->GetSamplesPerSec(&f.rate)) || FAILED(set->GetBitsPerSample(&f.bits)) ||
        FAILED(set->GetRecordChannels(&channels)))
        throw CKvSSException(E_UNEXPECTED);
    f.channels = channels;
    return f;
}

HRESULT CTransport::StartRecording()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Modes 2 and 3 record; mode 3 also plays the set, which is why Refuse is asked about playback
    // and the renderer is begun below.
    if (!m_set || (m_mode != 2 && m_mode != 3))
        return E_UNEXPECTED;
    DeviceSettings settings = DeviceSettings::Read();
    HRESULT hr = Refuse(settings, m_mode == 3, true);
    if (FAILED(hr))
        return hr;
    MtFormat format = RecordFormat(m_set.Get());
    m_inputFormat = format;
    // One take per armed track, or one for a new track.
    std::vector<std::pair<LONG, WORD>> targets;
    LONG count = 0;
    m_set->GetTrackCount(&count);
    // The return codes are ignored, so a track that leaves a value unset keeps the default: not
    // armed, id -1, and the recording's channel count.
    for (LONG i = 0; i < count; ++i) {
        ComRef<IMtTrack> track;
        if (FAILED(m_set->GetTrack(i, track.Out())))
            continue;
        LONG armed = 0, id = -1;
        WORD channels = format.channels;
        track->IsRecordArmed(&armed);
        track->GetTrackId(&id);
        track->GetChannels(&channels);
        if (armed)
            targets.emplace_back(id, channels);
    }
    if (targets.empty())
        targets.emplace_back(-1, format.channels);

    LONGLONG start = 0, end = 0;
    PlayRange(&start, &end);
    m_recordStart = start;
    // The settings' input offset is converted to frames, for example 20 ms at 44100 Hz gives 882
    // frames. ReleaseTakes adds this to the device position.
    m_offsetFrames = static_cast<LONGLONG>(format.rate) * settings.waveInOffsetMs / 1000;

    // Monitoring gives way to the recording's own input.
    m_monitoring = false;
    // The monitor's input is closed so that the recording opens its own in this format.
    m_in.reset();
    if (m_mode == 3) {
        hr = m_renderer.Begin(m_set.Get(), start, end);
        if (FAILED(hr))
            return hr;
        // A recording passes reuse as false, so it never takes the output a play kept. It opens a
        // fresh output, paused until ReleaseTakes.
        hr = OpenOutput(settings, true, false);
        if (FAILED(hr)) {
            m_renderer.End();
            return hr;
        }
        m_heard = start;
    }
    m_in = AudioInput::Open(settings, format.rate, format.channels, format.bits, &hr);
    if (!m_in) {
        // When the input cannot open, the output opened above is dropped as well.
        m_out.reset();
        m_renderer.End();
        return hr;
    }
    m_inputSeen = false;
    m_items->Clear();
    for (const auto& target : targets) {
        MtFormat takeFormat = format;
        takeFormat.channels = target.second;
        Take take{target.first, std::make_unique<TakeFile>()};
        // Each take has its own track's channel count; rate and bits come from the set.
        take.file->Create(takeFormat);
        // Until Stop the list holds empty items with the takes' paths and formats.
        ComRef<CItem> item(ComObject<IMtItem>::Create<CItem>(ItemData::FromMemory(takeFormat, {}),
                                                             MakeRecord(take.file->DataPath(), takeFormat)));
        if (!item)
            throw CKvSSException(E_OUTOFMEMORY);
        m_items->AddItem(static_cast<IMtItem*>(item.Get()), target.first);
        m_takes.push_back(std::move(take));
    }
    // While armed, the takes exist but receive nothing until ReleaseTakes sets m_writing.
    m_armed = true;
    m_releaseWaits = false;
    m_writing = false;
    m_paused = m_mode == 3;
    m_endPosted = false;
    WatchAfresh();
    ArmTail();
    m_diskFullPosted = false;
    m_state = kRecording;
    StartWorker();
    return S_OK;
}

// The takes become items on their files; takes never released leave nothing.
HRESULT CTransport::FinishTakes()
{
    HRESULT hr = S_OK;
    m_items->Clear();
    // If no take got a single frame, every file is discarded and the list stays empty. Otherwise
    // every take, empty ones included, is finished and listed. The first failed add is returned,
    // and the remaining takes are still added.
    bool any = std::any_of(m_takes.begin(), m_takes.end(), [](const Take& t) { return t.file->Frames() > 0; });
    for (Take& t : m_takes) {
        if (!any) {
            t.file->Discard();
            continue;
        }
        t.file->Finish();
        MtFileItemRecord record = MakeRecord(t.file->DataPath(), t.file->Format());
        HRESULT added =
            m_items->AddFileItem(&record, t.file->DataPath().c_str(), t.file->PeakPath().c_str(), t.trackId);
        if (FAILED(added) && SUCCEEDED(hr))
            hr = added;
    }
    m_takes.clear();
    return hr;
}

// m_lock held. The take starts now, less the input's delay the settings give.
void CTransport::ReleaseTakes()
{
    m_armed = false;
    m_writing = true;
    // For example, a device position of 10000 plus an offset of 882 makes writing start at input
    // frame 10882; DrainInput skips what comes before it.
    m_writeFrom = (m_in ? m_in->DevicePosition() : 0) + m_offsetFrames;
    // The play that StartRecording left paused in mode 3 starts together with the takes.
    if (m_out)
        m_out->Resume();
    m_paused = false;
}

void CTransport::StopMonitoring()
{
    JoinWorker();
    std::lock_guard<std::mutex> guard(m_lock);
    m_monitoring = false;
    // During a recording the input belongs to the recording and stays open; only the meters are
    // cleared.
    if (m_state != kRecording)
        m_in.reset();
    m_inputLeft = m_inputRight = 0;
    if (m_out || m_in)
        StartWorker();
}

void CTransport::DrainInput()
{
    const float* frames = nullptr;
    size_t count = 0;
    const int channels = m_in->Channels();
    // Each block Next yields is used, then handed back by Requeue, until Next returns false.
    while (m_in->Next(&frames, &count)) {
        if (count > 0) {
            m_inputSeen = true;
            m_inputLeft = PeakOf(frames, count, channels, 0);
            // A mono input reads channel 0 for both meters.
            m_inputRight = PeakOf(frames, count, channels, channels > 1 ? 1 : 0);
            if (m_releaseWaits && m_state == kRecording) {
                m_releaseWaits = false;
                // A release that was waiting takes effect at the first block that carries frames.
                ReleaseTakes();
            }
        }
        // Delivered already includes this block. With Delivered at 4800 and count at 480, first is
        // 4320; if m_writeFrom is 4500, skip is 180 and 300 frames are appended.
        LONGLONG first = m_in->Delivered() - static_cast<LONGLONG>(count);
        if (m_writing && m_state == kRecording && first + static_cast<LONGLONG>(count) > m_writeFrom) {
            size_t skip = static_cast<size_t>(std::max<LONGLONG>(0, m_writeFrom - first));
            for (Take& t : m_takes) {
                if (t.file->Failed())
                    continue;
                // A failed write posts one error per recording, guarded by m_diskFullPosted. Both
                // disk-full Win32 codes become kMtErrDiskFull, and any other code is passed
                // through as an HRESULT.
                if (!t.file->Append(frames + skip * channels, count - skip, channels) && !m_diskFullPosted) {
                    DWORD error = t.file->Error();
                    m_diskFullPosted = true;
                    Post(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? kMtErrDiskFull
                                                                                     : HRESULT_FROM_WIN32(error));
                }
            }
            // Once any take fails, writing stops for all of them, so the takes never go on with
            // differing lengths.
            if (std::any_of(m_takes.begin(), m_takes.end(), [](const Take& t) { return t.file->Failed(); }))
                m_writing = false;
        }
        m_in->Requeue();
    }
}
