// The tool panes with the real engine playing to the sound server's null sink: the
// Controller's play, pause, held Rewind and recording, the mixer's meters and the Edit Markers
// preview.
#include "AudioRig.h"
#include "EditMarkersDlg.h"
#include "LabelEdit.h"
#include "MarkerListDlg.h"
#include "MasterStrip.h"
#include "MixerView.h"
#include "NyControlFrame.h"
#include "NyControlView.h"
#include "NyException.h"
#include "NyMixerCtrlFrame.h"
#include "PaneDocFixture.h"
#include "PaneSkin.h"
#include "PanesIds.h"
#include "PositionText.h"
#include "SelectionModel.h"
#include "Settings.h"
#include "TrackStrip.h"
#include "TracksStopMessage.h"

#include <fstream>
#include <sstream>

namespace {

// Sample rate of every document here, so a position in samples is seconds times kRate: 6 * kRate
// is the six-second point and kRate / 10 is 4800 samples.
constexpr LONGLONG kRate = 48000;

// Each test gets a fresh document from PaneDocTest, a Controller pane with no parent and, when
// needed, a mixer pane. Tests call Attach before using the transport, so the controller has a view
// of the document to play through.
class PanesAudioTest : public PaneDocTest {
protected:
    void SetUp() override
    {
        PaneDocTest::SetUp();
        // Waits up to 8000 ms for capture of the sound server. Without it recording has no input,
        // so the test stops here instead of failing later on timing.
        ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
        ASSERT_TRUE(skin_.Loaded());
        frame_ = CreateControllerPane(nullptr);
        ASSERT_TRUE(frame_);
        // controller_ belongs to frame_'s window and is valid only until TearDown destroys frame_.
        controller_ = frame_->GetControlView();
    }
    void TearDown() override
    {
        // Playback or recording is stopped first, and a CNyException is swallowed so the rest of
        // cleanup still runs. Then the controller drops link_, and the windows are destroyed
        // before the base class discards the document.
        if (controller_) {
            try {
                if (controller_->IsPlaying() || controller_->IsRecording())
                    controller_->Stop();
            } catch (const CNyException&) {
            }
            controller_->SetActiveView(nullptr);
        }
        if (mixerFrame_)
            mixerFrame_->DestroyWindow();
        if (frame_)
            frame_->DestroyWindow();
        PaneDocTest::TearDown();
    }
    void Attach()
    {
        // The controller gets only a raw pointer to the link, so link_ keeps it alive for the rest
        // of the test.
        link_ = std::make_unique<DocumentTransportLink>(doc_.get(), controller_);
        controller_->SetActiveView(link_.get());
    }
    int64_t Position()
    {
        // Starts below any real position, so a failed GetPlayPosition, already reported by
        // EXPECT_EQ, cannot pass for a valid position.
        int64_t position = -1;
        EXPECT_EQ(S_OK, controller_->GetPlayPosition(&position));
        return position;
    }
    LONG EngineState()
    {
        // The result of GetEngineState is not checked; 0 comes back if the call leaves state
        // untouched.
        LONG state = 0;
        controller_->GetEngineState(&state);
        return state;
    }
    void Click(UINT button, UINT message)
    {
        // Aims at the button's centre and sends the message synchronously. Only button-down
        // carries MK_LBUTTON, as in a real press and release.
        const CPoint at = controller_->GetButtonRect(button).CenterPoint();
        SendMessageA(controller_->m_hWnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
    }

    PaneSkin skin_;
    CNyControlFrame* frame_ = nullptr;
    CNyControlView* controller_ = nullptr;
    CNyMixerCtrlFrame* mixerFrame_ = nullptr;
    std::unique_ptr<DocumentTransportLink> link_;
};

TEST_F(PanesAudioTest, PlayPauseAndHeldRewind)
{
    NewDocumentAt(DWORD(kRate), 2);
    // A 12 s tone gives playback from 6 s room for every wait below without reaching the end.
    AddTrack(Tone(12 * kRate, 2), 2, 0);
    Attach();
    // A collapsed selection at 6 s is the cursor that playback starts from.
    doc_->GetSelection()->SetSelection(6 * kRate, 6 * kRate, TRUE);

    link_->SendCommand(1049); // Space
    ASSERT_TRUE(controller_->IsPlaying());
    PumpMessages(500);
    const int64_t first = Position();
    PumpMessages(300);
    const int64_t second = Position();
    EXPECT_GE(first, 6 * kRate);
    // After 300 ms more, the position must have moved past 0.1 s (4800 samples), leaving slack for
    // output buffering.
    EXPECT_GT(second, first + kRate / 10);

    controller_->Pause();
    EXPECT_TRUE(controller_->IsPaused());
    PumpMessages(150);
    const int64_t held = Position();
    PumpMessages(300);
    // While paused, the position may drift by less than 1/20 s (2400 samples) over 300 ms. The
    // second Pause below resumes playback.
    EXPECT_LT(std::llabs(Position() - held), kRate / 20);
    controller_->Pause();
    EXPECT_FALSE(controller_->IsPaused());
    PumpMessages(300);
    EXPECT_GT(Position(), held + kRate / 10);

    // Rewind held: one second back every 100 ms until the button is let go. Playback from
    // the cursor keeps to the range from there on: start again from 0 and move to 6 s.
    controller_->Stop();
    doc_->GetSelection()->SetSelection(0, 0, TRUE);
    controller_->Play();
    // Moving to 6 s while playing gives the held Rewind six seconds to step back before reaching
    // 0.
    ASSERT_EQ(S_OK, controller_->SetPlayPosition(6 * kRate));
    PumpMessages(400);
    const int64_t before = Position();
    ASSERT_GT(before, 6 * kRate);
    // Taken before button-down, so heldMs covers the whole press.
    const DWORD pressed = GetTickCount();
    Click(kBtnRewind, WM_LBUTTONDOWN);
    ASSERT_TRUE(controller_->IsWindTimerRunning());
    PumpMessages(450);
    Click(kBtnRewind, WM_LBUTTONUP);
    const DWORD heldMs = GetTickCount() - pressed;
    EXPECT_FALSE(controller_->IsWindTimerRunning());
    // What is heard follows a new position after the output's buffering.
    PumpMessages(300);
    const DWORD elapsedMs = GetTickCount() - pressed;
    const int64_t after = Position();
    // Steps are the seconds lost against free-running playback. Example: before is 6.4 s and
    // elapsedMs is 750, so without rewinding the position would be 7.15 s; if after is 3.15 s,
    // steps is 4.
    const double steps = double(before + int64_t(elapsedMs) * kRate / 1000 - after) / double(kRate);
    // With heldMs of 450 the window is 3.0 to 5.0 steps, so the 4 steps in the example pass.
    EXPECT_GE(steps, heldMs / 100.0 - 1.5) << heldMs << " ms held";
    EXPECT_LE(steps, heldMs / 100.0 + 0.5) << heldMs << " ms held";
    PumpMessages(300);
    EXPECT_GT(Position(), after + kRate / 10); // no more steps once released

    controller_->Stop();
    EXPECT_FALSE(controller_->IsPlaying());
    // The same engine state that the refused recording below must leave.
    EXPECT_EQ(1, EngineState());
}

TEST_F(PanesAudioTest, RecordThenStopIsOneRecordStep)
{
    NewDocumentAt(DWORD(kRate), 1);
    Attach();
    const int tracksBefore = doc_->GetTrackCount();
    controller_->Record();
    EXPECT_TRUE(controller_->IsRecording());
    // Record only arms the controller; the first Pause starts the take, which IsResumedRecording
    // confirms.
    EXPECT_TRUE(controller_->IsPaused()); // armed until Pause releases it
    controller_->Pause();
    EXPECT_TRUE(controller_->IsResumedRecording());
    // The feeder plays into the sink for as long as it lives, which covers the pumping and Stop.
    rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 3, 2));
    PumpMessages(2500);
    controller_->Stop();
    EXPECT_FALSE(controller_->IsRecording());
    // The whole take is a single undo step named "Record".
    EXPECT_EQ(std::vector<std::string>{"Record"}, UndoNames());
    int64_t recorded = 0;
    // The take may land on any track, so the longest extent over all tracks is used. It must
    // exceed half a second (24000 samples) after 2.5 s of pumping.
    for (int i = 0; i < doc_->GetTrackCount(); ++i)
        recorded = std::max(recorded, doc_->GetTrackExtent(i, 0));
    EXPECT_GT(recorded, kRate / 2);
    EXPECT_GE(doc_->GetTrackCount(), tracksBefore);
    // Undoing that one step must bring the document back to zero length.
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(0, doc_->GetLength());
}

