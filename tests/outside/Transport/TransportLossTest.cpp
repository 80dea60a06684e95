// The transport when the sound server's sink goes away under it and comes back. The tests
// unload the sink module of the tests' server and load it again as the server's start made it
// (pactl on the host), which also ends every other stream of the process: they run in a
// program of their own.
#include "AudioRig.h"
#include "ComRef.h"
#include "EngineFixture.h"
#include "UnixPath.h"

#include <cstdio>

using rig::kRate;

namespace {

constexpr UINT kMessage = rig::NotifyWindow::kMessage;

// A host shell command run to its end: its exit code, -1 when it could not be run. Wine gives
// a host program no end to wait for: the shell leaves its code in a file.
int RunOnHost(const std::string& command, const std::string& codeFile)
{
    DeleteFileA(codeFile.c_str());
    const std::string part = UnixPath(codeFile + ".part");
    std::string line = "/bin/sh -c \"{ " + command + "; } >/dev/null 2>&1; echo $? > '" + part + "'; mv '" + part +
                       "' '" + UnixPath(codeFile) + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int waited = 0; waited < 20000; waited += 10) {
        if (FILE* f = std::fopen(codeFile.c_str(), "r")) {
            int code = -1;
            if (std::fscanf(f, "%d", &code) != 1)
                code = -1;
            std::fclose(f);
            return code;
        }
        Sleep(10);
    }
    return -1;
}

// The tests' sink unloaded for a scope (its monitor, the recording source, goes with it), and
// loaded again as the server's start made it on every way out.
class SinkOutage {
public:
    explicit SinkOutage(std::string codeFile) : codeFile_(std::move(codeFile)) {}
    ~SinkOutage() { End(); }
    bool Begin()
    {
        gone_ = RunOnHost("pactl unload-module module-null-sink", codeFile_) == 0;
        return gone_;
    }
    bool End()
    {
        if (gone_ && RunOnHost("pactl load-module module-null-sink sink_name=kvnull rate=48000 channels=2 "
                               "sink_properties=device.description=KvNullSink && pactl set-default-sink kvnull && "
                               "pactl set-default-source kvnull.monitor",
                               codeFile_) == 0)
            gone_ = false;
        return !gone_;
    }

private:
    std::string codeFile_;
    bool gone_ = false;
};

class TransportLossTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_EQ(S_OK, set_->SetFormat(16, kRate));
        auto create = MtEngine::ExportAs<PFN_MtCreateInstance>(kMtOrdCreateInstance);
        ASSERT_TRUE(create);
        ASSERT_EQ(S_OK, create(kMtClsidTransport, reinterpret_cast<void**>(transport_.Out()), __uuidof(IMtTransport)));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtSourceLink), reinterpret_cast<void**>(link_.Out())));
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecorder), reinterpret_cast<void**>(recorder_.Out())));
        ComRef<IMtNotify> notify;
        ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtNotify), reinterpret_cast<void**>(notify.Out())));
        ASSERT_EQ(S_OK, notify->SetNotifyWindow(window_.Handle(), kMessage, 0));
        temp_ = std::make_unique<EngineTempFolder>();
        ASSERT_TRUE(temp_->Ready());
        ASSERT_TRUE(DevicesOpen(5000)) << "no sound server to start from";
    }
    void TearDown() override
    {
        if (transport_)
            transport_->Stop();
    }

    // Both wave devices open: the sink is there (again).
    static bool DevicesOpen(DWORD timeoutMs)
    {
        const WAVEFORMATEX format = rig::StereoFormat();
        for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100)) {
            HWAVEOUT out = nullptr;
            HWAVEIN in = nullptr;
            const bool played = waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
            const bool recorded = waveInOpen(&in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
            if (out)
                waveOutClose(out);
            if (in)
                waveInClose(in);
            if (played && recorded)
                return true;
        }
        return false;
    }
    // A mono 1 kHz tone track of the given length at 0.
    void AddTone(LONGLONG frames)
    {
        ComRef<IMtTrack> track;
        ASSERT_EQ(S_OK, set_->InsertTrack(0, 1, track.Out(), -1));
        const std::vector<int16_t> tone = rig::Tone(1000, 0.25, frames, 1);
        ComRef<IMtItem> item;
        *item.Out() = MakeItem("tone.raw", tone.data(), tone.size() * 2, 1, 16, kRate);
        ComRef<IMtClip> clip;
        *clip.Out() = ClipOf(item.Get());
        ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), 0, 0, 0));
    }
    // Pumps until a code arrives; the first one, or S_OK when none came in time.
    HRESULT NextCode(DWORD timeoutMs)
    {
        HRESULT code = S_OK;
        return window_.Wait(timeoutMs, &code) ? code : S_OK;
    }
    LONGLONG RecordedEnd()
    {
        LONGLONG end = -1;
        EXPECT_EQ(S_OK, recorder_->GetPosition(&end));
        return end;
    }
    LONG State()
    {
        LONG state = 0;
        EXPECT_EQ(S_OK, transport_->GetState(&state));
        return state;
    }

    ComRef<IMtTransport> transport_;
    ComRef<IMtSourceLink> link_;
    ComRef<IMtRecorder> recorder_;
    rig::NotifyWindow window_;
    std::unique_ptr<EngineTempFolder> temp_;
};

