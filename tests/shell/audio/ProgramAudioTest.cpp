// The whole program with the real engine playing to (and recording from) the sound server's
// null sink, driven as a user drives it: keys into the multitrack view, which reach the
// controller through the program's hosts.
#include "AudioRig.h"
#include "BaseWin.h"
#include "RawClip.h"
#include "RealInput.h"
#include "ProgramProcess.h"
#include "ComRef.h"
#include "CommandInterfaces.h"
#include "KsMultiTrackLoader.h"
#include "LabelMarks.h"
#include "LabelRecord.h"
#include "MainFrame.h"
#include "MixerView.h"
#include "TrackStrip.h"
#include "CommandIds.h"
#include "MainFrameIds.h"
#include "MarkerListDlg.h"
#include "PanesIds.h"
#include "filedialogs/DialogScript.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyApp.h"
#include "NyControlView.h"
#include "SelectionModel.h"
#include "Settings.h"
#include "FontSet.h"
#include "ScreenShot.h"
#include "SkinTables.h"
#include "SettingsTestRoot.h"
#include "HistorySteps.h"
#include "InProcessProgram.h"
#include "TestSupport.h"
#include "TempFilePaths.h"
#include "WavFile.h"
#include "ViewCore.h"
#include "ViewIds.h"
#include "AppIds.h"
#include "FileDialogIds.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kRate = 48000;

std::vector<int16_t> Tone(int64_t frames, int channels)
{
    std::vector<int16_t> out(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f * channels + c)] = int16_t((f / 20) % 2 ? 8000 : -8000);
    return out;
}

// The files of folder (ending in a backslash) that match pattern, with their folder.
std::vector<std::string> FilesIn(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(folder + found.cFileName);
    while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return names;
}

class ProgramAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
        testStart_ = rig::Capture::Get().Now();
        SetSettingInt(kSettingsSection, "DefaultSamplesPerSec", int(kRate));
        SetSettingInt(kSettingsSection, "DefaultDataChannels", 2);
        AfxSetMessageBoxHook([this](const char* text, const char*, UINT type) {
            if (yesNoCancelAnswer_ && (type & MB_TYPEMASK) == MB_YESNOCANCEL) {
                questions_.push_back(text);
                return yesNoCancelAnswer_;
            }
            if (!yesNoAnswers_.empty() && (type & MB_TYPEMASK) == MB_YESNO) {
                questions_.push_back(text);
                const int answer = yesNoAnswers_.front();
                yesNoAnswers_.erase(yesNoAnswers_.begin());
                return answer;
            }
            boxes_.push_back(text);
            return IDOK;
        });
        ASSERT_TRUE(app_.InitInstance()) << (boxes_.empty() ? "" : boxes_.front());
        frame_ = dynamic_cast<CMainFrame*>(app_.m_pMainWnd);
        ASSERT_NE(frame_, nullptr);
        controller_ = frame_->GetControllerPane();
        ASSERT_NE(controller_, nullptr);
        frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        CMDIChildWnd* child = frame_->MDIGetActive();
        ASSERT_NE(child, nullptr);
        view_ = dynamic_cast<CNyMultiTrackView*>(child->GetActiveView());
        ASSERT_NE(view_, nullptr);
        doc_ = view_->GetMultiTrackDoc();
        view_->SetFocus();
        ASSERT_EQ(controller_->GetActiveView(), view_->GetPaneLink());
    }
    void TearDown() override
    {
        rig::SaveHeardIfFailed(testStart_);
        if (controller_ && (controller_->IsPlaying() || controller_->IsRecording()))
            Key(VK_SPACE);
        // A fault in the close is passed over by the system and leaves freed memory in use for
        // the next test's program.
        kvtest::AccessFaultCounter faults;
        if (app_.m_pMainWnd) {
            if (doc_)
                doc_->SetModifiedFlag(FALSE);
            app_.m_pMainWnd->SendMessage(WM_CLOSE);
        }
        EXPECT_EQ(app_.m_pMainWnd, nullptr) << "the program did not close";
        EXPECT_EQ(faults.Seen(), 0) << "access faults while the program closed";
        MSG quit;
        while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        AfxSetMessageBoxHook(nullptr);
    }

    // The program's loop for ms milliseconds: accelerators and the panes' keys first. With 0,
    // until what was posted has been handled: under load the play and meter timers take as
    // long as their period, and waiting for them to leave the queue empty takes seconds.
    void Run(DWORD ms)
    {
        const DWORD until = ::GetTickCount() + ms;
        do {
            MSG msg;
            // A timer that fires again while its tick is handled keeps the queue full.
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (ms == 0 && (msg.message == WM_TIMER || msg.message == WM_PAINT))
                    return;
                if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    break;
                if (msg.message == WM_QUIT)
                    continue;
                if (msg.message == WM_TIMER && msg.hwnd == controller_->m_hWnd && msg.wParam == 1)
                    ++windTicks_;
                if (msg.message == kMsgPlayEnd && msg.hwnd == controller_->m_hWnd)
                    ++ends_;
                if (msg.message == WM_TIMER && msg.hwnd == view_->m_hWnd && msg.wParam == kPlayTimerId)
                    ++playTicks_;
                if (!app_.PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
                if (ms && ::GetTickCount() >= until)
                    break;
            }
            if (ms == 0)
                return;
            ::Sleep(5);
        } while (::GetTickCount() < until);
    }
    // A key pressed and let go in the view, with Shift and Ctrl as given.
    void Key(UINT key, bool shift = false, bool ctrl = false)
    {
        BYTE keys[256] = {};
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        const UINT scan = ::MapVirtualKeyA(key, 0);
        ::PostMessageA(view_->m_hWnd, WM_KEYDOWN, key, MAKELPARAM(1, scan));
        ::PostMessageA(view_->m_hWnd, WM_KEYUP, key, MAKELPARAM(1, scan | 0xC000));
        Run(0);
        BYTE none[256] = {};
        ::SetKeyboardState(none);
    }
    // A character key of the view's one-key shortcuts.
    void Char(char ch)
    {
        ::PostMessageA(view_->m_hWnd, WM_CHAR, static_cast<WPARAM>(ch), 1);
        Run(0);
    }
    int64_t Position()
    {
        int64_t position = -1;
        EXPECT_EQ(S_OK, controller_->GetPlayPosition(&position));
        return position;
    }
    // A track of tone frames placed at start: the first (empty) track, then new ones.
    void AddTrack(int64_t frames, WORD channels, int64_t start) { AddTrack(Tone(frames, channels), channels, start); }
    void AddTrack(const std::vector<int16_t>& tone, WORD channels, int64_t start)
    {
        const std::string path = scratch_.File("t" + std::to_string(files_++) + ".raw");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(tone.data(), 2, tone.size(), f);
        std::fclose(f);
        ComRef<IMtClip> clip;
        ASSERT_EQ(S_OK, MakeRawClip(path, channels, 16, doc_->GetSamplesPerSec(), clip));
        ComRef<IMtTrack> track;
        if (files_ > 1) {
            ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, channels, track.Out(), -1));
        } else {
            *track.Out() = doc_->GetTrack(0);
            track->AddRef();
            track->SetChannels(channels);
        }
        ASSERT_EQ(S_OK, track->InsertClip(clip.Get(), start, 0, 0));
        view_->UpdateScrollBars();
        doc_->GetSelection()->SetRowRange(0, -1);
    }
    std::vector<std::string> UndoNames() { return kvtest::UndoNames(doc_->GetHistory()); }
    // Space from a caret at 0; the capture's frame count when it was pressed.
    LONGLONG PlayFromStart()
    {
        doc_->GetSelection()->SetSelection(0, 0, TRUE);
        const LONGLONG mark = rig::Capture::Get().Now();
        Key(VK_SPACE);
        return mark;
    }

    // The engine's temporary files of the given patterns in folder.
    static std::vector<std::string> ScratchFiles(const std::string& folder, std::initializer_list<const char*> patterns)
    {
        std::vector<std::string> files;
        for (const char* pattern : patterns)
            for (const std::string& file : FilesIn(folder.back() == '\\' ? folder : folder + "\\", pattern))
                files.push_back(file);
        return files;
    }
    static std::vector<std::string> Added(const std::vector<std::string>& before, const std::vector<std::string>& now)
    {
        std::vector<std::string> added;
        for (const std::string& file : now)
            if (std::find(before.begin(), before.end(), file) == before.end())
                added.push_back(file);
        return added;
    }
    // A WAV of tone opened in a window of its own, which becomes view_; null when it does not open.
    CNyMultiTrackView* OpenToneWav(const char* name)
    {
        const std::string wav = scratch_.File(name);
        if (!kvtest::WriteWav16(wav, 2, kRate, Tone(3 * kRate, 2)) || !app_.OpenDocumentFile(wav.c_str()))
            return nullptr;
        Run(0);
        view_ = dynamic_cast<CNyMultiTrackView*>(frame_->MDIGetActive()->GetActiveView());
        doc_ = view_ ? view_->GetMultiTrackDoc() : nullptr;
        return view_;
    }
    // Ctrl+F4 on the document in front, closing; kept's stays the only one open, and none of
    // the files made is left on disk.
    void CloseFrontDocumentLeaving(CNyMultiTrackView* kept, CNyMultiTrackDoc* closing,
                                   const std::vector<std::string>& made)
    {
        Key(VK_F4, false, true);
        Run(300);
        view_ = kept;
        doc_ = kept->GetMultiTrackDoc();
        int count = 0;
        POSITION pos = app_.GetFirstDocTemplatePosition();
        CDocTemplate* docTemplate = app_.GetNextDocTemplate(pos);
        for (POSITION d = docTemplate->GetFirstDocPosition(); d; ++count)
            ASSERT_NE(docTemplate->GetNextDoc(d), closing) << "the closed document is still open";
        ASSERT_EQ(count, 1) << "the other document was closed too";
        for (const std::string& file : made)
            EXPECT_EQ(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file << " is left behind";
    }
    // Control > Write Automation off (on from the first start), then Control > Loop.
    void SwitchLoopOn()
    {
        view_->SendMessage(WM_COMMAND, ID_TRANSPORT_WRITE_AUTOMATION, 0);
        ASSERT_FALSE(CNyControlView::IsWriteAutomation());
        view_->SendMessage(WM_COMMAND, kCmdLoop, 0);
        ASSERT_TRUE(controller_->IsLooping());
    }
    // A mark of all tracks added to the label table; its id is 0 when it was refused.
    LabelRecord AllTracksMark(int32_t kind, int64_t start, int64_t end, const char* name)
    {
        LabelRecord record = kvtest::AllTracksLabel(kind, start, end, name);
        if (!doc_->AddLabel(record))
            record.id = 0;
        return record;
    }
    // L over the selection start..end (New Loop), then Loop switched on.
    void LoopMarkerOn(int64_t start, int64_t end)
    {
        doc_->GetSelection()->SetSelection(start, end, TRUE);
        Char('l');
        ASSERT_EQ(1, doc_->GetLabels().GetCount(4));
        SwitchLoopOn();
    }
    // What Edit Markers' Preview did: the capture's frames at its two clicks and the captions
    // the button showed after each.
    struct PreviewRun {
        LONGLONG started = -1, stopped = -1;
        std::string playingCaption, stoppedCaption;
    };
    // Edit Markers opened from the shown marker list on the row of the mark id: Preview
    // clicked, clicked again 1.4 s later, then Cancel.
    void PreviewFromMarkerList(int id, PreviewRun* run)
    {
        frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
        CMarkerListDlg* markers = frame_->GetMarkerListPane();
        ASSERT_NE(markers, nullptr);
        int row = 0;
        while (row < markers->GetRowCount() && markers->GetRowLabelId(row) != id)
            ++row;
        ASSERT_LT(row, markers->GetRowCount());
        LVITEMA item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendDlgItemMessageA(markers->m_hWnd, IDC_MARKER_LIST, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
        HWND edit = ::GetDlgItem(markers->m_hWnd, IDC_MARKER_EDIT);
        ASSERT_TRUE(::IsWindowEnabled(edit));

        rig::Capture& capture = rig::Capture::Get();
        DWORD clicked = 0;
        int step = 0;
        kvtest::TimerScript script([&] {
            HWND dialog = ::FindWindowA(nullptr, "Edit Markers");
            if (!dialog || !::IsWindowVisible(dialog))
                return false;
            // Preview clicked: when, and the caption the button then shows.
            const auto clickPreview = [&](LONGLONG* mark, std::string* caption) {
                HWND preview = ::GetDlgItem(dialog, IDC_EDITMARK_PREVIEW);
                *mark = capture.Now();
                ::SendMessageA(preview, BM_CLICK, 0, 0);
                char text[32] = {};
                ::GetWindowTextA(preview, text, sizeof text);
                *caption = text;
                clicked = ::GetTickCount();
                ++step;
            };
            if (step == 0)
                clickPreview(&run->started, &run->playingCaption);
            else if (step == 1 && ::GetTickCount() - clicked >= 1400)
                clickPreview(&run->stopped, &run->stoppedCaption);
            else if (step == 2 && ::GetTickCount() - clicked >= 100) {
                ::SendMessageA(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
                return true;
            }
            return false;
        });
        ::SendMessageA(edit, BM_CLICK, 0, 0);
        ASSERT_EQ(step, 2) << "the dialog did not come up, or closed early";
    }
    // The ramp heard from mark on once what is still on its way has arrived, joined across the
    // server's stalls and the capture's drops: a piece per jump.
    std::vector<rig::RampPiece> HeardSince(LONGLONG mark, int64_t length)
    {
        rig::Capture& capture = rig::Capture::Get();
        const LONGLONG until = capture.Now() + kRate * 6 / 10;
        EXPECT_TRUE(capture.WaitFor(until, 3400));
        return rig::HeardRamp(mark, until, length);
    }

    SettingsTestRoot root_;
    kvtest::ScratchFolder scratch_;
    int files_ = 0;
    // The capture frame at the start of the test: what it heard is kept from there when it fails.
    LONGLONG testStart_ = 0;
    int windTicks_ = 0;
    int ends_ = 0; // end messages the engine posted to the controller
    int playTicks_ = 0;
    CNyApp app_;
    CMainFrame* frame_ = nullptr;
    CNyControlView* controller_ = nullptr;
    CNyMultiTrackView* view_ = nullptr;
    CNyMultiTrackDoc* doc_ = nullptr;
    std::vector<std::string> boxes_;
    // The answer to Yes/No/Cancel questions, and the answers to the next Yes/No ones in turn;
    // such questions are kept in questions_. 0 or none left: they go to boxes_.
    int yesNoCancelAnswer_ = 0;
    std::vector<int> yesNoAnswers_;
    std::vector<std::string> questions_;
};

TEST_F(ProgramAudioTest, SpacePlaysShiftSpacePausesAndTheShuttleRewindsASecondEvery100Ms)
{
    AddTrack(60 * kRate, 2, 0);
    doc_->GetSelection()->SetSelection(6 * kRate, 6 * kRate, TRUE);

    Key(VK_SPACE);
    ASSERT_TRUE(controller_->IsPlaying()) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_TRUE(frame_->IsEngineRunning());
    Run(500);
    const int64_t first = Position();
    Run(300);
    const int64_t second = Position();
    EXPECT_GE(first, 6 * kRate);
    EXPECT_GT(second, first + kRate / 10);
    // The play timer moves the view's play position and the controller's counter with it.
    EXPECT_GT(view_->GetPlayPosition(), 6 * kRate);
    EXPECT_GT(controller_->GetCounterPosition(), 6 * kRate);

    Key(VK_SPACE, true); // Shift+Space pauses
    EXPECT_TRUE(controller_->IsPaused());
    Run(150);
    const int64_t held = Position();
    Run(300);
    EXPECT_LT(std::llabs(Position() - held), kRate / 20);
    Key(VK_SPACE, true); // and resumes
    EXPECT_FALSE(controller_->IsPaused());
    Run(300);
    EXPECT_GT(Position(), held + kRate / 10);

    // J while playing winds back a second every 100 ms until J again. Playback from a caret
    // keeps to the range from there on: play from 0 and move to 6 s.
    Key(VK_SPACE);
    EXPECT_FALSE(controller_->IsPlaying());
    doc_->GetSelection()->SetSelection(0, 0, TRUE);
    Key(VK_SPACE);
    ASSERT_TRUE(controller_->IsPlaying());
    ASSERT_EQ(S_OK, controller_->SetPlayPosition(50 * kRate));
    Run(400);
    // Each tick of the wind timer steps back one second from where the sound has got to.
    // Under load the ticks come later, never sooner, and the sound's clock drifts from
    // the wall clock by what the output lost: count the ticks and allow that drift.
    const int64_t before = Position();
    ASSERT_GT(before, 50 * kRate);
    const DWORD pressed = ::GetTickCount();
    windTicks_ = 0;
    Char('j');
    EXPECT_TRUE(controller_->IsWindTimerRunning());
    Run(650);
    Char('j');
    const DWORD heldMs = ::GetTickCount() - pressed;
    const int ticks = windTicks_;
    EXPECT_FALSE(controller_->IsWindTimerRunning());
    Run(300);
    const int64_t after = Position();
    const DWORD elapsedMs = ::GetTickCount() - pressed;
    const double back = double(before + int64_t(elapsedMs) * kRate / 1000 - after) / double(kRate);
    EXPECT_GE(ticks, 3) << heldMs << " ms held";
    EXPECT_LE(ticks, heldMs / 100.0 + 1) << heldMs << " ms held";
    EXPECT_NEAR(back, ticks, 0.5) << heldMs << " ms held";

    Key(VK_SPACE); // Space stops
    EXPECT_FALSE(controller_->IsPlaying());
    EXPECT_FALSE(frame_->IsEngineRunning());
    EXPECT_LT(view_->GetPlayPosition(), 0) << "the play cursor is gone";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Winding back while a loop plays: past the loop's start the sound goes to a second before the
// loop's end, and the next steps wind on back from there round the loop.
TEST_F(ProgramAudioTest, WindingBackPastTheLoopStartGoesOnBackFromASecondBeforeItsEnd)
{
    AddTrack(10 * kRate, 2, 0);
    ASSERT_NO_FATAL_FAILURE(LoopMarkerOn(2 * kRate, 6 * kRate));

    Key(VK_SPACE);
    ASSERT_TRUE(controller_->IsPlaying()) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_EQ(S_OK, controller_->SetPlayPosition(2 * kRate + kRate / 4));
    Run(200);
    Char('j');
    ASSERT_TRUE(controller_->IsWindTimerRunning());
    // From 2.45 s the first step jumps to 5 s, a second before the loop's end; the next one
    // goes a second back from where the sound has got to there, to about 4.1 s.
    bool atLoopEnd = false;
    int64_t next = -1;
    std::string seen;
    for (const DWORD until = ::GetTickCount() + 1500; ::GetTickCount() < until && next < 0;) {
        Run(20);
        const int64_t position = Position();
        seen += std::to_string(position * 10 / kRate) + " ";
        if (position >= 4 * kRate + kRate * 8 / 10)
            atLoopEnd = true;
        else if (atLoopEnd)
            next = position;
    }
    Char('j');
    EXPECT_FALSE(controller_->IsWindTimerRunning());
    EXPECT_TRUE(atLoopEnd) << "tenths of a second: " << seen;
    EXPECT_GE(next, 3 * kRate + kRate / 2) << "tenths of a second: " << seen;
    Key(VK_SPACE);
    EXPECT_FALSE(controller_->IsPlaying());
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// M at a caret adds a cue there and opens its name editor; M while playing adds the cue where
// the sound has got to, without the editor (typing would steer the transport).
TEST_F(ProgramAudioTest, MAddsACueAtTheCaretWithItsNameEditorAndWhilePlayingAtThePlayPosition)
{
    AddTrack(20 * kRate, 2, 0);
    const auto lastLabel = [&] {
        LabelRecord record{}, last{};
        for (int i = 0; doc_->GetLabelAt(i, &record); ++i)
            last = record;
        return last;
    };
    doc_->GetSelection()->SetSelection(kRate, kRate, TRUE);
    Char('m');
    EXPECT_EQ(lastLabel().start, kRate);
    int control = 0;
    EXPECT_TRUE(app_.IsInPlaceEditActive(&control)) << "the name editor opens on the new cue";
    CWnd* edit = app_.GetInPlaceEdit();
    ASSERT_NE(edit, nullptr);
    char text[64] = {};
    ::GetWindowTextA(edit->m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, lastLabel().name);
    app_.EndInPlaceEdit();
    view_->SetFocus();

    doc_->GetSelection()->SetSelection(2 * kRate, 2 * kRate, TRUE);
    Key(VK_SPACE);
    ASSERT_TRUE(controller_->IsPlaying());
    for (int i = 0; i < 3; ++i) {
        Run(400);
        const int64_t before = Position();
        Char('m');
        const int64_t after = Position();
        const LabelRecord cue = lastLabel();
        EXPECT_EQ(cue.start, cue.end) << "a cue, not a section";
        EXPECT_GE(cue.start, before - kRate * 30 / 1000) << "cue " << i;
        EXPECT_LE(cue.start, after + kRate * 30 / 1000) << "cue " << i;
        EXPECT_FALSE(app_.IsInPlaceEditActive(nullptr)) << "no editor while playing";
    }
    EXPECT_EQ(UndoNames().size(), 4u) << "one step per cue";
    Key(VK_SPACE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The pieces of a heard ramp, for a failure's message.
std::string Describe(const std::vector<rig::RampPiece>& pieces)
{
    std::string text;
    for (const rig::RampPiece& p : pieces)
        text += " [at " + std::to_string(p.captureStart) + ": " + std::to_string(p.frames) + " frames, " +
                std::to_string(int64_t(p.firstPosition)) + ".." + std::to_string(int64_t(p.lastPosition)) + "]";
    return text;
}

// A ramp naming its own position, in both channels.
std::vector<int16_t> StereoRamp(int64_t frames)
{
    const std::vector<int16_t> ramp = rig::PositionRamp(frames);
    std::vector<int16_t> stereo(size_t(frames) * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = ramp[i];
    return stereo;
}

// Played from the program with Space, a one-second document is heard to its last sample every
// time, and the transport ends by itself after it, told once.
TEST_F(ProgramAudioTest, AOneSecondDocumentIsHeardWholeInTwentyRunsOfTwenty)
{
    const int64_t length = kRate;
    AddTrack(StereoRamp(length), 2, 0);
    rig::Capture& capture = rig::Capture::Get();
    int whole = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ends_ = 0;
        const DWORD pressed = ::GetTickCount();
        const LONGLONG mark = PlayFromStart();
        ASSERT_TRUE(controller_->IsPlaying());
        LONG underruns = 0, bufferMs = 0;
        while (controller_->IsPlaying() && ::GetTickCount() - pressed < 4000) {
            controller_->QueryPlayStatus(&underruns, &bufferMs);
            Run(10);
        }
        ASSERT_FALSE(controller_->IsPlaying()) << "no end within 4 s";
        EXPECT_GE(::GetTickCount() - pressed, 1000u) << "ended before the sound could have";
        EXPECT_EQ(underruns, 0) << "the engine's output ran dry";
        const LONGLONG until = capture.Now() + kRate * 4 / 10;
        ASSERT_TRUE(capture.WaitFor(until, 3400));
        Run(50);
        EXPECT_EQ(ends_, 1) << "end messages";
        const auto raw = rig::RampPieces(capture.Take(mark, until), 0, length);
        // Across the sound server's stalls: the engine reported no underrun, so what the
        // server skipped was played to it.
        const auto pieces = rig::JoinStalls(raw);
        ASSERT_EQ(pieces.size(), 1u) << Describe(raw);
        // The stream's start loses what the rig loses (less or more, under load); from
        // there every frame is heard, to the last.
        const rig::RampPiece& heard = pieces[0];
        const bool last = std::fabs(heard.lastPosition - double(length - 1)) <= kRate * 0.005;
        const bool first = heard.firstPosition <= double(rig::kStartLoss) + kRate * 0.015;
        const bool frames = std::fabs(double(heard.frames + heard.skipped) -
                                      (heard.lastPosition - heard.firstPosition + 1)) <= kRate * 0.005;
        EXPECT_TRUE(last) << "heard to " << heard.lastPosition;
        EXPECT_TRUE(first) << "heard from " << heard.firstPosition;
        EXPECT_TRUE(frames) << Describe(raw);
        whole += last && first && frames;
    }
    EXPECT_EQ(whole, 20);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Paused with Shift+Space, the controller's counter shows at once where the sound stopped,
// never ahead of it, and the play timer's next tick leaves it there. The sound server plays on
// until the pause reaches it: the null sink hands its monitor whole render blocks of about 45 ms
// ahead of its clock, and under load the pause lands there later still, so the sound may go on
// past the counter by a block or two.
TEST_F(ProgramAudioTest, TheCounterAtPauseIsWhereTheSoundStopped)
{
    const int64_t length = 20 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    rig::Capture& capture = rig::Capture::Get();
    for (int run = 0; run < 7; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const LONGLONG mark = PlayFromStart();
        ASSERT_TRUE(controller_->IsPlaying());
        Run(1200 + 300 * run);
        Key(VK_SPACE, true);
        ASSERT_TRUE(controller_->IsPaused());
        const int64_t counter = controller_->GetCounterPosition();
        const int ticks = playTicks_;
        for (const DWORD paused = ::GetTickCount(); playTicks_ == ticks && ::GetTickCount() - paused < 2000;)
            Run(10);
        ASSERT_GT(playTicks_, ticks) << "no tick of the play timer";
        EXPECT_EQ(controller_->GetCounterPosition(), counter) << "the tick moved the paused counter";
        const LONGLONG until = capture.Now() + kRate * 6 / 10;
        ASSERT_TRUE(capture.WaitFor(until, 3400));
        Key(VK_SPACE);
        const auto pieces = rig::RampPieces(capture.Take(mark, until), 0, length);
        ASSERT_FALSE(pieces.empty());
        const double ahead = (double(counter) - pieces.back().lastPosition) * 1000.0 / kRate;
        EXPECT_LE(ahead, 20.0) << "the counter ran ahead of the sound";
        EXPECT_GE(ahead, -100.0) << "the sound went on past the counter";
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The position counter as the controller window shows it, and as its digit strip draws text on
// the bare panel: the cells of "00:00:00.00".
std::vector<uint32_t> ShownCounter(CNyControlView* controller)
{
    ::InvalidateRect(controller->m_hWnd, nullptr, FALSE);
    ::UpdateWindow(controller->m_hWnd);
    const bool compact = controller->IsCompactSkin();
    const CRect cells = compact ? CRect(13, 8, 13 + 11 * 11, 8 + 16) : CRect(11, 11, 11 + 11 * 19, 11 + 28);
    HDC dc = ::GetDC(controller->m_hWnd);
    std::vector<uint32_t> all = kvtest::DcPixels(dc, cells.right, cells.bottom);
    ::ReleaseDC(controller->m_hWnd, dc);
    std::vector<uint32_t> out;
    for (int y = cells.top; y < cells.bottom; ++y)
        for (int x = cells.left; x < cells.right; ++x)
            out.push_back(all[size_t(y) * size_t(cells.right) + size_t(x)] & 0xFFFFFF);
    return out;
}
std::vector<uint32_t> DrawnCounter(CNyControlView* controller, const char* text)
{
    const bool compact = controller->IsCompactSkin();
    const CRect cells = compact ? CRect(13, 8, 13 + 11 * 11, 8 + 16) : CRect(11, 11, 11 + 11 * 19, 11 + 28);
    BITMAPINFO info = kvtest::TopDownInfo32(cells.right, cells.bottom);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(bitmap);
    DrawSkinImage(&dc, compact ? kSkinCtrlBase : kSkinBctrlBase, 0, 0);
    FontSet digits;
    if (compact)
        digits.SetImage(kSkinCtrlNumBig, 11, 16, 13);
    else
        digits.SetImage(kSkinBctrlNumBig, 19, 28, 13);
    digits.DrawText(&dc, cells.left, cells.top, text);
    std::vector<uint32_t> all = kvtest::DcPixels(dc.GetSafeHdc(), cells.right, cells.bottom);
    dc.SelectObject(old);
    ::DeleteObject(bitmap);
    std::vector<uint32_t> out;
    for (int y = cells.top; y < cells.bottom; ++y)
        for (int x = cells.left; x < cells.right; ++x)
            out.push_back(all[size_t(y) * size_t(cells.right) + size_t(x)] & 0xFFFFFF);
    return out;
}

// The counter's text for a position in frames of kRate, under a minute.
std::string CounterText(int64_t frames)
{
    char text[16];
    const int64_t units = frames * 10000 / kRate;
    std::snprintf(text, sizeof text, "00:00:%02d.%02d", int(units / 10000), int(units % 10000 / 100));
    return text;
}

// Played to its end, a document of 2.13 s reads 00:00:02.13 on the counter, not 02.12.
TEST_F(ProgramAudioTest, TheCounterAtTheEndReadsTheLength)
{
    const int64_t length = 213 * kRate / 100;
    AddTrack(StereoRamp(length), 2, 0);
    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    for (const DWORD pressed = ::GetTickCount(); controller_->IsPlaying() && ::GetTickCount() - pressed < 5000;)
        Run(10);
    ASSERT_FALSE(controller_->IsPlaying()) << "no end within 5 s";
    EXPECT_EQ(controller_->GetCounterPosition(), length);
    const std::vector<uint32_t> shown = ShownCounter(controller_);
    EXPECT_TRUE(shown == DrawnCounter(controller_, "00:00:02.13"));
    EXPECT_FALSE(shown == DrawnCounter(controller_, "00:00:02.12"));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Stopped with Space, the counter shows where the sound stopped, where the caret now stands,
// not the play timer's last tick before.
TEST_F(ProgramAudioTest, TheCounterAtStopIsWhereTheSoundStopped)
{
    const int64_t length = 3 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PlayFromStart();
        ASSERT_TRUE(controller_->IsPlaying());
        Run(500 + 170 * run);
        Key(VK_SPACE);
        ASSERT_FALSE(controller_->IsPlaying());
        int64_t start = -1, end = -1;
        doc_->GetSelection()->GetSelection(&start, &end);
        EXPECT_GT(end, kRate / 4);
        EXPECT_EQ(controller_->GetCounterPosition(), end) << "the counter is not at the caret";
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The counter holds frames: stopped at 0.7 s in a 48 kHz document, it read 4.2 s once an
// 8 kHz document came in front. It shows where the document in front stands, and the first
// one's stop again when that is brought back from the Window menu.
TEST_F(ProgramAudioTest, TheCounterShowsWhereTheDocumentInFrontStands)
{
    AddTrack(3 * kRate, 2, 0);
    CNyMultiTrackView* first = view_;
    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    Run(700);
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());
    const int64_t stopped = controller_->GetCounterPosition();
    ASSERT_GT(stopped, kRate / 4);

    const std::string wav = scratch_.File("low.wav");
    ASSERT_TRUE(kvtest::WriteWav16(wav, 1, 8000, Tone(5 * 8000, 1)));
    ASSERT_NE(app_.OpenDocumentFile(wav.c_str()), nullptr);
    Run(0);
    auto* second = dynamic_cast<CNyMultiTrackView*>(frame_->MDIGetActive()->GetActiveView());
    ASSERT_NE(second, first);
    ASSERT_EQ(controller_->GetActiveView(), second->GetPaneLink());
    EXPECT_EQ(controller_->GetCounterPosition(), 0);
    EXPECT_TRUE(ShownCounter(controller_) == DrawnCounter(controller_, "00:00:00.00"));

    frame_->SendMessage(WM_COMMAND, 0xFF00, 0);
    Run(0);
    ASSERT_EQ(controller_->GetActiveView(), first->GetPaneLink());
    EXPECT_EQ(controller_->GetCounterPosition(), stopped);
    const std::string shown = CounterText(stopped);
    EXPECT_TRUE(ShownCounter(controller_) == DrawnCounter(controller_, shown.c_str())) << shown;
    second->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A press in the document behind brings it in front before it moves the caret: the counter
// showed that document's caret from before the click, and kept showing it. It shows where the
// click put the caret, and where a press dragged the selection to once it is let go.
TEST_F(ProgramAudioTest, AClickInTheDocumentBehindShowsWhereItPutTheCaretOnTheCounter)
{
    AddTrack(3 * kRate, 2, 0);
    CNyMultiTrackView* first = view_;
    CNyMultiTrackView* second = OpenToneWav("second.wav");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    HWND pane = ::GetAncestor(controller_->m_hWnd, GA_ROOT);
    kvtest::MakeRoom(frame_, pane);
    ::SetForegroundWindow(frame_->m_hWnd);
    frame_->MDITile(MDITILE_VERTICAL);
    // The controller low on the right, clear of the tracks' first seconds.
    RECT screen{};
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    RECT panel{};
    ::GetWindowRect(pane, &panel);
    ::SetWindowPos(pane, nullptr, screen.right - (panel.right - panel.left), screen.bottom - (panel.bottom - panel.top),
                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (CNyMultiTrackView* view : {first, second}) {
        // The whole document in its window.
        view->ZoomToFit(0, 0);
        view->UpdateScrollBars();
        view->Invalidate();
    }
    Run(100);

    struct Case {
        const char* name;
        CNyMultiTrackView* clicked;
        double pressAt, releaseAt; // seconds
    };
    for (const Case& c : {Case{"click", first, 2.0, 2.0}, Case{"drag", second, 1.5, 2.5}}) {
        SCOPED_TRACE(c.name);
        CNyMultiTrackView* other = c.clicked == first ? second : first;
        ASSERT_EQ(controller_->GetActiveView(), other->GetPaneLink()) << "the clicked document is not behind";
        CSelectionModel* selection = c.clicked->GetMultiTrackDoc()->GetSelection();
        selection->SetSelection(kRate / 4, kRate / 4, TRUE);
        other->GetMultiTrackDoc()->GetSelection()->SetSelection(kRate / 2, kRate / 2, TRUE);
        ::UpdateWindow(frame_->m_hWnd);
        Run(0);

        HWND area = ::GetDlgItem(c.clicked->m_hWnd, kChildTrackArea);
        const RECT wave = c.clicked->GetTrackWaveRect(0);
        const auto at = [&](double seconds) {
            const int64_t sample = int64_t(seconds * kRate) - c.clicked->GetFirstVisibleSample();
            return kvtest::ScreenPoint(area, wave.left + int(c.clicked->SampleToPixel(sample)),
                                       wave.top + (wave.bottom - wave.top) / 6);
        };
        const POINT press = at(c.pressAt), release = at(c.releaseAt);
        ASSERT_EQ(area, ::WindowFromPoint(press)) << "the track is hidden";
        ASSERT_EQ(area, ::WindowFromPoint(release)) << "the track is hidden";
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click with the click before
        // Held for 100 ms, then moved and let go from inside the press's own loop.
        static POINT letGoAt;
        static int ticks;
        letGoAt = release;
        ticks = 0;
        const UINT_PTR watch = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            if (++ticks == 5) {
                kvtest::MouseMove(letGoAt);
                kvtest::MouseUp(letGoAt);
            }
        });
        kvtest::MouseDown(press);
        int64_t start = 0, end = 0;
        for (const DWORD pressed = ::GetTickCount(); ::GetTickCount() - pressed < 1500;) {
            Run(10);
            selection->GetOrderedSelection(&start, &end);
            if (ticks >= 5 && ::GetCapture() == nullptr && controller_->GetCounterPosition() == end)
                break;
        }
        ::KillTimer(nullptr, watch);
        ASSERT_GE(ticks, 5) << "the press was not let go";
        ASSERT_EQ(controller_->GetActiveView(), c.clicked->GetPaneLink()) << "the click did not bring it in front";
        ASSERT_NEAR(double(end) / kRate, c.releaseAt, 0.1) << "the click put the caret elsewhere";
        EXPECT_EQ(controller_->GetCounterPosition(), end) << "the counter shows the caret from before the click";
        const std::string shown = CounterText(end);
        EXPECT_TRUE(ShownCounter(controller_) == DrawnCounter(controller_, shown.c_str())) << shown;
    }
    first->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    second->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Edit Markers opened from the shown marker list: its Preview button plays the section round
// and round at the level of the track, until the button (now "Sto&p") is clicked again.
TEST_F(ProgramAudioTest, EditMarkersPreviewPlaysTheSectionRoundUntilStopped)
{
    const int64_t length = 4 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    const LabelRecord section = AllTracksMark(kLabelSection, kRate, kRate + kRate / 2, "chorus");
    ASSERT_GT(section.id, 0);
    PreviewRun run;
    ASSERT_NO_FATAL_FAILURE(PreviewFromMarkerList(section.id, &run));
    EXPECT_EQ(frame_->GetMarkerListPane()->GetRowCount(), 1);
    const LONGLONG started = run.started, stopped = run.stopped;
    rig::Capture& capture = rig::Capture::Get();
    EXPECT_EQ(run.playingCaption, "Sto&p");
    EXPECT_EQ(run.stoppedCaption, "&Preview");

    const LONGLONG until = stopped + kRate * 6 / 10;
    ASSERT_TRUE(capture.WaitFor(until, 3400));
    const std::vector<int16_t> heard = capture.Take(started, until);
    // Joined across the server's stalls and the capture's drops, whose positions count as heard.
    const auto pieces = rig::HeardRamp(started, until, length);
    // 1.4 s of a 0.5-s section: once from its start (less the stream's start loss), whole
    // rounds after it, each at the ramp's own values, so at the track's level.
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_LE(pieces[0].firstPosition, double(section.start + rig::kStartLoss) + kRate * 0.015);
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        EXPECT_GE(pieces[i].firstPosition, section.start - kRate * 0.002);
        EXPECT_LE(pieces[i].lastPosition, section.end + kRate * 0.002);
        EXPECT_NEAR(double(pieces[i].frames + pieces[i].skipped + pieces[i].dropped),
                    pieces[i].lastPosition - pieces[i].firstPosition + 1, kRate * 0.005)
            << "a gap or repeat inside";
        if (i + 1 == pieces.size())
            continue;
        // A round goes on from the section's end to its start. A stall of the server there (a
        // silence of at most kMostStall) skips as much as it was silent, as anywhere else: the
        // positions missing at the end of the one round and the start of the next.
        const double silence = double(pieces[i + 1].captureStart - pieces[i].captureEnd);
        const double missing =
            (double(section.end - 1) - pieces[i].lastPosition) + (pieces[i + 1].firstPosition - double(section.start));
        const bool stall = silence > 0 && silence <= double(rig::kMostStall);
        EXPECT_GE(missing, -kRate * 0.005) << "the wrap repeats";
        EXPECT_LE(missing, (stall ? silence : 0.0) + kRate * 0.005) << "the wrap leaves out " << missing << " frames";
    }
    // Stopped, nothing more is heard once the output's delay has passed.
    const size_t quiet = size_t(stopped - started + kRate * 25 / 100) * 2;
    ASSERT_LT(quiet, heard.size());
    EXPECT_EQ(rig::SoundingFrames(std::vector<int16_t>(heard.begin() + quiet, heard.end()), 0, 0.02), 0);
    EXPECT_EQ(UndoNames().size(), 0u) << "the preview changes nothing";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The files the tests read, made at build time beside the test programs.
std::string TestData(const std::string& name)
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + "testdata\\" + name;
}

// A document with a loop marker played once: Edit Markers' Preview of a section that reaches
// past the loop's end still plays the whole section round. The engine kept the loop marker's
// range from the Play, and the preview went round only the part of the section inside it.
TEST_F(ProgramAudioTest, EditMarkersPreviewPlaysTheWholeSectionAfterALoopMarkerWasPlayed)
{
    const int64_t length = 4 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    ASSERT_GT(AllTracksMark(kLabelLoop, kRate / 2, kRate * 5 / 4, "LOOP").id, 0);
    const LabelRecord section = AllTracksMark(kLabelSection, kRate, kRate * 3 / 2, "chorus");
    ASSERT_GT(section.id, 0);
    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    Run(300);
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());

    PreviewRun run;
    ASSERT_NO_FATAL_FAILURE(PreviewFromMarkerList(section.id, &run));
    EXPECT_EQ(run.playingCaption, "Sto&p");
    const auto pieces = HeardSince(run.started, length);
    // Each round from the section's start to its end, past the loop's end; what the capture
    // lost under load (up to 0.1 s at the wrap) aside.
    ASSERT_GE(pieces.size(), 2u) << Describe(pieces);
    int rounds = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_GE(pieces[i].firstPosition, double(section.start) - kRate * 0.002) << Describe(pieces);
        EXPECT_LE(pieces[i].lastPosition, double(section.end) + kRate * 0.002) << Describe(pieces);
        if (i + 1 < pieces.size() && pieces[i + 1].firstPosition < pieces[i].lastPosition) {
            ++rounds;
            EXPECT_GE(pieces[i].lastPosition, double(section.end) - kRate * 0.1) << Describe(pieces);
        }
    }
    EXPECT_GE(rounds, 1) << "the preview never came round: " << Describe(pieces);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The program's own panel inside the Open dialog (the one with Preview), or null.
HWND OpenDialogPanel(HWND explorer)
{
    for (HWND child = ::FindWindowExA(explorer, nullptr, "#32770", nullptr); child;
         child = ::FindWindowExA(explorer, child, "#32770", nullptr))
        if (::GetDlgItem(child, IDC_OPEN_PREVIEW))
            return child;
    return nullptr;
}

// The Open dialog, its file list and the program's panel, for a step of a timer script: false
// until they are all there. Past most steps it cancels the dialog (the checks after the script
// tell what did not come) and sets gaveUp.
struct OpenDialogStep {
    int most;
    int ticks = 0;
    bool gaveUp = false;
    HWND explorer = nullptr, own = nullptr, list = nullptr;

    bool Ready()
    {
        explorer = kvtest::FindFileDialog();
        if (!explorer)
            return false;
        if (++ticks > most) {
            ::PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            gaveUp = true;
            return false;
        }
        own = OpenDialogPanel(explorer);
        list = kvtest::FileList(explorer);
        return own && list;
    }
};

// A 16-bit WAV file of kRate of any number of channels, interleaved samples as given.
bool SaveWavOf(const std::string& path, const std::vector<int16_t>& samples, WORD channels)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(2 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * kRate;
    const uint32_t data = uint32_t(samples.size() * 2), riff = 36 + data, fmt = 16;
    bool ok = std::fwrite("RIFF", 1, 4, f) == 4 && std::fwrite(&riff, 4, 1, f) == 1 &&
              std::fwrite("WAVEfmt ", 1, 8, f) == 8 && std::fwrite(&fmt, 4, 1, f) == 1 &&
              std::fwrite(&format, 16, 1, f) == 1 && std::fwrite("data", 1, 4, f) == 4 &&
              std::fwrite(&data, 4, 1, f) == 1 && std::fwrite(samples.data(), 2, samples.size(), f) == samples.size();
    return std::fclose(f) == 0 && ok;
}

// File Open: a sound file chosen in the dialog's list shows its format, properties, length and
// time in the panel, and Preview plays it (the button then "Sto&p") until clicked again. A 5.1
// file, offered in a multichannel document, is heard folded down: its centre on both sides.
TEST_F(ProgramAudioTest, TheOpenDialogDescribesAChosenFileAndPreviewPlaysItUntilStopped)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* format;
        const char* properties;
        const char* samples;
        const char* time;
        double hz;
        int documentType;
    };
    const Case cases[] = {
        {"tone.wav", [](const std::string& path) { return rig::SaveWav(path, rig::Tone(660, 0.25, 3 * kRate, 2)); },
         "Wave", "48000 Hz, 16 bit, Stereo", "144,000", "00:03.000", 660, 0},
        // ffmpeg's 440-Hz tone, 12 s, encoded by LAME at 128 kbit/s.
        {"tone.mp3",
         [](const std::string& path) {
             return ::CopyFileA(TestData("mp3\\cbr128-1.mp3").c_str(), path.c_str(), FALSE);
         },
         "MPEG Audio", "44100 Hz, 16 bit, Mono", "529,200", "00:12.000", 440, 0},
        // A tone on the centre channel only.
        {"centre.wav",
         [](const std::string& path) {
             const std::vector<int16_t> tone = rig::Tone(550, 0.5, 2 * kRate, 1);
             std::vector<int16_t> six(tone.size() * 6, 0);
             for (size_t i = 0; i < tone.size(); ++i)
                 six[i * 6 + 2] = tone[i];
             return SaveWavOf(path, six, 6);
         },
         "Wave", "48000 Hz, 16 bit, 6 channels", "96,000", "00:02.000", 550, 1},
    };
    rig::Capture& capture = rig::Capture::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch_.File(std::string("open-") + c.name);
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(c.make(folder + "\\" + c.name));
        SetSettingString(kSettingsSection, "LastLoadDir", folder.c_str());
        SetSettingInt(kSettingsSection, "DefaultDocumentType", c.documentType);

        std::string panel[4], playingCaption, stoppedCaption;
        bool previewEnabled = false;
        LONGLONG started = -1, stopped = -1;
        DWORD clicked = 0;
        int step = 0;
        OpenDialogStep dialog{400}; // 20 s: the checks below tell what did not come
        kvtest::TimerScript script([&] {
            if (!dialog.Ready())
                return dialog.gaveUp;
            const HWND explorer = dialog.explorer, own = dialog.own, list = dialog.list;
            HWND preview = ::GetDlgItem(own, IDC_OPEN_PREVIEW);
            const auto clickPreview = [&](LONGLONG* mark, std::string* caption) {
                *mark = capture.Now();
                ::SendMessageA(preview, BM_CLICK, 0, 0);
                char text[32] = {};
                ::GetWindowTextA(preview, text, sizeof text);
                *caption = text;
                clicked = ::GetTickCount();
                ++step;
            };
            if (step == 0) {
                // The file chosen in the list as a click chooses it.
                if (!kvtest::ChooseInFileList(list, c.name))
                    return false;
                ++step;
            } else if (step == 1) {
                const int ids[4] = {IDC_OPEN_FORMAT, IDC_OPEN_PROPERTIES, IDC_OPEN_SAMPLES, IDC_OPEN_TIME};
                for (int i = 0; i < 4; ++i) {
                    char text[256] = {};
                    ::GetDlgItemTextA(own, ids[i], text, sizeof text);
                    panel[i] = text;
                }
                previewEnabled = ::IsWindowEnabled(preview) != FALSE;
                if (!previewEnabled) {
                    ::PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
                    return true;
                }
                clickPreview(&started, &playingCaption);
            } else if (step == 2 && ::GetTickCount() - clicked >= 1500) {
                clickPreview(&stopped, &stoppedCaption);
            } else if (step == 3 && ::GetTickCount() - clicked >= 100) {
                ::PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
                return true;
            }
            return false;
        });
        frame_->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
        EXPECT_EQ(panel[0], c.format);
        EXPECT_EQ(panel[1], c.properties);
        EXPECT_EQ(panel[2], c.samples);
        EXPECT_EQ(panel[3], c.time);
        ASSERT_TRUE(previewEnabled) << "Preview stayed off";
        ASSERT_EQ(step, 3) << "the dialog closed early";
        EXPECT_EQ(playingCaption, "Sto&p");
        EXPECT_EQ(stoppedCaption, "&Preview");

        const LONGLONG until = stopped + kRate * 6 / 10;
        ASSERT_TRUE(capture.WaitFor(until, 3400));
        const std::vector<int16_t> heard = capture.Take(started, until);
        const std::vector<int16_t> playing(heard.begin(), heard.begin() + (stopped - started) * 2);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT(rig::ClearToneAmplitude(playing, ch, c.hz, kRate / 2), 0.05)
                << "the file's tone was not heard in channel " << ch << rig::CaptureLossNote(started, stopped);
        // Stopped, nothing more is heard once the output's delay has passed.
        const size_t quiet = size_t(stopped - started + kRate * 25 / 100) * 2;
        ASSERT_LT(quiet, heard.size());
        EXPECT_EQ(rig::SoundingFrames(std::vector<int16_t>(heard.begin() + quiet, heard.end()), 0, 0.02), 0);
    }
    EXPECT_EQ(frame_->MDIGetActive()->GetActiveDocument(), doc_) << "Cancel opened nothing";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Auto Preview: the next file chosen as the last one's preview ends plays on. The end of the
// short file comes in while the choice of the long one is handled; it stopped the long one.
TEST_F(ProgramAudioTest, AutoPreviewOfAFileChosenAsTheLastPreviewEndsPlaysOn)
{
    const std::string folder = scratch_.File("open-auto");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(rig::SaveWav(folder + "\\short.wav", rig::Tone(660, 0.25, kRate / 10, 2)));
    ASSERT_TRUE(rig::SaveWav(folder + "\\long.wav", rig::Tone(440, 0.25, 3 * kRate, 2)));
    SetSettingString(kSettingsSection, "LastLoadDir", folder.c_str());
    SetSettingInt(kSettingsSection, "AutoPlay", 1);

    std::string shortCaption, longCaption;
    DWORD chosen = 0;
    int step = 0;
    OpenDialogStep dialog{200};
    kvtest::TimerScript script([&] {
        if (!dialog.Ready())
            return dialog.gaveUp;
        const HWND explorer = dialog.explorer, own = dialog.own, list = dialog.list;
        char text[32] = {};
        if (step == 0) {
            if (!kvtest::ChooseInFileList(list, "short.wav"))
                return false;
            ::GetDlgItemTextA(own, IDC_OPEN_PREVIEW, text, sizeof text);
            shortCaption = text;
            // Heard to its end without a message taken: its end waits while the next is chosen.
            ::Sleep(1500);
            LVITEMA none{};
            none.stateMask = LVIS_SELECTED;
            ::SendMessageA(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
            if (!kvtest::ChooseInFileList(list, "long.wav"))
                return false;
            chosen = ::GetTickCount();
            ++step;
        } else if (step == 1 && ::GetTickCount() - chosen >= 500) {
            ::GetDlgItemTextA(own, IDC_OPEN_PREVIEW, text, sizeof text);
            longCaption = text;
            ::PostMessageA(explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        return false;
    });
    frame_->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    SetSettingInt(kSettingsSection, "AutoPlay", 0);
    ASSERT_EQ(step, 1) << "the dialog closed early";
    EXPECT_EQ(shortCaption, "Sto&p");
    EXPECT_EQ(longCaption, "Sto&p") << "the long file's preview was stopped by the short one's end";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A file that another program cuts short while its preview plays (the preview shares it for
// writing): the preview ends there, Preview comes back and the reason is told, where "Sto&p"
// stayed for good over silence.
TEST_F(ProgramAudioTest, APreviewOfAFileAnotherProgramCutsShortEndsAndSaysWhy)
{
    const std::string folder = scratch_.File("open-cut");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string path = folder + "\\long.wav";
    ASSERT_TRUE(rig::SaveWav(path, rig::Tone(440, 0.25, 10 * kRate, 2)));
    SetSettingString(kSettingsSection, "LastLoadDir", folder.c_str());

    std::string playingCaption, endCaption;
    bool cut = false;
    DWORD since = 0;
    int step = 0;
    OpenDialogStep dialog{400};
    kvtest::TimerScript script([&] {
        if (!dialog.Ready())
            return dialog.gaveUp;
        const HWND preview = ::GetDlgItem(dialog.own, IDC_OPEN_PREVIEW);
        char text[32] = {};
        if (step == 0) {
            if (!kvtest::ChooseInFileList(dialog.list, "long.wav") || !::IsWindowEnabled(preview))
                return false;
            ::SendMessageA(preview, BM_CLICK, 0, 0);
            ::GetWindowTextA(preview, text, sizeof text);
            playingCaption = text;
            since = ::GetTickCount();
            ++step;
        } else if (step == 1 && ::GetTickCount() - since >= 500) {
            // The other program keeps the header and drops the sound.
            const HANDLE file =
                ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            LARGE_INTEGER header{};
            header.QuadPart = 44;
            cut = file != INVALID_HANDLE_VALUE && ::SetFilePointerEx(file, header, nullptr, FILE_BEGIN) &&
                  ::SetEndOfFile(file);
            if (file != INVALID_HANDLE_VALUE)
                ::CloseHandle(file);
            since = ::GetTickCount();
            ++step;
        } else if (step == 2) {
            ::GetWindowTextA(preview, text, sizeof text);
            if (std::strcmp(text, "&Preview") != 0 && ::GetTickCount() - since < 5000)
                return false;
            endCaption = text;
            ::PostMessageA(dialog.explorer, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        return false;
    });
    frame_->SendMessage(WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_EQ(step, 2) << "the dialog closed early";
    ASSERT_TRUE(cut);
    EXPECT_EQ(playingCaption, "Sto&p");
    EXPECT_EQ(endCaption, "&Preview") << "the preview of the cut file still offered Stop 5 s later";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "There is no CHUNK that supports this RIFF file or the file is corrupted.");
}

// The pointer moved and pressed as the user's mouse does, at a point of a window's client.
void MouseAt(HWND window, CPoint client, DWORD buttons)
{
    ::ClientToScreen(window, &client);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = client.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = client.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    ::SendInput(1, &input, sizeof input);
}

// A tone that names its own place in the document: the left channel at hz, the right at
// hz + kMarkHz, so that the phase between them turns once every 1 / kMarkHz seconds. On a loaded
// machine the sound server's stream runs dry now and then (the program or the output held up
// for up to 700 ms) and the sound goes on later where it stopped: what is heard is read at the
// place it names, not where the first sound and the clock would put it.
constexpr double kMarkHz = 0.125;
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMarkBlock = kRate / 40; // 25 ms: whole turns of a 440-Hz tone

std::vector<int16_t> MarkedTone(double hz, double amplitude, int64_t frames)
{
    std::vector<int16_t> out(size_t(frames * 2));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / double(kRate);
        out[size_t(i * 2)] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * hz * t)));
        out[size_t(i * 2 + 1)] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * (hz + kMarkHz) * t)));
    }
    return out;
}

// The component at hz of channel ch of frames [from, from + count), its phase taken at `from`.
std::complex<double> Component(const std::vector<int16_t>& stereo, int ch, double hz, size_t from, size_t count)
{
    const std::complex<double> step = std::polar(1.0, -2 * kPi * hz / double(kRate));
    std::complex<double> turn = 1.0, sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        sum += double(stereo[(from + i) * 2 + size_t(ch)]) / 32768.0 * turn;
        turn *= step;
    }
    return sum * 2.0 / double(count);
}

// The document frame a marked tone's heard block began at.
double MarkedPosition(const std::vector<int16_t>& stereo, double hz, size_t from)
{
    const std::complex<double> left = Component(stereo, 0, hz, from, kMarkBlock);
    const std::complex<double> right = Component(stereo, 1, hz, from, kMarkBlock);
    double turn = std::arg(right / left);
    if (turn < 0)
        turn += 2 * kPi;
    return turn / (2 * kPi * kMarkHz) * double(kRate) - double(kMarkBlock - 1) / 2;
}

// The heard frame where a window of `count` frames of a marked tone begins that was heard
// whole (its 25-ms blocks follow one another frame for frame, at one level) and whose
// document position lies in [lowest, highest], the one nearest `wanted`; -1 if there is none.
// A jump of a few frames between blocks already turns the tone's phase enough to lower what
// the whole window measures; the blocks name their places to well within a frame.
LONGLONG FindWholeWindow(const std::vector<int16_t>& stereo, double hz, size_t count, double lowest, double highest,
                         double wanted, double* position)
{
    const size_t frames = stereo.size() / 2, blocks = count / kMarkBlock;
    LONGLONG best = -1;
    for (size_t from = 0; from + count <= frames; from += kMarkBlock / 4) {
        const double first = MarkedPosition(stereo, hz, from);
        if (first < lowest || first > highest ||
            (best >= 0 && std::fabs(first - wanted) >= std::fabs(*position - wanted)))
            continue;
        const double level = std::abs(Component(stereo, 0, hz, from, kMarkBlock));
        bool whole = level > 0.02;
        for (size_t b = 1; whole && b < blocks; ++b) {
            const size_t at = from + b * kMarkBlock;
            whole = std::fabs(MarkedPosition(stereo, hz, at) - first - double(b * kMarkBlock)) <= 2.0 &&
                    std::fabs(std::abs(Component(stereo, 0, hz, at, kMarkBlock)) / level - 1) < 0.02;
        }
        if (whole) {
            best = LONGLONG(from);
            *position = first;
        }
    }
    return best;
}

// Write Automation on: the track strip's fader dragged down while playing writes its moves
// where the sound had got to; played again with Read Automation on, the fader and what is
// heard follow them.
TEST_F(ProgramAudioTest, AFaderMovedWhileWritingAutomationReplaysAsMoved)
{
    const double hz = 440.0;
    AddTrack(MarkedTone(hz, 0.5, 6 * kRate), 2, 0);
    // The switches through the commands the menu sends: Write off, then on again.
    view_->SendMessage(WM_COMMAND, ID_TRANSPORT_WRITE_AUTOMATION, 0);
    EXPECT_FALSE(CNyControlView::IsWriteAutomation());
    EXPECT_FALSE(doc_->GetTrackFlag(0, kMtFlagWriteEnvelopes));
    view_->SendMessage(WM_COMMAND, ID_TRANSPORT_WRITE_AUTOMATION, 0);
    ASSERT_TRUE(CNyControlView::IsWriteAutomation());
    ASSERT_TRUE(doc_->GetTrackFlag(0, kMtFlagWriteEnvelopes));
    ASSERT_TRUE(CNyControlView::IsReadAutomation()) << "on from the first start";
    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->IsWindowVisible());
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    CSliderElement& fader = strip->Fader();
    RECT r;
    fader.GetRect(&r);
    const POINT centre = fader.KnobCentre();
    const CPoint knob(r.left + fader.OffsetX() + centre.x, r.top + fader.OffsetY() + 9 + centre.y);
    // The mixer may build its strips again at any time (the old ones are freed): the fader is
    // looked up afresh wherever it is read.
    const auto faderValue = [mixer] {
        CTrackStrip* current = mixer->GetTrackStrip(0);
        return current ? current->Fader().GetValue() : -1;
    };

    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    // A second into the sound, however long the server held it up.
    for (const DWORD started = ::GetTickCount(); Position() < kRate && ::GetTickCount() - started < 5000;)
        Run(30);
    MouseAt(mixer->m_hWnd, knob, 0);
    Run(30);
    const int64_t pressed = Position();
    MouseAt(mixer->m_hWnd, knob, MOUSEEVENTF_LEFTDOWN);
    Run(30);
    for (int dy = 6; dy <= 54; dy += 6) {
        MouseAt(mixer->m_hWnd, CPoint(knob.x, knob.y + dy), 0);
        Run(40);
    }
    const int64_t moved = Position();
    Run(600); // held still
    MouseAt(mixer->m_hWnd, CPoint(knob.x, knob.y + 54), MOUSEEVENTF_LEFTUP);
    Run(600);
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());
    const double level = faderValue() / 10000.0;
    ASSERT_LT(level, 0.8) << "the drag did not reach the fader";
    ASSERT_GT(pressed, kRate * 7 / 10);
    EXPECT_EQ(UndoNames(), std::vector<std::string>{"Envelope"}) << "one step for the gesture";
    // The engine's volume: as it was before the press, as moved after the last step.
    EXPECT_NEAR(doc_->GetTrackLevel(0, 0, pressed - kRate / 4), 1.0, 0.01);
    EXPECT_NEAR(doc_->GetTrackLevel(0, 0, moved + kRate / 4), level, 0.01);
    EXPECT_NEAR(doc_->GetTrackLevel(0, 0, 6 * kRate - 1), level, 0.01);

    // Played again from the start: the fader follows the written moves, and so does the sound.
    // What the stopped play left in the server is heard out first.
    rig::Capture& capture = rig::Capture::Get();
    for (const DWORD stopped = ::GetTickCount(); ::GetTickCount() - stopped < 3000;) {
        const LONGLONG now = capture.Now();
        ASSERT_TRUE(capture.WaitFor(now + kRate / 10, 2000));
        if (rig::SoundingFrames(capture.Take(now, now + kRate / 10), 0, 0.02) == 0)
            break;
    }
    const LONGLONG mark = PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    // The fader follows the view's play position, both moved by the same tick of the play timer.
    int before = -1, after = -1;
    for (const DWORD started = ::GetTickCount(); ::GetTickCount() - started < 6000;) {
        Run(30);
        const int64_t at = view_->GetPlayPosition();
        if (at >= 0 && at < pressed - kRate / 4)
            before = faderValue();
        else if (at > moved + kRate / 4 && after < 0)
            after = faderValue();
        if (Position() > moved + kRate)
            break;
    }
    Key(VK_SPACE);
    EXPECT_EQ(before, 10000);
    EXPECT_NEAR(after, level * 10000, 100);
    // What was played before the stop reaches the capture a little later.
    const LONGLONG until = capture.Now() + kRate * 3 / 10;
    ASSERT_TRUE(capture.WaitFor(until, 2000));
    const std::vector<int16_t> heard = capture.Take(mark, until);
    const LONGLONG first = rig::FirstSound(heard, 0, 0.05);
    ASSERT_GE(first, 0) << "nothing heard";
    // 100 ms heard whole, well clear of the moves: before the press and after the last step,
    // each as near 0.6 s from them as the dropouts leave room for.
    const size_t window = size_t(kRate / 10);
    double loudAt = 0, softAt = 0;
    const LONGLONG loudFrom = FindWholeWindow(heard, hz, window, kRate / 10, double(pressed - kRate / 4 - kRate / 10),
                                              double(pressed - kRate * 6 / 10), &loudAt);
    const LONGLONG softFrom = FindWholeWindow(heard, hz, window, double(moved + kRate / 4), double(6 * kRate),
                                              double(moved + kRate * 6 / 10), &softAt);
    ASSERT_GE(loudFrom, 0) << "no 100 ms heard whole before the press";
    ASSERT_GE(softFrom, 0) << "no 100 ms heard whole after the moves";
    const double loud = rig::ToneAmplitude(heard, 0, hz, size_t(loudFrom), window);
    const double soft = rig::ToneAmplitude(heard, 0, hz, size_t(softFrom), window);
    ASSERT_GT(loud, 0.1);
    EXPECT_NEAR(soft / loud, level, 0.03) << loud << " at " << loudAt << ", then " << soft << " at " << softAt;
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The knob of a track strip's fader or pan slider, in the mixer's client coordinates.
CPoint StripKnob(CMixerView* mixer, int track, bool pan)
{
    CTrackStrip* strip = mixer->GetTrackStrip(track);
    if (!strip)
        return CPoint(-1, -1);
    CSliderElement& slider = pan ? strip->PanSlider() : strip->Fader();
    RECT r;
    slider.GetRect(&r);
    const POINT centre = slider.KnobCentre();
    return pan ? CPoint(r.left + slider.OffsetX() + 10 + centre.x, r.top + slider.OffsetY() + centre.y)
               : CPoint(r.left + slider.OffsetX() + centre.x, r.top + slider.OffsetY() + 9 + centre.y);
}

class AutomationWriteTest : public ProgramAudioTest {
protected:
    // Until playback has passed at, however long the server held it up.
    void RunUntil(int64_t at)
    {
        for (const DWORD started = ::GetTickCount(); Position() < at && ::GetTickCount() - started < 6000;)
            Run(15);
    }
    // A knob pressed and moved down (a fader) or right (pan) by distance pixels in steps of
    // 40 ms; the button stays down. Returns where the mouse is.
    CPoint PressAndMove(CMixerView* mixer, int track, bool pan, int distance, int steps)
    {
        const CPoint knob = StripKnob(mixer, track, pan);
        MouseAt(mixer->m_hWnd, knob, 0);
        Run(30);
        MouseAt(mixer->m_hWnd, knob, MOUSEEVENTF_LEFTDOWN);
        Run(30);
        CPoint at = knob;
        for (int i = 1; i <= steps; ++i) {
            at = pan ? CPoint(knob.x + distance * i / steps, knob.y) : CPoint(knob.x, knob.y + distance * i / steps);
            MouseAt(mixer->m_hWnd, at, 0);
            Run(40);
        }
        return at;
    }
};

// Two tracks of one group, Write Automation on: the first one's fader drawn down while playing
// writes both. A second pass draws it up from earlier and holds it over those moves: both
// tracks then stay at the held level there, the whole group as the fader was moved, where the
// other track kept its earlier moves and dipped under the held fader.
TEST_F(AutomationWriteTest, ASecondPassOnAGroupedFaderReplacesTheEarlierMovesOfTheWholeGroup)
{
    AddTrack(MarkedTone(440.0, 0.5, 6 * kRate), 2, 0);
    AddTrack(MarkedTone(440.0, 0.5, 6 * kRate), 2, 0);
    doc_->SetLeadTrack(0);
    doc_->AssignGroupToLeadTrack(0, FALSE);
    doc_->AssignGroupToLeadTrack(1, TRUE);
    doc_->EnableGrouping(TRUE);
    ASSERT_TRUE(CNyControlView::IsWriteAutomation()) << "on from the first start";
    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(mixer, nullptr);
    doc_->UpdateMixer();
    Run(200);
    ASSERT_NE(mixer->GetTrackStrip(1), nullptr);
    const auto levels = [this](int64_t at) {
        return std::make_pair(doc_->GetTrackLevel(0, 0, at), doc_->GetTrackLevel(1, 0, at));
    };

    PlayFromStart();
    RunUntil(kRate);
    CPoint mouse = PressAndMove(mixer, 0, false, 50, 8);
    const int64_t down = Position();
    Run(300);
    MouseAt(mixer->m_hWnd, mouse, MOUSEEVENTF_LEFTUP);
    RunUntil(3 * kRate);
    Key(VK_SPACE);
    const float low = levels(down + kRate / 4).first;
    ASSERT_LT(low, 0.8f) << "the drag did not reach the fader";
    EXPECT_NEAR(levels(down + kRate / 4).second, low, 0.01);

    Run(300);
    PlayFromStart();
    RunUntil(kRate / 2);
    mouse = PressAndMove(mixer, 0, false, -30, 5);
    const int64_t up = Position();
    RunUntil(down + kRate);
    const int64_t held = Position();
    MouseAt(mixer->m_hWnd, mouse, MOUSEEVENTF_LEFTUP);
    Run(100);
    Key(VK_SPACE);
    ASSERT_EQ(UndoNames(), (std::vector<std::string>{"Envelope", "Envelope"}));
    const float high = levels(up + kRate / 10).first;
    ASSERT_GT(high, 1.1f) << "the second drag did not reach the fader";
    for (int64_t at = up + kRate / 10; at < held - kRate / 10; at += kRate / 8) {
        EXPECT_NEAR(levels(at).first, high, 0.01) << "at " << at;
        EXPECT_NEAR(levels(at).second, high, 0.01) << "at " << at;
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Loop on in one document, then Write Automation switched on in another: brought to the front,
// the first one plays to its end and stops instead of going round. It kept its loop, shown checked
// but disabled, and went round writing over the moves of each earlier lap.
TEST_F(AutomationWriteTest, ADocumentLoopedBeforeWriteAutomationWentOnElsewherePlaysOnceThrough)
{
    AddTrack(kRate, 2, 0);
    CNyMultiTrackView* looped = view_;
    CNyMultiTrackDoc* loopedDoc = doc_;
    SwitchLoopOn();
    CNyMultiTrackView* other = OpenToneWav("other.wav");
    ASSERT_NE(other, nullptr);
    ASSERT_FALSE(controller_->IsLooping());
    other->SendMessage(WM_COMMAND, ID_TRANSPORT_WRITE_AUTOMATION, 0);
    ASSERT_TRUE(CNyControlView::IsWriteAutomation());
    frame_->MDIActivate(looped->GetParentFrame());
    Run(300);
    view_ = looped;
    doc_ = loopedDoc;
    view_->SetFocus();
    ASSERT_EQ(controller_->GetActiveView(), view_->GetPaneLink());
    EXPECT_FALSE(controller_->IsLooping());
    LONG engineLoop = -1;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->GetShuttleStart(&engineLoop));
    EXPECT_EQ(engineLoop, 0);

    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    for (const DWORD started = ::GetTickCount(); controller_->IsPlaying() && ::GetTickCount() - started < 4000;)
        Run(30);
    EXPECT_FALSE(controller_->IsPlaying()) << "went round a one-second document for 4 s";
    other->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// While four long stereo tracks play with the mixer shown, the program answers the user at
// once: a key (M, a cue at the play position) and a click (a strip's mute button), given through
// the system's input from another thread whenever it comes (inside a tick of the play or meter
// timer too), are handled within 100 ms.
TEST_F(ProgramAudioTest, WhileALongDocumentPlaysKeysAndClicksAreAnsweredWithin100Ms)
{
    for (int t = 0; t < 4; ++t)
        AddTrack(60 * kRate, 2, 0);
    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->IsWindowVisible());
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    const POINT mute = kvtest::ScreenPoint(mixer->m_hWnd, strip->Part(CTrackStrip::kMute)->ScreenRect().CenterPoint().x,
                                           strip->Part(CTrackStrip::kMute)->ScreenRect().CenterPoint().y);
    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    const auto now = [&] {
        LARGE_INTEGER t;
        ::QueryPerformanceCounter(&t);
        return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
    };
    const double playing = now();
    Run(1500); // well into the view's scrolling while the play cursor moves
    view_->SetFocus();
    const auto cues = [&] {
        int n = 0;
        LabelRecord record{};
        for (int i = 0; doc_->GetLabelAt(i, &record); ++i)
            n += (record.kind & 0xFF) == kLabelCue;
        return n;
    };
    // Even steps press M in the view, odd ones click the mute button; clicks lie further apart
    // than a double click. Each input is given whole in one call, and timed from when the call
    // returns, the input then in the program's queue: the call waits for the window server,
    // and on a busy machine that wait (up to 60 ms seen) is the test thread's, not the program's.
    constexpr int kSteps = 16;
    std::vector<double> given(kSteps), waited(kSteps);
    std::atomic<int> sent{0};
    std::atomic<bool> stop{false};
    std::thread user([&] {
        for (int i = 0; i < kSteps && !stop; ++i) {
            ::Sleep(DWORD(300 + 17 * (i % 4)));
            const double calling = now();
            if (i % 2 == 0)
                kvtest::PressKey('M');
            else
                kvtest::Click(mute);
            given[size_t(i)] = now();
            waited[size_t(i)] = given[size_t(i)] - calling;
            sent = i + 1;
        }
    });
    std::vector<double> answers;
    int cuesBefore = cues();
    BOOL mutedBefore = doc_->GetTrackFlag(0, kMtFlagMute);
    // An answer is looked for after every message, and with the queue empty too: the program
    // may have handled the input before the input call returned to the test thread.
    const auto lookForAnswer = [&] {
        const int step = int(answers.size());
        if (step >= kSteps || sent <= step)
            return;
        const bool key = step % 2 == 0;
        if (key ? cues() > cuesBefore : doc_->GetTrackFlag(0, kMtFlagMute) != mutedBefore) {
            answers.push_back(now() - given[size_t(step)]);
            cuesBefore = cues();
            mutedBefore = doc_->GetTrackFlag(0, kMtFlagMute);
            if (!key) // the mixer keeps the keyboard for its strips after a click
                view_->SetFocus();
        }
    };
    for (const double started = now(); int(answers.size()) < kSteps && now() - started < 20000.0;) {
        MSG msg;
        // A queue that never empties (timers due again before their work is done) still ends
        // the wait.
        while (int(answers.size()) < kSteps && now() - started < 20000.0 &&
               ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT && !app_.PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            lookForAnswer();
        }
        lookForAnswer();
        ::Sleep(1);
    }
    stop = true;
    user.join();
    ASSERT_EQ(int(answers.size()), kSteps) << "an input was never answered";
    ASSERT_TRUE(controller_->IsPlaying()) << "stopped " << int(now() - playing) << " ms after the start, at "
                                          << Position() << (boxes_.empty() ? "" : ": " + boxes_.front());
    std::string all, calls;
    for (size_t i = 0; i < answers.size(); ++i) {
        all += std::to_string(int(answers[i])) + " ";
        calls += std::to_string(int(waited[i])) + " ";
    }
    EXPECT_LE(*std::max_element(answers.begin(), answers.end()), 100.0)
        << "answered after (ms): " << all << "; the input calls took (ms): " << calls;
    EXPECT_EQ(cues(), kSteps / 2);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ProgramAudioTest, CtrlSpaceRecordsAndStopsAsOneRecordStepHoldingTheTake)
{
    Key(VK_SPACE, false, true); // armed
    ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_TRUE(controller_->IsPaused());
    Key(VK_SPACE, false, true); // released
    EXPECT_FALSE(controller_->IsPaused());
    {
        rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 3, 2));
        Run(2500);
    }
    Key(VK_SPACE, false, true); // stopped
    EXPECT_FALSE(controller_->IsRecording());
    EXPECT_EQ(std::vector<std::string>{"Record"}, UndoNames());
    int64_t recorded = 0;
    for (int i = 0; i < doc_->GetTrackCount(); ++i)
        recorded = std::max(recorded, doc_->GetTrackExtent(i, 0));
    EXPECT_GT(recorded, kRate / 2);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Takes recorded while the backing plays each land on a new track in a group of its own: they
// were all made in group 0, so that Mute on one take's strip muted every take and Solo on one
// soloed them all, though the mixer showed none of them grouped.
TEST_F(ProgramAudioTest, TakesRecordedWhilePlayingMuteAndSoloAlone)
{
    AddTrack(3 * kRate, 2, 0);
    view_->SendMessage(WM_COMMAND, ID_TRANSPORT_RECORD_WHILE_PLAYING, 0);
    ASSERT_TRUE(controller_->IsRecordWhilePlaying());
    rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 10, 2));
    for (int take = 0; take < 2; ++take) {
        doc_->GetSelection()->SetSelection(0, 0, TRUE);
        Key(VK_SPACE, false, true); // armed
        Key(VK_SPACE, false, true); // released
        ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
        Run(800);
        Key(VK_SPACE, false, true); // stopped
        ASSERT_FALSE(controller_->IsRecording());
    }
    ASSERT_EQ(3, doc_->GetTrackCount());
    ASSERT_EQ((std::vector<std::string>{"Record", "Record"}), UndoNames());
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(doc_->GetTrackGroup(i), 0) << "track " << i;
    EXPECT_NE(doc_->GetTrackGroup(1), doc_->GetTrackGroup(2));

    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->IsWindowVisible());
    for (const DWORD started = ::GetTickCount(); mixer->GetTrackStripCount() < 3 && ::GetTickCount() - started < 5000;)
        Run(30);
    ASSERT_EQ(3, mixer->GetTrackStripCount());
    const auto press = [&](int track, int part) {
        CTrackStrip* strip = mixer->GetTrackStrip(track);
        ASSERT_NE(strip, nullptr);
        const CRect r = strip->Part(part)->ScreenRect();
        ::Sleep(::GetDoubleClickTime() + 50);
        kvtest::Click(kvtest::ScreenPoint(mixer->m_hWnd, r.CenterPoint().x, r.CenterPoint().y));
        for (const DWORD started = ::GetTickCount(); mixer->GetTrackStrip(track) &&
                                                     mixer->GetTrackStrip(track)->GetPressedPart() >= 0 &&
                                                     ::GetTickCount() - started < 5000;)
            Run(30);
        Run(0);
    };
    press(2, CTrackStrip::kMute);
    EXPECT_TRUE(doc_->GetTrackFlag(2, kMtFlagMute));
    EXPECT_FALSE(doc_->GetTrackFlag(1, kMtFlagMute)) << "the other take muted too";
    EXPECT_FALSE(doc_->GetTrackFlag(0, kMtFlagMute));
    press(2, CTrackStrip::kMute);
    EXPECT_FALSE(doc_->GetTrackFlag(2, kMtFlagMute));
    press(1, CTrackStrip::kSolo);
    EXPECT_TRUE(doc_->GetTrackFlag(1, kMtFlagSolo));
    EXPECT_FALSE(doc_->GetTrackFlag(2, kMtFlagSolo)) << "the other take soloed too";
    EXPECT_TRUE(doc_->IsTrackSilenced(0));
    EXPECT_FALSE(doc_->IsTrackSilenced(1));
    EXPECT_TRUE(doc_->IsTrackSilenced(2));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A recording keeps the controller for its document while another document is brought to the
// front; Ctrl+Space there stops it, and the next Ctrl+Space records into the document in front,
// not into the one behind it.
TEST_F(ProgramAudioTest, AfterARecordingStoppedFromAnotherDocumentCtrlSpaceRecordsIntoThatOne)
{
    CNyMultiTrackDoc* const first = doc_;
    CNyMultiTrackView* const firstView = view_;
    CMDIChildWnd* const firstChild = frame_->MDIGetActive();
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    CMDIChildWnd* const secondChild = frame_->MDIGetActive();
    ASSERT_NE(secondChild, firstChild);
    auto* const secondView = dynamic_cast<CNyMultiTrackView*>(secondChild->GetActiveView());
    ASSERT_NE(secondView, nullptr);
    CNyMultiTrackDoc* const second = secondView->GetMultiTrackDoc();
    // Each document comes to the front as a click on its window brings it there.
    auto bringToFront = [&](CMDIChildWnd* child, CNyMultiTrackView* view) {
        frame_->MDIActivate(child);
        Run(0);
        view_ = view;
        doc_ = view->GetMultiTrackDoc();
        view_->SetFocus();
    };
    bringToFront(firstChild, firstView);
    ASSERT_EQ(controller_->GetActiveView(), firstView->GetPaneLink());
    rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 10, 2));
    Key(VK_SPACE, false, true); // armed
    Key(VK_SPACE, false, true); // released
    ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
    Run(1000);

    bringToFront(secondChild, secondView);
    EXPECT_TRUE(controller_->IsRecording()) << "bringing another document to the front ended the recording";
    Key(VK_SPACE, false, true); // stops the first document's recording
    EXPECT_FALSE(controller_->IsRecording());
    EXPECT_EQ(std::vector<std::string>{"Record"}, kvtest::UndoNames(first->GetHistory()));
    EXPECT_EQ(controller_->GetActiveView(), secondView->GetPaneLink()) << "the controller stayed behind";

    Key(VK_SPACE, false, true); // armed
    Key(VK_SPACE, false, true); // released
    ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
    Run(1000);
    Key(VK_SPACE, false, true); // stopped
    EXPECT_FALSE(controller_->IsRecording());
    EXPECT_EQ(std::vector<std::string>{"Record"}, kvtest::UndoNames(second->GetHistory()))
        << "the recording made in the document in front is not there";
    EXPECT_EQ(std::vector<std::string>{"Record"}, kvtest::UndoNames(first->GetHistory()))
        << "the recording went into the document behind";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    first->SetModifiedFlag(FALSE);
    second->SetModifiedFlag(FALSE);
}

// A sound played and stopped, then closed while another document stays open: the temporary
// files of its tracks go with it. The transport kept the closed document's tracks after Stop,
// and their files (gigabytes for a long sound) stayed until another document was played.
TEST_F(ProgramAudioTest, ASoundPlayedStoppedAndClosedLeavesNoTemporaryFiles)
{
    // The sound file module reads the scratch folder from the program's own settings, not
    // from this test's: it is given the same one, as in the program.
    TempFilePaths paths;
    const std::string folder = paths.GetFolder();
    ASSERT_FALSE(folder.empty());
    struct ModuleTempPath {
        HKEY key = nullptr;
        explicit ModuleTempPath(const std::string& value)
        {
            const std::string path = std::string(kDefaultSettingsRoot) + "\\" + kSettingsSection;
            if (::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr) == ERROR_SUCCESS)
                ::RegSetValueExA(key, "TempPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1));
        }
        ~ModuleTempPath()
        {
            if (key) {
                ::RegDeleteValueA(key, "TempPath");
                ::RegCloseKey(key);
            }
        }
    };
    std::string programPath;
    GetSettingString(kSettingsSection, "TempPath", "", &programPath);
    ASSERT_FALSE(programPath.empty());
    ModuleTempPath modulePath(programPath);
    // Two sounds open; the one in front is played.
    CNyMultiTrackView* const kept = OpenToneWav("kept.wav");
    ASSERT_NE(kept, nullptr) << (boxes_.empty() ? "" : boxes_.front());
    const std::vector<std::string> before = ScratchFiles(folder, {"NY*.tmp"});
    ASSERT_NE(OpenToneWav("played.wav"), nullptr) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_NE(view_, kept);
    CNyMultiTrackDoc* const played = doc_;
    view_->SetFocus();
    const std::vector<std::string> made = Added(before, ScratchFiles(folder, {"NY*.tmp"}));
    ASSERT_FALSE(made.empty()) << "opening the sound made no temporary track files";

    PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying()) << (boxes_.empty() ? "" : boxes_.front());
    Run(700);
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());

    CloseFrontDocumentLeaving(kept, played, made);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A recording closed unsaved while another document stays open: its take files go with it.
