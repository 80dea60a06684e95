// The render worker on documents of the real engine with the program's effect modules: its
// command protocol, in-place applies (one and two passes, lengthening, refusals, failures on a
// later track), new tracks from rendered files ("Mixing"), a new document, and its chain.
#include "EffectEnvironment.h"
#include "EffectFixture.h"
#include "FormatConverter.h"
#include "IEffectParameters.h"
#include "KvSEDely.h"
#include "KvSELevl.h"
#include "KvSEM2St.h"
#include "KvSENorm.h"
#include "KvSESpLr.h"
#include "KvSEVoCl.h"
#include "LabelRecord.h"
#include "RenderWorker.h"
#include "TestFilters.h"
#include "UnusableTempFolder.h"

#include <algorithm>
#include <cmath>

namespace {

// Waits for the handle with this thread's messages going, at most timeoutMs.
bool WaitPumping(HANDLE handle, DWORD timeoutMs = 60000)
{
    // The deadline is kept as an unsigned tick value and compared through a signed difference, so
    // the wait still ends correctly when GetTickCount wraps past zero during it.
    const DWORD until = ::GetTickCount() + timeoutMs;
    for (;;) {
        const DWORD now = ::GetTickCount();
        // With the default 60000 ms, the difference falls to zero or below once that time has
        // passed. The function then returns false without one last check of the handle.
        if (static_cast<LONG>(until - now) <= 0)
            return false;
        // QS_ALLINPUT also wakes the wait whenever a message reaches this thread. Anything other
        // than WAIT_OBJECT_0, including a timeout, falls through to the pump and then the deadline
        // check. Windows owned by this thread, such as the report and progress windows, get their
        // messages while the worker runs.
        DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, until - now, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        // Every message queued so far is dispatched before waiting again. Without this, the same
        // pending input would wake MsgWaitForMultipleObjects again at once.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

// A failed ASSERT here returns only from this helper, so the calling test goes on with the
// parameter unset and reports the failure afterwards.
void SetParameter(IUnknown* filter, int index, double value)
{
    ComRef<IEffectParameters> parameters;
    ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IEffectParameters), parameters.OutVoid()));
    ASSERT_TRUE(SUCCEEDED(parameters->SetParameter(index, value)));
}

// A window that counts the worker's error reports.
class ReportWindow {
public:
    // Each instance registers the same class name. Every registration after the first fails
    // because the class already exists, and CreateWindowA still finds that class.
    ReportWindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "EffectsTestReports";
        ::RegisterClassA(&wc);
        // HWND_MESSAGE makes a message-only window: it is never shown, yet it receives the
        // messages the worker sends or posts to its client window.
        hwnd = ::CreateWindowA("EffectsTestReports", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReportWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
    std::vector<HRESULT> reports;

private:
    // The instance pointer is read from GWLP_USERDATA only for the worker's error message. That
    // message cannot come while the window is being created, before the pointer is stored. Its
    // LPARAM carries the failing HRESULT.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == kWorkerErrorMessage)
            reinterpret_cast<ReportWindow*>(::GetWindowLongPtrA(h, GWLP_USERDATA))
                ->reports.push_back(static_cast<HRESULT>(l));
        return ::DefWindowProcA(h, m, w, l);
    }
};