// The Recording Timer set to a minute ends a recording by itself once it holds a minute of
// sound: the time it waited armed does not count, and the take is kept as one "Record" step.
TEST_F(PanesAudioTest, TheRecordingTimerEndsTheRecordingAfterItsMinutes)
{
    SetSettingInt(kSettingsSection, "RecTimerOn", 1);
    // The test's comment reads this value as minutes; the 59 to 63 s window below checks it.
    SetSettingInt(kSettingsSection, "RecTimerValue", 1);
    NewDocumentAt(DWORD(kRate), 1);
    Attach();
    controller_->Record();
    ASSERT_TRUE(controller_->IsRecording());
    PumpMessages(2000); // armed
    controller_->Pause();
    ASSERT_TRUE(controller_->IsResumedRecording());
    // Timing starts at release, so the 2 s spent armed is not part of elapsed.
    const DWORD released = GetTickCount();
    // Polls in 100 ms pumps, capped at 75 s, so a timer that never fires ends the loop instead of
    // hanging the test.
    while (controller_->IsRecording() && GetTickCount() - released < 75000)
        PumpMessages(100);
    const DWORD elapsed = GetTickCount() - released;
    EXPECT_FALSE(controller_->IsRecording()) << "still recording after " << elapsed << " ms";
    // The stop must come about 60 s after release, with 1 s of slack early and 3 s late.
    EXPECT_GE(elapsed, 59000u);
    EXPECT_LE(elapsed, 63000u);
    EXPECT_EQ(std::vector<std::string>{"Record"}, UndoNames());
    int64_t recorded = 0;
    for (int i = 0; i < doc_->GetTrackCount(); ++i)
        recorded = std::max(recorded, doc_->GetTrackExtent(i, 0));
    // Between 2,880,000 and 2,928,000 samples, which is 60 to 61 s at 48000.
    EXPECT_GE(recorded, 60 * kRate);
    EXPECT_LE(recorded, 61 * kRate);
}

