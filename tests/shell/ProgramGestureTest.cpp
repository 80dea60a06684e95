// The program's own main frame, panes and views driven as a user drives them: commands from
// the menu, clicks and keys sent to the windows that take them, what is drawn read back.
#include "MainFrame.h"
#include "BaseWin.h"
#include "EditModeIds.h"
#include "FadeHandleEditor.h"
#include "HandleEditFault.h"
#include "MainFrameIds.h"
#include "MasterStrip.h"
#include "LevelConversion.h"
#include "MixerLevelText.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyApp.h"
#include "NyControlView.h"
#include "SelectionModel.h"
#include "TrackStrip.h"
#include "Settings.h"
#include "SettingsTestRoot.h"
#include "SkinTables.h"
#include "StripLevelTarget.h"
#include "InProcessProgram.h"
#include "RealInput.h"
#include "TipWindow.h"
#include "ViewCore.h"
#include "ViewIds.h"
#include "CommandIds.h"
#include "DocCommandIds.h"
#include "CursorIds.h"
#include "EnvelopeEditor.h"
#include "HistorySteps.h"
#include "PopupMenuPicker.h"
#include "TestFilters.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The track's volume as the engine holds it.
float TrackVolume(CNyMultiTrackDoc* doc, int track)
{
    ComRef<IMtEnvelopeSet> envelopes;
    doc->GetTrack(track)->QueryInterface(__uuidof(IMtEnvelopeSet), envelopes.OutVoid());
    float value = -1.0f;
    if (envelopes)
        envelopes->GetValue(0, &value);
    return value;
}

// A setting of the track as the engine holds it: 0 volume, 1 pan.
float TrackSetting(CNyMultiTrackDoc* doc, int track, LONG kind)
{
    ComRef<IMtEnvelopeSet> envelopes;
    doc->GetTrack(track)->QueryInterface(__uuidof(IMtEnvelopeSet), envelopes.OutVoid());
    float value = -9.0f;
    if (envelopes)
        envelopes->GetValue(kind, &value);
    return value;
}

// A 24-bit WAV of constant samples, value[c] in channel c (full scale 1.0).
std::string WriteWav24(const std::string& path, uint32_t rate, uint32_t frames, const std::vector<double>& value)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return "";
    const unsigned channels = unsigned(value.size());
    kvtest::WriteWavHeader(f, channels, rate, 24, frames);
    std::vector<uint8_t> frame;
    for (double v : value) {
        const int32_t s = int32_t(std::lround(v * 8388608.0));
        frame.push_back(uint8_t(s & 0xFF));
        frame.push_back(uint8_t((s >> 8) & 0xFF));
        frame.push_back(uint8_t((s >> 16) & 0xFF));
    }
    for (uint32_t i = 0; i < frames; ++i)
        std::fwrite(frame.data(), 1, frame.size(), f);
    std::fclose(f);
    return path;
}

class ProgramGestureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = kvtest::StartInProcess(app_, boxes_);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override
    {
        kvtest::StopInProcess(app_);
    }
    CNyMultiTrackView* ActiveView()
    {
        CMDIChildWnd* child = frame_->MDIGetActive();
        return child ? dynamic_cast<CNyMultiTrackView*>(child->GetActiveView()) : nullptr;
    }
    // The file dropped on the main window, as the shell drops it; the drop splits the
    // channels into tracks when the setting says so.
    CNyMultiTrackView* Drop(const std::string& path, bool splitChannels, int documentType = 0)
    {
        SetSettingInt("Settings", "ChannelSplit", splitChannels ? 1 : 0);
        // New documents take the program's document type, read from the settings at every open.
        SetSettingInt("Settings", "DefaultDocumentType", documentType);
        app_.DefaultSettings().documentType = uint32_t(documentType);
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + path.size() + 2);
        auto* files = static_cast<DROPFILES*>(::GlobalLock(block));
        files->pFiles = sizeof(DROPFILES);
        std::memcpy(reinterpret_cast<char*>(files + 1), path.c_str(), path.size() + 1);
        ::GlobalUnlock(block);
        frame_->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(block));
        return ActiveView();
    }
    // A two-second mono 24-bit tone at 8 kHz dropped as one track.
    CNyMultiTrackView* DropTone() { return Drop(WriteWav24(scratch_.File("tone.wav"), 8000, 16000, {0.25}), false); }
    // The tone dropped, the document window given the room, and the paints of the change done.
    CNyMultiTrackView* DropToneInRoom()
    {
        CNyMultiTrackView* view = DropTone();
        MakeRoom();
        RunUntil([] { return false; }, 100);
        return view;
    }
    void Command(CWnd* target, UINT id) { target->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Every track of the document in a group of its own, none in group 0 (which all share).
    static void ExpectGroupsOfTheirOwn(CNyMultiTrackDoc* doc)
    {
        std::set<int> groups;
        for (int t = 0; t < doc->GetTrackCount(); ++t)
            groups.insert(doc->GetTrackGroup(t));
        EXPECT_EQ(size_t(doc->GetTrackCount()), groups.size()) << "a group shared";
        EXPECT_EQ(0u, groups.count(0)) << "a track in group 0";
    }
    // The main window and the document window maximised and the tool panes put away but one,
    // the main window in front.
    void MakeRoom(HWND keptPane = nullptr)
    {
        kvtest::MakeRoom(frame_, keptPane);
        ::SetForegroundWindow(frame_->m_hWnd);
    }
    // The program's messages until the condition holds or ms have passed, then once more.
    template <class Condition>
    static void PumpUntil(Condition condition, DWORD ms = 3000)
    {
        for (DWORD start = GetTickCount(); !condition() && GetTickCount() - start < ms;) {
            Pump();
            Sleep(5);
        }
        Pump();
    }
    // A press at the point, then what the watch does from inside the gesture's own message loop
    // every 20 ms until it reports done (at most 5 s).
    static bool Drag(POINT press, TIMERPROC watch, const bool& done)
    {
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, watch);
        kvtest::MouseDown(press);
        for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 5000;) {
            Pump();
            Sleep(5);
        }
        ::KillTimer(nullptr, timer);
        return done;
    }
    // Where a fader's knob stands on the screen.
    static POINT KnobOnScreen(CMixerView* mixer, CSliderElement& fader)
    {
        RECT r{};
        fader.GetRect(&r);
        const POINT centre = fader.KnobCentre();
        return kvtest::ScreenPoint(mixer->m_hWnd, r.left + fader.OffsetX() + centre.x,
                                   r.top + fader.OffsetY() + 9 + centre.y);
    }
    // The mixer in sight and the first track's fader knob dragged down by some pixels with the
    // mouse (a level below unity, one step); where the knob then stands on the screen.
    CTrackStrip* DragFaderDown(POINT* knobAfter)
    {
        CMixerView* mixer = frame_->GetMixerPane();
        if (!mixer)
            return nullptr;
        MakeRoom(mixer->GetParentFrame()->m_hWnd);
        mixer->GetParentFrame()->ShowWindow(SW_SHOW);
        Pump();
        CTrackStrip* strip = mixer->GetTrackStrip(0);
        if (!strip)
            return nullptr;
        const POINT knob = KnobOnScreen(mixer, strip->Fader());
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click with the press before
        kvtest::MouseDown(knob);
        Pump();
        *knobAfter = POINT{knob.x, knob.y + 30};
        kvtest::MouseMove(*knobAfter);
        Pump();
        kvtest::MouseUp(*knobAfter);
        PumpUntil([&] { return strip->GetPressedPart() < 0; });
        return strip;
    }
    // A tone dropped into a new window and its track's fader dragged down below unity: the
    // document (null when a step failed), the strip, where its knob stands and the level left.
    CNyMultiTrackDoc* DropToneAndDragFaderDown(CTrackStrip** strip, POINT* knob, float* level)
    {
        CNyMultiTrackView* view = DropTone();
        if (!view || !(*strip = DragFaderDown(knob)))
            return nullptr;
        *level = TrackVolume(view->GetMultiTrackDoc(), 0);
        return *level < 0.9f ? view->GetMultiTrackDoc() : nullptr;
    }
    // A two-track song dropped into a new window and the mixer in sight with its two strips:
    // the mixer, or null when a step failed.
    CMixerView* PairInTheMixer(CNyMultiTrackDoc** doc)
    {
        CNyMultiTrackView* view = Drop(WriteWav24(scratch_.File("pair.wav"), 8000, 16000, {0.25, 0.25}), true);
        if (!view || view->GetMultiTrackDoc()->GetTrackCount() != 2)
            return nullptr;
        *doc = view->GetMultiTrackDoc();
        return MixerInSight(2);
    }
    // The volume and pan envelopes shown in the active view of `doc`: its track area, drawn.
    HWND ShowEnvelopes(CNyMultiTrackView* view, CNyMultiTrackDoc* doc)
    {
        for (UINT option : {UINT(ID_VIEW_VOLUME_ENVELOPES), UINT(ID_VIEW_PAN_ENVELOPES)})
            if (!doc->GetViewOption(option))
                Command(view, option);
        Pump();
        HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
        ::UpdateWindow(area);
        Pump();
        return area;
    }
    // One point of the first track's envelope `kind` at `value`, where the track is in sight (and
    // `alsoValue` in sight above or below it): the whole envelope stands at its value, the strips
    // show it and the area is drawn. The point's place in the area, through `at`; false when the
    // track is hidden or the point was not put.
    bool PutEnvelopePoint(CNyMultiTrackView* view, HWND area, CMixerView* mixer, int kind, float value, float alsoValue,
                          POINT* at)
    {
        const RECT wave = view->GetTrackWaveRect(0);
        CEnvelopeEditor editor;
        editor.Load(view, 0, kind, 0, 16000);
        int64_t position = -1;
        for (int x = wave.left + 20; x + 20 < wave.right && position < 0; x += 10) {
            *at = POINT{x, editor.ValueToY(wave, value)};
            const int alsoY = editor.ValueToY(wave, alsoValue);
            if (::WindowFromPoint(kvtest::ScreenPoint(area, at->x, at->y)) == area &&
                ::WindowFromPoint(kvtest::ScreenPoint(area, x, alsoY)) == area)
                position = view->XToSample(x);
        }
        ComRef<IEditCommand> put;
        if (position < 0 || editor.InsertPoint(position, value, put.Out()) != 1)
            return false;
        mixer->RefreshStripValues(-1);
        mixer->SyncStripsToPosition(-1);
        ::InvalidateRect(area, nullptr, TRUE);
        ::UpdateWindow(area);
        return true;
    }
    // A right click at `screen` on an envelope point and `command` chosen from its menu: whether
    // the menu came up and the command was clicked.
    bool ChooseFromPointMenu(POINT screen, UINT command)
    {
        kvtest::PopupMenuPicker::ArmClick(command);
        INPUT input[3] = {kvtest::MouseInput(screen, MOUSEEVENTF_MOVE),
                          kvtest::MouseInput(screen, MOUSEEVENTF_RIGHTDOWN),
                          kvtest::MouseInput(screen, MOUSEEVENTF_RIGHTUP)};
        ::SendInput(3, input, sizeof input[0]);
        for (int i = 0; i < 100 && (kvtest::PopupMenuPicker::timer || ::FindWindowA("#32768", nullptr)); ++i) {
            Pump();
            ::Sleep(20);
        }
        Pump();
        kvtest::PopupMenuPicker::Disarm();
        return kvtest::PopupMenuPicker::clicked;
    }
    // The mixer shown with room to click in, once it has `strips` strips: null when it has not.
    CMixerView* MixerInSight(int strips)
    {
        CMixerView* mixer = frame_->GetMixerPane();
        if (!mixer)
            return nullptr;
        MakeRoom(mixer->GetParentFrame()->m_hWnd);
        mixer->GetParentFrame()->ShowWindow(SW_SHOW);
        PumpUntil([&] { return mixer->GetTrackStripCount() == strips; });
        return mixer->GetTrackStripCount() == strips ? mixer : nullptr;
    }
    // A level typed into a strip's level label (a part of `mixer`, at `r` on the screen) as the
    // user does it: a double click opens its editor, what stood there is selected whole, the keys
    // typed over it and Enter.
    void TypeIntoLevelLabel(CMixerView* mixer, const CRect& r, CTextElement& label, std::initializer_list<WORD> keys)
    {
        const POINT at = kvtest::ScreenPoint(mixer->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click with a press before
        kvtest::Click(at);
        kvtest::Click(at);
        PumpUntil([&] { return label.GetEditor() != nullptr; });
        ASSERT_NE(label.GetEditor(), nullptr) << "the double click opened the level's editor";
        kvtest::KeyStrokes()
            .Press(VK_END)
            .Down(VK_SHIFT)
            .Press(VK_HOME)
            .Up(VK_SHIFT)
            .Press(keys)
            .Press(VK_RETURN)
            .Send();
        PumpUntil([&] { return label.GetEditor() == nullptr; });
        ASSERT_EQ(label.GetEditor(), nullptr) << "Enter took the level";
    }
    // A click on a part of a mixer strip (Mute, Solo, Group, Lead), not a double click with
    // the press before; back once the strip has let go.
    void PressStripPart(CMixerView* mixer, CTrackStrip* strip, int part)
    {
        ASSERT_NE(strip, nullptr);
        const CRect r = strip->Part(part)->ScreenRect();
        ::Sleep(::GetDoubleClickTime() + 50);
        kvtest::Click(kvtest::ScreenPoint(mixer->m_hWnd, r.CenterPoint().x, r.CenterPoint().y));
        PumpUntil([&] { return strip->GetPressedPart() < 0; });
    }
    // Mute pressed (and released) on one track mutes it alone; Solo then pressed on another
    // track of no shared group is taken and silences every other track. Solo stays pressed.
    void ExpectMuteAndSoloOfTheirOwn(CMixerView* mixer, CNyMultiTrackDoc* doc, int muted, int soloed)
    {
        PressStripPart(mixer, mixer->GetTrackStrip(muted), CTrackStrip::kMute);
        EXPECT_TRUE(doc->GetTrackFlag(muted, kMtFlagMute));
        EXPECT_FALSE(doc->GetTrackFlag(soloed, kMtFlagMute)) << "Mute kept to its track";
        PressStripPart(mixer, mixer->GetTrackStrip(muted), CTrackStrip::kMute);
        PressStripPart(mixer, mixer->GetTrackStrip(soloed), CTrackStrip::kSolo);
        EXPECT_TRUE(doc->GetTrackFlag(soloed, kMtFlagSolo)) << "Solo taken";
        for (int track = 0; track < doc->GetTrackCount(); ++track)
            EXPECT_EQ(track != soloed, doc->IsTrackSilenced(track) != 0) << "track " << track;
    }
    // The program's own message loop, whose pre-translation relays to the tips, until the
    // condition holds or ms have passed.
    template <class Condition>
    void RunUntil(Condition condition, DWORD ms)
    {
        for (DWORD start = GetTickCount(); !condition() && GetTickCount() - start < ms;) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            Sleep(5);
        }
    }
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    SettingsTestRoot root_;
    CNyApp app_;
    CMainFrame* frame_ = nullptr;
    std::vector<std::string> boxes_;
    kvtest::ScratchFolder scratch_;
};

