// The transport when the sound server's sink goes away under it and comes back. The tests
// unload the sink module of the tests' server and load it again as the server's start made it
// (pactl on the host), which also ends every other stream of the process: they run in a
// program of their own.
#include "AudioRig.h"
#include "ComRef.h"
#include "EngineFixture.h"
#include "FioKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using rig::kRate;

namespace {

constexpr UINT kMessage = rig::NotifyWindow::kMessage;

// The tests' sink unloaded for a scope (its monitor, the recording source, goes with it), and
// loaded again as the server's start made it on every way out.
class SinkOutage {
public:
    ~SinkOutage() { End(); }
    bool Begin()
    {
        gone_ = fiotest::RunOnHost("pactl unload-module module-null-sink") == 0;
        return gone_;
    }
    bool End()
    {
        if (gone_ &&
            fiotest::RunOnHost("pactl load-module module-null-sink sink_name=kvnull rate=48000 channels=2 "
                               "sink_properties=device.description=KvNullSink >/dev/null && "
                               "pactl set-default-sink kvnull && pactl set-default-source kvnull.monitor") == 0)
            gone_ = false;
        return !gone_;
    }

private:
    bool gone_ = false;
};

// The tests' sound server stopped (SIGSTOP) for a scope: it neither goes away nor answers. Only
// the server the fixture started is stopped, found by the pid file beside its socket and checked
// by its command line; it is continued on every way out, and by itself after kMostSeconds unless
// a later stall has begun (the stall file names the one that may).
class ServerStall {
public:
    static constexpr int kMostSeconds = 9;
    ServerStall()
    {
        const char* server = getenv("PULSE_SERVER");
        std::string socket = server && strncmp(server, "unix:", 5) == 0 ? server + 5 : "";
        const size_t slash = socket.rfind('/');
        if (slash != std::string::npos && socket.find_first_of("'\" $`") == std::string::npos)
            dir_ = socket.substr(0, slash);
    }
    ~ServerStall() { End(); }
    bool Begin()
    {
        if (dir_.empty())
            return false;
        const std::string token = std::to_string(GetTickCount());
        stopped_ =
            fiotest::RunOnHost(Own() + " && echo " + token + " >'" + dir_ + "/stall' && kill -STOP $p && { (sleep " +
                               std::to_string(kMostSeconds) + "; grep -qx " + token + " '" + dir_ +
                               "/stall' && kill -CONT $p) >/dev/null 2>&1 & }") == 0;
        return stopped_;
    }
    bool End()
    {
        if (stopped_ && fiotest::RunOnHost(Own() + " && rm -f '" + dir_ + "/stall' && kill -CONT $p") == 0)
            stopped_ = false;
        return !stopped_;
    }

private:
    std::string Own() const
    {
        return "p=$(cat '" + dir_ + "/pid') && tr '\\0' ' ' </proc/$p/cmdline | grep -qF '" + dir_ + "/server.pa'";
    }
    std::string dir_;
    bool stopped_ = false;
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