// The transport held the finished takes until the next recording, so they stayed on disk.
TEST_F(ProgramAudioTest, ARecordingClosedUnsavedWhileAnotherDocumentStaysOpenLeavesNoTakeFiles)
{
    const std::string folder = TempFilePaths().GetFolder();
    ASSERT_FALSE(folder.empty());
    const std::vector<std::string> before = ScratchFiles(folder, {"KMT*.tmp"});
    CNyMultiTrackView* const kept = view_;
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    Run(0);
    view_ = dynamic_cast<CNyMultiTrackView*>(frame_->MDIGetActive()->GetActiveView());
    ASSERT_NE(view_, nullptr);
    ASSERT_NE(view_, kept);
    doc_ = view_->GetMultiTrackDoc();
    CNyMultiTrackDoc* const recorded = doc_;
    view_->SetFocus();
    {
        rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 3, 2));
        Key(VK_SPACE, false, true); // armed
        Key(VK_SPACE, false, true); // released
        ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
        Run(1500);
        Key(VK_SPACE, false, true); // stopped
    }
    ASSERT_FALSE(controller_->IsRecording());
    ASSERT_EQ(std::vector<std::string>{"Record"}, UndoNames());
    const std::vector<std::string> made = Added(before, ScratchFiles(folder, {"KMT*.tmp"}));
    ASSERT_FALSE(made.empty()) << "the recording made no take files";

    yesNoCancelAnswer_ = IDNO; // the save question
    CloseFrontDocumentLeaving(kept, recorded, made);
    EXPECT_EQ(1u, questions_.size()) << "no save question for the recording";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ProgramAudioTest, NextMarkerStopsAtTheStartOfATrackThatBeginsAtOneSecond)
{
    AddTrack(3 * kRate, 2, kRate);
    doc_->GetSelection()->SetSelection(0, 0, TRUE);
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(kCmdNextMarker, 0), 0);
    int64_t s = -1, e = -1;
    doc_->GetSelection()->GetSelection(&s, &e);
    EXPECT_EQ(s, kRate);
    EXPECT_EQ(e, kRate);
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(kCmdNextMarker, 0), 0);
    doc_->GetSelection()->GetSelection(&s, &e);
    EXPECT_EQ(e, 4 * kRate) << "then at its end";
}