class RenderWorkerTest : public EffectTest {
public:
    // The chain is taken down in order, the graph stopped, then disconnected, then its filters
    // removed, before the worker is deleted. Tests that end their own workers set worker_ to null,
    // so this step is skipped for them.
    void TearDown() override
    {
        if (worker_) {
            worker_->StopGraph(0);
            worker_->DisconnectChain();
            worker_->RemoveEffectFilters();
            delete worker_;
            worker_ = nullptr;
        }
        EffectTest::TearDown();
    }
    // The client window given here is where the worker sends its error reports. The pointer is
    // both stored in worker_ and returned.
    CRenderWorker* StartWorker(HWND client = nullptr)
    {
        worker_ = new CRenderWorker(client);
        EXPECT_EQ(S_OK, worker_->Start());
        return worker_;
    }
    // The module's filter in the chain, told its surroundings as the dialog tells it.
    ComRef<IBaseFilter> AddModule(const char* module, const CLSID& id)
    {
        // A null filter from ModuleFilter is passed back as it is, without being told its
        // surroundings or added. The channel count told is always that of track 0, at the
        // document's sample rate.
        ComRef<IBaseFilter> filter = ModuleFilter(module, id);
        if (filter) {
            TellEffectEnvironment(filter.Get(), MakeEffectEnvironment(doc_->GetTrackChannels(0),
                                                                      doc_->GetSamplesPerSec()));
            EXPECT_EQ(S_OK, worker_->AddEffectFilter(filter.Get(), FALSE));
        }
        return filter;
    }
    // One command from post to its main-thread half, as a client runs it.
    HRESULT Run(LONG code)
    {
        // The document, history and source are bound again on each run, because several tests
        // replace the document between jobs. The wait pumps messages so that anything the worker
        // sends to this thread's windows is delivered. CompleteOnMainThread then does the
        // main-thread half and gives the job's result.
        BindDocument();
        worker_->PostCommand(code, nullptr, false);
        EXPECT_TRUE(WaitPumping(worker_->doneEvent));
        return worker_->CompleteOnMainThread();
    }
    // An apply of the chain to the selection, its progress sent to `progress` as to the dialog.
    HRESULT Apply(HWND progress)
    {
        BindDocument();
        worker_->PostApply(progress);
        EXPECT_TRUE(WaitPumping(worker_->doneEvent));
        return worker_->CompleteOnMainThread();
    }
    // Three mono tracks of two-second tones, all selected whole, through a worker whose chain is
    // a filter of the test's own (the worker holds it).
    template <class Filter>
    Filter* ThreeSelectedTonesThrough()
    {
        // The tones are 300, 350 and 400 Hz at 0.3 of full scale, each 88200 frames long, that is
        // two seconds at 44100 Hz.
        NewDocument({1, 1, 1});
        for (int t = 0; t < 3; ++t)
            Fill16(t, Sine16(300.0 + 50 * t, 44100, 2 * 44100, 1, 0.3));
        // Track index -1 selects every track, and a 0 to 0 range stands for the whole length.
        doc_->GetSelection()->SetTrackSelected(-1, TRUE);
        doc_->GetSelection()->SetSelection(0, 0, TRUE);
        StartWorker();
        auto* filter = new Filter;
        // The raw pointer returned stays valid only while the worker's chain keeps the filter,
        // since the local ComRef lets go at return.
        ComRef<IBaseFilter> held(static_cast<IBaseFilter*>(filter));
        held->AddRef();
        EXPECT_EQ(S_OK, worker_->AddEffectFilter(held.Get(), FALSE));
        return filter;
    }
    // The worker reads the document, its history and its track set through these members, so they
    // must be set before any command is posted.
    void BindDocument()
    {
        worker_->document = doc_.get();
        worker_->history = doc_->GetHistory();
        worker_->SetSource(doc_->GetTrackSet());
    }

    // Every live record of the label table as "kind track start end name", its track by index
    // (-1: on no track of the document).
    std::multiset<std::string> LiveLabels()
    {
        // A multiset keeps duplicates, so a label copied twice, for instance onto both the old and
        // the new track, shows up as a count of two and fails a comparison.
        std::multiset<std::string> out;
        CLabelTable& table = doc_->GetLabels();
        for (int i = 0; i < table.GetSize(); ++i) {
            LabelRecord r{};
            // Records that cannot be read, or whose id is zero or less, are skipped as not live.
            if (!table.GetAt(i, &r) || r.id <= 0)
                continue;
            // A record with track id -1 is shown as -2, so it stays apart from whatever index
            // TrackIdToIndex returns for an id no track has. For example, a cue at 3000 on the
            // first track reads "1 0 3000 3000 here".
            const int track = r.trackId == -1 ? -2 : doc_->TrackIdToIndex(r.trackId);
            out.insert(std::to_string(r.kind) + " " + std::to_string(track) + " " + std::to_string(r.start) + " " +
                       std::to_string(r.end) + " " + r.name);
        }
        return out;
    }

    CRenderWorker* worker_ = nullptr;
};

TEST_F(RenderWorkerTest, CodesWithoutAJobLeaveTheThreadWaitingAndTheDestructorEndsItAtOnce)
{
    NewDocument({1});
    CRenderWorker* w = StartWorker();
    // cancel starts at a nonzero value, so the check below proves that SendProgress writes 0 when
    // no progress window is set.
    LONG cancel = 7;
    w->SendProgress(2, "x", 50, 0, &cancel);
    EXPECT_EQ(0, cancel) << "no progress window: not cancelled";
    // None of these codes starts a job, so doneEvent must stay unsignalled through a 300 ms wait
    // for each of them.
    for (LONG code : {0, 9, 42}) {
        w->PostCommand(code, nullptr, true);
        EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(w->doneEvent, 300)) << code;
    }
    // Command 8 without a selected track fails before it changes anything, reports nothing
    // (only its second step reports) and still signals.
    ReportWindow reports;
    // The first worker is deleted here, and StartWorker overwrites worker_ with a new one that
    // reports to the window.
    delete worker_;
    StartWorker(reports.hwnd);
    // An empty track list leaves no track selected, which makes the apply to new tracks fail at
    // once.
    Select({}, 0, 0);
    EXPECT_TRUE(FAILED(Run(kCmdApplyToNewTracks)));
    EXPECT_TRUE(reports.reports.empty());
    EXPECT_EQ(0, Steps());
    // This times only the destructor of a worker whose thread is idle and waiting.
    const DWORD before = ::GetTickCount();
    delete worker_;
    worker_ = nullptr;
    EXPECT_LT(::GetTickCount() - before, 1000u) << "a waiting thread ends within a step";
}

