/*
 * Records what the machine plays and measures it for tests. One Capture, started before the first
 * test by a global gtest environment and closed after the last, reads the default recording device
 * as 16-bit stereo on its own thread; it appends frames and their arrival times under a lock. Its
 * frame count is the clock that tests mark with Now() and read back with Take(). Feeder plays a
 * buffer through the default output, NotifyWindow gathers codes posted to a message-only window,
 * and ScopedSetting sets a setting until its scope ends. The remaining functions find tones, loud
 * stretches and a position ramp's pieces in captured frames, joining pieces split by stalls or
 * capture losses.
 */
#include "AudioRig.h"

#include "Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rig {

namespace {

// The capture opens before any test plays (see the header).
class CaptureEnvironment : public ::testing::Environment {
public:
    // Waits up to 8 s for the first captured frame, so the device is already delivering when a
    // test begins; the result is not checked here.
    void SetUp() override { Capture::Get().WaitRunning(8000); }
    // A recording device still open while the process exits tears down the sound driver under
    // its own thread: close it first.
    void TearDown() override { Capture::Get().Close(); }
};
// Adding the environment from a static initializer registers it before the tests run; gtest owns
// and deletes the object.
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

constexpr size_t kBufferFrames = kRate / 50; // 20 ms
constexpr double kPi = 3.14159265358979323846;

} // namespace

// Every buffer in this file uses this layout: interleaved left and right samples, 2 bytes each, so
// one frame is 4 bytes and a second is kRate × 4 bytes.
WAVEFORMATEX StereoFormat()
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kRate * 4;
    return f;
}

Capture& Capture::Get()
{
    // Never deleted, so no destructor runs at exit; Close(), called from the environment's
    // TearDown, is what stops the device.
    static Capture* capture = new Capture; // lives as long as the process
    return *capture;
}

Capture::Capture()
{
    // The driver signals this auto-reset event as each buffer completes; Run waits on it.
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const WAVEFORMATEX f = StereoFormat();
    // If the device cannot be opened, in_ stays null and no thread starts, so WaitRunning returns
    // false and Now() stays 0.
    if (waveInOpen(&in_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        in_ = nullptr;
        return;
    }
    // Sixteen 20 ms buffers stay queued, so the driver has room while Run copies finished ones
    // out; each holds kBufferFrames × 2 samples, which is kBufferFrames × 4 bytes.
    data_.assign(16, std::vector<int16_t>(kBufferFrames * 2));
    headers_.assign(16, WAVEHDR{});
    for (size_t i = 0; i < headers_.size(); ++i) {
        headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
        headers_[i].dwBufferLength = static_cast<DWORD>(kBufferFrames * 4);
        waveInPrepareHeader(in_, &headers_[i], sizeof(WAVEHDR));
        waveInAddBuffer(in_, &headers_[i], sizeof(WAVEHDR));
    }
    waveInStart(in_);
    thread_ = std::thread([this] { Run(); });
}

// The thread stops first so it no longer re-adds buffers; waveInReset then returns every buffer,
// and only then can they be unprepared and the device closed. A second call returns at once.
void Capture::Close()
{
    if (!in_)
        return;
    stop_ = true;
    SetEvent(event_);
    thread_.join();
    waveInReset(in_);
    for (WAVEHDR& h : headers_)
        waveInUnprepareHeader(in_, &h, sizeof(WAVEHDR));
    waveInClose(in_);
    in_ = nullptr;
}

void Capture::Run()
{
    size_t next = 0;
    while (!stop_) {
        // The 50 ms timeout makes the loop recheck stop_ even without a signal, and one auto-reset
        // signal may cover several finished buffers, hence the inner loop.
        WaitForSingleObject(event_, 50);
        // Buffers finish in the order they were queued, so only the buffer at next is checked.
        while (headers_[next].dwFlags & WHDR_DONE) {
            WAVEHDR& h = headers_[next];
            {
                std::lock_guard<std::mutex> guard(lock_);
                const int16_t* p = reinterpret_cast<const int16_t*>(h.lpData);
                // dwBytesRecorded / 2 gives the number of samples; frames_ holds samples, so its
                // frame count is size() / 2.
                frames_.insert(frames_.end(), p, p + h.dwBytesRecorded / 2);
                LARGE_INTEGER now;
                QueryPerformanceCounter(&now);
                // Each arrival pairs performance-counter ticks with the total frames captured so
                // far; LostFrames compares the two.
                arrivals_.push_back({now.QuadPart, static_cast<LONGLONG>(frames_.size() / 2)});
            }
            // WHDR_DONE is cleared before the buffer is queued again, so the inner loop does not
            // read it a second time.
            h.dwFlags &= ~WHDR_DONE;
            h.dwBytesRecorded = 0;
            waveInAddBuffer(in_, &h, sizeof(WAVEHDR));
            next = (next + 1) % headers_.size();
        }
    }
}

bool Capture::WaitRunning(DWORD timeoutMs)
{
    // False at once without a device; otherwise true once one frame has arrived within the
    // timeout.
    return in_ && WaitFor(1, timeoutMs);
}

LONGLONG Capture::Now()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<LONGLONG>(frames_.size() / 2);
}