// N and P while the sound plays are heard: the sound goes on from the cue they go to, and after
// the stop the caret is where the sound got to from there. Moving only the hidden caret left the
// sound running on and threw the jump away at the stop.
TEST_F(ProgramAudioTest, NextAndPreviousMarkerWhilePlayingGoOnFromTheCue)
{
    const int64_t length = 8 * kRate;
    const int64_t cue = 4 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    LabelRecord record{};
    record.kind = kLabelCue;
    record.trackId = -1;
    record.start = record.end = cue;
    std::strcpy(record.name, "verse");
    ASSERT_GT(doc_->AddLabel(record), 0);

    const LONGLONG mark = PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    // Each key from where the sound has got to then: N from before the cue, P from past it.
    struct Step {
        UINT key;
        int64_t from; // the counter when the key is pressed
    };
    std::vector<Step> steps = {{'N', 0}, {'P', 0}};
    for (Step& step : steps) {
        Run(700);
        step.from = Position();
        Key(step.key);
    }
    Run(500);
    const int64_t before = Position();
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());
    int64_t s = -1, e = -1;
    doc_->GetSelection()->GetSelection(&s, &e);
    EXPECT_GE(s, cue) << "the caret after the stop";
    EXPECT_NEAR(double(s), double(before), kRate * 0.15) << "the caret after the stop";

    const auto pieces = HeardSince(mark, length);
    ASSERT_EQ(pieces.size(), steps.size() + 1) << Describe(pieces);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::string("key ") + char(steps[i].key) + " from " + std::to_string(steps[i].from));
        // Heard on from the press by no more than the output's delay, then from the cue (less
        // what a restarted stream loses).
        EXPECT_GE(pieces[i].lastPosition, double(steps[i].from) - kRate * 0.05) << Describe(pieces);
        EXPECT_LE(pieces[i].lastPosition, double(steps[i].from) + kRate * 0.35) << Describe(pieces);
        EXPECT_GE(pieces[i + 1].firstPosition, double(cue) - kRate * 0.002) << Describe(pieces);
        EXPECT_LE(pieces[i + 1].firstPosition, double(cue + rig::kStartLoss) + kRate * 0.01) << Describe(pieces);
    }
    EXPECT_LT(steps[0].from, cue - kRate / 2);
    EXPECT_GT(steps[1].from, cue + kRate / 4);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Looping a loop marker, F winds on past the marker's end: the sound plays on to the end of the
