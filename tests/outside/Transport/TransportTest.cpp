// The transport on real devices: what it plays is captured from the sound server's monitor,
// what it records is fed into the sink (see AudioRig.h for the rig's facts).
#include "AudioRig.h"
#include "ComRef.h"
#include "EngineFixture.h"
#include "FioKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using rig::kRate;

namespace {

constexpr UINT kMessage = rig::NotifyWindow::kMessage;

// Amplitude a of a -6 dBFS tone and the meter it should give (full scale 32768).
constexpr double kHalfScale = 0.5;

bool WithinDb(double measured, double expected, double db)
{
    return measured > 0 && std::fabs(20.0 * std::log10(measured / expected)) <= db;
}

class TransportTest : public EngineTest {
protected:
    void SetUp() override
    {
        testStart_ = rig::Capture::Get().Now();
        EngineTest::SetUp();
        ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
        ASSERT_EQ(S_OK, set_->SetFormat(16, kRate));
        create_ = MtEngine::ExportAs<PFN_MtCreateInstance>(kMtOrdCreateInstance);
        ASSERT_TRUE(create_);
        ASSERT_NO_FATAL_FAILURE(NewTransport());
        temp_ = std::make_unique<EngineTempFolder>();
        ASSERT_TRUE(temp_->Ready());
    }
    void TearDown() override
    {
        if (transport_)
            transport_->Stop();
        if (link_)
            link_->SetMonitoring(set_.Get(), 0);
        rig::SaveHeardIfFailed(testStart_);
    }