TEST_F(PanesAudioTest, TakeOverSixChannelsIsRefusedWithTheEngineStopped)
{
    NewDocumentAt(DWORD(kRate), 2);
    for (int i = 0; i < 2; ++i) {
        ComRef<IMtTrack> track;
        ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 2, track.Out(), -1));
    }
    Attach();
    // CanRecord still reports true, so the refusal below comes from pressing Record, not from a
    // disabled button.
    ASSERT_TRUE(controller_->CanRecord());
    // Pressed through the window as a user would, so the error reaches the host's display.
    Click(kBtnRecord, WM_LBUTTONDOWN);
    Click(kBtnRecord, WM_LBUTTONUP);
    // Exactly one error is shown with this code, and no engine run or record status is left
    // behind.
    ASSERT_EQ(1u, host_.shown.size());
    EXPECT_EQ(static_cast<HRESULT>(0x83E807D5), host_.shown[0]);
    EXPECT_EQ(1, EngineState());
    EXPECT_FALSE(controller_->IsRecording());
    EXPECT_EQ(0, controller_->GetRecordStatus());
}

TEST_F(PanesAudioTest, MetersShowWhatPlaysAndTheirTimerStopsByItself)
{
    NewDocumentAt(DWORD(kRate), 2);
    AddTrack(Tone(3 * kRate, 2, 16000), 2, 0);
    Attach();
    mixerFrame_ = CreateMixerPane(nullptr);
    ASSERT_TRUE(mixerFrame_);
    CMixerView* mixer = mixerFrame_->GetMixerView();
    // Mixer and controller are linked both ways and share link_, so the meters follow what the
    // controller plays.
    mixer->SetController(controller_);
    controller_->SetMixerView(mixer);
    mixer->SetView(link_.get());
    mixerFrame_->ShowWindow(SW_SHOWNOACTIVATE);

    controller_->Play();
    mixer->StartMeterTimer();
    PumpMessages(700);
    CMasterStrip* master = mixer->GetMasterStrip();
    EXPECT_GT(master->MeterValue(0), 8000);
    EXPECT_NE("-inf.", master->PeakText(0));
    EXPECT_TRUE(mixer->IsMeterTimerRunning());

    controller_->Stop();
    // Waits up to 3 s, in 50 ms pumps, for the meter timer to stop without being told to.
    const DWORD until = GetTickCount() + 3000;
    while (mixer->IsMeterTimerRunning() && GetTickCount() < until)
        PumpMessages(50);
    EXPECT_FALSE(mixer->IsMeterTimerRunning());
    // The meter drops to 0 while the peak text keeps its last value.
    EXPECT_EQ(0, master->MeterValue(0));
    EXPECT_NE("-inf.", master->PeakText(0)); // the peak holds
}