TEST_F(RenderWorkerTest, APreviewThatCannotPlayIsReportedOnce)
{
    NewDocument({2});
    Fill16(0, Sine16(440, 44100, 44100, 2, 0.5));
    Select({0}, 0, 0);
    ReportWindow reports;
    CRenderWorker* w = StartWorker(reports.hwnd);
    AddModule("KvSELevl.dll", CLSID_KvSELevl);
    // The source is set by hand here, because a preview is posted directly instead of through Run
    // or Apply.
    w->SetSource(doc_->GetTrackSet());
    w->PostPreview(nullptr);
    ASSERT_TRUE(WaitPumping(w->doneEvent));
    // The job reports after it has signalled: wait for it to go back to waiting.
    const DWORD until = ::GetTickCount() + 5000;
    // The report arrives after doneEvent is set, so the test keeps pumping in 50 ms slices for up
    // to five seconds until a report comes in.
    while (reports.reports.empty() && static_cast<LONG>(until - ::GetTickCount()) > 0)
        WaitPumping(w->doneEvent, 50);
    // A machine that can play the preview gives a success and no report, so there is nothing to
    // check.
    if (SUCCEEDED(w->result))
        GTEST_SKIP() << "this machine has an audio output";
    ASSERT_EQ(1u, reports.reports.size());
    EXPECT_EQ(w->result, reports.reports[0]);
    EXPECT_NE(kRenderCancelled, reports.reports[0]);
}

TEST_F(RenderWorkerTest, GainOverASelectionIsOneEffectStepUndoneAndRedoneSampleExact)
{
    // The noting document records the thread behind each history change, for the check below.
    ThreadNotingDocument* doc = NewNotingDocument({2});
    Fill16(0, Sine16(440, 44100, 3 * 44100, 2, 0.25));
    // The selection is frames 44100 to 88200, the middle second of three.
    Select({0}, 44100, 2 * 44100);
    const std::vector<int16_t> before = Track16(0);
    CRenderWorker* w = StartWorker();
    ComRef<IBaseFilter> gain = AddModule("KvSELevl.dll", CLSID_KvSELevl);
    // Both parameters are set to 6 dB. The gain 1.9953 used below is 10^(6/20), and a 0.25 tone
    // grows to about 0.5, so nothing clips.
    SetParameter(gain.Get(), 0, 6.0);
    SetParameter(gain.Get(), 1, 6.0);
    ASSERT_EQ(S_OK, Run(kCmdApply));
    EXPECT_EQ(1, Steps());
    EXPECT_EQ("Effect", LastStepName());
    // The reported length equals the selected span, 88200 - 44100 = 44100 frames.
    EXPECT_EQ(44100, w->renderedLength);
    const std::vector<int16_t> after = Track16(0);
    ASSERT_EQ(before.size(), after.size());
    size_t changedOutside = 0, wrongInside = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        // Samples are interleaved in pairs for the two channels, so the frame index is i / 2.
        const size_t frame = i / 2;
        if (frame < 44100 || frame >= 2 * 44100) {
            changedOutside += before[i] != after[i];
        } else if (std::abs(after[i] - std::lround(before[i] * 1.9953)) > 2) {
            ++wrongInside;
        }
    }
    EXPECT_EQ(0u, changedOutside);
    EXPECT_EQ(0u, wrongInside);
    EXPECT_EQ(std::set<DWORD>{::GetCurrentThreadId()}, doc->threads) << "the history changes on the main thread";

    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(before, Track16(0));
    ASSERT_EQ(S_OK, doc_->GetHistory()->Redo());
    EXPECT_EQ(after, Track16(0));
}

TEST_F(RenderWorkerTest, OneConverterServesTracksOfEveryChannelCountAndLaterApplies)
{
    // Gain works in float: each track goes back to 16 bits through the same converter, which
    // must follow each track's channel count, run after run.
    NewDocument({1, 2, 1});
    // The track lengths stay equal in frames, but track 1 holds twice as many samples because it
    // has two channels.
    for (int t : {0, 1, 2})
        Fill16(t, Sine16(300 + 100 * t, 44100, 44100, t == 1 ? 2 : 1, 0.25));
    Select({0, 1, 2}, 0, 0);
    StartWorker();
    ComRef<IBaseFilter> gain = AddModule("KvSELevl.dll", CLSID_KvSELevl);
    SetParameter(gain.Get(), 0, 6.0);
    SetParameter(gain.Get(), 1, 6.0);
    std::vector<std::vector<int16_t>> expected;
    for (int t : {0, 1, 2})
        expected.push_back(Track16(t));
    for (int apply = 0; apply < 2; ++apply) {
        SCOPED_TRACE(apply);
        // The selection is set again before each apply, so both runs cover all three tracks whole.
        Select({0, 1, 2}, 0, 0);
        ASSERT_EQ(S_OK, Run(kCmdApply));
        for (int t : {0, 1, 2}) {
            const std::vector<int16_t> after = Track16(t);
            ASSERT_EQ(expected[t].size(), after.size()) << "track " << t;
            size_t wrong = 0;
            for (size_t i = 0; i < after.size(); ++i) {
                // On the second run the 0.25 tone, already doubled once, would reach about 1.0 of
                // full scale, so the expected value is clamped to the 16-bit range as the
                // converter clamps it.
                const long want = std::max(-32768L, std::min(32767L, std::lround(expected[t][i] * 1.9953)));
                wrong += std::abs(after[i] - want) > 2;
                // Each track's expectation moves on to this run's output, so the second run is
                // checked as a further 6 dB over the first one.
                expected[t][i] = after[i];
            }
            EXPECT_EQ(0u, wrong) << "track " << t;
        }
    }
    EXPECT_EQ(2, Steps());
}

