/*
 * Supplies a DirectShow source filter for video tests: twelve uncompressed RGB24 frames with a key
 * frame every fourth, optionally slowed, untimed or marked as preroll according to the settings.
 * ClipSourceRegistration registers the class in-process and adds a byte pattern under the stream
 * media type so the graph picks this source by a file's first bytes. It also writes such a file in
 * the temporary folder. The filter and the registration share globals: the settings, and counters
 * for slowed frames and for runs that ended without a stop or seek.
 */
#include "KeyFrameClipSource.h"

#include "ComRef.h"

#include <gtest/gtest.h>

#include <amvideo.h>
#include <uuids.h>

#include <atomic>
#include <cstring>

namespace {

// {8D7E1A52-3C64-4B1F-A0E5-6B2C9D3F7A11}
const CLSID kClipSourceId = {0x8d7e1a52, 0x3c64, 0x4b1f, {0xa0, 0xe5, 0x6b, 0x2c, 0x9d, 0x3f, 0x7a, 0x11}};
const char kClipSourceIdText[] = "{8D7E1A52-3C64-4B1F-A0E5-6B2C9D3F7A11}";
const char kPatternKey[] = "Media Type\\{E436EB83-524F-11CE-9F53-0020AF0BA770}\\{8D7E1A52-3C64-4B1F-A0E5-6B2C9D3F7A11}";

// Times are REFERENCE_TIME (100 ns): a period of 400000 is 40 ms, so 12 frames last 4,800,000, and
// a frame takes 160*3*120 = 57600 bytes.
constexpr int kFrames = 12, kWidth = 160, kHeight = 120, kKeyEvery = 4;
constexpr long kFrameBytes = kWidth * 3 * kHeight;
constexpr LONGLONG kPeriod = 400000;

// Globals, because the graph creates the filter through the class factory and the test cannot
// reach the instance; each registration resets them.
ClipSourceSettings g_settings;
std::atomic<int> g_slowFramesBegun{0};
std::atomic<int> g_runsEndedBeforeStop{0};

// The file given to Load only names the clip; frames are generated, and seeking reaches the filter
// through ClipSeeking.
struct ClipSource : FilterObject<SourceFilter, IFileSourceFilter> {
    // IFileSourceFilter: the file only names the clip.
    STDMETHODIMP Load(LPCOLESTR name, const AM_MEDIA_TYPE*) override
    {
        m_name = name ? name : L"";
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override
    {
        if (!name)
            return E_POINTER;
        // Includes the terminator: a name of 4 characters copies 5 wchar_t, 10 bytes.
        const size_t bytes = (m_name.size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name)
            return E_OUTOFMEMORY;
        std::memcpy(*name, m_name.c_str(), bytes);
        if (mt)
            *mt = AM_MEDIA_TYPE{};
        return S_OK;
    }

    // As when the graph's thread is kept from the splitter's stop after the renderer's.
    STDMETHODIMP Stop() override
    {
        // Sleeps only when a run or pause is being stopped and a delay is set; marking the stop
        // before the base Stop keeps OnThreadStop from counting this end.
        if (State() != State_Stopped && g_settings.slowStopMs)
            Sleep(g_settings.slowStopMs);
        m_stopBegun = true;
        return SourceFilter::Stop();
    }

    // Restarts the stream at the key frame before position, timed from position.
    HRESULT Seek(LONGLONG position)
    {
        // The flush turns the frame on its way away, which ends the run.
        m_stopBegun = true;
        Output()->DeliverBeginFlush();
        OnStop();
        m_stopBegun = false;
        m_segmentStart = position;
        // Rounds down to a key frame: position 1,000,000 is frame 2, so frame 0; 2,000,000 is
        // frame 5, so frame 4.
        m_next = static_cast<int>(position / kPeriod) / kKeyEvery * kKeyEvery;
        Output()->DeliverEndFlush();
        Output()->DeliverNewSegment(position, kFrames * kPeriod, 1.0);
        // Streaming resumes only when paused or running, entered as from Stopped like a first
        // pause.
        if (State() != State_Stopped)
            SourceFilter::OnPause(State_Stopped);
        return S_OK;
    }

protected:
    HRESULT OnPause(FILTER_STATE from) override
    {
        // Each new run from Stopped starts with no stop begun.
        if (from == State_Stopped)
            m_stopBegun = false;
        return SourceFilter::OnPause(from);
    }
    HRESULT GetMediaType(int i, MediaType& out) override
    {
        if (i != 0)
            return VFW_S_NO_MORE_ITEMS;
        VIDEOINFOHEADER vih{};
        vih.AvgTimePerFrame = kPeriod;
        vih.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, kFrameBytes, 0, 0, 0, 0};
        const AM_MEDIA_TYPE mt{MEDIATYPE_Video, MEDIASUBTYPE_RGB24, TRUE,
                               FALSE,           kFrameBytes,        FORMAT_VideoInfo,
                               nullptr,         sizeof vih,         reinterpret_cast<BYTE*>(&vih)};
        return out.Set(mt);
    }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override
    {
        return mt.majortype == MEDIATYPE_Video && mt.subtype == MEDIASUBTYPE_RGB24 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* wanted) override
    {
        ALLOCATOR_PROPERTIES props = *wanted, actual{};
        // Two buffers of one whole frame each; an allocator that grants less than a frame fails
        // the connection.
        props.cBuffers = 2;
        props.cbBuffer = kFrameBytes;
        props.cbAlign = 1;
        HRESULT hr = alloc->SetProperties(&props, &actual);
        return FAILED(hr) ? hr : (actual.cbBuffer < kFrameBytes ? E_FAIL : S_OK);
    }
    HRESULT FillBuffer(IMediaSample* sample) override
    {
        const int f = m_next;
        // Once frame 12 is reached the stream ends.
        if (f >= kFrames)
            return S_FALSE;
        if (g_settings.slowFrom >= 0 && f >= g_settings.slowFrom)
            for (DWORD waited = 0; waited < g_settings.slowMs; waited += 10) {
                if (waited == 0)
                    ++g_slowFramesBegun;
                if (StopRequested())
                    return VFW_E_WRONG_STATE;
                Sleep(10);
            }
        BYTE* bits = nullptr;
        sample->GetPointer(&bits);
        // Each frame has its own byte value: frame 0 is 4, frame 11 is 92.
        std::memset(bits, 8 * f + 4, kFrameBytes);
        sample->SetActualDataLength(kFrameBytes);
        // Times are relative to the segment: after a seek to 1,000,000, frame 0 starts at
        // -1,000,000.
        REFERENCE_TIME start = f * kPeriod - m_segmentStart, stop = start + kPeriod;
        const bool untimed = g_settings.lastFrameUntimed && f == kFrames - 1;
        // An untimed last frame that would start before the segment is dropped, not delivered.
        if (untimed && start < 0) {
            m_next = f + 1;
            return S_FALSE;
        }
        sample->SetTime(&start, untimed ? nullptr : &stop);
        // Key frames are 0, 4 and 8.
        sample->SetSyncPoint(f % kKeyEvery == 0);
        // Only frames that end at or before the segment start are marked, and only when asked.
        sample->SetPreroll(g_settings.markPreroll && stop <= 0);
        m_next = f + 1;
        return S_OK;
    }
    void OnThreadStop() override
    {
        // Counts a streaming thread that ended with neither Stop nor Seek begun.
        if (!m_stopBegun)
            ++g_runsEndedBeforeStop;
    }
    IMediaSeeking* PinUpstreamSeeking(OutputPin*) override;

private:
    std::atomic<bool> m_stopBegun{false};
    std::wstring m_name;
    std::atomic<int> m_next{0};
    std::atomic<LONGLONG> m_segmentStart{0};
};

} // namespace