    // A transport of its own for what follows, as the program makes one per run.
    void NewTransport()
    {
        if (transport_)
            transport_->Stop();
        ASSERT_EQ(S_OK, create_(kMtClsidTransport, reinterpret_cast<void**>(transport_.Out()), __uuidof(IMtTransport)));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtSourceLink), reinterpret_cast<void**>(link_.Out())));
        ASSERT_EQ(S_OK,
                  transport_->QueryInterface(__uuidof(IMtPlayPosition), reinterpret_cast<void**>(position_.Out())));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecorder), reinterpret_cast<void**>(recorder_.Out())));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtPlayStatus), reinterpret_cast<void**>(status_.Out())));
        ComRef<IMtNotify> notify;
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtNotify), reinterpret_cast<void**>(notify.Out())));
        ASSERT_EQ(S_OK, notify->SetNotifyWindow(window_.Handle(), kMessage, 0));
    }

    // A mono track of 16-bit samples at start, panned.
    ComRef<IMtTrack>* AddTrack(const std::vector<int16_t>& samples, float pan, LONGLONG start = 0)
    {
        auto track = std::make_unique<ComRef<IMtTrack>>();
        EXPECT_EQ(S_OK, set_->InsertTrack(0, 1, track->Out(), -1));
        if (!samples.empty()) {
            ComRef<IMtItem> item;
            *item.Out() = MakeItem("t" + std::to_string(tracks_.size()) + ".raw", samples.data(), samples.size() * 2, 1,
                                   16, kRate);
            ComRef<IMtClip> clip;
            *clip.Out() = ClipOf(item.Get());
            EXPECT_EQ(S_OK, (*track)->InsertClip(clip.Get(), start, 0, 0));
        }
        EXPECT_EQ(S_OK, (*track)->SetPan(pan));
        tracks_.push_back(std::move(track));
        return tracks_.back().get();
    }

    // Plays the set from the cursor; returns the capture frame before the start.
    LONGLONG Play()
    {
        EXPECT_EQ(S_OK, link_->Attach(set_.Get(), 1));
        WaitForQuiet();
        LONGLONG mark = rig::Capture::Get().Now();
        EXPECT_EQ(S_OK, transport_->Start(0));
        return mark;
    }
    // The sink's monitor reaches the capture late: the tail of an earlier test's sound can
    // still arrive. Waits (2 s at most) until 100 ms of capture have been silent.
    void WaitForQuiet()
    {
        rig::Capture& capture = rig::Capture::Get();
        const LONGLONG window = kRate / 10;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const LONGLONG from = capture.Now();
            capture.WaitFor(from + window, 1000);
            const std::vector<int16_t> heard = capture.Take(from, from + window);
            if (rig::SoundingFrames(heard, 0, 0.01) == 0 && rig::SoundingFrames(heard, 1, 0.01) == 0)
                return;
        }
    }
    // Waits for the end message; false when something else or nothing came.
    bool WaitEnd(DWORD timeoutMs)
    {
        HRESULT code = S_OK;
        return window_.Wait(timeoutMs, &code) && code == kMtPlayEnded;
    }
    // What the capture holds from mark until now plus a margin for the server's delay.
    std::vector<int16_t> CapturedSince(LONGLONG mark, DWORD settleMs = 400)
    {
        LONGLONG until = rig::Capture::Get().Now() + LONGLONG(kRate) * settleMs / 1000;
        rig::Capture::Get().WaitFor(until, settleMs + 3000);
        heardFrom_ = mark;
        heardTo_ = until;
        return rig::Capture::Get().Take(mark, until);
    }
    // The ramp of the given length heard since mark, joined across the rig's losses.
    std::vector<rig::RampPiece> HeardRamp(LONGLONG mark, LONGLONG length)
    {
        CapturedSince(mark);
        return rig::HeardRamp(heardFrom_, heardTo_, length);
    }
    // Counts a silence of 5 ms or more that begins within the first 100 ms of the heard sound
    // (a tone), and notes where it began.
    static void CountHoleAtTheStart(const std::vector<int16_t>& heard, int play, int* holes, std::string* seen)
    {
        constexpr LONGLONG kWithin = kRate / 10;
        constexpr LONGLONG kLeast = kRate * 5 / 1000;
        const LONGLONG first = rig::FirstSound(heard, 0, 0.05);
        const LONGLONG frames = LONGLONG(heard.size() / 2);
        LONGLONG quiet = 0;
        for (LONGLONG f = std::max<LONGLONG>(first, 0); f < std::min(frames, first + kWithin + kLeast); ++f) {
            quiet = std::abs(heard[size_t(f) * 2]) < 0.05 * 32768 ? quiet + 1 : 0;
            if (quiet == kLeast) {
                ++*holes;
                *seen += " play " + std::to_string(play) + " went silent " +
                         std::to_string((f + 1 - kLeast - first) * 1000 / kRate) + " ms in;";
                return;
            }
        }
    }
    // For the message of a check on what CapturedSince gave.
    std::string CaptureLoss() { return rig::CaptureLossNote(heardFrom_, heardTo_); }
    // Silence in what was heard is the server's only while the output had sound queued all along.
    void ExpectFed()
    {
        LONG underruns = -1, bufferMs = 0;
        ASSERT_EQ(S_OK, status_->GetBufferStatus(&underruns, &bufferMs));
        EXPECT_EQ(0, underruns) << "the engine let the output run dry";
    }
    LONG State()
    {
        LONG state = 0;
        EXPECT_EQ(S_OK, transport_->GetState(&state));
        return state;
    }
    bool WaitRecorderStatus(LONG want, DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        while (recorder_->GetStatus() != want) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(10);
        }
        return true;
    }
    size_t TempTakeFiles()
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(temp_->File("KMT*.tmp").c_str(), &data);
        size_t n = 0;
        if (find != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileA(find, &data));
            FindClose(find);
        }
        return n;
    }
    std::vector<std::pair<ComRef<IMtItem>*, LONG>> Takes()
    {
        ComRef<IMtRecordItems> records;
        EXPECT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
        ComRef<IMtItemList> list;
        EXPECT_EQ(S_OK, records->GetItemList(list.Out()));
        std::vector<std::pair<ComRef<IMtItem>*, LONG>> out;
        list->ResetItems(0);
        IUnknown* object = nullptr;
        LONG id = 0;
        while (list->NextItem(&object, &id) == S_OK) {
            items_.push_back(std::make_unique<ComRef<IMtItem>>());
            object->QueryInterface(__uuidof(IMtItem), reinterpret_cast<void**>(items_.back()->Out()));
            object->Release();
            out.emplace_back(items_.back().get(), id);
        }
        return out;
    }
    // Records the armed track while the first one (a position ramp of length frames) plays,
    // released once the input runs or at once, for recordMs after the input's first sound: how
    // many ms the take's sound lies behind the played sound, 1e9 when there is nothing to measure.
    double RecordWhilePlayingLag(LONGLONG length, int offsetMs, bool waitForInput, DWORD recordMs = 1200)
    {
        rig::ScopedSetting offset("WaveInOffset", offsetMs);
        EXPECT_EQ(S_OK, link_->Attach(set_.Get(), 3));
        EXPECT_EQ(S_OK, transport_->Start(1));
        if (waitForInput && !WaitRecorderStatus(3, 5000))
            return 1e9;
        EXPECT_EQ(0, status_->GetStatus()) << "the playback waits for the release too";
        EXPECT_EQ(S_OK, transport_->TogglePause());
        // Recorded from the input's first sound on.
        EXPECT_TRUE(WaitRecorderStatus(2, 5000)) << "the input never ran";
        window_.Pump(recordMs);
        EXPECT_TRUE(window_.Codes().empty()) << "a recording does not end with the played sound";
        EXPECT_EQ(S_OK, transport_->Stop());
        auto takes = Takes();
        if (takes.size() != 1)
            return 1e9;
        ComRef<IMtTrack> copy;
        EXPECT_EQ(S_OK, set_->InsertTrack(0, 1, copy.Out(), -1));
        ComRef<IMtClip> clip;
        *clip.Out() = ClipOf(takes[0].first->Get());
        EXPECT_EQ(S_OK, copy->InsertClip(clip.Get(), 0, 0, 0));
        auto pieces = rig::RampPieces(TrackFrames(copy.Get(), 0, kRate, 1), 0, length);
        set_->DetachTrack(copy.Get());
        if (pieces.empty())
            return 1e9;
        return (double(pieces[0].captureStart) - pieces[0].firstPosition) * 1000.0 / kRate;
    }
    // A position ramp of length frames to play, and a mono track armed to record under it.
    void RampAndArmedTrack(LONGLONG length)
    {
        AddTrack(rig::PositionRamp(length), 0.0f);
        ComRef<IMtTrack> armed;
        ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, armed.Out(), -1));
        ASSERT_EQ(S_OK, armed->SetRecordArmed(1));
        ASSERT_EQ(S_OK, set_->SetRecordChannels(1));
    }
    // The first frames of a track from position, as stereo-like pairs (mono duplicated).
    std::vector<int16_t> TrackFrames(IMtTrack* track, LONGLONG from, LONGLONG frames, int channels)
    {
        auto bytes = ReadTrack(track, from, from + frames);
        std::vector<int16_t> stereo(static_cast<size_t>(frames) * 2);
        const int16_t* s = reinterpret_cast<const int16_t*>(bytes.data());
        for (LONGLONG i = 0; i < frames && size_t(i * channels) < bytes.size() / 2; ++i) {
            stereo[size_t(i) * 2] = s[i * channels];
            stereo[size_t(i) * 2 + 1] = s[i * channels + (channels > 1 ? 1 : 0)];
        }
        return stereo;
    }

    PFN_MtCreateInstance create_ = nullptr;
    ComRef<IMtTransport> transport_;
    ComRef<IMtSourceLink> link_;
    ComRef<IMtPlayPosition> position_;
    ComRef<IMtRecorder> recorder_;
    ComRef<IMtPlayStatus> status_;
    rig::NotifyWindow window_;
    std::unique_ptr<EngineTempFolder> temp_;
    std::vector<std::unique_ptr<ComRef<IMtTrack>>> tracks_;
    std::vector<std::unique_ptr<ComRef<IMtItem>>> items_;
    LONGLONG testStart_ = 0;
    LONGLONG heardFrom_ = 0;
    LONGLONG heardTo_ = 0;
};