TEST_F(RenderWorkerTest, NormalizeMeasuresEachTrackBeforeItsOwnPass)
{
    NewDocument({1, 1});
    Fill16(0, Sine16(300, 44100, 44100, 1, 0.2));
    // The two tones start at different peaks, 0.2 and 0.6, so a single gain for both tracks could
    // not bring both to the target.
    Fill16(1, Sine16(500, 44100, 44100, 1, 0.6));
    Select({0, 1}, 0, 0);
    StartWorker();
    ComRef<IBaseFilter> normalize = AddModule("KvSENorm.dll", CLSID_KvSENorm);
    SetParameter(normalize.Get(), 0, -3.0);
    ASSERT_EQ(S_OK, Run(kCmdApplyTwoPass));
    EXPECT_EQ(1, Steps());
    // The target for -3 dBFS is 32767 × 10^(-0.15), about 23197. A tolerance of 0.5% is about 116.
    const double target = 32767.0 * std::pow(10.0, -3.0 / 20.0);
    for (int t : {0, 1}) {
        int peak = 0;
        for (int16_t s : Track16(t))
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_NEAR(target, peak, target * 0.005) << "track " << t;
    }
}

// A unity gain whose first run holds its first buffer for a second and tells when it has it:
// a stop can come before a measuring pass streams or while it does.
struct HeldGain : kvtest::TestGain {
    // startCount counts how many runs the gain has begun.
    HeldGain() : TestGain(1) {}
    ~HeldGain() override { ::CloseHandle(streaming); }
    // This is a manual-reset event that starts unset. Once set it stays set, and that is how
    // Transform knows it has already held a buffer.
    HANDLE streaming = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);

protected:
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override
    {
        // Only the first buffer of run 1 is held: the event is set at once, so every later buffer
        // sees WAIT_OBJECT_0 and goes straight through. A run numbered 2 or higher, such as the
        // apply later in the test, never sleeps.
        if (startCount == 1 && ::WaitForSingleObject(streaming, 0) == WAIT_TIMEOUT) {
            ::SetEvent(streaming);
            ::Sleep(1000); // a slow measuring pass, not a synchronisation
        }
        return TestGain::Transform(in, out);
    }
};

TEST_F(RenderWorkerTest, StopWhileATwoPassPreviewMeasuresEndsThePreviewAndTheNextJobRuns)
{
    enum Moment { kRightAfterThePost, kWhileTheMeasuringPassStreams };
    for (Moment moment : {kRightAfterThePost, kWhileTheMeasuringPassStreams}) {
        SCOPED_TRACE(moment == kRightAfterThePost ? "right after the post" : "while the measuring pass streams");
        NewDocument({1});
        Fill16(0, Sine16(300, 44100, 2 * 44100, 1, 0.2));
        Select({0}, 0, 0);
        ReportWindow reports;
        StartWorker(reports.hwnd);
        // The chain is normalize followed by the held gain, so the normalize's measuring pass
        // streams through HeldGain's first run.
        ComRef<IBaseFilter> normalize = AddModule("KvSENorm.dll", CLSID_KvSENorm);
        SetParameter(normalize.Get(), 0, -3.0);
        auto* held = new HeldGain;
        ComRef<IBaseFilter> gain(static_cast<IBaseFilter*>(held));
        gain->AddRef();
        ASSERT_EQ(S_OK, worker_->AddEffectFilter(gain.Get(), FALSE));
        worker_->SetSource(doc_->GetTrackSet());
        // As the effect dialog sends them: the preview under the lock, then Stop.
        worker_->PostCommand(kCmdPreviewTwoPass, nullptr, true);
        if (moment == kWhileTheMeasuringPassStreams) {
            // Waiting for the event makes sure the stop lands inside the held buffer of the
            // measuring pass, not before the pass begins.
            ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held->streaming, 30000));
        }
        worker_->StopGraph(0);
        // The job has ended when the stop returns: the dialog waiting for the preview to start
        // is released; nothing played, nothing failed.
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker_->doneEvent, 0));
        EXPECT_EQ(kRenderCancelled, worker_->result) << std::hex << worker_->result;
        // Run 1 is the measuring pass. A count above one would mean the preview's playing run had
        // started.
        EXPECT_LE(held->startCount.load(), 1) << "the preview's run started";
        EXPECT_TRUE(worker_->IsSourceStopped());
        // Any report posted before or during the stop is delivered now, so an empty list means
        // that none was sent.
        DispatchWaitingMessages();
        EXPECT_TRUE(reports.reports.empty()) << "the preview tried to play";
        // The stop is not left over for the next request.
        ASSERT_EQ(S_OK, Run(kCmdApplyTwoPass));
        EXPECT_EQ(1, Steps());
        int peak = 0;
        for (int16_t v : Track16(0))
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_NEAR(32767.0 * std::pow(10.0, -3.0 / 20.0), peak, 200.0) << "measured, then applied";
        // Each turn of the loop takes down its own worker while `reports` still exists, so the
        // worker never reports to a window that has been destroyed.
        worker_->StopGraph(0);
        worker_->DisconnectChain();
        worker_->RemoveEffectFilters();
        delete worker_;
        worker_ = nullptr;
    }
}