KV_FILTER_KIND(ClipSource)

namespace {

// What the source's pin answers to seeking, an object of its own: a source filter that
// answered it too would be seeked by the graph besides its renderer.
struct ClipSeeking : ComObject<SeekingPassThru> {
    // Holds a reference to its filter so Seek stays valid for the object's life.
    explicit ClipSeeking(ClipSource* source) : m_source(ComRef<ClipSource>::Share(source)) {}

    HRESULT LocalDuration(LONGLONG* d) override
    {
        *d = kFrames * kPeriod;
        return S_OK;
    }
    HRESULT LocalPosition(LONGLONG* p) override
    {
        *p = 0;
        return S_OK;
    }
    STDMETHODIMP GetCapabilities(DWORD* caps) override
    {
        if (!caps)
            return E_POINTER;
        *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos;
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        // Only absolute current positions seek; other requests are accepted and ignored.
        if (!current || (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_AbsolutePositioning)
            return S_OK;
        return m_source->Seek(*current);
    }

private:
    ComRef<ClipSource> m_source;
};

IMediaSeeking* ClipSource::PinUpstreamSeeking(OutputPin*)
{
    return ComObject<SeekingPassThru>::Create<ClipSeeking>(this);
}

} // namespace

ClipSourceRegistration::ClipSourceRegistration(const ClipSourceSettings& settings)
{
    // Each registration starts from its own settings and zero counts.
    g_settings = settings;
    g_slowFramesBegun = 0;
    g_runsEndedBeforeStop = 0;
    // Static, so the entry outlives the factory that refers to it.
    static const kvcom::ClassEntry entry{&kClipSourceId, &kvcom::CreateInstanceOf<ClipSource>};
    ComRef<kvcom::ClassFactory> factory(kvcom::ClassFactory::Create<kvcom::ClassFactory>(entry));
    if (FAILED(
            CoRegisterClassObject(kClipSourceId, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie)))
        ADD_FAILURE() << "the clip source cannot be registered";
    // Found by its first bytes, as a splitter is found.
    HKEY key = nullptr;
    // The pattern is given as offset, length, an empty mask and the bytes to match.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kPatternKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const char pattern[] = "0,8,,4B56434C49504B46";
        RegSetValueExA(key, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(pattern), sizeof pattern);
        RegSetValueExA(key, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(kClipSourceIdText),
                       sizeof kClipSourceIdText);
        RegCloseKey(key);
    }
    char folder[MAX_PATH];
    // TestMain points TMP at a per-process scratch folder, so this file is the process's own.
    GetTempPathA(MAX_PATH, folder);
    m_path = std::string(folder) + "keyframes.kvclip";
    const HANDLE file = CreateFileA(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "KVCLIPKF", 8, &written, nullptr);
        CloseHandle(file);
    }
}

int ClipSourceRegistration::SlowFramesBegun()
{
    return g_slowFramesBegun;
}

int ClipSourceRegistration::RunsEndedBeforeStop()
{
    return g_runsEndedBeforeStop;
}

ClipSourceRegistration::~ClipSourceRegistration()
{
    if (m_cookie)
        CoRevokeClassObject(m_cookie);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kPatternKey);
    DeleteFileA(m_path.c_str());
    // Later sources in the same process run with default settings.
    g_settings = ClipSourceSettings();
}