TEST_F(PanesAudioTest, PreviewPlaysTheLabelAndGivesTheSelectionBack)
{
    RegisterTracksStopMessage();
    NewDocumentAt(DWORD(kRate), 2);
    AddTrack(Tone(4 * kRate, 2), 2, 0);
    AddTrack(Tone(4 * kRate, 2), 2, 0);
    // The collapsed selection at a quarter second (12000 samples) that the preview must give back.
    doc_->GetSelection()->SetSelection(kRate / 4, kRate / 4, TRUE);
    CEditMarkersDlg dialog;
    dialog.sampleRate = DWORD(kRate);
    dialog.unit = kTimeUnitSamples;
    dialog.document = doc_.get();
    dialog.record.kind = kLabelSection;
    dialog.record.trackId = doc_->GetTrackId(1); // only the second track plays
    // The label runs from 48000 to 72000 samples, 1 s to 1.5 s.
    dialog.record.start = kRate;
    dialog.record.end = kRate + kRate / 2;
    std::strcpy(dialog.record.name, "part");
    ASSERT_TRUE(dialog.Create(IDD_EDIT_MARKERS, nullptr));

    ComRef<IMtSelection> range;
    // The track set's IMtSelection view exposes the range and the per-track marks that the preview
    // changes.
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->QueryInterface(__uuidof(IMtSelection), range.OutVoid()));
    // The marks are saved before the preview, so the restore is compared with them rather than
    // with fixed values.
    LONG markedBefore[2] = {-1, -1};
    range->IsTrackMarked(0, &markedBefore[0]);
    range->IsTrackMarked(1, &markedBefore[1]);
    // Starting the preview replaces the range with the label's range and marks only the label's
    // track.
    dialog.TogglePreview();
    ASSERT_TRUE(dialog.IsPreviewing());
    LONGLONG start = 0, end = 0;
    range->GetRange(&start, &end);
    EXPECT_EQ(kRate, start);
    EXPECT_EQ(kRate + kRate / 2, end);
    LONG marked[2] = {-1, -1};
    range->IsTrackMarked(0, &marked[0]);
    range->IsTrackMarked(1, &marked[1]);
    EXPECT_EQ(0, marked[0]);
    EXPECT_NE(0, marked[1]);
    // The preview goes round the label's range until it is stopped.
    int64_t lowest = INT64_MAX, highest = 0;
    // Sixty reads 20 ms apart span about 1.2 s of pumping, more than the label's 0.5 s.
    for (int i = 0; i < 60; ++i) {
        PumpMessages(20);
        int64_t at = 0;
        ASSERT_EQ(S_OK, dialog.GetPreviewPosition(&at));
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
    }
    EXPECT_GE(lowest, kRate);
    EXPECT_LE(highest, kRate + kRate / 2);
    // Every position stays within 48000 to 72000, and a spread of more than 12000 samples shows
    // the preview moved through the range.
    EXPECT_GT(highest, lowest + kRate / 4);
    // The second toggle stops the preview and must restore the 12000-sample cursor and each
    // track's mark.
    dialog.TogglePreview();
    EXPECT_FALSE(dialog.IsPreviewing());
    range->GetRange(&start, &end);
    EXPECT_EQ(kRate / 4, start);
    EXPECT_EQ(kRate / 4, end);
    // Starts from -2, unlike the -1 before, so a call that writes nothing cannot match by
    // accident.
    LONG markedAfter[2] = {-2, -2};
    range->IsTrackMarked(0, &markedAfter[0]);
    range->IsTrackMarked(1, &markedAfter[1]);
    EXPECT_EQ(markedBefore[0], markedAfter[0]);
    EXPECT_EQ(markedBefore[1], markedAfter[1]);
    dialog.DestroyWindow();
}