TEST_F(RenderWorkerTest, DelayLengthensTheTrackAndRecordsTheFullResult)
{
    NewDocument({1});
    Fill16(0, Sine16(440, 44100, 44100, 1, 0.5));
    Select({0}, 0, 0);
    CRenderWorker* w = StartWorker();
    ComRef<IBaseFilter> delay = AddModule("KvSEDely.dll", CLSID_KvSEDely);
    SetParameter(delay.Get(), 0, 100);
    SetParameter(delay.Get(), 1, 50);
    ASSERT_EQ(S_OK, Run(kCmdApply));
    EXPECT_EQ(0, w->renderedLength) << "a lengthening effect reports no length";
    // 4410 frames is a tenth of a second at 44100 Hz, so the track must grow by more than that
    // beyond its one second.
    EXPECT_GT(doc_->GetTrackExtent(0, 0), 44100 + 4410);
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(44100, doc_->GetTrackExtent(0, 0));
}

TEST_F(RenderWorkerTest, RefusalsAndFailuresLeaveDocumentHistoryAndTemporaryFolderAsTheyWere)
{
    // Each case gives the channel count of each track, the result the apply must return, and a
    // function that builds the chain on the test's worker.
    struct Case {
        const char* name;
        std::vector<WORD> tracks;
        HRESULT expected;
        std::function<void(RenderWorkerTest*)> chain;
    } cases[] = {
        {"a stereo-only effect over a selection holding a mono track",
         {2, 1},
         kRenderStereoOnly,
         [](RenderWorkerTest* t) { t->AddModule("KvSEVoCl.dll", CLSID_KvSEVoCl); }},
        {"a filter failing on the second of three tracks",
         {1, 1, 1},
         E_FAIL,
         [](RenderWorkerTest* t) {
             // The test owns the ComRef, and the AddRef gives the worker's chain a reference of
             // its own that lasts beyond this lambda.
             ComRef<IBaseFilter> failing(static_cast<IBaseFilter*>(new kvtest::FailingGain(2, 2)));
             failing->AddRef();
             EXPECT_EQ(S_OK, t->worker_->AddEffectFilter(failing.Get(), FALSE));
         }},
    };
    for (const Case& c : cases) {
        NewDocument(c.tracks);
        std::vector<std::vector<int16_t>> before;
        for (size_t t = 0; t < c.tracks.size(); ++t) {
            Fill16(static_cast<int>(t), Sine16(200.0 + 100 * t, 44100, 22050, c.tracks[t], 0.3));
            before.push_back(Track16(static_cast<int>(t)));
        }
        CSelectionModel* sel = doc_->GetSelection();
        sel->SetTrackSelected(-1, TRUE);
        sel->SetSelection(0, 0, TRUE);
        // This snapshot of the temporary folder is compared after the run, to show that nothing
        // was left behind.
        const std::set<std::string> files = TempFiles();
        ASSERT_FALSE(files.empty()) << "the folder is the one the modules write in";
        StartWorker();
        c.chain(this);
        EXPECT_EQ(c.expected, Run(kCmdApply)) << c.name;
        EXPECT_EQ(0, Steps()) << c.name;
        for (size_t t = 0; t < c.tracks.size(); ++t)
            EXPECT_EQ(before[t], Track16(static_cast<int>(t))) << c.name << ", track " << t;
        EXPECT_EQ(files, TempFiles()) << c.name;
        EXPECT_FALSE(doc_->IsModified()) << c.name;
        // No graph ran to completion here, so removing the filters before deleting the worker is
        // enough.
        worker_->RemoveEffectFilters();
        delete worker_;
        worker_ = nullptr;
    }
}