bool Capture::WaitFor(LONGLONG until, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // Polls every 5 ms; the unsigned tick difference stays right across a wrap of GetTickCount.
    while (Now() < until) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(5);
    }
    return true;
}

std::vector<int16_t> Capture::Take(LONGLONG from, LONGLONG to)
{
    std::lock_guard<std::mutex> guard(lock_);
    LONGLONG have = static_cast<LONGLONG>(frames_.size() / 2);
    // Both ends are clamped to what has been captured, and to no less than from, so a reversed or
    // late range gives a short or empty vector. With 100 frames held, Take(90, 200) returns frames
    // 90 to 99, which is 20 samples.
    from = std::max<LONGLONG>(0, std::min(from, have));
    to = std::max(from, std::min(to, have));
    return std::vector<int16_t>(frames_.begin() + from * 2, frames_.begin() + to * 2);
}

// A loss shows as clock time passing, converted to frames, without frames arriving. The lag (time
// passed minus frames) grows by what was lost, while late delivery only raises it until later
// buffers catch up. Taking the least lag from each buffer onwards keeps the lasting growth and
// drops the jitter.
LONGLONG Capture::LostFrames(LONGLONG from, LONGLONG to, LONGLONG* at)
{
    if (at)
        *at = -1;
    std::lock_guard<std::mutex> guard(lock_);
    if (arrivals_.empty())
        return 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Lag of each buffer behind the clock, in frames, and the least lag from it on.
    const size_t n = arrivals_.size();
    std::vector<double> least(n);
    double low = 1e300;
    // Walks backwards, so least[i] is the minimum over arrivals i..n-1. Lags 0, 5, 2, 40, 41 give
    // least 0, 2, 2, 40, 41, so 41 frames were lost over the whole range.
    for (size_t i = n; i-- > 0;) {
        const double passed = double(arrivals_[i].ticks - arrivals_.front().ticks) * kRate / double(frequency.QuadPart);
        low = std::min(low, passed - double(arrivals_[i].frames));
        least[i] = low;
    }
    // Arrival frame counts only grow, so lower_bound finds the first buffer that reaches frame; a
    // frame past the end maps to the last buffer.
    auto index = [&](LONGLONG frame) {
        auto it = std::lower_bound(arrivals_.begin(), arrivals_.end(), frame,
                                   [](const Arrival& a, LONGLONG f) { return a.frames < f; });
        return std::min(static_cast<size_t>(it - arrivals_.begin()), n - 1);
    };
    const size_t a = index(from), b = index(to);
    const LONGLONG lost = static_cast<LONGLONG>(std::lround(least[b] - least[a]));
    // Anything under 3 ms of frames is treated as timing noise and reported as no loss.
    if (lost < LONGLONG(kRate) * 3 / 1000)
        return 0;
    // at gets the frame count just before the largest single rise in least, which is where most of
    // the loss happened.
    if (at) {
        double most = 0;
        for (size_t i = a + 1; i <= b; ++i)
            if (least[i] - least[i - 1] > most) {
                most = least[i] - least[i - 1];
                *at = arrivals_[i - 1].frames;
            }
    }
    return lost;
}