// document and comes round to the marker's start, as long as the loop is on. It stopped at the
// end of the document, loop or not.
TEST_F(ProgramAudioTest, AWindPastTheLoopMarkerComesRoundToItAtTheEndOfTheDocument)
{
    const int64_t length = 3 * kRate;
    const int64_t loopStart = kRate / 2, loopEnd = kRate * 3 / 2;
    AddTrack(StereoRamp(length), 2, 0);
    ASSERT_NO_FATAL_FAILURE(LoopMarkerOn(loopStart, loopEnd));

    const LONGLONG mark = PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    Run(700);
    const int64_t from = Position();
    Char('f');
    // 1.3 s to the end of the document, then a while round the marker.
    Run(2200);
    EXPECT_TRUE(controller_->IsPlaying()) << "the loop ended";
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());

    const auto pieces = HeardSince(mark, length);
    ASSERT_GE(pieces.size(), 3u) << Describe(pieces);
    // From the start to past the press; from a second on to the end; the marker from its start.
    EXPECT_LE(pieces[0].lastPosition, double(from) + kRate * 0.35) << Describe(pieces);
    EXPECT_NEAR(pieces[1].firstPosition, double(from + kRate), kRate * 0.1) << Describe(pieces);
    EXPECT_NEAR(pieces[1].lastPosition, double(length - 1), kRate * 0.005) << Describe(pieces);
    EXPECT_NEAR(pieces[2].firstPosition, double(loopStart), kRate * 0.005) << Describe(pieces);
    EXPECT_LE(pieces[2].lastPosition, double(loopEnd) + kRate * 0.002) << Describe(pieces);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Looping a selection, N goes to a cue past its end: the sound comes round to the selection's