TEST_F(RenderWorkerTest, AWriterThatCannotMakeItsFilesEndsEveryJobWithItsErrorAndChangesNothing)
{
    // All four job kinds are checked in turn. Each one gets a new document, worker and report
    // window.
    for (LONG code : {kCmdApply, kCmdApplyTwoPass, kCmdNewWindow, kCmdApplyToNewTracks}) {
        SCOPED_TRACE(code);
        NewDocument({1, 2});
        Fill16(0, Sine16(300, 44100, 22050, 1, 0.3));
        Fill16(1, Sine16(500, 44100, 22050, 2, 0.3));
        const std::vector<int16_t> before0 = Track16(0), before1 = Track16(1);
        Select({0, 1}, 0, 0);
        const std::set<std::string> files = TempFiles();
        ReportWindow reports;
        StartWorker(reports.hwnd);
        ComRef<IBaseFilter> gain = AddModule("KvSELevl.dll", CLSID_KvSELevl);
        SetParameter(gain.Get(), 0, 6.0);
        BindDocument();
        bool done = false;
        {
            // The folder is unusable only within this block, so it is back before
            // CompleteOnMainThread runs and before the retry below.
            UnusableTempFolder unusable;
            ASSERT_TRUE(unusable.Ok());
            worker_->PostCommand(code, nullptr, false);
            // The 30-second limit turns a job that hangs into a failed assertion instead of a
            // stalled test.
            done = WaitPumping(worker_->doneEvent, 30000);
        }
        ASSERT_TRUE(done) << "the job never ended";
        worker_->CompleteOnMainThread();
        // The writer's own reason, which the dialog shows in words.
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DIRECTORY), worker_->result) << std::hex << worker_->result;
        EXPECT_EQ(0, Steps());
        EXPECT_FALSE(doc_->IsModified());
        EXPECT_EQ(before0, Track16(0));
        EXPECT_EQ(before1, Track16(1));
        EXPECT_EQ(files, TempFiles());
        // Both tracks must still be selected after the failure.
        EXPECT_TRUE(doc_->GetSelection()->IsTrackSelectedAt(0) && doc_->GetSelection()->IsTrackSelectedAt(1));
        // The worker is whole: the next job, with the folder back, runs.
        if (code == kCmdApply) {
            ASSERT_EQ(S_OK, Run(kCmdApply));
            EXPECT_EQ(1, Steps());
            ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
            EXPECT_EQ(before0, Track16(0));
        }
        worker_->StopGraph(0);
        worker_->DisconnectChain();
        worker_->RemoveEffectFilters();
        delete worker_;
        worker_ = nullptr;
    }
}

TEST_F(RenderWorkerTest, GetNoiseProfileLeavesItsProfileAndNoStep)
{
    NewDocument({1});
    Fill16(0, Sine16(1000, 44100, 44100, 1, 0.1));
    Select({0}, 0, 0);
    const std::set<std::string> files = TempFiles();
    std::string profile = tempFolder_;
    // One trailing backslash is dropped from the folder path before the profile file name is
    // appended.
    if (!profile.empty() && profile.back() == '\\')
        profile.pop_back();
    profile += kNoiseProfileFile;
    ::DeleteFileA(profile.c_str());
    StartWorker();
    AddModule("KvSESpLr.dll", CLSID_KvSESpLr);
    ASSERT_EQ(S_OK, Run(kCmdApply));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(profile.c_str())) << profile;
    EXPECT_EQ(0, Steps());
    EXPECT_EQ(files, TempFiles()) << "the pass-through output is not kept";
}

TEST_F(RenderWorkerTest, MonoToStereoReplacesTheTrackInOneMixingStepKeepingLabelsOffsetAndEnvelopes)
{
    ThreadNotingDocument* doc = NewNotingDocument({1, 1});
    // The last argument places track 0 at frame 1000, and that is the track start checked after
    // mixing.
    Fill16(0, Sine16(440, 44100, 20000, 1, 0.4), 1000);
    Fill16(1, Sine16(220, 44100, 5000, 1, 0.4));
    // The envelope point at 500 is counted from the track's start, so it is read back at 1000 +
    // 500 below.
    ASSERT_EQ(S_OK, doc_->GetTrackEditInterface(0, 0)->InsertPoint(500, 0.5f));
    LabelRecord cue{};
    cue.kind = kLabelCue;
    cue.trackId = doc_->TrackIndexToId(0);
    cue.start = cue.end = 3000;
    std::strcpy(cue.name, "here");
    ASSERT_GT(doc_->AddLabel(cue), 0);
    LabelRecord name{};
    ASSERT_TRUE(doc_->GetTrackLabel(0, &name));
    std::strcpy(name.name, "Voice");
    doc_->SetLabelAt(name);
    LabelRecord section{};
    section.kind = kLabelSection;
    section.trackId = doc_->TrackIndexToId(0);
    section.start = 4000;
    section.end = 9000;
    std::strcpy(section.name, "verse");
    ASSERT_GT(doc_->AddLabel(section), 0);
    Select({0}, 0, 0);
    const std::vector<int16_t> before = Track16(0);
    const std::multiset<std::string> marks = LiveLabels();
    // These strings also fix the kinds used: the cue shows as kind 1 and the section as kind 2,
    // both on track 0.
    ASSERT_EQ(1u, marks.count("1 0 3000 3000 here"));
    ASSERT_EQ(1u, marks.count("2 0 4000 9000 verse"));
    CRenderWorker* w = StartWorker();
    AddModule("KvSEM2St.dll", CLSID_KvSEM2St);
    ASSERT_EQ(S_OK, Run(kCmdApplyToNewTracks));
    EXPECT_EQ(20000, w->renderedLength);
    EXPECT_EQ(std::vector<std::string>{"Mixing"}, kvtest::UndoNames(doc_->GetHistory()));
    // The track count stays at two, because the mono track is replaced in place rather than joined
    // by a new one.
    EXPECT_EQ(2, doc_->GetTrackCount());
    EXPECT_EQ(2, doc_->GetTrackChannels(0));
    // Extent -1 gives the start, 1000, and extent 0 gives the length of 20000 frames, the same as
    // renderedLength.
    EXPECT_EQ(1000, doc_->GetTrackExtent(0, -1));
    EXPECT_EQ(20000, doc_->GetTrackExtent(0, 0));
    EXPECT_FLOAT_EQ(0.5f, doc_->GetTrackLevel(0, 0, 1000 + 500));
    LabelRecord label{};
    ASSERT_TRUE(doc_->GetTrackLabel(0, &label));
    EXPECT_STREQ("Voice", label.name);
    std::vector<LabelRecord> cues;
    EXPECT_EQ(1, doc_->FindLabelsInRange(0, cues, 0, -1, kLabelCue));
    EXPECT_EQ(std::set<DWORD>{::GetCurrentThreadId()}, doc->threads);
    EXPECT_EQ(marks, LiveLabels()) << "one set of labels, on the new track";

    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(1, doc_->GetTrackChannels(0));
    EXPECT_EQ(before, Track16(0));
    EXPECT_EQ(marks, LiveLabels());
    ASSERT_EQ(S_OK, doc_->GetHistory()->Redo());
    EXPECT_EQ(2, doc_->GetTrackChannels(0));
    EXPECT_FLOAT_EQ(0.5f, doc_->GetTrackLevel(0, 0, 1000 + 500));
    EXPECT_EQ(marks, LiveLabels());
}