std::string CaptureLossNote(LONGLONG from, LONGLONG to)
{
    LONGLONG at = -1;
    const LONGLONG lost = Capture::Get().LostFrames(from, to, &at);
    if (lost == 0)
        return "";
    // The note is empty when nothing was lost, so callers can append it to any failure message; at
    // is given relative to from.
    return " (the capture lost " + std::to_string(lost * 1000 / kRate) + " ms, most at frame " +
           std::to_string(at - from) + " of what was heard: the rig's loss, not the program's)";
}

bool SaveWav(const std::string& path, const std::vector<int16_t>& stereo)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const WAVEFORMATEX format = StereoFormat();
    // The RIFF size is 36 + data: 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the data
    // header. 1000 stereo frames are 2000 samples and 4000 data bytes, so riff is 4036.
    const uint32_t data = static_cast<uint32_t>(stereo.size() * 2), riff = 36 + data, fmt = 16;
    // Only the first 16 bytes of WAVEFORMATEX are written, leaving out cbSize, to match the fmt
    // size of 16.
    bool ok = fwrite("RIFF", 1, 4, f) == 4 && fwrite(&riff, 4, 1, f) == 1 && fwrite("WAVEfmt ", 1, 8, f) == 8 &&
              fwrite(&fmt, 4, 1, f) == 1 && fwrite(&format, 16, 1, f) == 1 && fwrite("data", 1, 4, f) == 4 &&
              fwrite(&data, 4, 1, f) == 1 && fwrite(stereo.data(), 2, stereo.size(), f) == stereo.size();
    // The file is closed whether or not a write failed, and either failure gives false.
    return fclose(f) == 0 && ok;
}

void SaveHeardIfFailed(LONGLONG from)
{
    if (!::testing::Test::HasFailure())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The file goes to the current directory. Value-parameterized suite and test names contain
    // '/', which cannot appear in a file name.
    std::string path = std::string("heard-") + test->test_suite_name() + "." + test->name() + ".wav";
    std::replace(path.begin(), path.end(), '/', '-');
    Capture& capture = Capture::Get();
    if (SaveWav(path, capture.Take(from, capture.Now())))
        printf("what the test heard: %s\n", path.c_str());
}

// The header points into frames_, so the vector must not change while it plays. The whole buffer
// is written as one header and plays once.
Feeder::Feeder(std::vector<int16_t> frames) : frames_(std::move(frames))
{
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const WAVEFORMATEX f = StereoFormat();
    if (waveOutOpen(&out_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        out_ = nullptr;
        return;
    }
    header_.lpData = reinterpret_cast<LPSTR>(frames_.data());
    header_.dwBufferLength = static_cast<DWORD>(frames_.size() * 2);
    waveOutPrepareHeader(out_, &header_, sizeof(header_));
    waveOutWrite(out_, &header_, sizeof(header_));
}

void Feeder::Wait()
{
    DWORD start = GetTickCount();
    // Returns when the driver marks the header done, after 20 s, or at once if the device did not
    // open.
    while (out_ && !(header_.dwFlags & WHDR_DONE) && GetTickCount() - start < 20000)
        WaitForSingleObject(event_, 20);
}

Feeder::~Feeder()
{
    if (out_) {
        // waveOutReset stops playback and returns the header, which must happen before it can be
        // unprepared.
        waveOutReset(out_);
        waveOutUnprepareHeader(out_, &header_, sizeof(header_));
        waveOutClose(out_);
    }
    CloseHandle(event_);
}

NotifyWindow::NotifyWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KvTransportTestNotify";
    // On a second NotifyWindow the class already exists, so this registration fails, but
    // CreateWindowA still finds the class.
    RegisterClassA(&wc);
    hwnd_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Proc reads the object back from GWLP_USERDATA; a message that arrives before this line finds
    // null, and Proc checks for it.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifyWindow::~NotifyWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

LRESULT CALLBACK NotifyWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == kMessage) {
        auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // The wParam of kMessage carries an HRESULT. Codes arrive only while this thread pumps
        // messages, in the order they were posted.
        if (self)
            self->codes_.push_back(static_cast<HRESULT>(wp));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void NotifyWindow::Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    // The do-while dispatches the queue at least once, even when ms is 0.
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(2);
    } while (GetTickCount() - start < ms);
}