// A fade applied through the fade mode reads back as the curve its handles show, whatever the
// track: a channel of a split stereo file with its pan (a plain document splits a stereo WAV),
// a mono file, and a stereo and a six-channel file in a multichannel document. A 24-bit step
// is 2^-23 of full scale.
TEST_F(ProgramGestureTest, AFadeReadsBackAsItsHandlesCurveOnEveryKindOfTrack)
{
    struct Case {
        const char* name;
        std::vector<double> value;
        bool split;
        int documentType;
    };
    const Case cases[] = {
        {"split stereo", {0.5, -0.25}, true, 0},
        {"mono", {0.5}, false, 0},
        {"stereo", {0.5, -0.25}, false, 1},
        {"six channels", {0.5, -0.25, 0.125, 0.3, -0.4, 0.2}, false, 1},
    };
    const uint32_t rate = 48000, frames = 4800;
    const int64_t from = 1200, to = 3600;
    for (UINT mode : {UINT(ID_FADE_IN_OUT_MODE), UINT(ID_ENVELOPE_MODE)})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(mode);
        CNyMultiTrackView* view =
            Drop(WriteWav24(scratch_.File(std::string(c.name) + ".wav"), rate, frames, c.value), c.split, c.documentType);
        ASSERT_NE(view, nullptr);
        CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
        ASSERT_EQ(c.split ? 2 : 1, doc->GetTrackCount());
        if (c.split) {
            float pan = 0;
            doc->GetTrack(0)->GetPan(&pan);
            EXPECT_EQ(-1.0f, pan) << "the left channel's track is panned left";
        }
        CSelectionModel* selection = doc->GetSelection();
        selection->SetTrackSelected(-1, FALSE);
        ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
        selection->SetSelection(from, to, TRUE);
        Command(view, mode);
        ASSERT_NE(0, view->GetEditMode());
        if (mode == ID_FADE_IN_OUT_MODE) {
            Command(view, ID_HANDLE_FADE_OUT);
            Command(view, ID_HANDLE_LINEAR);
        } else {
            doc->GetHandleEditTrack(0)->SetHandles(2000, 0.3f); // a dip in the middle
        }
        const std::vector<HandlePoint> handles = doc->GetHandleEditTrack(0)->Handles();
        ASSERT_GE(handles.size(), 2u);
        Command(view, ID_HANDLE_EXECUTE);
        Pump();
        ASSERT_EQ(0, view->GetEditMode());
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_.front());
        IMtTrack* track = doc->GetTrack(0);
        WORD channels = 0;
        track->GetChannels(&channels);
        const size_t shown = c.split ? 1 : c.value.size();
        ASSERT_EQ(shown, channels);
        double worst = 0;
        int64_t worstAt = -1;
        for (WORD ch = 0; ch < channels; ++ch)
            for (int64_t p = 0; p < int64_t(frames); ++p) {
                // Sound outside the handles stays as it was; between two, the line joins them.
                double gain = 1.0;
                for (size_t h = 1; h < handles.size(); ++h) {
                    const HandlePoint& a = handles[h - 1];
                    const HandlePoint& b = handles[h];
                    if (p >= a.position && p <= b.position)
                        gain = a.gain + (b.gain - a.gain) * double(p - a.position) / double(b.position - a.position);
                }
                LONG raw = 0;
                ASSERT_EQ(S_OK, track->ReadSample(ch, p, &raw));
                const double got = double(raw) / 2147483648.0;
                const double want = c.value[ch] * gain;
                if (std::fabs(got - want) > worst) {
                    worst = std::fabs(got - want);
                    worstAt = p;
                }
            }
        EXPECT_LE(worst, 1.0 / 8388608.0) << "at frame " << worstAt;
        doc->SetModifiedFlag(FALSE);
        frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    }
}

// A fade applied through the fade mode to a track panned hard right in the mixer leaves its sound
// as the handles have it: the render kept the mixer's pan, so the new sound of a mono track came
// out at half its level (the right side alone, folded into one channel), and the track then
// applied the pan once more on playback.
TEST_F(ProgramGestureTest, AFadeOnATrackPannedInTheMixerKeepsItsLevel)
{
    const double value = 0.5;
    const uint32_t rate = 48000, frames = 4800;
    const int64_t from = 1200, to = 3600;
    CNyMultiTrackView* view = Drop(WriteWav24(scratch_.File("panned.wav"), rate, frames, {value}), false);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_EQ(1, doc->GetTrackCount());

    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(mixer, nullptr);
    MakeRoom(mixer->GetParentFrame()->m_hWnd);
    mixer->GetParentFrame()->ShowWindow(SW_SHOW);
    PumpUntil([&] { return mixer->GetTrackStrip(0) != nullptr; });
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    CSliderElement& pan = strip->PanSlider();
    RECT r{};
    pan.GetRect(&r);
    const POINT centre = pan.KnobCentre();
    const POINT knob =
        kvtest::ScreenPoint(mixer->m_hWnd, r.left + pan.OffsetX() + 10 + centre.x, r.top + pan.OffsetY() + centre.y);
    ::Sleep(::GetDoubleClickTime() + 50); // not a double click with a press before
    kvtest::MouseDown(knob);
    Pump();
    const POINT right{knob.x + 80, knob.y};
    kvtest::MouseMove(right);
    Pump();
    kvtest::MouseUp(right);
    PumpUntil([&] { return strip->GetPressedPart() < 0; });
    const float panned = TrackSetting(doc, 0, 1);
    ASSERT_GT(panned, 0.9f) << "the knob went to the right end";

    CSelectionModel* selection = doc->GetSelection();
    selection->SetTrackSelected(-1, FALSE);
    ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
    selection->SetSelection(from, to, TRUE);
    Command(view, ID_FADE_IN_OUT_MODE);
    ASSERT_NE(0, view->GetEditMode());
    Command(view, ID_HANDLE_FADE_OUT);
    Command(view, ID_HANDLE_LINEAR);
    const std::vector<HandlePoint> handles = doc->GetHandleEditTrack(0)->Handles();
    ASSERT_EQ(2u, handles.size());
    Command(view, ID_HANDLE_EXECUTE);
    Pump();
    ASSERT_EQ(0, view->GetEditMode());
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_.front());

    IMtTrack* track = doc->GetTrack(0);
    double worst = 0;
    int64_t worstAt = -1;
    for (int64_t p = 0; p < int64_t(frames); p += 7) {
        const HandlePoint& a = handles[0];
        const HandlePoint& b = handles[1];
        // Sound outside the handles stays as it was; between them, the line joins them.
        const double gain = p < a.position || p > b.position
                                ? 1.0
                                : a.gain + (b.gain - a.gain) * double(p - a.position) / double(b.position - a.position);
        LONG raw = 0;
        ASSERT_EQ(S_OK, track->ReadSample(0, p, &raw));
        const double error = std::fabs(double(raw) / 2147483648.0 - value * gain);
        if (error > worst) {
            worst = error;
            worstAt = p;
        }
    }
    EXPECT_LE(worst, 1.0 / 8388608.0) << "at frame " << worstAt;
    EXPECT_EQ(panned, TrackSetting(doc, 0, 1)) << "the track keeps its pan";
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// The shown value tip of the running program, or null.
ValueTipWnd* ShownValueTip()
{
    struct Found {
        ValueTipWnd* tip = nullptr;
    } found;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* tip = dynamic_cast<ValueTipWnd*>(CWnd::FromHandlePermanent(window));
            if (tip && ::IsWindowVisible(window))
                reinterpret_cast<Found*>(data)->tip = tip;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.tip;
}

// The first ticks of a watched drag: nothing until the pane holds the mouse, then one move to
// `to`. True once both are behind.
bool DragUnderWay(HWND area, POINT to, int* step)
{
    if (::GetCapture() != area)
        return false; // the press has not reached the pane yet
    if (*step == 0) {
        kvtest::MouseMove(to);
        *step = 1;
        return false;
    }
    return true;
}

// What the drag shows while the button is held, read from inside its own message loop.
struct DragLook {
    POINT press{}, to{};
    HWND area = nullptr;
    POINT probe{};       // a pixel on the level line right of the dragged point
    COLORREF before = 0; // that pixel before the drag
    int step = 0;
    COLORREF during = 0;
    std::string tipText;
    POINT tipAt{-1, -1};
    bool done = false;
};
DragLook* g_look = nullptr;

void CALLBACK WatchDrag(HWND, UINT, UINT_PTR timer, DWORD)
{
    DragLook& look = *g_look;
    if (!DragUnderWay(look.area, look.to, &look.step))
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (cursor.x != look.to.x || cursor.y != look.to.y)
        return;
    if (ValueTipWnd* tip = ShownValueTip()) {
        look.tipText = tip->GetText().GetString();
        RECT r{};
        ::GetWindowRect(tip->m_hWnd, &r);
        look.tipAt = {r.left, r.top};
    } else {
        return; // the move has not been handled yet
    }
    HDC dc = ::GetDC(look.area);
    look.during = ::GetPixel(dc, look.probe.x, look.probe.y);
    ::ReleaseDC(look.area, dc);
    ::KillTimer(nullptr, timer);
    kvtest::MouseUp(look.to);
    look.done = true;
}

// A volume envelope dragged with the mouse in the running program: while the button is held
// the line follows the pointer, drawn inverted over the waveform, and the tip shows the value
// in percent; on release the point stays as one "Envelope" step.
TEST_F(ProgramGestureTest, AnEnvelopeDragShowsItsLineAndValueTipWhileTheButtonIsHeld)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    if (!doc->GetViewOption(ID_VIEW_VOLUME_ENVELOPES))
        Command(view, ID_VIEW_VOLUME_ENVELOPES);
    Pump();
    ASSERT_TRUE(doc->GetViewOption(ID_VIEW_VOLUME_ENVELOPES));
    MakeRoom();
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    ::UpdateWindow(area);
    Pump();
    const RECT wave = view->GetTrackWaveRect(0);
    const int h = wave.bottom - wave.top;
    const int lineY = wave.bottom - int(h * 0.6666667); // unity gain
    const int toY = wave.top + 2 + (wave.bottom - wave.top - 4) / 4;
    // After the only point the line runs level at its value to the right edge.
    const int percent = (wave.bottom - 2 - toY) * 150 / (wave.bottom - wave.top - 4);
    const int probeY = wave.bottom - int(h * (percent * 0.01f) * 0.6666667);
    // Where the panes of the first start leave the track in sight, as a user picks a place.
    auto inSight = [&](int x, int y) { return ::WindowFromPoint(kvtest::ScreenPoint(area, x, y)) == area; };
    int x = wave.left + 10;
    while (x + 80 < wave.right && !(inSight(x, lineY) && inSight(x + 20, toY) && inSight(x + 80, probeY)))
        x += 10;
    ASSERT_LT(x + 80, wave.right) << "the track is hidden";
    const int toX = x + 20;

    DragLook look;
    look.area = area;
    look.press = kvtest::ScreenPoint(area, x, lineY);
    look.to = kvtest::ScreenPoint(area, toX, toY);
    look.probe = {toX + 60, probeY};
    HDC dc = ::GetDC(area);
    look.before = ::GetPixel(dc, look.probe.x, look.probe.y);
    ::ReleaseDC(area, dc);
    g_look = &look;
    const bool dragged = Drag(look.press, WatchDrag, look.done);
    Pump();
    g_look = nullptr;
    ASSERT_TRUE(dragged) << "the drag never took the mouse, or the move never showed";

    EXPECT_EQ(look.during, look.before ^ 0xFFFFFF) << "the line drawn inverted at the new value";
    EXPECT_EQ(std::to_string(percent), look.tipText);
    const POINT tipAt = kvtest::ScreenPoint(area, wave.left - 50, wave.top + 2);
    EXPECT_EQ(tipAt.x, look.tipAt.x);
    EXPECT_EQ(tipAt.y, look.tipAt.y);
    EXPECT_EQ(nullptr, ShownValueTip()) << "the tip goes with the release";

    CEnvelopeEditor editor;
    editor.Load(view, 0, 0, 0, 16000);
    ASSERT_EQ(1u, editor.Points().size());
    EXPECT_EQ(view->XToSample(toX), editor.Points()[0].position);
    EXPECT_FLOAT_EQ(percent * 0.01f, editor.Points()[0].value);
    EXPECT_EQ(std::vector<std::string>{"Envelope"}, kvtest::UndoNames(doc->GetHistory()));
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// The pixels of a window's client rectangle, row by row.
std::vector<COLORREF> Pixels(HWND window, const RECT& r)
{
    std::vector<COLORREF> pixels;
    HDC dc = ::GetDC(window);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(::GetPixel(dc, x, y));
    ::ReleaseDC(window, dc);
    return pixels;
}