TEST_F(TransportTest, TwoTrackDocumentPlaysBothTonesThenEndsOnce)
{
    const LONGLONG second = kRate;
    AddTrack(rig::Tone(1000, kHalfScale, second, 1), -1.0f);
    AddTrack(rig::Tone(3000, kHalfScale, second, 1), 1.0f);
    LONGLONG mark = Play();
    ASSERT_TRUE(WaitEnd(5000));
    EXPECT_EQ(2, State()) << "the transport keeps its state until Stop";
    EXPECT_EQ(0, status_->GetStatus());
    auto heard = CapturedSince(mark);
    EXPECT_TRUE(window_.Codes().size() == 1) << "the end comes once";
    ExpectFed();

    struct Side {
        int channel;
        double hz, otherHz;
    } sides[] = {{0, 1000, 3000}, {1, 3000, 1000}};
    for (const Side& s : sides) {
        SCOPED_TRACE(s.channel);
        LONGLONG sounding = rig::SoundingFrames(heard, s.channel, 0.05);
        EXPECT_NEAR(double(second - rig::kStartLoss), double(sounding), kRate * 0.020) << CaptureLoss();
        // Measured clear of the server's stalls, over up to half a second.
        const double amplitude = rig::ClearToneAmplitude(heard, s.channel, s.hz, kRate / 2);
        EXPECT_TRUE(WithinDb(amplitude, kHalfScale, 0.5)) << amplitude << CaptureLoss();
        EXPECT_LT(rig::ClearToneAmplitude(heard, s.channel, s.otherHz, kRate / 2), 0.005);
    }
    EXPECT_EQ(S_OK, transport_->Stop());
    EXPECT_EQ(1, State());
}

// The controller stops the transport the moment the end message comes: nothing the document
// holds may be lost by it, and the message comes once. The ramp names the last sample heard.
TEST_F(TransportTest, StoppedAtTheEndMessageTheRangeWasHeardToItsLastSample)
{
    const LONGLONG length = kRate;
    AddTrack(rig::PositionRamp(length), 0.0f);
    LONGLONG mark = Play();
    ASSERT_TRUE(WaitEnd(5000));
    ExpectFed();
    EXPECT_EQ(S_OK, transport_->Stop());
    auto pieces = HeardRamp(mark, length);
    window_.Pump(200);
    EXPECT_EQ(1u, window_.Codes().size()) << "the end comes once";
    ASSERT_EQ(1u, pieces.size()) << CaptureLoss();
    EXPECT_NEAR(double(length - 1), pieces.back().lastPosition, kRate * 0.005);
    // What the server's stalls skipped was played by the engine; what the capture dropped, heard.
    EXPECT_NEAR(double(length - rig::kStartLoss),
                double(pieces.back().frames + pieces.back().skipped + pieces.back().dropped), kRate * 0.016)
        << CaptureLoss();
}

// The position the counter shows at a pause is the last sample heard, not what the device
// took in ahead of its speakers (it ran 65 to 105 ms ahead). Where the server's pause lands
// varies by +-25 ms from run to run, with the server's buffer filling; the count is meant to
// hit its middle.
TEST_F(TransportTest, PositionAtAPauseIsTheLastSampleHeard)
{
    const LONGLONG length = kRate * 2;
    AddTrack(rig::PositionRamp(length), 0.0f);
    LONGLONG mark = Play();
    window_.Pump(700);
    ASSERT_EQ(S_OK, transport_->TogglePause());
    window_.Pump(100);
    LONGLONG paused = 0;
    ASSERT_EQ(S_OK, position_->GetPosition(&paused));
    auto pieces = HeardRamp(mark, length);
    ASSERT_FALSE(pieces.empty());
    EXPECT_NEAR(pieces.back().lastPosition, double(paused), kRate * 0.032)
        << pieces.back().stalls << " stalls of the server skipped " << pieces.back().skipped << CaptureLoss();
}