TEST_F(RenderWorkerTest, NewWindowGivesTheRenderedSoundToANewDocumentThatOwnsItsFile)
{
    NewDocument({2});
    Fill16(0, Sine16(440, 44100, 10000, 2, 0.4));
    Select({0}, 0, 0);
    CRenderWorker* w = StartWorker();
    ComRef<IBaseFilter> gain = AddModule("KvSELevl.dll", CLSID_KvSELevl);
    // -6 dB gives the factor 10^(-6/20), about 0.5012, that is checked at the end.
    SetParameter(gain.Get(), 0, -6.0);
    SetParameter(gain.Get(), 1, -6.0);
    ASSERT_EQ(S_OK, Run(kCmdNewWindow));
    EXPECT_EQ(0, Steps()) << "the source document is not edited";
    const std::string data = w->WrittenDataFile();
    ASSERT_FALSE(data.empty());

    auto target = std::make_unique<CNyMultiTrackDoc>();
    // With auto-delete off, the document does not delete itself when its view goes away, so the
    // unique_ptr is its only owner.
    target->m_bAutoDelete = FALSE;
    auto targetView = std::make_unique<CNyMultiTrackView>();
    targetView->SetPaneSizes(500, 400, 300);
    target->AddView(targetView.get());
    ASSERT_TRUE(target->OnNewDocument());
    ASSERT_EQ(1, target->GetTrackCount()) << "File New's empty track";
    ASSERT_EQ(S_OK, w->OpenResultAsNewDocument(target.get(), 0));
    // The worker is deleted before the check, to show that its end does not remove the file the
    // new document now uses.
    delete worker_;
    worker_ = nullptr;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(data.c_str())) << "the new document's data stays";
    EXPECT_EQ(std::vector<std::string>{"Effect"}, kvtest::UndoNames(target->GetHistory()));
    EXPECT_EQ(1, target->GetTrackCount()) << "the empty track took the sound";
    EXPECT_EQ(10000, target->GetLength());
    EXPECT_EQ(2, target->GetTrackChannels(0));
    LONG value = 0;
    ASSERT_EQ(S_OK, target->GetTrack(0)->ReadSample(0, 2000, &value));
    LONG original = 0;
    doc_->GetTrack(0)->ReadSample(0, 2000, &original);
    // The same sample, read from both documents, must differ by the gain factor within 2, allowing
    // for rounding.
    EXPECT_NEAR(original * 0.5012, value, 2);
    targetView.reset();
    target.reset();
}

TEST_F(RenderWorkerTest, AChainOfIntegerOnlyFiltersConnectsOnTheSecondTry)
{
    NewDocument({1});
    Fill16(0, {100, -200, 300, -16000, 16000, 0});
    Select({0}, 0, 0);
    StartWorker();
    // TestGain(2) doubles each sample: -16000 becomes -32000, which still fits in 16 bits, so
    // nothing is clamped.
    ComRef<IBaseFilter> gain(kvtest::TestGain::New(2));
    ASSERT_EQ(S_OK, worker_->AddEffectFilter(gain.Get(), FALSE));
    ASSERT_EQ(S_OK, Run(kCmdApply));
    EXPECT_EQ((std::vector<int16_t>{200, -400, 600, -32000, 32000, 0}), Track16(0));
}