// A drag a timer watches: where it goes, how far it has got, and whether the watch is over.
struct WatchedDrag {
    HWND area = nullptr;
    POINT to{};
    int step = 0;
    bool done = false;
};

struct SelectDrag : WatchedDrag {
    HWND controller = nullptr;
    RECT play{};
    std::vector<COLORREF> during;
};
SelectDrag* g_select = nullptr;

void CALLBACK WatchSelect(HWND, UINT, UINT_PTR timer, DWORD)
{
    SelectDrag& drag = *g_select;
    if (!DragUnderWay(drag.area, drag.to, &drag.step))
        return;
    // Meanwhile the panel shows the view busy.
    ::UpdateWindow(drag.controller);
    drag.during = Pixels(drag.controller, drag.play);
    ::KillTimer(nullptr, timer);
    kvtest::MouseUp(drag.to);
    drag.done = true;
}

// While a selection is dragged on the track the controller shows every button disabled; once
// the button is released and the program is idle, the buttons show as before. The panel drawn
// during the drag stayed on the screen until something else repainted it.
TEST_F(ProgramGestureTest, TheControllerButtonsComeBackWhenASelectionDragEnds)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyControlView* controller = frame_->GetControllerPane();
    ASSERT_NE(controller, nullptr);
    MakeRoom(controller->GetParentFrame()->m_hWnd);
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    ::UpdateWindow(area);
    Pump();
    app_.OnIdle(0);
    ::UpdateWindow(controller->m_hWnd);
    ASSERT_EQ(0, controller->GetButtonState(kBtnPlay));
    SelectDrag drag;
    drag.area = area;
    drag.controller = controller->m_hWnd;
    drag.play = controller->GetButtonRect(kBtnPlay);
    const std::vector<COLORREF> before = Pixels(drag.controller, drag.play);

    const RECT wave = view->GetTrackWaveRect(0);
    // Above the volume line (two thirds up) and the pan line (the middle), where a press would
    // take an envelope, and clear of the track's ends, where it would take the fade handles.
    const int y = wave.top + (wave.bottom - wave.top) / 6;
    auto inSight = [&](int x) { return ::WindowFromPoint(kvtest::ScreenPoint(area, x, y)) == area; };
    int x = wave.left + (wave.right - wave.left) / 4;
    while (x + 60 < wave.right && !(inSight(x) && inSight(x + 60)))
        x += 10;
    ASSERT_LT(x + 60, wave.right) << "the track is hidden";
    drag.to = kvtest::ScreenPoint(area, x + 60, y);
    g_select = &drag;
    const bool dragged = Drag(kvtest::ScreenPoint(area, x, y), WatchSelect, drag.done);
    g_select = nullptr;
    ASSERT_TRUE(dragged) << "the drag never took the mouse";
    for (DWORD start = GetTickCount(); ::GetCapture() && GetTickCount() - start < 5000;) {
        Pump();
        Sleep(5);
    }
    Pump();
    app_.OnIdle(0); // as the program's loop does once the input is handled
    ::UpdateWindow(drag.controller);

    int64_t start = 0, end = 0;
    view->GetMultiTrackDoc()->GetSelection()->GetSelection(&start, &end);
    EXPECT_LT(start, end) << "a range is selected";
    EXPECT_NE(drag.during, before) << "the buttons show disabled while the view holds the mouse";
    EXPECT_EQ(Pixels(drag.controller, drag.play), before);
    view->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

WatchedDrag* g_closeDrag = nullptr;

void CALLBACK WatchCloseDrag(HWND, UINT, UINT_PTR timer, DWORD)
{
    WatchedDrag& drag = *g_closeDrag;
    if (!DragUnderWay(drag.area, drag.to, &drag.step))
        return;
    ::KillTimer(nullptr, timer);
    kvtest::KeyStrokes().Down(VK_MENU).Press(VK_F4).Up(VK_MENU).Send();
    drag.done = true;
}

// Alt+F4 while a selection is dragged on the track ends the drag and then closes the program
// as it closes without one; closed under the drag, the view and document it still worked on
// were freed and the program faulted on its way out.
TEST_F(ProgramGestureTest, AltF4WhileDraggingASelectionClosesTheProgramWithoutAFault)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    MakeRoom();
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    ::UpdateWindow(area);
    Pump();
    const RECT wave = view->GetTrackWaveRect(0);
    // Clear of the volume and pan lines and of the track's ends, as the drag test above.
    const int y = wave.top + (wave.bottom - wave.top) / 6;
    auto inSight = [&](int x) { return ::WindowFromPoint(kvtest::ScreenPoint(area, x, y)) == area; };
    int x = wave.left + (wave.right - wave.left) / 4;
    while (x + 60 < wave.right && !(inSight(x) && inSight(x + 60)))
        x += 10;
    ASSERT_LT(x + 60, wave.right) << "the track is hidden";
    WatchedDrag drag;
    drag.area = area;
    drag.to = kvtest::ScreenPoint(area, x + 60, y);

    kvtest::AccessFaultCounter faults;
    g_closeDrag = &drag;
    const bool dragged = Drag(kvtest::ScreenPoint(area, x, y), WatchCloseDrag, drag.done);
    g_closeDrag = nullptr;
    ASSERT_TRUE(dragged) << "the drag never took the mouse";
    PumpUntil([&] { return app_.m_pMainWnd == nullptr; }, 10000);
    kvtest::MouseUp(drag.to);
    Pump();
    EXPECT_EQ(app_.m_pMainWnd, nullptr) << "the program did not close";
    EXPECT_EQ(faults.Seen(), 0) << "access faults while the program closed";
    MSG quit;
    while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

// What the header column shows now, and what it draws when painted whole.
struct HeaderLook {
    std::vector<COLORREF> shown, drawn;
};
std::vector<COLORREF> Capture(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
    ::GdiFlush();
    std::vector<COLORREF> pixels(static_cast<const COLORREF*>(bits),
                                 static_cast<const COLORREF*>(bits) + size_t(r.right) * size_t(r.bottom));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, screen);
    return pixels;
}
HeaderLook LookAtHeader(HWND header)
{
    HeaderLook look;
    ::UpdateWindow(header);
    look.shown = Capture(header);
    ::InvalidateRect(header, nullptr, TRUE);
    ::UpdateWindow(header);
    look.drawn = Capture(header);
    return look;
}

