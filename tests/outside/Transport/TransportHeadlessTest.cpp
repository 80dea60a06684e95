// The transport where there are no sound devices (the headless prefix), and what it plays,
// rendered without a device: the repeat switch and the loop range.
#include "ComRef.h"
#include "EngineFixture.h"
#include "ErrorText.h"
#include "PlaybackRenderer.h"
#include "ResourceModule.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Fixture: each test gets a new transport from the engine's exported create function, plus its
// IMtSourceLink face. The tests also use set_, which comes from EngineTest. create_ is kept so
// that a test can call the export again with other arguments.
class TransportHeadlessTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        create_ = MtEngine::ExportAs<PFN_MtCreateInstance>(kMtOrdCreateInstance);
        ASSERT_TRUE(create_);
        // An ASSERT that fails inside SetUp ends the fixture early, and gtest then skips the test
        // body, so the tests never run with a null transport_ or link_.
        ASSERT_EQ(S_OK, create_(kMtClsidTransport, reinterpret_cast<void**>(transport_.Out()), __uuidof(IMtTransport)));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtSourceLink), reinterpret_cast<void**>(link_.Out())));
    }
    // Counts the files matching KMT*.tmp in the temp folder. The do-while counts the match that
    // FindFirstFileA already returned before asking for the next one, so one file gives 1. When
    // nothing matches, the handle is INVALID_HANDLE_VALUE, nothing is closed and the result is 0.
    size_t TempTakeFiles(const EngineTempFolder& temp)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(temp.File("KMT*.tmp").c_str(), &data);
        size_t n = 0;
        if (find != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (FindNextFileA(find, &data));
            FindClose(find);
        }
        return n;
    }

    PFN_MtCreateInstance create_ = nullptr;
    ComRef<IMtTransport> transport_;
    ComRef<IMtSourceLink> link_;
};

// Checks the COM identity rule. Asking any of the eight interfaces for IUnknown must give the same
// pointer as asking the transport itself.
TEST_F(TransportHeadlessTest, AnswersEveryInterfaceAsOneObject)
{
    const IID* iids[] = {&__uuidof(IMtTransport),    &__uuidof(IMtPlayPosition), &__uuidof(IMtRecorder),
                         &__uuidof(IMtPlayStatus),   &__uuidof(IMtSourceLink),   &__uuidof(IMtNotify),
                         &__uuidof(IMtDeviceWindow), &__uuidof(IMtRecordItems)};
    ComRef<IUnknown> identity;
    ASSERT_EQ(S_OK, transport_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Out())));
    for (const IID* iid : iids) {
        ComRef<IUnknown> face;
        ASSERT_EQ(S_OK, transport_->QueryInterface(*iid, reinterpret_cast<void**>(face.Out())));
        ComRef<IUnknown> back;
        ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.Out())));
        EXPECT_EQ(identity.Get(), back.Get());
    }
    ComRef<IUnknown> other;
    // An interface IID passed where the class id belongs is refused as an unknown class. A null
    // out pointer gives E_POINTER.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              create_(__uuidof(IMtTransport), reinterpret_cast<void**>(other.Out()), __uuidof(IMtTransport)));
    EXPECT_EQ(E_POINTER, create_(kMtClsidTransport, nullptr, __uuidof(IMtTransport)));
}

TEST_F(TransportHeadlessTest, WithoutDevicesNothingStartsAndNothingIsLeft)
{
    EngineTempFolder temp;
    ASSERT_TRUE(temp.Ready());
    ComRef<IMtTrack> track;
    // The armed track gives the recording attach modes something to record into, so the later
    // checks for no take and no KMT*.tmp file are not empty by default.
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
    ASSERT_EQ(S_OK, track->SetRecordArmed(1));
    // Start fails with E_UNEXPECTED before any Attach, so that case is checked before the loop
    // attaches.
    EXPECT_EQ(E_UNEXPECTED, transport_->Start(0)) << "nothing attached";
    struct {
        LONG attach, start;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attach);
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), c.attach));
        EXPECT_EQ(kMtErrNoDevice, transport_->Start(c.start));
        // state starts at 0, so a GetState call that fails without writing shows up as a mismatch
        // with 1, because its HRESULT is not checked.
        LONG state = 0;
        transport_->GetState(&state);
        EXPECT_EQ(1, state);
    }
    EXPECT_EQ(kMtErrNoDevice, link_->SetMonitoring(set_.Get(), 1));
    ComRef<IMtRecorder> recorder;
    ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecorder), reinterpret_cast<void**>(recorder.Out())));
    // After the failed starts, nothing is left behind: recorder status 0, an empty take list and
    // no temp take files.
    EXPECT_EQ(0, recorder->GetStatus());
    ComRef<IMtRecordItems> records;
    ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
    ComRef<IMtItemList> list;
    ASSERT_EQ(S_OK, records->GetItemList(list.Out()));
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(0u, TempTakeFiles(temp));
    EXPECT_EQ(S_OK, transport_->Stop());
    // Suspending, resuming and uninitializing must still answer S_OK when no device was ever
    // opened.
    EXPECT_EQ(S_OK, MtEngine::ExportAs<PFN_MtSuspendAudio>(kMtOrdSuspendAudio)(1));
    EXPECT_EQ(S_OK, MtEngine::ExportAs<PFN_MtSuspendAudio>(kMtOrdSuspendAudio)(0));
    EXPECT_EQ(S_OK, MtEngine::ExportAs<PFN_MtUninitialize>(kMtOrdUninitialize)());
}