bool NotifyWindow::Wait(DWORD timeoutMs, HRESULT* code)
{
    DWORD start = GetTickCount();
    // seen_ hands out each code once and in order, pumping until one is new; code must point
    // somewhere valid.
    while (seen_ >= codes_.size()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Pump(2);
    }
    *code = codes_[seen_++];
    return true;
}

std::vector<HRESULT> NotifyWindow::Codes()
{
    // Delivers anything still queued, then returns every code, including those Wait already
    // returned.
    Pump(0);
    return codes_;
}

ScopedSetting::ScopedSetting(const char* name, const char* text) : name_(name)
{
    SetSettingString(kSettingsSection, name, text);
}

ScopedSetting::ScopedSetting(const char* name, int value) : name_(name)
{
    SetSettingInt(kSettingsSection, name, value);
}

ScopedSetting::~ScopedSetting()
{
    // Both constructors end in this one reset through the string setter, passing null text for the
    // same name.
    SetSettingString(kSettingsSection, name_.c_str(), nullptr);
}

// Each frame holds the same value on every channel; amplitude 1.0 peaks at 32767. With hz = kRate
// / 4 the samples run 0, A, 0, −A.
std::vector<int16_t> Tone(double hz, double amplitude, LONGLONG frames, int channels)
{
    std::vector<int16_t> out(static_cast<size_t>(frames * channels));
    for (LONGLONG i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * hz * double(i) / kRate)));
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i * channels + c)] = v;
    }
    return out;
}