// The played ramp names its position, so every stretch the capture holds shows where it came
// from: wraps must join the loop's end to its start, a pause must go on where it stopped, and
// no stretch may hold more or fewer frames than the positions it spans.
TEST_F(TransportTest, LoopWrapsAndPauseResumesWithoutGapOrRepeat)
{
    const LONGLONG length = kRate * 3 / 2;
    AddTrack(rig::PositionRamp(length), 0.0f);
    const LONGLONG loopStart = kRate * 3 / 10, loopEnd = kRate * 6 / 10;
    ASSERT_EQ(S_OK, set_->SetLoopRange(&loopStart, &loopEnd));
    ASSERT_EQ(S_OK, set_->SetShuttleStart(1));
    LONGLONG mark = Play();
    window_.Pump(1150); // pass 1 ends at 0.6 s, the third pass starts at 0.9 s
    ASSERT_EQ(S_OK, set_->SetShuttleStart(0));
    window_.Pump(700);
    ASSERT_EQ(S_OK, transport_->TogglePause());
    EXPECT_EQ(0, status_->GetStatus());
    // The device's clock settles a few milliseconds after the pause.
    window_.Pump(100);
    LONGLONG paused = 0;
    position_->GetPosition(&paused);
    window_.Pump(300);
    LONGLONG still = 0;
    position_->GetPosition(&still);
    EXPECT_EQ(paused, still);
    ASSERT_EQ(S_OK, transport_->TogglePause());
    ASSERT_TRUE(WaitEnd(5000));
    auto pieces = HeardRamp(mark, length);
    SCOPED_TRACE(CaptureLoss());

    const double tolerance = kRate * 0.002;
    // The platform's pause resumes within 8 ms of where it stopped on a quiet machine, 12 ms
    // seen under load: its own buffer, not the stream.
    const double pauseTolerance = kRate * 0.020;
    int wraps = 0, pauses = 0;
    ASSERT_GE(pieces.size(), 4u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const rig::RampPiece& p = pieces[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(double(p.frames + p.skipped + p.dropped - 1), p.lastPosition - p.firstPosition, tolerance)
            << "a gap or repeat inside";
        if (i == 0)
            continue;
        const rig::RampPiece& q = pieces[i - 1];
        if (std::fabs(q.lastPosition - double(loopEnd - 1)) < tolerance) {
            EXPECT_NEAR(double(loopStart), p.firstPosition, tolerance);
            EXPECT_EQ(q.captureEnd, p.captureStart) << "a wrap leaves no silence";
            ++wraps;
        } else {
            // The user's pause leaves 400 ms of silence; a stall of the server on a busy
            // machine splits the ramp too, but with a moment's silence and the stream going on.
            EXPECT_NEAR(q.lastPosition + 1, p.firstPosition, pauseTolerance);
            if (p.captureStart - q.captureEnd > kRate / 5)
                ++pauses;
        }
    }
    EXPECT_GE(wraps, 2);
    EXPECT_EQ(1, pauses);
    EXPECT_NEAR(double(length - 1), pieces.back().lastPosition, kRate * 0.010);
    LONG underruns = -1, bufferMs = 0;
    ASSERT_EQ(S_OK, status_->GetBufferStatus(&underruns, &bufferMs));
    EXPECT_EQ(0, underruns) << "the engine kept the output fed";
}

// The sound driver starts the thread that feeds the server at a device's first start, and
// under load that thread first ran late: the server ran dry some 40 ms into most plays and went
// on where it stopped after up to 100 ms of silence. The transport's plays after its first take
// the output it kept, and start without that hole; the server's own stalls under load may still
// silence a few of them.
TEST_F(TransportTest, ConsecutivePlaysOfOneTransportStartWithoutAHole)
{
    AddTrack(rig::Tone(1000, kHalfScale, kRate * 3 / 10, 1), 0.0f);
    // The first play opens the output.
    Play();
    ASSERT_TRUE(WaitEnd(4000));
    ASSERT_EQ(S_OK, transport_->Stop());
    constexpr int kPlays = 10;
    int holes = 0;
    std::string seen;
    for (int i = 0; i < kPlays; ++i) {
        SCOPED_TRACE(i);
        const LONGLONG mark = Play();
        ASSERT_TRUE(WaitEnd(4000));
        ExpectFed();
        // The output's counts start again with each play.
        LONGLONG at = -1;
        ASSERT_EQ(S_OK, position_->GetPosition(&at));
        EXPECT_EQ(kRate * 3 / 10, at);
        ASSERT_EQ(S_OK, transport_->Stop());
        const std::vector<int16_t> heard = CapturedSince(mark, 200);
        ASSERT_GE(rig::FirstSound(heard, 0, 0.05), 0) << "not heard" << CaptureLoss();
        CountHoleAtTheStart(heard, i, &holes, &seen);
    }
    EXPECT_LE(holes, 3) << seen;
}

// Two busy threads per processor for their scope.
class ProcessorLoad {
public:
    ProcessorLoad()
    {
        for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {}
            });
    }
    ~ProcessorLoad()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The first play of a transport opens a fresh device, whose feeding thread the sound driver
// starts with the device and which under load first ran 30 to 250 ms late: the server, given
// 45 ms, ran dry some 40 ms into most first plays. Each play here is a new transport's first,
// under a load on every processor; the server's own stalls under load may still silence a few.
TEST_F(TransportTest, FirstPlaysOfNewTransportsStartWithoutAHoleUnderLoad)
{
    AddTrack(rig::Tone(1000, kHalfScale, kRate * 3 / 10, 1), 0.0f);
    ProcessorLoad load;
    constexpr int kPlays = 20;
    int holes = 0;
    std::string seen;
    for (int i = 0; i < kPlays; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(NewTransport());
        const LONGLONG mark = Play();
        ASSERT_TRUE(WaitEnd(4000));
        ExpectFed();
        ASSERT_EQ(S_OK, transport_->Stop());
        const std::vector<int16_t> heard = CapturedSince(mark, 200);
        ASSERT_GE(rig::FirstSound(heard, 0, 0.05), 0) << "not heard" << CaptureLoss();
        CountHoleAtTheStart(heard, i, &holes, &seen);
    }
    EXPECT_LE(holes, 3) << seen;
}