// A click in a track's waveform selects that track, and its header shows it at once (the number
// and the name in the selected colours), the header of the track left unselected as well: the
// headers kept showing the tracks chosen before until something repainted them whole.
TEST_F(ProgramGestureTest, TheTrackHeadersFollowATrackChosenByAClickInTheWaveforms)
{
    CNyMultiTrackView* view = Drop(WriteWav24(scratch_.File("pair.wav"), 8000, 16000, {0.25, -0.25}), true);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_EQ(2, doc->GetTrackCount());
    MakeRoom();
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    HWND header = ::GetDlgItem(view->m_hWnd, kChildTrackHeader);
    ::UpdateWindow(view->m_hWnd);
    Pump();
    CSelectionModel* selection = doc->GetSelection();
    std::vector<COLORREF> looks[2];
    for (int track : {0, 1, 0}) {
        SCOPED_TRACE(track);
        const RECT wave = view->GetTrackWaveRect(track);
        // Above the volume and pan lines and clear of the track's ends.
        const int y = wave.top + (wave.bottom - wave.top) / 6;
        const int x = wave.left + (wave.right - wave.left) / 3 + 20 * track;
        const POINT at = kvtest::ScreenPoint(area, x, y);
        ASSERT_EQ(area, ::WindowFromPoint(at)) << "the track is hidden";
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click with the click before
        kvtest::Click(at);
        PumpUntil([&] { return selection->IsTrackSelectedAt(track) && !selection->IsTrackSelectedAt(1 - track); });
        ASSERT_TRUE(selection->IsTrackSelectedAt(track));
        ASSERT_FALSE(selection->IsTrackSelectedAt(1 - track));
        const HeaderLook look = LookAtHeader(header);
        EXPECT_TRUE(look.shown == look.drawn) << "the headers show the tracks chosen before";
        looks[track] = look.drawn;
    }
    EXPECT_TRUE(looks[0] != looks[1]) << "the headers show which track is selected";
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// A track fader moved by a turn of the wheel or by Home is one undoable step of its own as
// soon as the gesture is over: the change stayed open, waiting for the release of an arrow
// key, so that Undo took back the step before it and closing the document lost the new
// level without a question.
TEST_F(ProgramGestureTest, AFaderMovedByTheWheelOrHomeIsAStepOfItsOwn)
{
    struct Case {
        const char* name;
        bool wheel;
    };
    for (const Case& c : {Case{"wheel", true}, Case{"Home", false}}) {
        SCOPED_TRACE(c.name);
        POINT knob{};
        CTrackStrip* strip = nullptr;
        float dragged = 1;
        CNyMultiTrackDoc* doc = DropToneAndDragFaderDown(&strip, &knob, &dragged);
        ASSERT_NE(doc, nullptr) << "the tone dropped and its fader dragged down";
        const size_t steps = kvtest::UndoNames(doc->GetHistory()).size();
        ASSERT_EQ(1u, steps);
        doc->SetModifiedFlag(FALSE);

        if (c.wheel) {
            INPUT input = kvtest::MouseInput(knob, MOUSEEVENTF_MOVE);
            ::SendInput(1, &input, sizeof input);
            input = kvtest::MouseInput(knob, MOUSEEVENTF_WHEEL);
            input.mi.mouseData = DWORD(2 * WHEEL_DELTA);
            ::SendInput(1, &input, sizeof input);
        } else {
            kvtest::PressKey(VK_HOME);
        }
        PumpUntil([&] { return TrackVolume(doc, 0) != dragged; });
        const float moved = TrackVolume(doc, 0);
        ASSERT_NE(dragged, moved) << "the fader took the gesture";
        EXPECT_EQ(steps + 1, kvtest::UndoNames(doc->GetHistory()).size());
        EXPECT_TRUE(doc->IsModified());
        ASSERT_EQ(S_OK, doc->GetHistory()->Undo());
        EXPECT_FLOAT_EQ(dragged, TrackVolume(doc, 0)) << "Undo takes back the gesture, not the drag before it";
        doc->SetModifiedFlag(FALSE);
        frame_->MDIGetActive()->SendMessage(WM_CLOSE);
        Pump();
    }
}

// A double click on a track fader puts it back to unity gain, and the track with it, as one
// undoable step: the knob went to 0 dB while the track kept the level of the drag before it and
// the level text went on showing that level.
TEST_F(ProgramGestureTest, ADoubleClickedFaderSetsTheTrackBackToUnity)
{
    POINT knob{};
    CTrackStrip* strip = nullptr;
    float dragged = 1;
    CNyMultiTrackDoc* doc = DropToneAndDragFaderDown(&strip, &knob, &dragged);
    ASSERT_NE(doc, nullptr) << "the tone dropped and its fader dragged down";

    ::Sleep(::GetDoubleClickTime() + 50);
    kvtest::Click(knob);
    kvtest::Click(knob);
    PumpUntil([&] { return strip->Fader().GetValue() == 10000; });
    ASSERT_EQ(10000, strip->Fader().GetValue()) << "the knob at unity";
    EXPECT_FLOAT_EQ(1.0f, TrackVolume(doc, 0));
    EXPECT_EQ(" 0.0", strip->VolumeLabel().GetText());
    ASSERT_EQ(S_OK, doc->GetHistory()->Undo());
    EXPECT_NE(1.0f, TrackVolume(doc, 0)) << "Undo takes the reset back";
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// A level typed into the master strip is the level the strip then shows, and Undo of the change
// after it gives that level back as typed: the master was read back from the engine cut down
// to the step below (-40 dB typed showed -40.1, -3 dB stood a step lower), and the next change
// kept that lower level as the one to undo to.
TEST_F(ProgramGestureTest, ALevelTypedIntoTheMasterIsWhatItShowsAndWhatUndoGivesBack)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CMixerView* mixer = MixerInSight(1);
    ASSERT_NE(mixer, nullptr);
    CMasterStrip* master = mixer->GetMasterStrip();
    ASSERT_NE(master, nullptr);
    const auto engineLevel = [&] {
        float value = -1.0f;
        doc->GetTrackSet()->GetMasterVolume(&value);
        return value;
    };
    struct Case {
        std::initializer_list<WORD> keys;
        int level;
        const char* shown;
    };
    std::vector<float> typed;
    for (const Case& c : {Case{{VK_OEM_MINUS, '4', '0'}, 100, "-40.0"}, Case{{VK_OEM_MINUS, '3'}, 7079, "-3.0"}}) {
        SCOPED_TRACE(c.shown);
        ASSERT_NO_FATAL_FAILURE(TypeIntoLevelLabel(mixer, master->Part(CMasterStrip::kLevelText)->ScreenRect(),
                                                   master->LevelLabel(), c.keys));
        EXPECT_EQ(c.level, doc->GetMasterVolume());
        EXPECT_EQ(c.level, master->Fader().GetValue());
        EXPECT_EQ(c.shown, master->LevelLabel().GetText());
        typed.push_back(engineLevel());
    }
    ASSERT_EQ(std::vector<std::string>({"Master Volume", "Master Volume"}), kvtest::UndoNames(doc->GetHistory()));
    ASSERT_EQ(S_OK, doc->GetHistory()->Undo());
    Pump();
    EXPECT_EQ(typed[0], engineLevel()) << "Undo gives back the level typed first";
    EXPECT_EQ("-40.0", master->LevelLabel().GetText());
    ASSERT_EQ(S_OK, doc->GetHistory()->Redo());
    Pump();
    EXPECT_EQ(typed[1], engineLevel());
    EXPECT_EQ("-3.0", master->LevelLabel().GetText());
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// A level typed into a track strip is still the level the strip shows when its window comes back
// to the front after another: the strips were built again reading the fader back cut down to the
// step below, so -39 dB typed showed -39.1, and -9 dB stood a step lower, where the arrow keys
// then went on from.
TEST_F(ProgramGestureTest, ALevelTypedIntoATrackStripStaysAsTypedWhenItsWindowComesBack)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CNyMultiTrackView* other = Drop(WriteWav24(scratch_.File("other.wav"), 8000, 8000, {0.5}), false);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, view);
    const auto bringBack = [&](CNyMultiTrackView* front) {
        frame_->MDIActivate(front->GetParentFrame());
        PumpUntil([&] { return ActiveView() == front; });
        ASSERT_EQ(front, ActiveView());
    };
    bringBack(view);
    CMixerView* mixer = MixerInSight(1);
    ASSERT_NE(mixer, nullptr);
    struct Case {
        std::initializer_list<WORD> keys;
        int level;
        const char* shown;
    };
    for (const Case& c : {Case{{VK_OEM_MINUS, '3', '9'}, 112, "-39.0"}, Case{{VK_OEM_MINUS, '9'}, 3548, "-9.0"}}) {
        SCOPED_TRACE(c.shown);
        CTrackStrip* strip = mixer->GetTrackStrip(0);
        ASSERT_NE(strip, nullptr);
        ASSERT_NO_FATAL_FAILURE(TypeIntoLevelLabel(mixer, strip->Part(CTrackStrip::kVolumeText)->ScreenRect(),
                                                   strip->VolumeLabel(), c.keys));
        ASSERT_EQ(c.shown, strip->VolumeLabel().GetText());
        const float typed = TrackVolume(doc, 0);

        bringBack(other);
        bringBack(view);
        strip = mixer->GetTrackStrip(0);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(typed, TrackVolume(doc, 0));
        EXPECT_EQ(c.level, strip->Fader().GetValue());
        EXPECT_EQ(c.shown, strip->VolumeLabel().GetText());
    }
    doc->SetModifiedFlag(FALSE);
    other->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    Pump();
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// A fader drag that another window cuts short (it takes the focus while the button is held) is a
// step of its own, as a release would make it: the track or master level stayed where the drag
// had left it with no step to undo, the document was not marked modified and the strip stayed
// pressed, so closing lost the level without asking.
TEST_F(ProgramGestureTest, AFaderDragCutShortByAnotherWindowIsAStepOfItsOwn)
{
    struct Case {
        const char* name;
        bool master;
    };
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CMixerView* mixer = MixerInSight(1);
    ASSERT_NE(mixer, nullptr);
    HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 120, 80, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (const Case& c : {Case{"track", false}, Case{"master", true}}) {
        SCOPED_TRACE(c.name);
        CMixerCtrl* strip = c.master ? static_cast<CMixerCtrl*>(mixer->GetMasterStrip()) : mixer->GetTrackStrip(0);
        ASSERT_NE(strip, nullptr);
        CSliderElement& fader = c.master ? mixer->GetMasterStrip()->Fader() : mixer->GetTrackStrip(0)->Fader();
        auto level = [&] { return c.master ? doc->GetMasterVolume() / 10000.0f : TrackVolume(doc, 0); };
        const size_t steps = kvtest::UndoNames(doc->GetHistory()).size();
        doc->SetModifiedFlag(FALSE);
        ::SetForegroundWindow(frame_->m_hWnd);
        mixer->GetParentFrame()->ShowWindow(SW_SHOW);
        Pump();

        const POINT knob = KnobOnScreen(mixer, fader);
        const POINT lower{knob.x, knob.y + 30};
        ::Sleep(::GetDoubleClickTime() + 50);
        kvtest::MouseDown(knob);
        Pump();
        kvtest::MouseMove(lower);
        PumpUntil([&] { return level() < 0.9f; });
        PumpUntil([] { return false; }, 100); // the moves of the drag all taken
        const float dragged = level();
        ASSERT_LT(dragged, 0.9f) << "the drag moved the level";

        ::SetForegroundWindow(other);
        ::SetFocus(other);
        Pump();
        kvtest::MouseUp(lower);
        PumpUntil([&] { return strip->GetPressedPart() < 0; }, 500);

        EXPECT_LT(strip->GetPressedPart(), 0) << "the strip let go";
        EXPECT_NEAR(dragged, level(), 2e-4) << "the level where the drag left it";
        ASSERT_EQ(steps + 1, kvtest::UndoNames(doc->GetHistory()).size()) << "the drag is a step";
        EXPECT_TRUE(doc->IsModified());
        ASSERT_EQ(S_OK, doc->GetHistory()->Undo());
        EXPECT_FLOAT_EQ(1.0f, level()) << "Undo takes the drag back";
    }
    ::DestroyWindow(other);
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    Pump();
}

// "Delete All Points" from the point menu puts the track back to unity gain or the centre; the
// track's strip in the mixer went on showing the level or pan the points gave until the caret
// moved. Its slider is drawn as that of the other track, which has no points.
TEST_F(ProgramGestureTest, DeleteAllPointsShowsTheTracksOwnLevelAndPanInItsStrip)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    HWND area = ShowEnvelopes(view, doc);
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    CTrackStrip* plain = mixer->GetTrackStrip(1);
    ASSERT_TRUE(strip && plain);
    const auto drawnAlike = [&](CSliderElement& a, CSliderElement& b) {
        ::UpdateWindow(mixer->m_hWnd);
        const CRect ra = a.ScreenRect(), rb = b.ScreenRect();
        HDC dc = ::GetDC(mixer->m_hWnd);
        int differing = 0;
        for (int y = 0; y < ra.Height(); ++y)
            for (int x = 0; x < ra.Width(); ++x)
                differing += ::GetPixel(dc, ra.left + x, ra.top + y) != ::GetPixel(dc, rb.left + x, rb.top + y);
        ::ReleaseDC(mixer->m_hWnd, dc);
        return differing == 0;
    };
    struct Kind {
        int kind;
        float value;
    };
    for (Kind k : {Kind{0, 0.5f}, Kind{1, -0.6f}}) {
        SCOPED_TRACE(k.kind == 0 ? "volume" : "pan");
        const auto slider = [&](CTrackStrip* s) -> CSliderElement& {
            return k.kind == 0 ? s->Fader() : s->PanSlider();
        };
        POINT at{};
        ASSERT_TRUE(PutEnvelopePoint(view, area, mixer, k.kind, k.value, k.value, &at)) << "the track is hidden";
        ASSERT_EQ(int(k.value * 10000.0f), slider(strip).GetValue());

        ASSERT_TRUE(ChooseFromPointMenu(kvtest::ScreenPoint(area, at.x, at.y), IDC_DELETE_ALL_POINTS))
            << "no point menu came up";
        CEnvelopeEditor after;
        after.Load(view, 0, k.kind, 0, 16000);
        ASSERT_TRUE(after.Points().empty());

        EXPECT_EQ(k.kind == 0 ? 10000 : 0, slider(strip).GetValue());
        if (k.kind == 0) {
            EXPECT_EQ(plain->VolumeLabel().GetText(), strip->VolumeLabel().GetText());
        }
        EXPECT_TRUE(drawnAlike(slider(strip), slider(plain))) << "pixels of the two sliders";
    }
    doc->SetModifiedFlag(FALSE);
}

// A point of the volume or pan envelope dragged to another value with the mouse, then deleted
// from the point menu: the track's strip in the mixer shows the level or pan the track now has
// after each. It went on showing the old value until the caret moved, while the track played
// at the new one.
TEST_F(ProgramGestureTest, AnEnvelopePointDraggedOrDeletedShowsTheTracksNewLevelAndPanInItsStrip)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    HWND area = ShowEnvelopes(view, doc);
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    const RECT wave = view->GetTrackWaveRect(0);
    struct Kind {
        int kind;
        float value, draggedTo;
    };
    for (Kind k : {Kind{0, 0.5f, 1.2f}, Kind{1, -0.6f, 0.4f}}) {
        SCOPED_TRACE(k.kind == 0 ? "volume" : "pan");
        CSliderElement& slider = k.kind == 0 ? strip->Fader() : strip->PanSlider();
        // What the track plays at the caret, as the strip should show it.
        const auto level = [&] { return int(LevelStep(doc->GetTrackLevel(0, k.kind, view->GetSelectionEnd()))); };
        POINT at{};
        ASSERT_TRUE(PutEnvelopePoint(view, area, mixer, k.kind, k.value, k.draggedTo, &at)) << "the track is hidden";
        ASSERT_EQ(level(), slider.GetValue());

        // The drag's own loop takes the press, the move and the release from the queue.
        CEnvelopeEditor editor;
        editor.Load(view, 0, k.kind, 0, 16000);
        const POINT press = kvtest::ScreenPoint(area, at.x, at.y);
        const POINT to = kvtest::ScreenPoint(area, at.x, editor.ValueToY(wave, k.draggedTo));
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click with a press before
        INPUT drag[4] = {kvtest::MouseInput(press, MOUSEEVENTF_MOVE), kvtest::MouseInput(press, MOUSEEVENTF_LEFTDOWN),
                         kvtest::MouseInput(to, MOUSEEVENTF_MOVE), kvtest::MouseInput(to, MOUSEEVENTF_LEFTUP)};
        const size_t steps = kvtest::UndoNames(doc->GetHistory()).size();
        ::SendInput(4, drag, sizeof drag[0]);
        PumpUntil([&] { return kvtest::UndoNames(doc->GetHistory()).size() > steps; });
        ASSERT_EQ(steps + 1, kvtest::UndoNames(doc->GetHistory()).size()) << "the drag recorded a step";
        const int dragged = level();
        EXPECT_NEAR(int(k.draggedTo * 10000.0f), dragged, 400) << "the point went where the mouse took it";
        EXPECT_EQ(dragged, slider.GetValue()) << "the strip after the drag";
        if (k.kind == 0)
            EXPECT_EQ(LevelText(dragged), strip->VolumeLabel().GetText());

        ::Sleep(::GetDoubleClickTime() + 50);
        ASSERT_TRUE(ChooseFromPointMenu(to, IDC_DELETE_CURRENT_POINT)) << "no point menu came up";
        CEnvelopeEditor after;
        after.Load(view, 0, k.kind, 0, 16000);
        ASSERT_TRUE(after.Points().empty());
        EXPECT_EQ(k.kind == 0 ? 10000 : 0, slider.GetValue()) << "the strip after the delete";
        if (k.kind == 0)
            EXPECT_EQ(" 0.0", strip->VolumeLabel().GetText());
    }
    doc->SetModifiedFlag(FALSE);
}