TEST_F(PanesAudioTest, RecordPlaySetTheLevelMarkAndExport)
{
    NewDocumentAt(DWORD(kRate), 1);
    Attach();
    // Record a take of a tone played into the sink.
    controller_->Record();
    // Pausing right after Record releases the armed take at once.
    controller_->Pause();
    {
        // Kept in its own scope, so the tone ends before Stop.
        rig::Feeder feeder(rig::Tone(440.0, 0.5, kRate * 2, 2));
        PumpMessages(2200);
    }
    controller_->Stop();
    ASSERT_GT(doc_->GetLength(), kRate / 2);
    // Picks the track with the longest extent; on a tie the earlier index is kept.
    int take = 0;
    for (int i = 0; i < doc_->GetTrackCount(); ++i)
        if (doc_->GetTrackExtent(i, 0) > doc_->GetTrackExtent(take, 0))
            take = i;

    // Play it from the start.
    doc_->GetSelection()->SetSelection(0, 0, TRUE);
    controller_->Play();
    PumpMessages(400);
    EXPECT_GT(Position(), 0);
    controller_->Stop();

    // Set its level in the mixer.
    mixerFrame_ = CreateMixerPane(nullptr);
    ASSERT_TRUE(mixerFrame_);
    CMixerView* mixer = mixerFrame_->GetMixerView();
    mixer->SetView(link_.get());
    mixerFrame_->ShowWindow(SW_SHOWNOACTIVATE);
    CTrackStrip* strip = mixer->GetTrackStrip(take);
    ASSERT_TRUE(strip);
    const CPoint label = strip->VolumeLabel().ScreenRect().CenterPoint();
    // Double-clicking the centre of the volume label opens its editor.
    SendMessageA(mixer->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(label.x, label.y));
    ASSERT_TRUE(strip->VolumeLabel().GetEditor());
    strip->VolumeLabel().GetEditor()->SetText("-6");
    SendMessageA(strip->VolumeLabel().GetEditor()->m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
    // Read as decibels, -6 gives 10^(-6/20) ≈ 0.50119, which is within 0.0001 of 0.5011.
    EXPECT_NEAR(0.5011, doc_->GetTrackLevel(take, 0, 0), 0.0001);

    // Mark it and export the list.
    LabelRecord mark{};
    mark.kind = kLabelSection;
    mark.trackId = doc_->GetTrackId(take);
    mark.start = 0;
    mark.end = kRate / 2;
    std::strcpy(mark.name, "First take, loud");
    ASSERT_EQ(1, doc_->AddLabel(mark));
    CMarkerListDlg* list = CreateMarkerListPane(nullptr);
    ASSERT_TRUE(list);
    ::ShowWindow(::GetParent(list->m_hWnd), SW_SHOWNOACTIVATE);
    list->SetView(link_.get());
    // With samples as the unit, the exported times are raw sample counts.
    list->SetUnit(kTimeUnitSamples);
    kvtest::ScratchFolder folder;
    ASSERT_EQ(0u, list->ExportCsv(folder.File("takes.csv").c_str()));
    std::ifstream in(folder.File("takes.csv"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The name is quoted because it contains a comma. The track number is one-based (take + 1),
    // the start is 0, and kRate / 2 = 24000 appears twice. Each row ends in CRLF.
    const std::string row = "\"First take, loud\"," + std::to_string(take + 1) + ",0,24000,24000\r\n";
    EXPECT_NE(std::string::npos, text.str().find(row)) << text.str();
    ::DestroyWindow(::GetParent(list->m_hWnd));
    // Volume comes first and Record last; adding the label and exporting add no steps.
    EXPECT_EQ((std::vector<std::string>{"Volume", "Record"}), UndoNames());
}

} // namespace