TEST_F(TransportHeadlessTest, AsioCallsAnswerNoDriver)
{
    // driver is preset to a non-null value so the test can see that the export writes nullptr
    // back.
    IUnknown* driver = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(kMtErrNoDevice, MtEngine::ExportAs<PFN_MtGetAsioDriver>(kMtOrdGetAsioDriver)(&driver));
    EXPECT_EQ(nullptr, driver);
    EXPECT_EQ(kMtErrNoDevice, MtEngine::ExportAs<PFN_MtSelectAsioDriver>(kMtOrdSelectAsioDriver)("Any"));
    EXPECT_EQ(kMtErrNoDevice, MtEngine::ExportAs<PFN_MtOpenAsio>(kMtOrdOpenAsio)());
    EXPECT_EQ(0, MtEngine::ExportAs<PFN_MtGetAsioDriverCount>(kMtOrdGetAsioDriverCount)());
}

// The codes the transport answers or posts have texts of their own.
TEST(TransportErrorText, EveryDeviceCodeHasItsText)
{
    struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {kMtErrNoDevice, "No audio device is available."},
        {kMtErrDeviceInUse, "The audio device is in use."},
        {kMtErrPlaybackOpen, "Could not open the specified playback device."},
        {kMtErrRecordOpen, "Could not open the recording device."},
        {kMtErrDiskFull, "The disk is full.  Recording stopped."},
    };
    // strncmp over the expected text's length compares only a prefix, so the resource text may
    // carry more after it. On failure the code is printed in hex.
    for (const auto& c : cases) {
        ErrorText text(GetResourceModule());
        EXPECT_EQ(0, strncmp(text.GetText(c.code), c.text, strlen(c.text))) << std::hex << c.code;
    }
}

// Rendering a track whose sample at position t is t + 1, the output names the positions played.
struct LoopCase {
    // Becomes the test's name suffix through the naming lambda of the instantiation.
    const char* name;
    LONG repeat;
    LONGLONG loopStart, loopEnd;                      // the set's loop range
    LONGLONG rangeStart, rangeEnd;                    // the selection
    // Each pair is half-open, [first, second), in source frames.
    std::vector<std::pair<LONGLONG, LONGLONG>> heard; // stretches, in order
    bool ends;                                        // done after them
    LONGLONG seek = -1;                               // where a wind sends it first
};

class RendererLoopTest : public EngineTest, public ::testing::WithParamInterface<LoopCase> {};