// start, as at its end, and the loop plays on. The jump to the end of what plays ended it.
TEST_F(ProgramAudioTest, NextMarkerPastALoopedSelectionComesRoundToItsStart)
{
    const int64_t length = 4 * kRate;
    const int64_t start = kRate, end = 2 * kRate;
    AddTrack(StereoRamp(length), 2, 0);
    LabelRecord record{};
    record.kind = kLabelCue;
    record.trackId = -1;
    record.start = record.end = 3 * kRate;
    std::strcpy(record.name, "coda");
    ASSERT_GT(doc_->AddLabel(record), 0);
    SwitchLoopOn();

    rig::Capture& capture = rig::Capture::Get();
    doc_->GetSelection()->SetSelection(start, end, TRUE);
    const LONGLONG mark = capture.Now();
    Key(VK_SPACE);
    ASSERT_TRUE(controller_->IsPlaying());
    Run(500);
    const int64_t from = Position();
    Key('N');
    Run(1500);
    EXPECT_TRUE(controller_->IsPlaying()) << "the loop ended";
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());

    const auto pieces = HeardSince(mark, length);
    ASSERT_GE(pieces.size(), 2u) << Describe(pieces);
    EXPECT_LE(pieces[0].lastPosition, double(from) + kRate * 0.35) << Describe(pieces);
    for (size_t i = 1; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_NEAR(pieces[i].firstPosition, double(start), kRate * 0.02) << Describe(pieces);
        EXPECT_LE(pieces[i].lastPosition, double(end) + kRate * 0.002) << Describe(pieces);
    }
}