// The lead track's fader dragged moves the tracks of its group, and their strips show it
// during the drag, after it and after Escape gave it up: they kept the knob and the text of
// the level before, until something else had the mixer drawn again.
TEST_F(ProgramGestureTest, AGroupMembersStripFollowsTheLeadsFader)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CTrackStrip* member = mixer->GetTrackStrip(0);
    CTrackStrip* lead = mixer->GetTrackStrip(1);
    ASSERT_TRUE(member && lead);
    const auto press = [&](CTrackStrip* strip, int part) { PressStripPart(mixer, strip, part); };
    if (doc->GetLeadTrack() != 1)
        press(lead, CTrackStrip::kLead);
    ASSERT_EQ(1, doc->GetLeadTrack());
    if (doc->GetTrackGroup(0) != doc->GetTrackGroup(1))
        press(member, CTrackStrip::kGroup);
    ASSERT_EQ(doc->GetTrackGroup(1), doc->GetTrackGroup(0)) << "the first track joined the lead's group";
    ASSERT_TRUE(doc->IsGroupingOn());

    // What the member's strip shows against what its track holds, and its fader as drawn
    // against the lead's (the same level: the same pixels).
    const auto shows = [&](const char* when) {
        SCOPED_TRACE(when);
        const float level = TrackVolume(doc, 0);
        EXPECT_FLOAT_EQ(TrackVolume(doc, 1), level);
        EXPECT_EQ(int(level * 10000.0f), member->Fader().GetValue());
        EXPECT_EQ(lead->VolumeLabel().GetText(), member->VolumeLabel().GetText());
        ::UpdateWindow(mixer->m_hWnd);
        const CRect a = member->Fader().ScreenRect(), b = lead->Fader().ScreenRect();
        HDC dc = ::GetDC(mixer->m_hWnd);
        int differing = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                differing += ::GetPixel(dc, a.left + x, a.top + y) != ::GetPixel(dc, b.left + x, b.top + y);
        ::ReleaseDC(mixer->m_hWnd, dc);
        EXPECT_EQ(0, differing) << "pixels of the two faders";
    };
    CSliderElement& fader = lead->Fader();
    RECT r{};
    fader.GetRect(&r);
    const POINT centre = fader.KnobCentre();
    const POINT knob =
        kvtest::ScreenPoint(mixer->m_hWnd, r.left + fader.OffsetX() + centre.x, r.top + fader.OffsetY() + 9 + centre.y);
    ::Sleep(::GetDoubleClickTime() + 50);
    kvtest::MouseDown(knob);
    Pump();
    kvtest::MouseMove(POINT{knob.x, knob.y + 30});
    PumpUntil([&] { return TrackVolume(doc, 0) < 0.9f; });
    ASSERT_LT(TrackVolume(doc, 0), 0.9f) << "the member followed the lead";
    shows("while the button is held");
    kvtest::MouseMove(POINT{knob.x, knob.y + 40});
    kvtest::MouseUp(POINT{knob.x, knob.y + 40});
    PumpUntil([&] { return lead->GetPressedPart() < 0; });
    shows("after the release");
    const float dragged = TrackVolume(doc, 0);

    ::Sleep(::GetDoubleClickTime() + 50);
    const POINT moved{knob.x, knob.y + 40};
    kvtest::MouseDown(moved);
    Pump();
    kvtest::MouseMove(POINT{moved.x, moved.y + 30});
    PumpUntil([&] { return TrackVolume(doc, 0) < dragged - 0.05f; });
    ASSERT_LT(TrackVolume(doc, 0), dragged - 0.05f);
    kvtest::PressKey(VK_ESCAPE);
    PumpUntil([&] { return lead->GetPressedPart() < 0; });
    kvtest::MouseUp(POINT{moved.x, moved.y + 30});
    Pump();
    EXPECT_FLOAT_EQ(dragged, TrackVolume(doc, 0)) << "Escape gave the drag up";
    shows("after Escape");
    doc->SetModifiedFlag(FALSE);
}

// The lead track is the one its strip lit "Lead", wherever deletions move it: the document
// held it by index only, so a track deleted before it handed the lead to its neighbour, and a
// deleted lead left an index past the last track, whose "group" (-1) a Group press then gave
// every pressed track: they muted together but their faders did not, and were saved so.
TEST_F(ProgramGestureTest, TheLeadStaysWithItsTrackWhenTracksAreDeleted)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    const auto press = [&](int track, int part) { PressStripPart(mixer, mixer->GetTrackStrip(track), part); };
    const auto tracks = [&](int count) {
        PumpUntil([&] { return doc->GetTrackCount() == count && mixer->GetTrackStripCount() == count; });
        ASSERT_EQ(count, doc->GetTrackCount());
        ASSERT_EQ(count, mixer->GetTrackStripCount());
    };
    // Only the track chosen, then Delete Track from the menu.
    const auto deleteTrack = [&](int track, int left) {
        for (int i = 0; i < doc->GetTrackCount(); ++i)
            doc->GetSelection()->SetTrackSelected(i, i == track);
        Command(view, ID_DELETE_TRACK);
        tracks(left);
    };
    Command(view, ID_ADD_MONO_TRACK);
    tracks(3);
    press(2, CTrackStrip::kLead);
    ASSERT_EQ(2, doc->GetLeadTrack());
    const LONG leadId = doc->GetTrackId(2);

    deleteTrack(0, 2);
    EXPECT_EQ(leadId, doc->GetTrackId(doc->GetLeadTrack())) << "a deletion before the lead keeps it on its track";
    Command(frame_, ID_EDIT_UNDO);
    tracks(3);
    EXPECT_EQ(2, doc->GetLeadTrack());

    deleteTrack(2, 2);
    EXPECT_EQ(1, doc->GetLeadTrack()) << "the last track leads when the lead was deleted";
    press(0, CTrackStrip::kGroup);
    EXPECT_GT(doc->GetTrackGroup(0), 0);
    EXPECT_EQ(doc->GetTrackGroup(1), doc->GetTrackGroup(0)) << "Group joined the track that leads now";
    Command(frame_, ID_EDIT_UNDO);
    tracks(3);
    EXPECT_EQ(leadId, doc->GetTrackId(doc->GetLeadTrack())) << "Undo gives the lead back to its track";
    doc->SetModifiedFlag(FALSE);
}

// Tracks the user adds to a new document are each in a group of their own: they were all made
// in group 0, so that Mute on one muted them all and Solo was refused, while their faders moved
// alone; joined to the lead's group they move together.
TEST_F(ProgramGestureTest, AddedTracksAreGroupedOnlyWhenJoined)
{
    Command(frame_, ID_FILE_NEW);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    Command(view, ID_ADD_MONO_TRACK);
    Command(view, ID_ADD_MONO_TRACK);
    ASSERT_EQ(3, doc->GetTrackCount());
    CMixerView* mixer = MixerInSight(3);
    ASSERT_NE(mixer, nullptr) << "the mixer with 3 strips";
    const auto press = [&](int track, int part) { PressStripPart(mixer, mixer->GetTrackStrip(track), part); };
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(doc->GetTrackGroup(i), 0) << "track " << i;

    ExpectMuteAndSoloOfTheirOwn(mixer, doc, 1, 2);
    press(2, CTrackStrip::kSolo);

    // The first track leads; the second joins it.
    ASSERT_EQ(0, doc->GetLeadTrack());
    press(1, CTrackStrip::kGroup);
    EXPECT_GT(doc->GetTrackGroup(1), 0);
    EXPECT_EQ(doc->GetTrackGroup(0), doc->GetTrackGroup(1));
    EXPECT_NE(doc->GetTrackGroup(0), doc->GetTrackGroup(2));
    press(0, CTrackStrip::kMute);
    EXPECT_TRUE(doc->GetTrackFlag(1, kMtFlagMute)) << "the joined track follows";
    EXPECT_FALSE(doc->GetTrackFlag(2, kMtFlagMute));
    doc->SetModifiedFlag(FALSE);
}

// A stereo file imported comes in as a left and a right track, each panned to its side and in a
// group of its own. A Redo of the import put both back in the group a new track has before it
// gets one (0): Mute on one muted the other and Solo was refused.
TEST_F(ProgramGestureTest, AStereoFileImportedKeepsItsPanAndGroupsThroughUndoAndRedo)
{
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_TRUE(doc->ImportFiles({WriteWav24(scratch_.File("stereo.wav"), 8000, 8000, {0.25, 0.5})}));
    const auto expectSplit = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(3, doc->GetTrackCount());
        float left = 0, right = 0;
        doc->GetTrack(1)->GetPan(&left);
        doc->GetTrack(2)->GetPan(&right);
        EXPECT_EQ(-1.0f, left);
        EXPECT_EQ(1.0f, right);
        ExpectGroupsOfTheirOwn(doc);
    };
    expectSplit("imported");
    Command(frame_, ID_EDIT_UNDO);
    ASSERT_EQ(1, doc->GetTrackCount());
    Command(frame_, ID_EDIT_REDO);
    expectSplit("redone");
    doc->SetModifiedFlag(FALSE);
}

// A 5.1 file imported into a 5.1 song comes in as six mono tracks, each placed at its speaker and
// in a group of its own, and stays so through Undo and Redo of the import.
TEST_F(ProgramGestureTest, AFivePointOneFileImportedKeepsItsSpeakersAndGroupsThroughUndoAndRedo)
{
    CNyMultiTrackView* view =
        Drop(WriteWav24(scratch_.File("tone.wav"), 8000, 16000, {0.25}), true, /*documentType=*/1);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_TRUE(doc->IsMultichannel());
    ASSERT_TRUE(
        doc->ImportFiles({WriteWav24(scratch_.File("six.wav"), 8000, 8000, {0.125, 0.25, 0.375, 0.5, 0.625, 0.75})}));
    const auto expectPlaced = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(7, doc->GetTrackCount());
        struct {
            float pan, frontRear;
            DWORD mask;
        } const places[] = {{-1, 1, 0}, {1, 1, 0}, {0, 0, 4}, {0, 0, 8}, {-1, -1, 0}, {1, -1, 0}};
        for (int c = 0; c < 6; ++c) {
            IMtTrack* track = doc->GetTrack(c + 1);
            float pan = 9, frontRear = 9, centre = 9, lfe = 9;
            DWORD mask = 99;
            track->GetPan(&pan);
            track->GetFrontRearPan(&frontRear);
            track->GetSpeakerMask(&mask);
            track->GetCenterLevel(&centre);
            track->GetLfeLevel(&lfe);
            EXPECT_EQ(places[c].pan, pan) << "channel " << c;
            EXPECT_EQ(places[c].frontRear, frontRear) << "channel " << c;
            EXPECT_EQ(places[c].mask, mask) << "channel " << c;
            EXPECT_EQ(1.0f, centre) << "channel " << c;
            EXPECT_EQ(1.0f, lfe) << "channel " << c;
        }
        ExpectGroupsOfTheirOwn(doc);
    };
    expectPlaced("imported");
    Command(frame_, ID_EDIT_UNDO);
    ASSERT_EQ(1, doc->GetTrackCount());
    Command(frame_, ID_EDIT_REDO);
    expectPlaced("redone");
    Command(frame_, ID_EDIT_UNDO);
    Command(frame_, ID_EDIT_REDO);
    expectPlaced("redone twice");
    doc->SetModifiedFlag(FALSE);
}

// Group numbers count within one document: a track pasted from another document took the
// number its source had there, joining whatever track of this document had it, so Mute on
// that track muted the pasted one too and Solo was refused.
TEST_F(ProgramGestureTest, ATrackPastedFromAnotherDocumentJoinsNoGroupOfIt)
{
    CNyMultiTrackView* source = Drop(WriteWav24(scratch_.File("source.wav"), 8000, 16000, {0.25}), false);
    ASSERT_NE(source, nullptr);
    CNyMultiTrackDoc* from = source->GetMultiTrackDoc();
    Command(source, ID_EDIT_SELECT_ALL);
    Command(frame_, ID_EDIT_COPY);
    CNyMultiTrackView* view = Drop(WriteWav24(scratch_.File("target.wav"), 8000, 16000, {0.5}), false);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_NE(doc, from);
    Command(view, ID_ADD_MONO_TRACK);
    ASSERT_EQ(2, doc->GetTrackCount());
    ASSERT_EQ(from->GetTrackGroup(0), doc->GetTrackGroup(0)) << "the clash needs equal numbers";
    Command(frame_, ID_EDIT_PASTE);
    ASSERT_EQ(2, doc->GetTrackCount());
    ASSERT_GT(doc->GetTrackExtent(1, 0), 0) << "pasted into the added track";
    EXPECT_GT(doc->GetTrackGroup(1), 0);
    EXPECT_NE(doc->GetTrackGroup(0), doc->GetTrackGroup(1));

    CMixerView* mixer = MixerInSight(2);
    ASSERT_NE(mixer, nullptr) << "the mixer with 2 strips";
    ExpectMuteAndSoloOfTheirOwn(mixer, doc, 0, 1);
    doc->SetModifiedFlag(FALSE);
    from->SetModifiedFlag(FALSE);
}