// Sample t of the 1000-frame ramp is t + 1, so each rendered value minus 1 is the source position
// heard. expected is the sum of the stretch lengths. For SwitchWrapsTheLoopRange it is 400 + 200 +
// 200 + 200 = 1000, so a looping render is cut off after the listed stretches.
TEST_P(RendererLoopTest, PlaysTheStretchesTheSwitchAndRangeGive)
{
    const LoopCase& c = GetParam();
    const LONGLONG length = 1000;
    std::vector<int16_t> ramp(length);
    for (LONGLONG t = 0; t < length; ++t)
        ramp[size_t(t)] = int16_t(t + 1);
    ASSERT_EQ(S_OK, set_->SetFormat(16, 48000));
    ComRef<IMtTrack> track;
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
    ComRef<IMtItem> item;
    *item.Out() = MakeItem("ramp.raw", ramp.data(), ramp.size() * 2, 1, 16, 48000);
    ComRef<IMtClip> clip;
    *clip.Out() = ClipOf(item.Get());
    ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), 0, 0, 0));
    ASSERT_EQ(S_OK, set_->SetShuttleStart(c.repeat));
    ASSERT_EQ(S_OK, set_->SetLoopRange(&c.loopStart, &c.loopEnd));

    LONGLONG expected = 0;
    for (const auto& s : c.heard)
        expected += s.second - s.first;
    PlaybackRenderer renderer;
    ASSERT_EQ(S_OK, renderer.Begin(set_.Get(), c.rangeStart, c.rangeEnd));
    // A seek of -1 means no wind. Any other value moves the renderer before the first Render call.
    if (c.seek >= 0)
        renderer.Seek(c.seek);
    std::vector<LONGLONG> heard;
    std::vector<int16_t> block(2 * 64);
    while (LONGLONG(heard.size()) < expected && !renderer.Done()) {
        LONGLONG from = 0;
        HRESULT hr = S_OK;
        // At most 64 frames are asked for, and never more than are still expected. The renderer
        // can therefore never run past the last listed stretch. from receives the source position
        // of the block's first frame.
        size_t got = renderer.Render(block.data(), size_t(std::min<LONGLONG>(64, expected - LONGLONG(heard.size()))),
                                     &from, &hr);
        ASSERT_EQ(S_OK, hr);
        for (size_t i = 0; i < got; ++i) {
            // The mono track comes out on both channels equally.
            ASSERT_EQ(block[2 * i], block[2 * i + 1]);
            // Every frame must continue from from without a gap. A Render call therefore returns
            // one contiguous stretch, and a wrap shows up as a shorter block.
            ASSERT_EQ(from + LONGLONG(i), block[2 * i] - 1) << "the stretch starts where it says";
            heard.push_back(block[2 * i] - 1);
        }
    }
    std::vector<LONGLONG> want;
    for (const auto& s : c.heard)
        for (LONGLONG t = s.first; t < s.second; ++t)
            want.push_back(t);
    EXPECT_EQ(want, heard);
    // With a loop, the renderer is not Done after the listed stretches. Without one, it must be
    // Done.
    EXPECT_EQ(c.ends, renderer.Done());
}

// Trace of RangeCutToWhatPlays: the selection is 100–300 and the loop range 200–900 is cut to
// 200–300. The renderer plays 100–300 and then wraps to 200–300, which is 300 frames, and is not
// done. In SentPastTheRangeComesRoundAtTheEnd, the seek to 600 lies past the loop end of 400, so
// 600–1000 plays before the wrap to 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererLoopTest,
    ::testing::Values(
        LoopCase{"RangeAloneDoesNotLoop", 0, 200, 400, 0, 1000, {{0, 1000}}, true},
        LoopCase{
            "SwitchWrapsTheLoopRange", 1, 200, 400, 0, 1000, {{0, 400}, {200, 400}, {200, 400}, {200, 400}}, false},
        LoopCase{"SwitchWithoutRangeWrapsWhatPlays", 1, 0, 0, 100, 300, {{100, 300}, {100, 300}}, false},
        LoopCase{"RangeOutsideWhatPlaysWrapsWhatPlays", 1, 500, 600, 100, 300, {{100, 300}, {100, 200}}, false},
        LoopCase{"RangeCutToWhatPlays", 1, 200, 900, 100, 300, {{100, 300}, {200, 300}}, false},
        LoopCase{"SentPastTheRangeComesRoundAtTheEnd",
                 1,
                 200,
                 400,
                 0,
                 1000,
                 {{600, 1000}, {200, 400}, {200, 400}},
                 false,
                 600},
        LoopCase{"SentPastTheRangeWithoutTheSwitchEnds", 0, 200, 400, 0, 1000, {{600, 1000}}, true, 600},
        LoopCase{"SentToTheEndComesRoundToTheLoopRange", 1, 200, 400, 0, 1000, {{200, 400}, {200, 400}}, false, 1000},
        LoopCase{"SentToTheEndComesRoundToWhatPlays", 1, 0, 0, 100, 300, {{100, 300}, {100, 300}}, false, 300}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

} // namespace