// Looping a loop marker, its flag dragged on the time ruler to a later place while the sound
// plays: the sound plays on to the marker's new end and comes round to its new start. The
// engine kept the place the marker had when Play was pressed, so the old range went on
// playing round while the ruler showed the loop elsewhere.
TEST_F(ProgramAudioTest, ALoopMarkerDraggedWhilePlayingLoopsWhereItWasDropped)
{
    const int64_t length = 4 * kRate;
    const int64_t loopStart = kRate / 2, loopEnd = kRate * 3 / 2;
    AddTrack(StereoRamp(length), 2, 0);
    ASSERT_NO_FATAL_FAILURE(LoopMarkerOn(loopStart, loopEnd));
    if (IInPlaceEditHost* host = GetInPlaceEditHost())
        host->EndInPlaceEdit();
    kvtest::MakeRoom(frame_);
    view_->SendMessage(WM_COMMAND, IDC_VIEW_FIT, 0);
    view_->SendMessage(WM_HSCROLL, SB_LEFT, 0);
    ASSERT_EQ(view_->GetFirstVisibleSample(), 0);
    HWND area = view_->GetTrackArea().m_hWnd, ruler = view_->GetTimeRuler().m_hWnd;
    ::UpdateWindow(area);
    ::UpdateWindow(ruler);
    // The ruler's pixels of a sample are the track area's.
    const int left = view_->GetTrackWaveRect(-1).left;
    const double spp = view_->GetSamplesPerPixel(0);
    RECT r{};
    ::GetClientRect(ruler, &r);
    auto onRuler = [&](int64_t sample) {
        POINT at = kvtest::ScreenPoint(area, left + int(sample / spp), 0);
        at.y = kvtest::ScreenPoint(ruler, 0, (r.top + r.bottom) / 2).y;
        return at;
    };
    const POINT press = onRuler(loopStart), drop = onRuler(loopStart + kRate * 3 / 2);
    ASSERT_EQ(::WindowFromPoint(press), ruler);
    ASSERT_EQ(::WindowFromPoint(drop), ruler);

    const LONGLONG mark = PlayFromStart();
    ASSERT_TRUE(controller_->IsPlaying());
    kvtest::MouseDown(press);
    kvtest::MouseMove(onRuler(loopStart + kRate / 10));
    kvtest::MouseMove(drop);
    kvtest::MouseUp(drop);
    LabelRecord loop{};
    auto liveLoop = [&] {
        for (int i = 0; i < doc_->GetLabels().GetSize(); ++i)
            if (doc_->GetLabels().GetAt(i, &loop) && (loop.kind & 0xFF) == kLabelLoop && loop.id > 0)
                return true;
        return false;
    };
    for (DWORD started = ::GetTickCount(); ::GetTickCount() - started < 1000; Run(10))
        if (liveLoop() && loop.start > loopEnd && !::GetCapture())
            break;
    const int64_t reached = Position();
    ASSERT_GT(loop.start, loopEnd) << "the loop marker was not moved";
    ASSERT_LT(reached, loopEnd) << "the drag took until the old loop's end";
    // On to the new end, then a second round.
    Run(DWORD((loop.end - reached) * 1000 / kRate + 1200));
    EXPECT_TRUE(controller_->IsPlaying()) << "the loop ended";
    Key(VK_SPACE);
    ASSERT_FALSE(controller_->IsPlaying());

    const auto pieces = HeardSince(mark, length);
    ASSERT_GE(pieces.size(), 2u) << Describe(pieces);
    // From the start on past the old end to the new one, then round the marker where it lies.
    // A piece that goes on later in the sound is what the capture lost under load (up to 0.1 s
    // at the seam); each turn back is the loop's.
    int turns = 0;
    for (size_t i = 1; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        EXPECT_LE(pieces[i].lastPosition, double(loop.end) + kRate * 0.002) << Describe(pieces);
        if (pieces[i].firstPosition > pieces[i - 1].lastPosition)
            continue;
        ++turns;
        EXPECT_GE(pieces[i - 1].lastPosition, double(loop.end) - kRate * 0.1) << Describe(pieces);
        EXPECT_GE(pieces[i].firstPosition, double(loop.start) - kRate * 0.002) << Describe(pieces);
        EXPECT_LE(pieces[i].firstPosition, double(loop.start) + kRate * 0.1) << Describe(pieces);
    }
    EXPECT_GE(turns, 1) << "the sound never came round: " << Describe(pieces);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A recording into an opened sound, saved into that file as a mixdown and closed while another
// document stays open: the track files the save left the document with go with it. The sound
// file module kept the document's tracks after the write, so they stayed until another save.
TEST_F(ProgramAudioTest, ARecordingSavedIntoItsSoundAndClosedLeavesNoTemporaryFiles)
{
    const std::string folder = TempFilePaths().GetFolder();
    ASSERT_FALSE(folder.empty());
    // Two sounds open (the first replaces the untouched new document); the one in front is
    // recorded into.
    CNyMultiTrackView* const kept = OpenToneWav("kept.wav");
    ASSERT_NE(kept, nullptr) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_NE(OpenToneWav("recorded.wav"), nullptr) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_NE(view_, kept);
    CNyMultiTrackDoc* const saved = doc_;
    view_->SetFocus();
    const std::vector<std::string> before = ScratchFiles(folder, {"KMT*.tmp", "NY*.tmp"});
    doc_->GetSelection()->SetSelection(kRate, kRate, TRUE);
    {
        rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 3, 2));
        Key(VK_SPACE, false, true); // armed
        Key(VK_SPACE, false, true); // released
        ASSERT_TRUE(controller_->IsRecording()) << (boxes_.empty() ? "" : boxes_.front());
        Run(1000);
        Key(VK_SPACE, false, true); // stopped
    }
    ASSERT_EQ(std::vector<std::string>{"Record"}, UndoNames());

    yesNoAnswers_ = {IDYES, IDNO}; // a mixdown; the saved file not opened in a new window
    Key('S', false, true);
    Run(300);
    ASSERT_EQ(2u, questions_.size()) << "the save asked other questions";
    ASSERT_FALSE(saved->IsModified()) << "not saved";
    const std::vector<std::string> made = Added(before, ScratchFiles(folder, {"KMT*.tmp", "NY*.tmp"}));
    ASSERT_FALSE(made.empty()) << "the recording and the save made no temporary files";

    yesNoCancelAnswer_ = IDNO;
    CloseFrontDocumentLeaving(kept, saved, made);
    EXPECT_EQ(2u, questions_.size()) << "a save question for the saved document";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The running program's settings, removed before and after a test that starts it.
struct ProgramKeyScope {
    ProgramKeyScope() { kvtest::ClearProgramKey(); }
    ~ProgramKeyScope() { kvtest::ClearProgramKey(); }
};

bool NoDeviceBox(HWND box)
{
    return kvtest::BoxText(box).find("No audio device is available") != std::string::npos;
}