// The focus rectangle of the mixer's small buttons (lead, group, the input's and master's)
// stands 4 pixels around them: a click elsewhere left its dotted lines behind, and a click on
// one that changed nothing else showed no focus at all. What a click leaves on the screen is
// what the mixer draws afresh.
TEST_F(ProgramGestureTest, TheMixersFocusRectangleMovesWithTheClicksLeavingNoTrace)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    const int leadIndex = doc->GetLeadTrack();
    ASSERT_TRUE(leadIndex == 0 || leadIndex == 1);
    CTrackStrip* lead = mixer->GetTrackStrip(leadIndex);
    CTrackStrip* other = mixer->GetTrackStrip(1 - leadIndex);
    ASSERT_TRUE(lead && other);
    const auto click = [&](CTrackStrip* strip, int part) {
        const CPoint at = strip->Part(part)->ScreenRect().CenterPoint();
        ::Sleep(::GetDoubleClickTime() + 50);
        kvtest::Click(kvtest::ScreenPoint(mixer->m_hWnd, at.x, at.y));
        PumpUntil([&] { return strip->GetPressedPart() < 0 && strip->GetFocusedPart() == part; });
        ::UpdateWindow(mixer->m_hWnd);
    };
    // The pixels around a part as they stand, and as a full redraw of the mixer gives them.
    const auto ring = [&](CTrackStrip* strip, int part) {
        CRect r = strip->Part(part)->ScreenRect();
        r.InflateRect(6, 6);
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(mixer->m_hWnd);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(mixer->m_hWnd, dc);
        return pixels;
    };

    // The focus goes from one part to another with a click that changes nothing else: the
    // lead's own Lead and Group buttons do nothing.
    const auto moveFocus = [&](CTrackStrip* fromStrip, int from, CTrackStrip* toStrip, int to) {
        click(toStrip, to);
        const std::vector<COLORREF> left = ring(fromStrip, from), reached = ring(toStrip, to);
        ::RedrawWindow(mixer->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_TRUE(left == ring(fromStrip, from)) << "the focus left behind";
        EXPECT_TRUE(reached == ring(toStrip, to)) << "the focus not drawn where it went";
    };
    click(other, CTrackStrip::kGroup); // joins the lead's group: the whole mixer is drawn again
    ASSERT_EQ(doc->GetTrackGroup(leadIndex), doc->GetTrackGroup(1 - leadIndex));
    {
        SCOPED_TRACE("to another strip");
        moveFocus(other, CTrackStrip::kGroup, lead, CTrackStrip::kLead);
    }
    {
        SCOPED_TRACE("within the strip");
        moveFocus(lead, CTrackStrip::kLead, lead, CTrackStrip::kGroup);
    }
    EXPECT_EQ(leadIndex, doc->GetLeadTrack());
    EXPECT_EQ(doc->GetTrackGroup(leadIndex), doc->GetTrackGroup(1 - leadIndex));
    doc->SetModifiedFlag(FALSE);
}

// The test's machine has no sound device: while one of these lives, previews play into a
// renderer that takes what it is given.
struct PreviewToTestRenderer {
    PreviewToTestRenderer() { SetPreviewRendererFactory(&Make); }
    ~PreviewToTestRenderer() { SetPreviewRendererFactory(nullptr); }
    static HRESULT Make(IBaseFilter** renderer)
    {
        kvtest::TestRenderer* made = kvtest::TestRenderer::New();
        *renderer = made;
        return made ? S_OK : E_OUTOFMEMORY;
    }
};

// While the fade preview runs the mode's window greys what the mode then refuses, as its menu
// does: the buttons stayed lit and did nothing (Cancel and Execute left the mode on, a shape
// button showed a direction or curve the handles did not take), also after the sound had
// ended, since the preview runs until it is stopped. Stopped, by its button or by Space, they
// come back.
TEST_F(ProgramGestureTest, TheFadeWindowGreysTheModesCommandsWhileThePreviewRuns)
{
    const PreviewToTestRenderer renderer;
    CNyMultiTrackView* view = DropTone();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CSelectionModel* selection = doc->GetSelection();
    selection->SetTrackSelected(-1, FALSE);
    ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
    selection->SetSelection(0, 8000, TRUE);
    Command(view, ID_FADE_IN_OUT_MODE);
    ASSERT_EQ(1, view->GetEditMode());
    CWnd* panel = frame_->GetAuxWindowB();
    ASSERT_TRUE(panel && ::IsWindowVisible(panel->m_hWnd));
    const HWND window = panel->m_hWnd;
    auto click = [&](int id) { ::SendMessageA(::GetDlgItem(window, id), BM_CLICK, 0, 0); };
    const int refused[] = {ID_HANDLE_EXECUTE,  ID_HANDLE_CANCEL, ID_HANDLE_RESET, ID_HANDLE_FADE_IN,
                           ID_HANDLE_FADE_OUT, ID_HANDLE_SINE,   ID_HANDLE_LINEAR};
    auto lit = [&](bool want) {
        for (int id : refused)
            EXPECT_EQ(want, ::IsWindowEnabled(::GetDlgItem(window, id)) != FALSE) << id;
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, ID_HANDLE_PREVIEW)));
    };
    lit(true);

    click(ID_HANDLE_PREVIEW);
    Pump();
    ASSERT_TRUE(doc->IsPreviewPlaying()) << (boxes_.empty() ? "" : boxes_.front());
    lit(false);
    click(ID_HANDLE_PREVIEW);
    Pump();
    ASSERT_FALSE(doc->IsPreviewPlaying());
    lit(true);

    // Space in the view starts and stops the preview as well.
    Command(view, ID_TRANSPORT_PLAY);
    Pump();
    ASSERT_TRUE(doc->IsPreviewPlaying());
    lit(false);
    Command(view, ID_TRANSPORT_PLAY);
    Pump();
    ASSERT_FALSE(doc->IsPreviewPlaying());
    lit(true);

    click(ID_HANDLE_FADE_OUT);
    int direction = 0, curve = 0;
    doc->GetFadeMode(&direction, &curve);
    EXPECT_EQ(ID_HANDLE_FADE_OUT, direction);
    click(ID_HANDLE_CANCEL);
    Pump();
    EXPECT_EQ(0, view->GetEditMode());
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// The name box that M opens over a new cue, left with Escape or Enter, gives the keys back to the
// track view: the next M adds the next cue. Hidden, the box handed the focus to the track area,
// which takes no keys, so M, the arrows and Space did nothing until a click into the track.
TEST_F(ProgramGestureTest, KeysGoToTheViewAgainWhenANewCuesNameBoxIsLeft)
{
    CNyMultiTrackView* view = DropToneInRoom();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    const RECT wave = view->GetTrackWaveRect(0);
    const POINT at =
        kvtest::ScreenPoint(area, wave.left + (wave.right - wave.left) / 3, wave.top + (wave.bottom - wave.top) / 6);
    ASSERT_EQ(area, ::WindowFromPoint(at)) << "the track is hidden";
    kvtest::Click(at);
    RunUntil([&] { return ::GetFocus() == view->m_hWnd; }, 3000);
    ASSERT_EQ(::GetFocus(), view->m_hWnd) << "a click into the track gives it the keys";
    const auto nameBox = [] {
        IInPlaceEditHost* host = GetInPlaceEditHost();
        CWnd* edit = host ? host->GetInPlaceEdit() : nullptr;
        return edit && edit->m_hWnd && ::IsWindowVisible(edit->m_hWnd) ? edit->m_hWnd : HWND(nullptr);
    };
    const auto cues = [&] { return doc->GetLabels().GetCount(1); };
    for (WORD leave : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
        SCOPED_TRACE(leave == VK_ESCAPE ? "after Escape" : "after Enter");
        const int before = cues();
        kvtest::PressKey('M');
        RunUntil([&] { return cues() > before && nameBox(); }, 3000);
        ASSERT_EQ(cues(), before + 1) << "M adds a cue";
        ASSERT_NE(nameBox(), nullptr) << "M opens the new cue's name box";
        kvtest::PressKey(leave);
        RunUntil([&] { return !nameBox(); }, 3000);
        ASSERT_EQ(nameBox(), nullptr) << "the key leaves the name box";
    }
    const int before = cues();
    kvtest::PressKey('M');
    RunUntil([&] { return cues() > before; }, 3000);
    EXPECT_EQ(cues(), before + 1) << "M after the name box was left with Enter";
    if (IInPlaceEditHost* host = GetInPlaceEditHost())
        host->EndInPlaceEdit();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
}