// Correlates count frames with a complex sine at hz, a single DFT bin. 2·|sum| / count is the
// tone's peak as a fraction of full scale, so a tone of 0.5 over whole periods gives about 0.5.
// Returns 0 when no frames lie past from.
double ToneAmplitude(const std::vector<int16_t>& stereo, int ch, double hz, size_t from, size_t count)
{
    const size_t frames = stereo.size() / 2;
    count = std::min(count, frames > from ? frames - from : 0);
    if (count == 0)
        return 0.0;
    const double w = 2 * kPi * hz / kRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < count; ++i) {
        double x = stereo[(from + i) * 2 + ch] / 32768.0;
        re += x * std::cos(w * double(i));
        im -= x * std::sin(w * double(i));
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

LONGLONG SoundingFrames(const std::vector<int16_t>& stereo, int ch, double threshold)
{
    const LONGLONG frames = static_cast<LONGLONG>(stereo.size() / 2);
    const LONGLONG half = kRate / 400; // 2.5 ms either side
    const int limit = static_cast<int>(threshold * 32768);
    // Frames that have a loud sample within `half` frames: a tone's zero crossings count too.
    std::vector<LONGLONG> loud;
    for (LONGLONG i = 0; i < frames; ++i)
        if (std::abs(stereo[static_cast<size_t>(i * 2 + ch)]) > limit)
            loud.push_back(i);
    // The neighbourhood reaches `half` past the first and last loud samples of each stretch: a
    // stretch counts from its first loud sample to its last, and a break in the sound (a stall of
    // the server) does not count.
    LONGLONG count = 0, start = -1, end = -1;
    for (LONGLONG at : loud) {
        if (start >= 0 && at - end > 2 * half) {
            count += end - start + 1;
            start = -1;
        }
        if (start < 0)
            start = at;
        end = at;
    }
    return start < 0 ? 0 : count + end - start + 1;
}

// Finds the longest run whose loud samples lie no more than gap frames apart, measured from the
// first loud sample to the last; {0, 0} when nothing is loud.
Stretch LongestSounding(const std::vector<int16_t>& stereo, int ch, double threshold)
{
    const LONGLONG frames = static_cast<LONGLONG>(stereo.size() / 2);
    const LONGLONG gap = kRate / 1000;
    const int limit = static_cast<int>(threshold * 32768);
    Stretch best{0, 0}, current{-1, 0};
    LONGLONG last = -1;
    for (LONGLONG i = 0; i <= frames; ++i) {
        const bool loud = i < frames && std::abs(stereo[static_cast<size_t>(i * 2 + ch)]) > limit;
        // The loop runs one step past the end (i == frames) so the final stretch is closed and
        // compared too.
        if (!loud && (i == frames || (last >= 0 && i - last > gap))) {
            if (current.start >= 0) {
                current.frames = last + 1 - current.start;
                if (current.frames > best.frames)
                    best = current;
            }
            current.start = -1;
        }
        if (loud) {
            if (current.start < 0)
                current.start = i;
            last = i;
        }
    }
    return best;
}

double ClearToneAmplitude(const std::vector<int16_t>& stereo, int ch, double hz, LONGLONG most)
{
    const Stretch clear = LongestSounding(stereo, ch, 0.05);
    // Clear of the stretch's edges by 10 ms.
    const LONGLONG ms = kRate / 1000;
    // The span is rounded down to whole milliseconds and is at most most. With a most of 100 ms
    // and a 90 ms stretch, span is 70 ms, at least half of most, so the tone is measured over the
    // middle 70 ms.
    const LONGLONG span = std::min(most, clear.frames - 20 * ms) / ms * ms;
    if (span < most / 2)
        return 0.0;
    return ToneAmplitude(stereo, ch, hz, size_t(clear.start + (clear.frames - span) / 2), size_t(span));
}

LONGLONG FirstSound(const std::vector<int16_t>& stereo, int ch, double threshold)
{
    const int limit = static_cast<int>(threshold * 32768);
    for (size_t i = 0; i < stereo.size() / 2; ++i)
        if (std::abs(stereo[i * 2 + ch]) > limit)
            return static_cast<LONGLONG>(i);
    // -1 when no sample on the channel passes the threshold.
    return -1;
}

std::vector<int16_t> PositionRamp(LONGLONG length)
{
    std::vector<int16_t> out(static_cast<size_t>(length));
    for (LONGLONG t = 0; t < length; ++t)
        out[static_cast<size_t>(t)] =
            static_cast<int16_t>(std::lround((0.1 + 0.8 * double(t) / double(length)) * 32767.0));
    return out;
}

namespace {

// Least-squares line through values v[a..b) against frame index; the value it gives at x.
double FitAt(const std::vector<double>& v, size_t a, size_t b, double x)
{
    double n = double(b - a), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = a; i < b; ++i) {
        sx += double(i);
        sy += v[i];
        sxx += double(i) * double(i);
        sxy += double(i) * v[i];
    }
    double d = n * sxx - sx * sx;
    // With a single point the denominator is 0 and the slope is taken as flat.
    double slope = d != 0 ? (n * sxy - sx * sy) / d : 0;
    return (sy - slope * sx) / n + slope * x;
}

} // namespace

// Joins a piece to the one before when the silence between them is short and the ramp goes on from
// about where it stopped. Without skipping, the jump must stay under 1.5 frames. With skipping,
// the ramp may advance by up to the silence + 1.5, plus the capture's nearby loss. If q ends at
// 999 and p starts at 1000, skipped is 0 and they join.
std::vector<RampPiece> JoinStalls(const std::vector<RampPiece>& pieces, bool skipping,
                                  const std::function<LONGLONG(LONGLONG)>& lostNear)
{
    std::vector<RampPiece> joined;
    for (const RampPiece& p : pieces) {
        if (!joined.empty()) {
            RampPiece& q = joined.back();
            const double silence = double(p.captureStart - q.captureEnd);
            const double skipped = p.firstPosition - q.lastPosition - 1.0;
            double most = skipping ? silence + 1.5 : 1.5;
            // The capture can drop frames while the server stalls: the ramp then goes on further.
            if (skipping && lostNear && silence > 0 && silence <= double(kMostStall) && skipped >= most)
                most += double(lostNear(q.captureEnd));
            // The -1.5 bound keeps a ramp that moves backwards from being joined.
            if (silence > 0 && silence <= double(kMostStall) && skipped > -1.5 && skipped < most) {
                q.lastPosition = p.lastPosition;
                q.frames += p.frames;
                q.captureEnd = p.captureEnd;
                q.stalls += 1 + p.stalls;
                q.skipped += std::max<LONGLONG>(0, std::llround(skipped)) + p.skipped;
                if (getenv("KV_RIG_DUMP"))
                    printf("stall at %lld: %.0f frames silent, %.0f skipped\n", p.captureStart, silence, skipped);
                continue;
            }
        }
        joined.push_back(p);
    }
    return joined;
}