// A play takes the output the last one kept only where it would open the same: a buffer length
// set in between is the next play's.
TEST_F(TransportTest, APlayAfterTheBufferSettingChangedOpensTheOutputWithIt)
{
    AddTrack(rig::Tone(1000, kHalfScale, kRate / 5, 1), 0.0f);
    for (int ms : {300, 400, 400, 250}) {
        SCOPED_TRACE(ms);
        rig::ScopedSetting buffering("WaveOutBufferLength", ms);
        Play();
        LONG underruns = -1, bufferMs = 0;
        ASSERT_EQ(S_OK, status_->GetBufferStatus(&underruns, &bufferMs));
        EXPECT_EQ(ms, bufferMs);
        ASSERT_TRUE(WaitEnd(4000));
        ExpectFed();
        ASSERT_EQ(S_OK, transport_->Stop());
    }
}

TEST_F(TransportTest, PositionSetWhilePlayingJumpsThere)
{
    const LONGLONG length = kRate * 2;
    AddTrack(rig::PositionRamp(length), 0.0f);
    LONGLONG mark = Play();
    window_.Pump(400);
    const LONGLONG target = kRate * 3 / 2;
    ASSERT_EQ(S_OK, position_->SetPosition(target));
    LONGLONG now = 0;
    ASSERT_EQ(S_OK, position_->GetPosition(&now));
    EXPECT_NEAR(double(target), double(now), kRate * 0.05);
    ASSERT_TRUE(WaitEnd(4000));
    ExpectFed();
    auto pieces = HeardRamp(mark, length);
    ASSERT_EQ(2u, pieces.size()) << CaptureLoss();
    EXPECT_LT(pieces[0].lastPosition, double(kRate * 0.8));
    EXPECT_NEAR(double(target), pieces[1].firstPosition, kRate * 0.020 + rig::kStartLoss);
    EXPECT_NEAR(double(length - 1), pieces[1].lastPosition, kRate * 0.010);
}

TEST_F(TransportTest, SuspendClosesTheOutputAndResumeReopensWithTheNewSettings)
{
    auto suspend = MtEngine::ExportAs<PFN_MtSuspendAudio>(kMtOrdSuspendAudio);
    const LONGLONG length = kRate * 2;
    AddTrack(rig::PositionRamp(length), 0.0f);
    LONGLONG mark = Play();
    window_.Pump(500);
    ASSERT_EQ(S_OK, suspend(1));
    LONGLONG held = 0;
    position_->GetPosition(&held);
    window_.Pump(400);
    // The devices reopen as the settings are now.
    rig::ScopedSetting buffering("WaveOutBufferLength", 400);
    ASSERT_EQ(S_OK, suspend(0));
    LONG underruns = 0, bufferMs = 0;
    ASSERT_EQ(S_OK, status_->GetBufferStatus(&underruns, &bufferMs));
    EXPECT_EQ(400, bufferMs);
    ASSERT_TRUE(WaitEnd(5000));
    ExpectFed();
    auto pieces = HeardRamp(mark, length);
    // Before the suspension, and from the held position on to the end.
    ASSERT_EQ(2u, pieces.size()) << CaptureLoss();
    EXPECT_NEAR(double(held), pieces[1].firstPosition, kRate * 0.030 + rig::kStartLoss);
    EXPECT_NEAR(double(length - 1), pieces[1].lastPosition, kRate * 0.010);
}

struct DeviceCase {
    const char* name;
    int directSound;
    bool knownName; // the name of the system's first device of that kind, else one of none
};

class TransportDeviceTest : public TransportTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(TransportDeviceTest, PlaysThroughTheNamedDeviceOrFallsBack)
{
    const DeviceCase& c = GetParam();
    auto name = MtEngine::ExportAs<PFN_MtGetPlaybackDeviceName>(kMtOrdGetPlaybackDeviceName);
    char device[64] = "No Such Device";
    if (c.knownName) {
        ASSERT_EQ(S_OK, name(c.directSound, 0, device, sizeof(device)));
    }
    rig::ScopedSetting use("DirectSoundUse", c.directSound);
    rig::ScopedSetting named(c.directSound ? "DirectSoundDevice" : "WaveOutDevice", device);
    const LONGLONG length = kRate / 2;
    AddTrack(rig::PositionRamp(length), 0.0f);
    LONGLONG mark = Play();
    ASSERT_TRUE(WaitEnd(4000));
    auto pieces = HeardRamp(mark, length);
    // Played once, whole: from the start (less the start loss) to the end, always forward.
    // Under load the server may drop a few frames in a stall; that is the rig's, and the
    // loop test holds the stream itself to the frame.
    ASSERT_FALSE(pieces.empty());
    EXPECT_LT(pieces[0].firstPosition, kRate * 0.060) << "more than the start loss is missing";
    LONGLONG heard = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        heard += pieces[i].frames;
        if (i > 0) {
            EXPECT_GT(pieces[i].firstPosition, pieces[i - 1].lastPosition) << "nothing plays twice";
        }
    }
    EXPECT_GT(heard, length * 9 / 10);
    EXPECT_NEAR(double(length - 1), pieces.back().lastPosition, kRate * 0.010);
}