// Another document window brought forward stops the fade preview of the window in the mode;
// its tool window kept the preview's greyed Execute, Cancel and shape buttons, also when the
// window in the mode came back, though its menu offered them again.
TEST_F(ProgramGestureTest, TheFadeWindowLightsItsCommandsAgainWhenAnotherWindowStopsThePreview)
{
    const PreviewToTestRenderer renderer;
    CNyMultiTrackView* views[2] = {};
    for (int i = 0; i < 2; ++i) {
        views[i] = Drop(WriteWav24(scratch_.File("tone" + std::to_string(i) + ".wav"), 8000, 16000, {0.25}), false);
        ASSERT_NE(views[i], nullptr);
    }
    frame_->MDIActivate(views[0]->GetParentFrame());
    Pump();
    ASSERT_EQ(views[0], ActiveView());
    CNyMultiTrackDoc* doc = views[0]->GetMultiTrackDoc();
    CSelectionModel* selection = doc->GetSelection();
    selection->SetTrackSelected(-1, FALSE);
    ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
    selection->SetSelection(0, 8000, TRUE);
    Command(views[0], ID_FADE_IN_OUT_MODE);
    ASSERT_EQ(1, views[0]->GetEditMode());
    CWnd* panel = frame_->GetAuxWindowB();
    ASSERT_TRUE(panel && ::IsWindowVisible(panel->m_hWnd));
    const HWND window = panel->m_hWnd;
    auto lit = [&](bool want) {
        for (int id : {ID_HANDLE_EXECUTE, ID_HANDLE_CANCEL, ID_HANDLE_RESET, ID_HANDLE_FADE_IN, ID_HANDLE_FADE_OUT,
                       ID_HANDLE_SINE, ID_HANDLE_LINEAR})
            EXPECT_EQ(want, ::IsWindowEnabled(::GetDlgItem(window, id)) != FALSE) << id;
    };
    ::SendMessageA(::GetDlgItem(window, ID_HANDLE_PREVIEW), BM_CLICK, 0, 0);
    Pump();
    ASSERT_TRUE(doc->IsPreviewPlaying()) << (boxes_.empty() ? "" : boxes_.front());
    lit(false);

    // The other window brought forward by a click on a part of it that shows.
    CWnd* other = views[1]->GetParentFrame();
    RECT rect{};
    other->GetWindowRect(&rect);
    const POINT at{rect.right - 8, rect.bottom - 8};
    ASSERT_TRUE(::IsChild(other->m_hWnd, ::WindowFromPoint(at))) << "the other window shows at its corner";
    kvtest::Click(at);
    PumpUntil([&] { return ActiveView() == views[1]; });
    ASSERT_EQ(views[1], ActiveView());
    EXPECT_FALSE(doc->IsPreviewPlaying());
    {
        SCOPED_TRACE("the other window in front");
        lit(true);
    }
    frame_->MDIActivate(views[0]->GetParentFrame());
    Pump();
    ASSERT_EQ(views[0], ActiveView());
    {
        SCOPED_TRACE("the window in the mode back in front");
        lit(true);
    }
    ::SendMessageA(::GetDlgItem(window, ID_HANDLE_CANCEL), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(0, views[0]->GetEditMode());
    for (CNyMultiTrackView* view : views) {
        view->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
        view->GetParentFrame()->SendMessage(WM_CLOSE);
    }
    Pump();
}

// Two windows in the same handle mode share its tool window, which the later one took. Leaving
// the mode in the earlier window hid it all the same, so that the other window, still in its
// mode, had no tool window left to execute or cancel it with.
TEST_F(ProgramGestureTest, LeavingAModeInOneWindowLeavesTheToolWindowToAnotherStillInIt)
{
    for (UINT mode : {UINT(ID_FADE_IN_OUT_MODE), UINT(ID_ENVELOPE_MODE)}) {
        SCOPED_TRACE(mode);
        CNyMultiTrackView* views[2] = {};
        for (int i = 0; i < 2; ++i) {
            views[i] = Drop(WriteWav24(scratch_.File("tone" + std::to_string(i) + ".wav"), 8000, 16000, {0.25}), false);
            ASSERT_NE(views[i], nullptr);
            CSelectionModel* selection = views[i]->GetMultiTrackDoc()->GetSelection();
            selection->SetTrackSelected(-1, FALSE);
            ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
            Command(views[i], mode);
            Pump();
            ASSERT_NE(0, views[i]->GetEditMode());
        }
        CWnd* panel = mode == ID_ENVELOPE_MODE ? frame_->GetAuxWindowA() : frame_->GetAuxWindowB();
        ASSERT_TRUE(panel && ::IsWindowVisible(panel->m_hWnd));

        // Back in the first window, its mode cancelled from its menu.
        frame_->MDIActivate(views[0]->GetParentFrame());
        Pump();
        ASSERT_EQ(views[0], ActiveView());
        Command(views[0], ID_HANDLE_CANCEL);
        Pump();
        EXPECT_EQ(0, views[0]->GetEditMode());
        ASSERT_NE(0, views[1]->GetEditMode());
        EXPECT_TRUE(::IsWindowVisible(panel->m_hWnd)) << "the second window's mode lost its tool window";

        // Its Cancel button still ends the second window's mode.
        ::SendMessageA(::GetDlgItem(panel->m_hWnd, ID_HANDLE_CANCEL), BM_CLICK, 0, 0);
        Pump();
        EXPECT_EQ(0, views[1]->GetEditMode());
        EXPECT_FALSE(::IsWindowVisible(panel->m_hWnd));
        for (CNyMultiTrackView* view : views) {
            view->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
            view->GetParentFrame()->SendMessage(WM_CLOSE);
        }
        Pump();
    }
}

// One window in the envelope mode behind another in the fade mode: the envelope tool window's
// Cancel ended the mode of the window behind and put up the normal menu bar, though the window
// in front was still in the fade mode (its Execute, Cancel and shape commands gone from the bar).
TEST_F(ProgramGestureTest, AModeEndedFromItsToolWindowBehindLeavesTheMenuBarToTheWindowInFront)
{
    CNyMultiTrackView* views[2] = {};
    const UINT modes[2] = {ID_ENVELOPE_MODE, ID_FADE_IN_OUT_MODE};
    for (int i = 0; i < 2; ++i) {
        views[i] = Drop(WriteWav24(scratch_.File("tone" + std::to_string(i) + ".wav"), 8000, 16000, {0.25}), false);
        ASSERT_NE(views[i], nullptr);
        CSelectionModel* selection = views[i]->GetMultiTrackDoc()->GetSelection();
        selection->SetTrackSelected(-1, FALSE);
        ASSERT_EQ(S_OK, selection->SetTrackSelected(0, TRUE));
        Command(views[i], modes[i]);
        Pump();
    }
    ASSERT_EQ(2, views[0]->GetEditMode());
    ASSERT_EQ(1, views[1]->GetEditMode());
    ASSERT_EQ(views[1], ActiveView());
    ASSERT_EQ(app_.GetKeptMenu(1), ::GetMenu(frame_->m_hWnd));
    CWnd* envelopeWindow = frame_->GetAuxWindowA();
    ASSERT_TRUE(envelopeWindow && ::IsWindowVisible(envelopeWindow->m_hWnd));

    ::SendMessageA(::GetDlgItem(envelopeWindow->m_hWnd, ID_HANDLE_CANCEL), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(0, views[0]->GetEditMode());
    EXPECT_EQ(1, views[1]->GetEditMode());
    EXPECT_EQ(views[1], ActiveView());
    EXPECT_EQ(app_.GetKeptMenu(1), ::GetMenu(frame_->m_hWnd)) << "the bar of the fade mode in front";

    // Ended in front, the normal bar comes back.
    Command(views[1], ID_HANDLE_CANCEL);
    Pump();
    EXPECT_EQ(0, views[1]->GetEditMode());
    EXPECT_EQ(app_.GetKeptMenu(0), ::GetMenu(frame_->m_hWnd));
    for (CNyMultiTrackView* view : views) {
        view->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
        view->GetParentFrame()->SendMessage(WM_CLOSE);
    }
    Pump();
}

} // namespace

// Each header button of a track shows its tip when the pointer comes onto it in one move and
// rests there: the pane installs a button's tool only as the pointer reaches it, after the tip
// has already seen that move. The tip stands below the pointer and goes when it leaves.
TEST_F(ProgramGestureTest, AHeaderButtonReachedInOneMoveShowsItsTipBelowThePointer)
{
    CNyMultiTrackView* view = DropToneInRoom();
    ASSERT_NE(view, nullptr);
    HWND header = ::GetDlgItem(view->m_hWnd, kChildTrackHeader);
    ASSERT_NE(header, nullptr);
    const RECT track = view->GetTrackRect(0);
    const POINT away = kvtest::ScreenPoint(header, 60, track.top + 30); // on the name: no tip
    struct Button {
        int x;
        const char* tip;
    };
    for (const Button& button :
         {Button{93, "Mute"}, Button{113, "Solo"}, Button{133, "Record"}, Button{5, "Stretch Track Height"}}) {
        kvtest::MouseMove(away);
        RunUntil([] { return false; }, 200);
        ASSERT_EQ(TipWindow::GetVisibleTip(), nullptr) << "the tip goes when the pointer leaves";
        const POINT at = kvtest::ScreenPoint(header, button.x + 4, track.top + 5 + 4);
        kvtest::MouseMove(at);
        RunUntil([] { return TipWindow::GetVisibleTip() != nullptr; }, 3000);
        TipWindow* tip = TipWindow::GetVisibleTip();
        ASSERT_NE(tip, nullptr) << button.tip;
        EXPECT_STREQ(tip->GetTipText(), button.tip);
        RECT r{};
        ::GetWindowRect(tip->m_hWnd, &r);
        EXPECT_EQ(r.left, at.x) << button.tip;
        EXPECT_EQ(r.top, at.y + ::GetSystemMetrics(SM_CYCURSOR) / 2 + 4) << button.tip;
    }
    kvtest::MouseMove(away);
    RunUntil([] { return TipWindow::GetVisibleTip() == nullptr; }, 1000);
    EXPECT_EQ(TipWindow::GetVisibleTip(), nullptr);
}

namespace {
// The text of the shown native tip whose current tool belongs to the window; "" when none shows.
std::string ShownPaneTip(HWND owner)
{
    struct Found {
        HWND owner;
        std::string text;
    } found{owner, ""};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& found = *reinterpret_cast<Found*>(data);
            char name[64] = "";
            ::GetClassNameA(window, name, sizeof name);
            if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0 || !::IsWindowVisible(window))
                return TRUE;
            std::vector<char> text(1024, '\0');
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.lpszText = text.data();
            if (!::SendMessageA(window, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) ||
                tool.hwnd != found.owner)
                return TRUE;
            tool.lpszText = text.data();
            ::SendMessageA(window, TTM_GETTEXTA, text.size(), reinterpret_cast<LPARAM>(&tool));
            found.text = text.data();
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.text;
}
} // namespace

// A mixer strip's buttons each show their tip when the pointer comes onto them in one move and
// rests: the strip registers a part's tool only as the pointer reaches the part.
TEST_F(ProgramGestureTest, AMixerButtonReachedInOneMoveShowsItsTip)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc); // two tracks: Solo takes part
    ASSERT_NE(mixer, nullptr);
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    const CRect fader = strip->Part(8)->ScreenRect();
    const POINT away = kvtest::ScreenPoint(mixer->m_hWnd, fader.CenterPoint().x, fader.bottom - 2); // no tip
    struct Button {
        int part;
        const char* tip;
    };
    for (const Button& button : {Button{4, "Mute"}, Button{5, "Solo"}, Button{6, "Record"}, Button{2, "Set lead track"},
                                 Button{0, "Stretch Track Height"}}) {
        kvtest::MouseMove(away);
        RunUntil([&] { return ShownPaneTip(mixer->m_hWnd).empty(); }, 1000);
        ASSERT_EQ(ShownPaneTip(mixer->m_hWnd), "") << "the tip goes when the pointer leaves";
        const CPoint centre = strip->Part(button.part)->ScreenRect().CenterPoint();
        kvtest::MouseMove(kvtest::ScreenPoint(mixer->m_hWnd, centre.x, centre.y));
        RunUntil([&] { return !ShownPaneTip(mixer->m_hWnd).empty(); }, 3000);
        EXPECT_EQ(ShownPaneTip(mixer->m_hWnd), button.tip);
    }
}

// The Controller's buttons show their tips to a pointer that comes onto them in one move and
// rests, before any press in the panel: the tips were made only by the first press.
TEST_F(ProgramGestureTest, TheControllersButtonsShowTheirTipsBeforeAnyPressInThePanel)
{
    ASSERT_NE(DropTone(), nullptr);
    CNyControlView* controller = frame_->GetControllerPane();
    ASSERT_NE(controller, nullptr);
    MakeRoom(controller->GetParentFrame()->m_hWnd);
    RunUntil([] { return false; }, 100);
    const POINT away = kvtest::ScreenPoint(controller->m_hWnd, 2, 2);
    struct Button {
        UINT id;
        const char* tip;
    };
    for (const Button& button : {Button{kBtnPlay, "Play"}, Button{kBtnStop, "Stop"}, Button{kBtnLoop, "Loop"},
                                 Button{kBtnNextMarker, "Next Marker"}}) {
        kvtest::MouseMove(away);
        RunUntil([&] { return ShownPaneTip(controller->m_hWnd).empty(); }, 1000);
        ASSERT_EQ(ShownPaneTip(controller->m_hWnd), "") << "the tip goes when the pointer leaves";
        const CPoint centre = controller->GetButtonRect(button.id).CenterPoint();
        kvtest::MouseMove(kvtest::ScreenPoint(controller->m_hWnd, centre.x, centre.y));
        RunUntil([&] { return !ShownPaneTip(controller->m_hWnd).empty(); }, 3000);
        EXPECT_EQ(ShownPaneTip(controller->m_hWnd), button.tip);
    }
}

// The grouping button in the view's top-left corner shows its tip to a pointer that comes onto
// it in one move and rests, before any press there: the tip was made only by the first press.
TEST_F(ProgramGestureTest, TheGroupingButtonShowsItsTipBeforeAnyPressOnIt)
{
    CNyMultiTrackView* view = DropToneInRoom();
    ASSERT_NE(view, nullptr);
    HWND corner = ::GetDlgItem(view->m_hWnd, kChildGroupButton);
    ASSERT_NE(corner, nullptr);
    RECT client{};
    ::GetClientRect(corner, &client);
    // The button stands 14 pixels in from the right and 2 up from the bottom.
    const CSize image = GetSkinImageSize(kSkinGroupBtn);
    const POINT at =
        kvtest::ScreenPoint(corner, client.right - 14 - image.cx / 8 / 2, client.bottom - 2 - image.cy / 2);
    kvtest::MouseMove(kvtest::ScreenPoint(corner, 4, 4));
    RunUntil([] { return false; }, 200);
    kvtest::MouseMove(at);
    RunUntil([] { return TipWindow::GetVisibleTip() != nullptr; }, 3000);
    TipWindow* tip = TipWindow::GetVisibleTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->GetTipText(), "Enable grouping for all tracks");
    kvtest::MouseMove(kvtest::ScreenPoint(corner, 4, 4));
    RunUntil([] { return TipWindow::GetVisibleTip() == nullptr; }, 1000);
    EXPECT_EQ(TipWindow::GetVisibleTip(), nullptr) << "the tip goes when the pointer leaves";
}

// Space on the lead track's own Lead and Group buttons does what a click there does: nothing.
// Space on its Group button gave the lead a group of its own, so the tracks that had joined it
// no longer moved, muted or soloed with it.
TEST_F(ProgramGestureTest, SpaceOnTheLeadsOwnButtonsKeepsItsGroup)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    const int leadIndex = doc->GetLeadTrack();
    ASSERT_TRUE(leadIndex == 0 || leadIndex == 1);
    CTrackStrip* lead = mixer->GetTrackStrip(leadIndex);
    CTrackStrip* other = mixer->GetTrackStrip(1 - leadIndex);
    ASSERT_TRUE(lead && other);
    if (doc->GetTrackGroup(1 - leadIndex) != doc->GetTrackGroup(leadIndex))
        PressStripPart(mixer, other, CTrackStrip::kGroup);
    const int group = doc->GetTrackGroup(leadIndex);
    ASSERT_EQ(group, doc->GetTrackGroup(1 - leadIndex)) << "the other track joined the lead";

    for (int part : {CTrackStrip::kGroup, CTrackStrip::kLead}) {
        SCOPED_TRACE(part == CTrackStrip::kGroup ? "Group" : "Lead");
        // A click on the lead's own button takes the focus there and changes nothing.
        PressStripPart(mixer, lead, part);
        PumpUntil([&] { return lead->GetFocusedPart() == part; });
        ASSERT_EQ(part, lead->GetFocusedPart());
        ASSERT_EQ(group, doc->GetTrackGroup(leadIndex));
        kvtest::PressKey(VK_SPACE);
        RunUntil([] { return false; }, 300);
        EXPECT_EQ(leadIndex, doc->GetLeadTrack());
        EXPECT_EQ(group, doc->GetTrackGroup(leadIndex)) << "the lead kept its group";
        EXPECT_EQ(group, doc->GetTrackGroup(1 - leadIndex)) << "the other track is still with the lead";
    }
    doc->SetModifiedFlag(FALSE);
}