    // The file module previewing a 30 s tone, a second in.
    void PreviewTone(fiotest::Fio& fio)
    {
        ASSERT_TRUE(fio.Get());
        const std::vector<int16_t> tone = rig::Tone(1000, 0.25, LONGLONG(kRate) * 30, 2);
        std::vector<uint8_t> data(tone.size() * 2);
        memcpy(data.data(), tone.data(), data.size());
        fiotest::WavSpec wav = fiotest::Pcm16Spec(2, data);
        wav.rate = kRate;
        const std::string path = scratch_.File("tone.wav");
        ASSERT_TRUE(fiotest::WriteBytes(path, fiotest::BuildWav(wav).b));
        ASSERT_EQ(S_OK, fio->PlayPreview(nullptr, path.c_str()));
        Sleep(1000);
    }
    // The preview's next event, waited for until ms after since; S_FALSE when none came.
    static HRESULT NextPreviewEvent(fiotest::Fio& fio, DWORD since, DWORD ms, LONG* code, LONG_PTR* reason)
    {
        HRESULT next = S_FALSE;
        while (next != S_OK && GetTickCount() - since < ms) {
            Sleep(20);
            next = fio->GetNextEvent(code, reason, nullptr, 0);
        }
        return next;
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
        if (mode == 3) {
            ASSERT_EQ(S_OK, transport_->TogglePause());
        }
        // Recording, until the input has come in (Wine's capture starts late).
        for (DWORD start = GetTickCount(); GetTickCount() - start < (mode == 1 ? 1500u : 10000u);) {
            window_.Pump(50);
            if (mode == 3 && RecordedEnd() > kRate / 2)
                break;
        }
        {
            SinkOutage outage;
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

// A server that stops answering without going away: playing, or recording alone, the run ends
// as a lost device's does once its device has stood still, and the stop that follows returns at
// once while the server is still stopped, keeping what was recorded as the take. Once the server
// answers again, the same transport plays to the end.
TEST_F(TransportLossTest, ARunWhoseServerStopsAnsweringEndsAsNoDeviceAndItsStopDoesNotWaitForTheServer)
{
    AddTone(LONGLONG(kRate) * 30);
    ASSERT_EQ(S_OK, set_->SetRecordChannels(2));
    ComRef<IMtSelection> selection;
    ASSERT_EQ(S_OK, set_->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    for (LONG mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "playing" : "recording");
        ASSERT_EQ(S_OK, selection->SetRange(0, 0));
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), mode));
        ASSERT_EQ(S_OK, transport_->Start(mode == 1 ? 0 : 1));
        if (mode == 2) {
            ASSERT_EQ(S_OK, transport_->TogglePause());
        }
        for (DWORD start = GetTickCount(); GetTickCount() - start < (mode == 1 ? 1500u : 10000u);) {
            window_.Pump(50);
            if (mode == 2 && RecordedEnd() > kRate / 2)
                break;
        }
        LONGLONG atLoss = 0;
        {
            ServerStall stall;
            ASSERT_TRUE(stall.Begin()) << "the tests' sound server could not be stopped";
            const DWORD stoppedAt = GetTickCount();
            EXPECT_EQ(kMtErrNoDevice, NextCode(ServerStall::kMostSeconds * 1000 - 2000))
                << "the run went on while its server did not answer";
            atLoss = RecordedEnd();
            const DWORD stopAt = GetTickCount();
            EXPECT_TRUE(SUCCEEDED(transport_->Stop()));
            const DWORD stopMs = GetTickCount() - stopAt;
            EXPECT_LT(stopMs, 1000u) << "the stop waited for the server";
            EXPECT_LT(GetTickCount() - stoppedAt, DWORD(ServerStall::kMostSeconds * 1000 - 1000))
                << "measured after the server went on by itself";
            EXPECT_EQ(1, State());
            ASSERT_TRUE(stall.End()) << "the tests' sound server could not be continued";
        }
        if (mode == 2) {
            ComRef<IMtRecordItems> records;
            ASSERT_EQ(S_OK,
                      transport_->QueryInterface(__uuidof(IMtRecordItems), reinterpret_cast<void**>(records.Out())));
            ComRef<IMtItemList> list;
            ASSERT_EQ(S_OK, records->GetItemList(list.Out()));
            ASSERT_EQ(S_OK, list->ResetItems(0));
            IUnknown* object = nullptr;
            LONG id = 0;
            ASSERT_EQ(S_OK, list->NextItem(&object, &id)) << "no take";
            ComRef<IMtItem> item;
            ASSERT_EQ(S_OK, object->QueryInterface(__uuidof(IMtItem), reinterpret_cast<void**>(item.Out())));
            object->Release();
            LONGLONG size = 0;
            ASSERT_EQ(S_OK, item->GetSize(&size));
            EXPECT_GE(size / 4, kRate / 2);
            EXPECT_EQ(atLoss, size / 4) << "the take holds what was recorded up to the loss";
            list->Clear();
        }
        ASSERT_TRUE(DevicesOpen(10000)) << "the server did not answer again";
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 1));
        ASSERT_EQ(S_OK, selection->SetRange(LONGLONG(kRate) * 29, LONGLONG(kRate) * 30));
        ASSERT_EQ(S_OK, transport_->Start(0));
        EXPECT_EQ(kMtPlayEnded, NextCode(8000)) << "the next run ends as a run does";
        ASSERT_EQ(S_OK, transport_->Stop());
    }
}