// Playing and recording while playing, the output stands still once the sink has gone: the
// run ends once with "No audio device is available.", and once the sink is back the same
// transport plays to the end.
TEST_F(TransportLossTest, ARunWhoseSinkGoesEndsOnceAsNoDeviceAndPlaysAgainOnceItIsBack)
{
    AddTone(LONGLONG(kRate) * 30);
    ComRef<IMtSelection> selection;
    ASSERT_EQ(S_OK, set_->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    for (LONG mode : {1, 3}) {
        SCOPED_TRACE(mode == 1 ? "playing" : "recording while playing");
        ASSERT_EQ(S_OK, selection->SetRange(0, 0));
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), mode));
        ASSERT_EQ(S_OK, transport_->Start(mode == 1 ? 0 : 1));
        if (mode == 3)
            ASSERT_EQ(S_OK, transport_->TogglePause());
        // Recording, until the input has come in (Wine's capture starts late).
        for (DWORD start = GetTickCount(); GetTickCount() - start < (mode == 1 ? 1500u : 10000u);) {
            window_.Pump(50);
            if (mode == 3 && RecordedEnd() > kRate / 2)
                break;
        }
        {
            SinkOutage outage(scratch_.File("pactl.code"));
            ASSERT_TRUE(outage.Begin()) << "pactl could not unload the sink";
            const DWORD lostAt = GetTickCount();
            EXPECT_EQ(kMtErrNoDevice, NextCode(12000)) << "the run went on without a device";
            EXPECT_LT(GetTickCount() - lostAt, 6000u);
            EXPECT_EQ(S_OK, NextCode(1000)) << "told once";
            EXPECT_EQ(mode == 1 ? 2 : 3, State()) << "the controller's stop ends the run";
            EXPECT_TRUE(SUCCEEDED(transport_->Stop()));
            EXPECT_EQ(1, State());
            ASSERT_TRUE(outage.End()) << "pactl could not load the sink again";
        }
        if (mode == 3) {
            // What was recorded up to the loss is a take.
            ComRef<IMtRecordItems> records;
            ASSERT_EQ(S_OK,
                      transport_->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
            ComRef<IMtItemList> list;
            ASSERT_EQ(S_OK, records->GetItemList(list.Out()));
            LONG count = 0;
            ASSERT_EQ(S_OK, list->GetCount(&count));
            EXPECT_EQ(1, count);
            list->Clear();
        }
        ASSERT_TRUE(DevicesOpen(10000)) << "the sink did not come back";
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 1));
        ASSERT_EQ(S_OK, selection->SetRange(LONGLONG(kRate) * 29, LONGLONG(kRate) * 30));
        ASSERT_EQ(S_OK, transport_->Start(0));
        EXPECT_EQ(kMtPlayEnded, NextCode(8000)) << "the second run ends as a run does";
        ASSERT_EQ(S_OK, transport_->Stop());
    }
}

// Recording alone, the input stands still once its source has gone: the run ends once with
// the no-device code, and the stop keeps what was recorded up to the loss as the take.
TEST_F(TransportLossTest, ARecordingWhoseSourceGoesKeepsWhatWasRecordedAsItsTake)
{
    ASSERT_EQ(S_OK, set_->SetRecordChannels(2));
    ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 2));
    ASSERT_EQ(S_OK, transport_->Start(1));
    ASSERT_EQ(S_OK, transport_->TogglePause());
    for (DWORD start = GetTickCount(); RecordedEnd() < kRate && GetTickCount() - start < 10000;)
        window_.Pump(50);
    SinkOutage outage(scratch_.File("pactl.code"));
    const LONGLONG before = RecordedEnd();
    ASSERT_GE(before, kRate) << "nothing came in to record";
    ASSERT_TRUE(outage.Begin()) << "pactl could not unload the sink";
    EXPECT_EQ(kMtErrNoDevice, NextCode(12000)) << "the recording went on without a device";
    const LONGLONG atLoss = RecordedEnd();
    EXPECT_EQ(S_OK, NextCode(1000)) << "told once";
    EXPECT_EQ(S_OK, transport_->Stop());
    ASSERT_TRUE(outage.End()) << "pactl could not load the sink again";

    ComRef<IMtRecordItems> records;
    ASSERT_EQ(S_OK, transport_->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
    ComRef<IMtItemList> list;
    ASSERT_EQ(S_OK, records->GetItemList(list.Out()));
    ASSERT_EQ(S_OK, list->ResetItems(0));
    IUnknown* object = nullptr;
    LONG id = 0;
    ASSERT_EQ(S_OK, list->NextItem(&object, &id));
    ComRef<IMtItem> item;
    ASSERT_EQ(S_OK, object->QueryInterface(__uuidof(IMtItem), reinterpret_cast<void**>(item.Out())));
    object->Release();
    LONGLONG size = 0;
    ASSERT_EQ(S_OK, item->GetSize(&size));
    EXPECT_GE(size / 4, before);
    EXPECT_EQ(atLoss, size / 4) << "the take holds what was recorded up to the loss";
    EXPECT_NE(S_OK, list->NextItem(&object, &id)) << "one take";
    list->Clear();
    ASSERT_TRUE(DevicesOpen(10000)) << "the sink did not come back";
}

} // namespace