namespace {

// Every object a transport makes goes with it: the module counts none afterwards.
TEST(TransportLifetime, ReleasedTransportsLeaveNoObjects)
{
    // The engine is loaded first so the DLL is mapped and GetModuleHandleA finds it. The S_OK
    // precondition means no object from an earlier test still holds the module.
    ASSERT_EQ(S_OK, MtEngine::Load());
    HMODULE module = GetModuleHandleA("KsMultiTrack.dll");
    ASSERT_TRUE(module);
    auto canUnload =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(canUnload);
    ASSERT_EQ(S_OK, canUnload()) << "objects of earlier tests are still alive";
    {
        ComRef<IMtTrackSet> set;
        ASSERT_EQ(S_OK, MtEngine::CreateTrackSet(set));
        auto create = MtEngine::ExportAs<PFN_MtCreateInstance>(kMtOrdCreateInstance);
        ComRef<IMtTransport> first, second;
        ASSERT_EQ(S_OK, create(kMtClsidTransport, reinterpret_cast<void**>(first.Out()), __uuidof(IMtTransport)));
        ASSERT_EQ(S_OK, create(kMtClsidTransport, reinterpret_cast<void**>(second.Out()), __uuidof(IMtTransport)));
        ComRef<IMtSourceLink> link;
        ASSERT_EQ(S_OK, first->QueryInterface(__uuidof(IMtSourceLink), reinterpret_cast<void**>(link.Out())));
        // Only the first transport is attached and started, and Start's result is ignored. The
        // second only hands out its take list. Both kinds of held object must keep canUnload at
        // S_FALSE.
        ASSERT_EQ(S_OK, link->Attach(set.Get(), 2));
        first->Start(1);
        ComRef<IMtRecordItems> records;
        ASSERT_EQ(S_OK, second->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
        ComRef<IMtItemList> list;
        ASSERT_EQ(S_OK, records->GetItemList(list.Out()));
        EXPECT_EQ(S_FALSE, canUnload());
    }
    // Every ComRef of the scope has been released here, in reverse order of declaration, so the
    // module must again count no objects.
    EXPECT_EQ(S_OK, canUnload());
}

} // namespace

namespace {

// Levels change while playing: what the renderer gives follows a change within 100 ms of
// sound (it takes the mix up again that often), never before the change.
struct LevelCase {
    const char* name;
    // Applied to the set or the track while the renderer is mid-play.
    void (*change)(IMtTrackSet* set, IMtTrack* track);
    // The sample value expected once the change is heard.
    int16_t after;
};

class RendererLevelTest : public EngineTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(RendererLevelTest, ChangesAreHeardWithinATenthOfASecond)
{
    const LevelCase& c = GetParam();
    const DWORD rate = 48000;
    // One second of constant 16384 at 48000 frames per second.
    std::vector<int16_t> level(rate, 16384);
    ASSERT_EQ(S_OK, set_->SetFormat(16, rate));
    ComRef<IMtTrack> track;
    ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
    ComRef<IMtItem> item;
    *item.Out() = MakeItem("level.raw", level.data(), level.size() * 2, 1, 16, rate);
    ComRef<IMtClip> clip;
    *clip.Out() = ClipOf(item.Get());
    ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), 0, 0, 0));

    PlaybackRenderer renderer;
    ASSERT_EQ(S_OK, renderer.Begin(set_.Get(), 0, rate));
    // A block is 480 stereo frames, which is 10 ms at 48000. next() returns the left sample of the
    // block's first frame.
    std::vector<int16_t> block(2 * 480);
    auto next = [&]() {
        LONGLONG from = 0;
        HRESULT hr = S_OK;
        EXPECT_EQ(480u, renderer.Render(block.data(), 480, &from, &hr));
        return block[0];
    };
    // 50 ms at full level before the change also shows that nothing changed early.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(16384, next());
    c.change(set_.Get(), track.Get());
    int blocks = 0;
    // Counts the blocks rendered before one starts at the new level, capped at 20 so that a change
    // that is never heard still ends the loop. At most 10 blocks means the change was heard within
    // 100 ms.
    while (next() != c.after && blocks < 20)
        ++blocks;
    EXPECT_LE(blocks, 10) << "heard after " << blocks * 10 << " ms";
    // The right channel of the block found must carry the same new level.
    EXPECT_EQ(c.after, block[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererLevelTest,
    ::testing::Values(LevelCase{"TrackVolume", [](IMtTrackSet*, IMtTrack* t) { t->SetVolume(0.5f); }, 8192},
                      LevelCase{"MasterVolume", [](IMtTrackSet* s, IMtTrack*) { s->SetMasterVolume(0.25f); }, 4096},
                      LevelCase{"Mute", [](IMtTrackSet*, IMtTrack* t) { t->SetFlag(kMtFlagMute, 1); }, 0},
                      LevelCase{"LevelEnvelope",
                                [](IMtTrackSet*, IMtTrack* t) {
                                    ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(t);
                                    envelopes->SetValue(kMtEnvLevel, 0.5f);
                                },
                                8192}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

} // namespace