std::vector<RampPiece> JoinDrops(const std::vector<RampPiece>& pieces,
                                 const std::function<LONGLONG(LONGLONG)>& lostNear)
{
    std::vector<RampPiece> joined;
    for (const RampPiece& p : pieces) {
        // Only pieces that touch in the capture, with no silence between them, are considered
        // here.
        if (!joined.empty() && p.captureStart == joined.back().captureEnd) {
            RampPiece& q = joined.back();
            const double jump = p.firstPosition - q.lastPosition - 1.0;
            const LONGLONG lost = jump > 0 ? lostNear(q.captureEnd) : 0;
            // The forward jump must match the frames the capture lost near the join within 3 ms; a
            // larger jump is a gap in the stream.
            if (lost > 0 && std::fabs(jump - double(lost)) <= kRate * 0.003) {
                q.lastPosition = p.lastPosition;
                q.frames += p.frames;
                q.captureEnd = p.captureEnd;
                q.stalls += p.stalls;
                q.skipped += p.skipped;
                q.dropped += std::llround(jump) + p.dropped;
                continue;
            }
        }
        joined.push_back(p);
    }
    return joined;
}

std::vector<RampPiece> HeardRamp(LONGLONG from, LONGLONG to, LONGLONG length)
{
    Capture& capture = Capture::Get();
    const auto lostNear = [&](LONGLONG at) {
        // Pieces count frames from the start of the taken audio, so from is added back, and the
        // loss is checked 0.1 s either side.
        return capture.LostFrames(from + at - kRate / 10, from + at + kRate / 10);
    };
    // Reads the left channel; stalls are joined first, then capture drops, both over the same
    // pieces.
    return JoinDrops(JoinStalls(RampPieces(capture.Take(from, to), 0, length), true, lostNear), lostNear);
}

std::vector<RampPiece> RampPieces(const std::vector<int16_t>& stereo, int ch, LONGLONG length)
{
    const size_t frames = stereo.size() / 2;
    std::vector<double> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = stereo[i * 2 + ch] / 32767.0;
    auto position = [length](double value) { return (value - 0.1) / 0.8 * double(length); };
    std::vector<RampPiece> pieces;
    size_t i = 0;
    while (i < frames) {
        // The ramp never falls below 0.1, so anything under 0.05 is treated as silence.
        if (v[i] < 0.05) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // A piece ends at silence or at a step far above the ramp's own (about 0.5 LSB).
        while (j < frames && v[j] >= 0.05 && std::fabs(v[j] - v[j - 1]) < 48.0 / 32767.0)
            ++j;
        // Runs shorter than 96 frames are dropped as noise. Each end's position comes from a line
        // fitted over up to 480 frames, so it is less disturbed by noise than a single sample
        // would be.
        if (j - i >= 96) {
            size_t edge = std::min<size_t>(480, (j - i) / 2);
            RampPiece p;
            p.captureStart = static_cast<LONGLONG>(i);
            p.frames = static_cast<LONGLONG>(j - i);
            p.captureEnd = static_cast<LONGLONG>(j);
            p.firstPosition = position(FitAt(v, i, i + edge, double(i)));
            p.lastPosition = position(FitAt(v, j - edge, j, double(j - 1)));
            pieces.push_back(p);
        }
        i = j;
    }
    // The server's playback runs dry now and then on a loaded machine: the sound stops for some
    // milliseconds and goes on with the very next frame. Such a stall is the rig's, not a gap in
    // the stream, and the two pieces are one. A longer silence is a pause.
    std::vector<RampPiece> joined = JoinStalls(pieces, false);
    pieces.swap(joined);
    if (getenv("KV_RIG_DUMP"))
        for (const RampPiece& p : pieces)
            printf("piece at %lld: %lld frames, %.1f .. %.1f, %d stalls\n", p.captureStart, p.frames, p.firstPosition,
                   p.lastPosition, p.stalls);
    return pieces;
}

} // namespace rig