// A stopped transport keeps its output for the next play: a sink that went and came back, or a
// server that stopped answering for a while, while it was stopped, does not keep the next play
// from being heard to its end.
TEST_F(TransportLossTest, APlayAfterTheDeviceWentAwayWhileStoppedPlaysToTheEnd)
{
    AddTone(LONGLONG(kRate) * 2);
    ComRef<IMtSelection> selection;
    ASSERT_EQ(S_OK, set_->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    ASSERT_EQ(S_OK, selection->SetRange(LONGLONG(kRate) * 3 / 2, LONGLONG(kRate) * 2));
    const auto playToTheEnd = [&] {
        ASSERT_EQ(S_OK, link_->Attach(set_.Get(), 1));
        ASSERT_EQ(S_OK, transport_->Start(0));
        EXPECT_EQ(kMtPlayEnded, NextCode(8000)) << "the play did not end as a run does";
        ASSERT_EQ(S_OK, transport_->Stop());
    };
    for (int directSound : {0, 1}) {
        SCOPED_TRACE(directSound ? "DirectSound" : "waveOut");
        rig::ScopedSetting use("DirectSoundUse", directSound);
        playToTheEnd();
        {
            SCOPED_TRACE("the sink went and came back");
            {
                SinkOutage outage;
                ASSERT_TRUE(outage.Begin()) << "pactl could not unload the sink";
                Sleep(500);
                ASSERT_TRUE(outage.End()) << "pactl could not load the sink again";
            }
            ASSERT_TRUE(DevicesOpen(10000)) << "the sink did not come back";
            playToTheEnd();
        }
        {
            SCOPED_TRACE("the server stopped answering and went on");
            {
                ServerStall stall;
                ASSERT_TRUE(stall.Begin()) << "the tests' sound server could not be stopped";
                Sleep(1000);
                ASSERT_TRUE(stall.End()) << "the tests' sound server could not be continued";
            }
            ASSERT_TRUE(DevicesOpen(10000)) << "the server did not answer again";
            playToTheEnd();
        }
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
    SinkOutage outage;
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

// A file preview (the shared waveOut loop of the file module) ends once its device stands
// still, its end telling "No playback capable device could be found.", rather than play on in
// silence for ever with Stop shown.
TEST_F(TransportLossTest, AFilePreviewWhoseSinkGoesEndsTellingThereIsNoDevice)
{
    fiotest::Fio fio;
    ASSERT_NO_FATAL_FAILURE(PreviewTone(fio));
    SinkOutage outage;
    ASSERT_TRUE(outage.Begin()) << "pactl could not unload the sink";
    const DWORD lostAt = GetTickCount();
    LONG code = 0;
    LONG_PTR reason = 0;
    const HRESULT next = NextPreviewEvent(fio, lostAt, 12000, &code, &reason);
    ASSERT_EQ(S_OK, next) << "the preview went on without a device";
    EXPECT_LT(GetTickCount() - lostAt, 6000u);
    EXPECT_EQ(1, code) << "the preview's end";
    EXPECT_EQ(static_cast<LONG_PTR>(static_cast<HRESULT>(0x83E80450)), reason);
    EXPECT_EQ(S_OK, fio->StopPreview());
    EXPECT_EQ(S_FALSE, fio->GetNextEvent(&code, nullptr, nullptr, 0)) << "the end is told once";
    ASSERT_TRUE(outage.End()) << "pactl could not load the sink again";
    ASSERT_TRUE(DevicesOpen(10000)) << "the sink did not come back";
}

// A file preview whose server stops answering without going away ends as a lost device's does
// while the server is still stopped, and its stop does not wait for the server.
TEST_F(TransportLossTest, AFilePreviewWhoseServerStopsAnsweringEndsAndStopsWithoutWaitingForIt)
{
    fiotest::Fio fio;
    ASSERT_NO_FATAL_FAILURE(PreviewTone(fio));
    {
        ServerStall stall;
        ASSERT_TRUE(stall.Begin()) << "the tests' sound server could not be stopped";
        const DWORD stoppedAt = GetTickCount();
        LONG code = 0;
        LONG_PTR reason = 0;
        const HRESULT next =
            NextPreviewEvent(fio, stoppedAt, DWORD(ServerStall::kMostSeconds * 1000 - 2000), &code, &reason);
        EXPECT_EQ(S_OK, next) << "the preview went on while its server did not answer";
        EXPECT_EQ(1, code) << "the preview's end";
        EXPECT_EQ(static_cast<LONG_PTR>(static_cast<HRESULT>(0x83E80450)), reason);
        const DWORD stopAt = GetTickCount();
        EXPECT_EQ(S_OK, fio->StopPreview());
        EXPECT_LT(GetTickCount() - stopAt, 1000u) << "the stop waited for the server";
        EXPECT_LT(GetTickCount() - stoppedAt, DWORD(ServerStall::kMostSeconds * 1000 - 1000))
            << "measured after the server went on by itself";
        ASSERT_TRUE(stall.End()) << "the tests' sound server could not be continued";
    }
    ASSERT_TRUE(DevicesOpen(10000)) << "the server did not answer again";
}

} // namespace