INSTANTIATE_TEST_SUITE_P(Devices, TransportDeviceTest,
                         ::testing::Values(DeviceCase{"WaveOutNamed", 0, true}, DeviceCase{"WaveOutUnknown", 0, false},
                                           DeviceCase{"DirectSoundNamed", 1, true},
                                           DeviceCase{"DirectSoundUnknown", 1, false}),
                         [](const ::testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

TEST_F(TransportTest, AsioAskedForRefusesToStartAsNoDevice)
{
    AddTrack(rig::Tone(1000, kHalfScale, kRate / 10, 1), 0.0f);
    struct {
        int setting;
        LONG document;
    } cases[] = {{1, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        rig::ScopedSetting asio("AsioUse", c.setting);
        ASSERT_EQ(S_OK, set_->SetAsioInUse(c.document));
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 1));
        EXPECT_EQ(kMtErrNoDevice, transport_->Start(0));
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
        EXPECT_EQ(kMtErrNoDevice, transport_->Start(1));
        EXPECT_EQ(1, State());
        EXPECT_EQ(0u, TempTakeFiles());
    }
}

TEST_F(TransportTest, FedToneIsRecordedIntoATakeThatReadsBackAtTheRecordingStart)
{
    ASSERT_EQ(S_OK, set_->SetRecordChannels(2));
    ComRef<IMtTrack> armed;
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 2, armed.Out(), -1));
    ASSERT_EQ(S_OK, armed->SetRecordArmed(1));
    LONG armedId = 0;
    armed->GetTrackId(&armedId);
    ComRef<IMtSelection> selection;
    ASSERT_EQ(S_OK, set_->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    const LONGLONG recordStart = kRate / 2;
    ASSERT_EQ(S_OK, selection->SetRange(recordStart, recordStart));

    ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
    ASSERT_EQ(S_OK, transport_->Start(1));
    EXPECT_EQ(3, State());
    ASSERT_TRUE(WaitRecorderStatus(3, 5000)) << "armed, the input runs and nothing is written";
    rig::Feeder feed(rig::Tone(1000, kHalfScale, kRate * 3, 2));
    ASSERT_TRUE(feed.Ok());
    window_.Pump(600);
    LONG left = 0, right = 0;
    ASSERT_EQ(S_OK, recorder_->GetLevels(&left, &right));
    EXPECT_NEAR(16384, left, 16384 * 0.06);
    EXPECT_NEAR(16384, right, 16384 * 0.06);
    LONGLONG bytes = -1;
    recorder_->GetRecordedBytes(&bytes);
    EXPECT_EQ(0, bytes) << "nothing is written while armed";

    ASSERT_EQ(S_OK, transport_->TogglePause());
    EXPECT_EQ(2, recorder_->GetStatus());
    window_.Pump(1000);
    // The recording runs on: the byte count and the end are read as one pair once no buffer
    // came in between the two reads.
    LONGLONG end = 0, after = -1;
    for (int i = 0; i < 10 && after != bytes; ++i) {
        ASSERT_EQ(S_OK, recorder_->GetRecordedBytes(&bytes));
        recorder_->GetPosition(&end);
        recorder_->GetRecordedBytes(&after);
    }
    EXPECT_EQ(recordStart + bytes / 4, end);
    ASSERT_EQ(S_OK, transport_->Stop());
    EXPECT_EQ(0, recorder_->GetStatus());
    ASSERT_EQ(S_OK, recorder_->GetLevels(&left, &right));
    EXPECT_EQ(0, left + right) << "meters read 0 once stopped";

    auto takes = Takes();
    ASSERT_EQ(1u, takes.size());
    EXPECT_EQ(armedId, takes[0].second);
    IMtItem* item = takes[0].first->Get();
    MtFileItemRecord info;
    ASSERT_EQ(S_OK, item->GetInfo(&info));
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(16, info.bitsPerSample);
    EXPECT_EQ(kRate, info.samplesPerSec);
    EXPECT_EQ(0, _strnicmp(info.path, temp_->File("KMT").c_str(), temp_->File("KMT").size()));
    LONGLONG size = 0;
    ASSERT_EQ(S_OK, item->GetSize(&size));
    EXPECT_GE(size, bytes);
    EXPECT_GE(size, LONGLONG(kRate) * 4 / 2) << "a second released, less what the input still held";
    EXPECT_EQ(2u, TempTakeFiles()) << "data and peaks";

    ComRef<IMtClip> clip;
    *clip.Out() = ClipOf(item);
    ASSERT_EQ(S_OK, armed->InsertClip(clip.Get(), recordStart, 0, 0));
    // The fed tone passed the server too, which under load breaks it every 100 ms or so for
    // 25-140 ms: measured clear of those breaks, over 50 ms.
    auto back = TrackFrames(armed.Get(), recordStart, kRate / 2, 2);
    EXPECT_TRUE(WithinDb(rig::ClearToneAmplitude(back, 0, 1000, kRate / 20), kHalfScale, 0.5));
    EXPECT_TRUE(WithinDb(rig::ClearToneAmplitude(back, 1, 1000, kRate / 20), kHalfScale, 0.5));
    ComRef<IMtPeakReader> peaks;
    ASSERT_EQ(S_OK, armed->CreatePeakReader(peaks.Out(), 1024, 0));
    ASSERT_EQ(S_OK, peaks->Seek(recordStart));
    MtPeakItem point[8];
    DWORD got = 0;
    ASSERT_EQ(S_OK, peaks->Read(point, 8, &got));
    ASSERT_GT(got, 0u);
    LONG loudest = 0;
    for (DWORD i = 0; i < got; ++i)
        loudest = std::max<LONG>(loudest, point[i].maximum);
    EXPECT_NEAR(16384, loudest, 16384 * 0.06);
}