// Settings that name an ASIO driver, which this build has none of (a setting left by another
// build): the engine refuses every device, so Play says no device is there. Audio Device
// Settings offers the wave devices only; its OK settles on them, and the sound comes back.
// The running program is driven from outside, as its menus and buttons send their commands.
TEST(ProgramProcessAudio, OKInAudioDeviceSettingsPlaysThroughTheWaveDevicesAgainAfterAStoredAsioChoice)
{
    rig::Capture& capture = rig::Capture::Get();
    ASSERT_TRUE(capture.WaitRunning(8000)) << "no capture of the sound server";
    ProgramKeyScope key;
    kvtest::ScratchFolder scratch;
    const std::string wav = scratch.File("tone.wav");
    ASSERT_TRUE(rig::SaveWav(wav, rig::Tone(660, 0.25, 10 * kRate, 2)));

    kvtest::ProgramProcess program(kvtest::BinFolder() + "KvSound5EU.exe", "\"" + wav + "\"");
    const HWND frame = program.WaitForFrame();
    ASSERT_NE(frame, nullptr);
    // The sound's own window among the frame's documents.
    const HWND client = ::FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    ASSERT_NE(client, nullptr);
    HWND document = nullptr;
    for (int i = 0; i < 300 && !(document && program.Boxes().empty()); ++i, ::Sleep(50))
        for (HWND child = ::GetWindow(client, GW_CHILD); child && !document; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char title[MAX_PATH] = "";
            ::GetWindowTextA(child, title, sizeof title);
            if (std::strstr(title, "tone.wav") && ::IsWindowVisible(child))
                document = child;
        }
    ASSERT_NE(document, nullptr) << "the sound did not open";
    // The choice of a driver comes in while it runs, as another build would store it; the
    // engine reads it when it opens its devices.
    HKEY settings = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings",
                                               0, nullptr, 0, KEY_WRITE, nullptr, &settings, nullptr));
    const DWORD asio = 1;
    ::RegSetValueExA(settings, "AsioUse", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&asio), sizeof asio);
    ::RegCloseKey(settings);
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, program.Id());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(::WaitForInputIdle(process, 5000), 0u);
    // At a user's pace: the controller takes the new document's view after its window shows.
    ::Sleep(1000);
    // Control > Play, as its menu item sends it to the document's window.
    ::PostMessageA(document, WM_COMMAND, ID_TRANSPORT_PLAY, 0);
    HWND box = nullptr;
    for (int i = 0; i < 100 && !box; ++i, ::Sleep(50))
        for (HWND shown : program.Boxes())
            if (NoDeviceBox(shown))
                box = shown;
    ASSERT_NE(box, nullptr) << "Play was refused without a word, or not refused";
    ::PostMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    for (int i = 0; i < 100 && ::IsWindow(box) && ::IsWindowVisible(box); ++i)
        ::Sleep(50);
    ASSERT_FALSE(::IsWindowVisible(box)) << "the box stayed";

    // Tools > Audio Device Settings... (the command its menu item sends), and OK.
    ::PostMessageA(frame, WM_COMMAND, ID_AUDIO_DEVICE_SETTINGS, 0);
    HWND dialog = nullptr;
    for (int i = 0; i < 100 && !dialog; ++i, ::Sleep(50))
        for (HWND shown : program.Boxes())
            if (::GetDlgItem(shown, IDOK) && kvtest::ChildTitled(shown, "Playback"))
                dialog = shown;
    ASSERT_NE(dialog, nullptr) << "the dialog did not come up";
    ::PostMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    for (int i = 0; i < 100 && ::IsWindow(dialog) && ::IsWindowVisible(dialog); ++i)
        ::Sleep(50);
    ASSERT_FALSE(::IsWindowVisible(dialog)) << "OK left the dialog open";

    EXPECT_EQ(::WaitForInputIdle(process, 5000), 0u);
    ::CloseHandle(process);
    const LONGLONG mark = capture.Now();
    ::PostMessageA(document, WM_COMMAND, ID_TRANSPORT_PLAY, 0);
    ::Sleep(1500);
    const LONGLONG until = capture.Now();
    ::PostMessageA(document, WM_COMMAND, ID_TRANSPORT_PLAY, 0); // Stop Playing
    ASSERT_TRUE(capture.WaitFor(until, 3400));
    const std::vector<int16_t> heard = capture.Take(mark, until);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT(rig::ClearToneAmplitude(heard, ch, 660, kRate / 2), 0.05)
            << "the tone was not heard in channel " << ch << rig::CaptureLossNote(mark, until);
    const std::vector<HWND> boxes = program.Boxes();
    EXPECT_TRUE(boxes.empty()) << kvtest::BoxText(boxes.front());
}

// A recording killed after 5 s: its takes come back at the next start, as one "Record" step of
// the document it was recorded into, holding every frame the killed program had written.
constexpr const char* kRecordKillVariable = "KV_RECORD_KILL_CHILD";

// Run only as the child of the test below: records the sink's tone until killed.
TEST_F(ProgramAudioTest, DISABLED_RecordsUntilKilled)
{
    char name[256] = {};
    ASSERT_GT(::GetEnvironmentVariableA(kRecordKillVariable, name, sizeof name), 0u) << "started only by the kill test";
    HANDLE midway = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    ASSERT_NE(midway, nullptr);
    Key(VK_SPACE, false, true); // armed
    Key(VK_SPACE, false, true); // released
    ASSERT_TRUE(controller_->IsRecording() && !controller_->IsPaused());
    rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 60, 2));
    Run(5000);
    ::SetEvent(midway);
    Run(60000);
}

// Run only as the child of the armed kill test: one take recorded and stopped, then a second
// recording armed, not released, until killed.
TEST_F(ProgramAudioTest, DISABLED_ArmsUntilKilled)
{
    char name[256] = {};
    ASSERT_GT(::GetEnvironmentVariableA(kRecordKillVariable, name, sizeof name), 0u) << "started only by the kill test";
    HANDLE midway = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    ASSERT_NE(midway, nullptr);
    {
        rig::Feeder feeder(rig::Tone(440.0, 0.3, kRate * 3, 2));
        Key(VK_SPACE, false, true); // armed
        Key(VK_SPACE, false, true); // released
        Run(1500);
        Key(VK_SPACE, false, true); // stopped
    }
    ASSERT_EQ(std::vector<std::string>{"Record"}, UndoNames());
    ASSERT_EQ(2, doc_->GetTrackCount());
    Key(VK_SPACE, false, true); // armed again
    ASSERT_TRUE(controller_->IsRecording() && controller_->IsPaused());
    Run(1000);
    ::SetEvent(midway);
    Run(60000);
}

class RecordingRecoveryTest : public ProgramAudioTest {
protected:
    // The child test the program is killed in.
    virtual const char* Child() const { return "ProgramAudioTest.DISABLED_RecordsUntilKilled"; }
    void SetUp() override
    {
        ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
        testStart_ = rig::Capture::Get().Now();
        const std::string eventName = "kvrecordkill-" + std::to_string(::GetCurrentProcessId());
        HANDLE midway = ::CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
        DWORD code = 0;
        const bool killed = kvtest::KillChildAtEvent("program_audio_tests.exe", Child(), kRecordKillVariable, eventName,
                                                     midway, 77, &code);
        ::CloseHandle(midway);
        ASSERT_TRUE(killed) << "the child stopped on its own, exit code " << code;
        // The child kept its files in a folder of its own inside this one: this start looks
        // for sessions there, as the program's next start looks in the killed one's folder.
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        for (const std::string& folder : FilesIn(temp, "kvtest-*"))
            if (!FilesIn(folder + "\\kv5eu\\", "KVC*.tmp").empty())
                folder_ = folder + "\\";
        ASSERT_FALSE(folder_.empty()) << "the killed child left no session file";
        ::GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
        savedTemp_ = temp;
        ::SetEnvironmentVariableA("TEMP", folder_.c_str());
        ::SetEnvironmentVariableA("TMP", folder_.c_str());
        // What the kill left: the take files as written up to their last block.
        for (const std::string& file : FilesIn(folder_ + "kv5eu\\", "*")) {
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (::GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data))
                left_.push_back({file, (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
        }
        BeforeStart();
        // The start shows the recovery dialog: Recover.
        std::thread([this] {
            for (int i = 0; i < 600 && !answered_; ++i, ::Sleep(50))
                ::EnumWindows(
                    [](HWND window, LPARAM self) {
                        DWORD process = 0;
                        ::GetWindowThreadProcessId(window, &process);
                        if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
                            ::GetDlgItem(window, IDC_SESSION_LIST)) {
                            ::PostMessageA(window, WM_COMMAND, IDOK, 0);
                            reinterpret_cast<RecordingRecoveryTest*>(self)->answered_ = true;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(this));
        }).detach();
        ProgramAudioTest::SetUp();
    }

    void TearDown() override
    {
        ProgramAudioTest::TearDown();
        if (!savedTemp_.empty()) {
            ::SetEnvironmentVariableA("TEMP", savedTemp_.c_str());
            ::SetEnvironmentVariableA("TMP", savedTemp_.c_str());
        }
    }

    // What happens to the killed one's files before the next start.
    virtual void BeforeStart() {}

    // The document that came back, other than the one this start opened.
    CNyMultiTrackDoc* Recovered()
    {
        POSITION pos = app_.GetFirstDocTemplatePosition();
        CDocTemplate* docTemplate = app_.GetNextDocTemplate(pos);
        for (POSITION d = docTemplate->GetFirstDocPosition(); d;) {
            auto* doc = dynamic_cast<CNyMultiTrackDoc*>(docTemplate->GetNextDoc(d));
            if (doc && doc != doc_)
                return doc;
        }
        return nullptr;
    }

    std::string folder_, savedTemp_;
    std::vector<std::pair<std::string, int64_t>> left_; // files of the killed one's folder, and sizes
    std::atomic<bool> answered_{false};
};

class ArmedRecordingRecoveryTest : public RecordingRecoveryTest {
protected:
    const char* Child() const override { return "ProgramAudioTest.DISABLED_ArmsUntilKilled"; }
};

// The killed recording's sound file is gone before the next start (a cleaned temporary folder):
// the document comes back without it, and the user is told which recording it was.
class LostTakeRecoveryTest : public RecordingRecoveryTest {
protected:
    void BeforeStart() override
    {
        for (const auto& file : left_) {
            char head[8] = {};
            FILE* f = std::fopen(file.first.c_str(), "rb");
            const bool store = f && std::fread(head, 1, sizeof head, f) == sizeof head &&
                               std::memcmp(head, "KSCMKREC", sizeof head) == 0;
            if (f)
                std::fclose(f);
            if (store) {
                store_ = file.first;
            } else if (file.first.find("\\KMT") != std::string::npos && file.second > 0) {
                ASSERT_TRUE(::DeleteFileA(file.first.c_str())) << file.first;
            }
        }
        ASSERT_FALSE(store_.empty()) << "the killed recording left no take store";
    }
    void TearDown() override
    {
        RecordingRecoveryTest::TearDown();
        // The kept store would be offered again to the next recovery test that looks here.
        if (!store_.empty())
            ::DeleteFileA(store_.c_str());
    }
    std::string store_;
};

TEST_F(RecordingRecoveryTest, ARecordingKilledAfterFiveSecondsComesBackAsItsTakes)
{
    ASSERT_TRUE(answered_) << "no recovery dialog";
    CNyMultiTrackDoc* recovered = Recovered();
    ASSERT_NE(recovered, nullptr) << "no document came back";
    EXPECT_EQ(std::vector<std::string>{"Record"}, kvtest::UndoNames(recovered->GetHistory()));
    EXPECT_TRUE(recovered->IsModified());
    int64_t frames = 0;
    int take = -1;
    for (int i = 0; i < recovered->GetTrackCount(); ++i)
        if (recovered->GetTrackExtent(i, 0) > frames) {
            frames = recovered->GetTrackExtent(i, 0);
            take = i;
        }
    EXPECT_GT(frames, kRate * 4) << "about 5 s";
    EXPECT_LT(frames, kRate * 7) << "about 5 s";
    ASSERT_GE(take, 0);
    // Sample-exact: the track sounds every byte the killed program had written to its take.
    IMtTrack* track = recovered->GetTrack(take);
    ComRef<IMtItem> reader;
    ASSERT_EQ(S_OK, track->CreateReader(reader.Out(), 0));
    LONGLONG from = recovered->GetTrackExtent(take, -1), to = from + frames;
    reader->SetRange(&from, &to);
    reader->BeginRead();
    std::vector<uint8_t> sound, block(1 << 16);
    for (DWORD read = 0; SUCCEEDED(reader->Read(block.data(), DWORD(block.size()), &read)) && read > 0;)
        sound.insert(sound.end(), block.begin(), block.begin() + read);
    reader->EndRead();
    bool found = false;
    for (const auto& file : left_)
        if (!found && file.second == int64_t(sound.size())) {
            FILE* f = std::fopen(file.first.c_str(), "rb");
            std::vector<uint8_t> bytes(sound.size());
            found = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() && bytes == sound;
            if (f)
                std::fclose(f);
        }
    EXPECT_TRUE(found) << frames << " frames: no take file left by the kill holds exactly them";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    recovered->SetModifiedFlag(FALSE);
}

TEST_F(LostTakeRecoveryTest, ARecordingWhoseSoundIsGoneIsNamedInTheMessageAndKept)
{
    ASSERT_TRUE(answered_) << "no recovery dialog";
    CNyMultiTrackDoc* recovered = Recovered();
    ASSERT_NE(recovered, nullptr) << "the document did not come back";
    EXPECT_TRUE(kvtest::UndoNames(recovered->GetHistory()).empty());
    ASSERT_EQ(1u, boxes_.size());
    const std::string& box = boxes_.front();
    const std::string title = recovered->GetTitle().GetString();
    EXPECT_NE(box.find("recording into \"" + title + "\""), std::string::npos) << box;
    EXPECT_NE(box.find(store_), std::string::npos) << box;
    EXPECT_NE(box.find("could not be located"), std::string::npos) << box;
    EXPECT_NE(::GetFileAttributesA(store_.c_str()), INVALID_FILE_ATTRIBUTES) << "the take store was deleted";
    recovered->SetModifiedFlag(FALSE);
}

// A recording armed but never released holds no sound: the recovered document has its one take
// and its one "Record" step, and no empty track of the armed one.
TEST_F(ArmedRecordingRecoveryTest, ARecordingKilledWhileArmedAddsNoTrackAndNoStep)
{
    ASSERT_TRUE(answered_) << "no recovery dialog";
    CNyMultiTrackDoc* recovered = Recovered();
    ASSERT_NE(recovered, nullptr) << "no document came back";
    EXPECT_EQ(std::vector<std::string>{"Record"}, kvtest::UndoNames(recovered->GetHistory()));
    EXPECT_EQ(2, recovered->GetTrackCount());
    EXPECT_GT(recovered->GetTrackExtent(1, 0), kRate / 2) << "the take recorded before the arming";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    recovered->SetModifiedFlag(FALSE);
}

} // namespace