TEST_F(RenderWorkerTest, AFilterWithoutOutputEndsTheChainOnlyWhenSaidTo)
{
    NewDocument({1});
    Fill16(0, Sine16(440, 44100, 4410, 1, 0.5));
    Select({0}, 0, 0);
    StartWorker();
    ComRef<IBaseFilter> renderer(kvtest::TestRenderer::New());
    auto* kept = static_cast<kvtest::TestRenderer*>(renderer.Get());
    // Added without the flag, a filter with no output is refused, and the chain stays empty.
    EXPECT_EQ(E_FAIL, worker_->AddEffectFilter(renderer.Get(), FALSE));
    EXPECT_EQ(0u, worker_->ChainLength());
    ASSERT_EQ(S_OK, worker_->AddEffectFilter(renderer.Get(), TRUE));
    ASSERT_EQ(S_OK, Run(kCmdRender));
    // The expected size is 4410 frames times 4, the size of one 32-bit float sample of the mono
    // track.
    EXPECT_EQ(4410u * 4, kept->received.size()) << "the mix in float frames reached the chain's end";
}

} // namespace

namespace {

// A 16-bit gain that takes its time over every buffer, so that a run lasts long enough for
// progress records to come.
struct SlowGain : kvtest::TestGain {
    SlowGain() : TestGain(1) {}

protected:
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override
    {
        // Slow by the sound, whatever the blocks it comes in: 30 ms per 8820 bytes.
        ::Sleep(DWORD(30 * std::max(in->GetActualDataLength(), 0L) / 8820 + 1));
        return TestGain::Transform(in, out);
    }
};

// The progress dialog as the worker meets it: keeps each update's value beside the number of
// runs the gain had begun when it came, and answers "cancelled" once run `cancelAt` has begun
// (0: never).
class ProgressProbe {
public:
    explicit ProgressProbe(const kvtest::TestGain* gain, int cancelAt = 0) : m_gain(gain), m_cancelAt(cancelAt)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "EffectsTestProgressProbe";
        ::RegisterClassA(&wc);
        hwnd = ::CreateWindowA("EffectsTestProgressProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                               nullptr);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ProgressProbe() { ::DestroyWindow(hwnd); }
    HWND hwnd;
    std::vector<std::pair<int, LONG>> updates; // runs begun, value

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        // The pointer is null for messages that arrive before SetWindowLongPtrA, so those go to
        // DefWindowProcA.
        auto* self = reinterpret_cast<ProgressProbe*>(::GetWindowLongPtrA(h, GWLP_USERDATA));
        // Only WPARAM 2 carries a ProgressRecord; any other progress message is passed on unread.
        if (self && m == kProgressMessage && w == 2) {
            auto* record = reinterpret_cast<ProgressRecord*>(l);
            const int runs = self->m_gain->startCount.load();
            self->updates.emplace_back(runs, record->value);
            // Once run cancelAt has begun, every later update answers cancelled as well.
            if (self->m_cancelAt > 0 && runs >= self->m_cancelAt)
                record->cancel = 1;
            return 0;
        }
        return ::DefWindowProcA(h, m, w, l);
    }
    const kvtest::TestGain* m_gain;
    int m_cancelAt;
};

TEST_F(RenderWorkerTest, ACancelOnTheSecondOfThreeTracksLeavesEverythingAsItWas)
{
    auto* slow = ThreeSelectedTonesThrough<SlowGain>();
    std::vector<std::vector<int16_t>> before;
    for (int t = 0; t < 3; ++t)
        before.push_back(Track16(t));
    const std::set<std::string> files = TempFiles();
    // A cancel at run 2 comes during the second track, so the third never starts, and the first
    // track's finished work must be thrown away.
    ProgressProbe progress(slow, 2);
    EXPECT_EQ(kRenderCancelled, Apply(progress.hwnd));
    EXPECT_EQ(2, slow->startCount.load()) << "the third track never ran";
    EXPECT_FALSE(progress.updates.empty());
    EXPECT_EQ(0, Steps());
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(before[t], Track16(t)) << t;
    EXPECT_EQ(files, TempFiles());
}

TEST_F(RenderWorkerTest, TheBarOfAnApplyOverSeveralTracksAdvancesOnceOverAllOfThem)
{
    auto* slow = ThreeSelectedTonesThrough<SlowGain>();
    ProgressProbe progress(slow);
    EXPECT_EQ(S_OK, Apply(progress.hwnd));
    ASSERT_EQ(3, slow->startCount.load());
    ASSERT_FALSE(progress.updates.empty());
    LONG last = 0;
    for (const auto& [runs, value] : progress.updates) {
        // Each update may not pass the share of the tracks begun so far: at most 33 with one run
        // begun, 66 with two, and 100 with three.
        EXPECT_LE(value, runs * 100 / 3) << "past the share of the " << runs << " tracks begun";
        EXPECT_GE(value, last) << "the bar went back";
        last = value;
    }
    // The last update must show the bar complete at 100.
    EXPECT_EQ(100, last);
}

} // namespace