// The input runs in the document's depth and the take is stored in it: a tone recorded into
// a document of each depth reads back at its level.
TEST_F(TransportTest, TakesAreRecordedInTheDocumentsBits)
{
    ASSERT_EQ(S_OK, set_->SetRecordChannels(1));
    for (WORD bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(S_OK, set_->SetFormat(bits, kRate));
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
        ASSERT_EQ(S_OK, transport_->Start(1));
        ASSERT_TRUE(WaitRecorderStatus(3, 5000));
        rig::Feeder feed(rig::Tone(1000, kHalfScale, kRate * 3 / 2, 2));
        window_.Pump(300);
        ASSERT_EQ(S_OK, transport_->TogglePause());
        window_.Pump(500);
        ASSERT_EQ(S_OK, transport_->Stop());
        auto takes = Takes();
        ASSERT_EQ(1u, takes.size());
        EXPECT_EQ(-1, takes[0].second) << "no track armed: a take for a new track";
        MtFileItemRecord info;
        ASSERT_EQ(S_OK, takes[0].first->Get()->GetInfo(&info));
        EXPECT_EQ(bits, info.bitsPerSample);
        ComRef<IMtTrack> track;
        ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
        ComRef<IMtClip> clip;
        *clip.Out() = ClipOf(takes[0].first->Get());
        ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), 0, 0, 0));
        // The fed tone passed the server too: measured clear of its breaks (see above).
        const LONGLONG frames = kRate * 3 / 10;
        std::vector<int16_t> tone(size_t(frames) * 2);
        for (LONGLONG i = 0; i < frames; ++i) {
            LONG v = 0;
            ASSERT_EQ(S_OK, track->ReadSample(0, i, &v));
            double x = bits == 8 ? (v - 128) / 128.0 : bits == 16 ? v / 32768.0 : v / 2147483648.0;
            tone[size_t(i) * 2] = int16_t(std::lround(x * 32767.0));
        }
        EXPECT_TRUE(WithinDb(rig::ClearToneAmplitude(tone, 0, 1000, kRate / 20), kHalfScale, bits == 8 ? 0.7 : 0.5));
        set_->DetachTrack(track.Get());
        feed.Wait();
    }
}

// Another program takes a take's files away while it is recorded (moved to a bin, or removed
// under the engine's open handles): the stop still hands over the whole take.
TEST_F(TransportTest, ATakeWhoseFilesAnotherProgramRemovesIsKeptWhole)
{
    ASSERT_EQ(S_OK, set_->SetRecordChannels(1));
    ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
    ASSERT_EQ(S_OK, transport_->Start(1));
    ASSERT_TRUE(WaitRecorderStatus(3, 5000));
    auto before = Takes();
    ASSERT_EQ(1u, before.size());
    MtFileItemRecord info;
    ASSERT_EQ(S_OK, before[0].first->Get()->GetInfo(&info));
    const std::string data = info.path;
    rig::Feeder feed(rig::Tone(1000, kHalfScale, kRate * 3 / 2, 2));
    window_.Pump(300);
    ASSERT_EQ(S_OK, transport_->TogglePause());
    window_.Pump(300);
    // Every take file of the folder (data and peaks) is moved away and the moved file deleted.
    size_t taken = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(temp_->File("KMT*.tmp").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    do {
        const std::string moved = temp_->File("moved" + std::to_string(taken) + ".tmp");
        ASSERT_TRUE(MoveFileA(temp_->File(found.cFileName).c_str(), moved.c_str())) << GetLastError();
        EXPECT_TRUE(DeleteFileA(moved.c_str()));
        ++taken;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    ASSERT_EQ(2u, taken);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(data.c_str()));
    window_.Pump(300);
    LONGLONG bytes = 0;
    ASSERT_EQ(S_OK, recorder_->GetRecordedBytes(&bytes));
    ASSERT_EQ(S_OK, transport_->Stop());

    auto takes = Takes();
    ASSERT_EQ(1u, takes.size());
    LONGLONG size = 0;
    ASSERT_EQ(S_OK, takes[0].first->Get()->GetSize(&size));
    EXPECT_GE(size, bytes);
    EXPECT_GE(size, LONGLONG(kRate) * 2 / 2) << "half a second released, less what the input still held";
    EXPECT_EQ(2u, TempTakeFiles()) << "data and peaks under new names";
    ComRef<IMtTrack> track;
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
    ComRef<IMtClip> clip;
    *clip.Out() = ClipOf(takes[0].first->Get());
    ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), 0, 0, 0));
    auto back = TrackFrames(track.Get(), 0, kRate / 4, 1);
    EXPECT_TRUE(WithinDb(rig::ClearToneAmplitude(back, 0, 1000, kRate / 20), kHalfScale, 0.5));
    feed.Wait();
}

TEST_F(TransportTest, StopBeforeTheReleaseLeavesNoTakeAndFreesTheDevices)
{
    AddTrack(rig::Tone(1000, kHalfScale, kRate / 2, 1), 0.0f);
    ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
    ASSERT_EQ(S_OK, transport_->Start(1));
    EXPECT_EQ(1u, Takes().size()) << "an empty item per take from the start";
    ASSERT_EQ(S_OK, transport_->Stop());
    EXPECT_EQ(0u, TempTakeFiles());
    EXPECT_EQ(0u, Takes().size());
    EXPECT_EQ(0, recorder_->GetStatus());
    // Both devices are free again: the same object plays at once.
    LONGLONG mark = Play();
    ASSERT_TRUE(WaitEnd(4000));
    EXPECT_GT(rig::SoundingFrames(CapturedSince(mark), 0, 0.05), kRate / 3);
}