// The mixer shown by Alt+2 takes the focus with no strip chosen; Tab then chooses the first strip
// and walks on to a track's Mute, which Space presses: a track muted by keys alone. Tab did
// nothing there, nor any other key, until a click in the mixer.
TEST_F(ProgramGestureTest, TheMixerShownByItsKeyTakesTabToItsStripsWithoutAClick)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    mixer->GetParentFrame()->ShowWindow(SW_HIDE);
    view->SetFocus();
    RunUntil([] { return false; }, 100);
    ASSERT_EQ(view->m_hWnd, ::GetFocus());

    kvtest::KeyStrokes().Alt('2').Send();
    RunUntil([&] { return ::GetFocus() == mixer->m_hWnd; }, 2000);
    ASSERT_EQ(mixer->m_hWnd, ::GetFocus()) << "Alt+2 gives the mixer the focus";
    CTrackStrip* first = mixer->GetTrackStrip(0);
    ASSERT_NE(first, nullptr);
    for (int n = 0; n < 40 && first->GetFocusedPart() != CTrackStrip::kMute; ++n) {
        kvtest::PressKey(VK_TAB);
        RunUntil([] { return false; }, 30);
    }
    ASSERT_EQ(CTrackStrip::kMute, first->GetFocusedPart()) << "Tab never reached the first track's Mute";
    kvtest::PressKey(VK_SPACE);
    RunUntil([&] { return doc->GetTrackFlag(0, kMtFlagMute) != 0; }, 1000);
    EXPECT_TRUE(doc->GetTrackFlag(0, kMtFlagMute));
    EXPECT_FALSE(doc->GetTrackFlag(1, kMtFlagMute));
    doc->SetModifiedFlag(FALSE);
}

// A track renamed in the mixer shows its new name in the main window's track header at once:
// the header kept the old name until something else repainted it.
UINT g_renameKey = 0;
void CALLBACK AnswerRenameDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = ::FindWindowA("#32770", "Name");
    if (!dialog || !::IsWindowVisible(dialog) || ::GetForegroundWindow() != dialog)
        return;
    ::KillTimer(nullptr, timer);
    kvtest::KeyStrokes().Press({WORD(g_renameKey), WORD(g_renameKey), VK_RETURN}).Send();
}

TEST_F(ProgramGestureTest, ATrackRenamedInTheMixerShowsItsNewNameInTheTrackHeader)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    HWND header = ::GetDlgItem(view->m_hWnd, kChildTrackHeader);
    ASSERT_NE(header, nullptr);
    ::UpdateWindow(header);
    const auto shown = [&] {
        RECT r{};
        ::GetClientRect(header, &r);
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(header);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                pixels.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(header, dc);
        return pixels;
    };
    const std::vector<COLORREF> before = shown();
    const auto name = [&] {
        LabelRecord label{};
        doc->GetLabels().GetTrackLabel(0, &label);
        return std::string(label.name);
    };

    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    g_renameKey = 'Q';
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerRenameDialog);
    PressStripPart(mixer, strip, CTrackStrip::kName);
    RunUntil([&] { return name() == "qq"; }, 3000);
    ::KillTimer(nullptr, timer);
    ASSERT_EQ("qq", name()) << "the rename dialog did not take the name";
    RunUntil([] { return false; }, 200);
    ::UpdateWindow(header);
    const std::vector<COLORREF> after = shown();
    EXPECT_FALSE(after == before) << "the header still shows the old name";
    ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(after == shown()) << "the header showed other than its own full drawing";
    doc->SetModifiedFlag(FALSE);
}

// A group member's level stays within its fader's range whatever moves the lead's fader: a drag
// stops where a member would pass it, but Home, the arrow keys, the wheel and a double click
// took the lead on, and the member past +3.5 dB, louder than its strip (at its top) showed.
TEST_F(ProgramGestureTest, TheLeadsFaderMovedByKeysOrADoubleClickKeepsItsGroupInRange)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    const int leadIndex = doc->GetLeadTrack(), memberIndex = 1 - leadIndex;
    CTrackStrip* lead = mixer->GetTrackStrip(leadIndex);
    CTrackStrip* member = mixer->GetTrackStrip(memberIndex);
    ASSERT_TRUE(lead && member);
    if (doc->GetTrackGroup(memberIndex) == doc->GetTrackGroup(leadIndex))
        PressStripPart(mixer, member, CTrackStrip::kGroup);
    ASSERT_NE(doc->GetTrackGroup(memberIndex), doc->GetTrackGroup(leadIndex));
    // Apart: the member just below the top of its range, the lead well down.
    StripLevelTarget* target = mixer->GetLevelTarget();
    ASSERT_NE(target, nullptr);
    for (const auto& [track, level] : {std::pair<int, double>{memberIndex, 1.495}, {leadIndex, 0.5}}) {
        int minimum = 0, maximum = 0;
        target->BeginVolumeChange(track, &minimum, &maximum);
        target->SetTrackVolume(track, level);
        target->EndVolumeChange(track);
    }
    mixer->RefreshStripValues(-1);
    PressStripPart(mixer, member, CTrackStrip::kGroup);
    ASSERT_EQ(doc->GetTrackGroup(leadIndex), doc->GetTrackGroup(memberIndex)) << "joined";
    ASSERT_TRUE(doc->IsGroupingOn());
    const float memberBefore = TrackVolume(doc, memberIndex), leadBefore = TrackVolume(doc, leadIndex);
    ASSERT_NEAR(1.495f, memberBefore, 1e-4f);

    CSliderElement& fader = lead->Fader();
    const auto knob = [&] {
        RECT r{};
        fader.GetRect(&r);
        const POINT centre = fader.KnobCentre();
        return kvtest::ScreenPoint(mixer->m_hWnd, r.left + fader.OffsetX() + centre.x,
                                   r.top + fader.OffsetY() + 9 + centre.y);
    };
    struct Case {
        const char* name;
        int gesture; // 0 Home, 1 Up, 2 the wheel, 3 a double click
    };
    for (const Case& c : {Case{"Home", 0}, Case{"Up", 1}, Case{"wheel", 2}, Case{"double click", 3}}) {
        SCOPED_TRACE(c.name);
        ::Sleep(::GetDoubleClickTime() + 50);
        kvtest::Click(knob()); // the fader takes the keys
        PumpUntil([&] { return lead->GetPressedPart() < 0 && lead->GetFocusedPart() == CTrackStrip::kFader; });
        ASSERT_EQ(CTrackStrip::kFader, lead->GetFocusedPart());
        if (c.gesture == 0) {
            kvtest::PressKey(VK_HOME);
        } else if (c.gesture == 1) {
            kvtest::PressKey(VK_UP);
        } else if (c.gesture == 2) {
            INPUT input = kvtest::MouseInput(knob(), MOUSEEVENTF_WHEEL);
            input.mi.mouseData = DWORD(3 * WHEEL_DELTA);
            ::SendInput(1, &input, sizeof input);
        } else {
            ::Sleep(::GetDoubleClickTime() + 50);
            kvtest::Click(knob());
            kvtest::Click(knob());
        }
        PumpUntil([&] { return TrackVolume(doc, leadIndex) != leadBefore; });
        RunUntil([] { return false; }, 200);
        const float leadNow = TrackVolume(doc, leadIndex), memberNow = TrackVolume(doc, memberIndex);
        EXPECT_GT(leadNow, leadBefore) << "the lead went up";
        EXPECT_LE(memberNow, 1.5f + 1e-4f) << "the member within its fader's range";
        EXPECT_NEAR(memberNow - memberBefore, leadNow - leadBefore, 1e-3f) << "the group moved together";
        EXPECT_NEAR(leadNow * 10000.0f, fader.GetValue(), 1.5f) << "the lead's knob where its level is";
        EXPECT_NEAR(memberNow * 10000.0f, member->Fader().GetValue(), 1.5f) << "the member's too";
        Command(frame_, ID_EDIT_UNDO);
        PumpUntil([&] { return TrackVolume(doc, leadIndex) == leadBefore; });
        ASSERT_EQ(leadBefore, TrackVolume(doc, leadIndex));
        mixer->RefreshStripValues(-1);
    }
    doc->SetModifiedFlag(FALSE);
}

// The mixer's frame widened by a drag on its right edge, a few pixels at a time from inside the
// frame's sizing loop; released once the last step is done.
struct EdgeDrag {
    POINT from{};
    int steps = 0, step = 0, stride = 0;
    bool done = false;
};
EdgeDrag* g_edgeDrag = nullptr;

void CALLBACK WatchEdgeDrag(HWND, UINT, UINT_PTR timer, DWORD)
{
    EdgeDrag& drag = *g_edgeDrag;
    const POINT at{drag.from.x + drag.stride * drag.step, drag.from.y};
    if (drag.step < drag.steps) {
        ++drag.step;
        kvtest::MouseMove(POINT{at.x + drag.stride, at.y});
        return;
    }
    ::KillTimer(nullptr, timer);
    kvtest::MouseUp(at);
    drag.done = true;
}

// The mixer widened by a drag on its frame's edge draws the whole of its new width: the
// frame's edge stayed on the screen, over the strips and the empty room beside them, at every
// place it had passed on the way.
TEST_F(ProgramGestureTest, TheMixerWidenedByItsEdgeDrawsItsWholeNewWidth)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CWnd* frame = mixer->GetParentFrame();
    CRect before;
    frame->GetWindowRect(&before);
    CRect pane;
    mixer->GetWindowRect(&pane);
    EdgeDrag drag;
    // On the frame's right edge, beside the strips.
    drag.from = POINT{before.right - (before.right - pane.right) / 2 - 1, pane.top + pane.Height() / 2};
    ASSERT_EQ(HTRIGHT, frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(drag.from.x, drag.from.y)));
    drag.steps = 6;
    drag.stride = 25;
    ::Sleep(::GetDoubleClickTime() + 50);
    g_edgeDrag = &drag;
    // The frame sizes itself from the program's own message loop (its pre-translation).
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, WatchEdgeDrag);
    kvtest::MouseDown(drag.from);
    RunUntil([&] { return drag.done; }, 5000);
    ::KillTimer(nullptr, timer);
    g_edgeDrag = nullptr;
    RunUntil([] { return ::GetCapture() == nullptr; }, 2000);
    ASSERT_TRUE(drag.done);
    CRect after;
    frame->GetWindowRect(&after);
    ASSERT_GE(after.Width(), before.Width() + 100) << "the drag widened the mixer";

    RunUntil([] { return false; }, 200);
    ::UpdateWindow(mixer->m_hWnd);
    const std::vector<COLORREF> shown = Capture(mixer->m_hWnd);
    ::RedrawWindow(mixer->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::vector<COLORREF> drawn = Capture(mixer->m_hWnd);
    ASSERT_EQ(drawn.size(), shown.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += drawn[i] != shown[i];
    EXPECT_EQ(0u, differing) << "pixels the widened mixer left as they were";
    // Back to its width, over nothing that later tests look for.
    frame->SetWindowPos(nullptr, before.left, before.top, before.Width(), before.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
    doc->SetModifiedFlag(FALSE);
}

// A track collapsed or opened again in the mixer, by a click or by Space on its button, has its
// rows in the main window drawn at their new height at once (the amplitude zoom no longer
// applies to them): they stayed as they were until something else repainted the tracks.
TEST_F(ProgramGestureTest, ATrackCollapsedInTheMixerIsRedrawnInTheMainWindow)
{
    CNyMultiTrackDoc* doc = nullptr;
    CMixerView* mixer = PairInTheMixer(&doc);
    ASSERT_NE(mixer, nullptr);
    CNyMultiTrackView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 4; ++i)
        Command(view, kCmdZoomInAmplitude);
    HWND area = ::GetDlgItem(view->m_hWnd, kChildTrackArea);
    ::RedrawWindow(view->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    CTrackStrip* strip = mixer->GetTrackStrip(0);
    ASSERT_NE(strip, nullptr);
    const auto expectDrawn = [&](bool collapsed) {
        PumpUntil([&] { return (doc->GetTrackFlag(0, 32) != 0) == collapsed; });
        ASSERT_EQ(collapsed, doc->GetTrackFlag(0, 32) != 0);
        // The pointer off the button, so that no tip comes up between the two looks.
        kvtest::MouseMove(kvtest::ScreenPoint(mixer->m_hWnd, 4, 4));
        RunUntil([] { return TipWindow::GetVisibleTip() == nullptr; }, 1000);
        RunUntil([] { return false; }, 300);
        ::UpdateWindow(area);
        const std::vector<COLORREF> shown = Capture(area);
        ::InvalidateRect(area, nullptr, TRUE);
        ::UpdateWindow(area);
        const std::vector<COLORREF> drawn = Capture(area);
        ASSERT_EQ(drawn.size(), shown.size());
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            differing += drawn[i] != shown[i];
        // The blinking caret may differ: a column of the area's height.
        RECT client{};
        ::GetClientRect(area, &client);
        EXPECT_LE(differing, size_t(2 * client.bottom)) << "the track area as its full redraw draws it";
    };
    {
        SCOPED_TRACE("a click collapses");
        PressStripPart(mixer, strip, CTrackStrip::kCollapse);
        expectDrawn(true);
    }
    {
        SCOPED_TRACE("a click opens");
        PressStripPart(mixer, strip, CTrackStrip::kCollapse);
        expectDrawn(false);
    }
    {
        SCOPED_TRACE("Space collapses");
        ASSERT_EQ(CTrackStrip::kCollapse, strip->GetFocusedPart());
        kvtest::PressKey(VK_SPACE);
        expectDrawn(true);
    }
    doc->SetModifiedFlag(FALSE);
}