TEST_F(TransportTest, MonitoringMetersTheInputAndRecordsNothing)
{
    ASSERT_EQ(S_OK, set_->SetRecordChannels(2));
    ASSERT_EQ(S_OK, link_->SetMonitoring(set_.Get(), 1));
    ASSERT_TRUE(WaitRecorderStatus(3, 5000));
    struct {
        double amplitude;
        LONG meter;
    } cases[] = {{0.5, 16384}, {0.25, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meter);
        rig::Feeder feed(rig::Tone(1000, c.amplitude, kRate, 2));
        window_.Pump(600);
        LONG left = 0, right = 0;
        ASSERT_EQ(S_OK, recorder_->GetLevels(&left, &right));
        EXPECT_NEAR(c.meter, left, c.meter * 0.06);
        EXPECT_NEAR(c.meter, right, c.meter * 0.06);
        feed.Wait();
    }
    LONGLONG bytes = -1;
    recorder_->GetRecordedBytes(&bytes);
    EXPECT_EQ(0, bytes);
    EXPECT_EQ(0u, TempTakeFiles());
    EXPECT_EQ(0u, Takes().size());
    ASSERT_EQ(S_OK, link_->SetMonitoring(set_.Get(), 0));
    LONG left = -1, right = -1;
    recorder_->GetLevels(&left, &right);
    EXPECT_EQ(0, left + right);
    EXPECT_EQ(0, recorder_->GetStatus());
}

// Recording while playing: the played track is a ramp that names its position, so the
// take's first ramp frame tells how late the take holds what was played (the start loss of
// the stream does not matter); "WaveInOffset" takes that much off.
// Recording while playing goes on after the played sound has ended: the position the view
// follows goes on with the recording instead of stopping at the played range's end.
TEST_F(TransportTest, RecordWhilePlayingReportsTheRecordedEndOnceThePlayedSoundHasEnded)
{
    const LONGLONG played = kRate / 2;
    AddTrack(rig::PositionRamp(played), 0.0f);
    ComRef<IMtTrack> armed;
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, armed.Out(), -1));
    ASSERT_EQ(S_OK, armed->SetRecordArmed(1));
    ASSERT_EQ(S_OK, set_->SetRecordChannels(1));
    ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 3));
    ASSERT_EQ(S_OK, transport_->Start(1));
    ASSERT_TRUE(WaitRecorderStatus(3, 5000));
    ASSERT_EQ(S_OK, transport_->TogglePause());
    window_.Pump(1500);
    // The recording runs on between the reads: the end first, so that it cannot pass the
    // position read after it.
    LONGLONG position = 0, recordedEnd = 0;
    ASSERT_EQ(S_OK, recorder_->GetPosition(&recordedEnd));
    ASSERT_EQ(S_OK, position_->GetPosition(&position));
    EXPECT_EQ(3, State()) << "still recording";
    EXPECT_GT(recordedEnd, 2 * played);
    EXPECT_GE(position, recordedEnd) << "the played range ended at " << played;
    EXPECT_EQ(S_OK, transport_->Stop());
}

TEST_F(TransportTest, RecordWhilePlayingAlignsWithThePlayedTrackWithinTheOffset)
{
    const LONGLONG length = kRate * 2;
    ASSERT_NO_FATAL_FAILURE(RampAndArmedTrack(length));

    // Measured here from run to run of the same path: -15 to 60 ms, the server's and the
    // input's timing, not the engine's: the device counts its input in steps of 60 ms, and each
    // opening of the streams finds the server's cycle at another point. Two measurements
    // differ by up to that span; the offset is larger than it, so that an offset taken the
    // wrong way or not at all stays far outside.
    auto lagOf = [&](int offsetMs) { return RecordWhilePlayingLag(length, offsetMs, true); };
    double lag = lagOf(0);
    EXPECT_GE(lag, -30.0);
    EXPECT_LE(lag, 150.0);
    double moved = lagOf(300);
    EXPECT_NEAR(300.0, lag - moved, 90.0) << "lags " << lag << " and " << moved << " ms";
}

// The tests' recording source made to start late: a source of the sink's monitor, the default
// source for the scope, whose sound is held back while it is suspended.
class LateInput {
public:
    ~LateInput() { End(); }
    bool Begin()
    {
        made_ = fiotest::RunOnHost("pactl load-module module-remap-source master=kvnull.monitor source_name=kvlate "
                                   ">/dev/null && pactl set-default-source kvlate") == 0;
        return made_;
    }
    static bool Hold() { return fiotest::RunOnHost("pactl suspend-source kvlate 1") == 0; }
    static bool Let() { return fiotest::RunOnHost("pactl suspend-source kvlate 0") == 0; }
    void End()
    {
        if (made_)
            fiotest::RunOnHost("pactl set-default-source kvnull.monitor; pactl unload-module module-remap-source");
        made_ = false;
    }

private:
    bool made_ = false;
};

// Recording while playing, released before the input has delivered anything: the release waits
// for the input's first sound, so the take lies under the played sound as when released later.
// Released at once, the played sound started then and the take with the input's first frame,
// here half a second later: the take's sound landed that much early on the tracks.
TEST_F(TransportTest, RecordWhilePlayingReleasedBeforeALateInputRunsLiesUnderThePlayedSound)
{
    const LONGLONG length = kRate * 3;
    LateInput late;
    ASSERT_TRUE(late.Begin()) << "pactl could not make the late source";
    ASSERT_NO_FATAL_FAILURE(RampAndArmedTrack(length));
    for (int take = 0; take < 2; ++take) {
        ASSERT_TRUE(LateInput::Hold());
        std::thread let([] {
            Sleep(500);
            LateInput::Let();
        });
        const double lag = RecordWhilePlayingLag(length, 0, false, 600);
        let.join();
        EXPECT_GE(lag, -30.0) << "take " << take;
        EXPECT_LE(lag, 150.0) << "take " << take;
    }
}

} // namespace
