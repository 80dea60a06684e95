// The Effects and Special menus of the program's document window as a user meets them: every
// item found in the main window's real menu, greyed or enabled as the menu shows it when its
// popups open, and chosen; the dialog it opens carries the item's name and its OK applies the
// effect to the selected tracks' range as one step that Undo takes back sample-exact, marking
// the document modified where it changed it.
#include "DialogScript.h"
#include "DocCommandIds.h"
#include "MainFrameIds.h"
#include "EffectIds.h"
#include "GeneratorIds.h"
#include "HistorySteps.h"
#include "ProgramFixture.h"
#include "resource.h"
#include "TempFilePaths.h"
#include "UnusableTempFolder.h"
#include "RealInput.h"
#include "ViewIds.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace fxtest;

namespace {

constexpr int64_t kFrom = 1000, kTo = 30000;

class EffectMenuTest : public ProgramTest {
protected:
    // File New with two tracks of `channels` channels, each a second of a tone with a little
    // noise and clicks; both tracks selected over frames kFrom to kTo.
    void TwoTrackDocument(WORD channels)
    {
        FileNew();
        doc_->GetTrack(0)->SetChannels(channels);
        main_->SendMessage(WM_COMMAND, channels == 1 ? ID_ADD_MONO_TRACK : ID_ADD_STEREO_TRACK, 0);
        ASSERT_EQ(2, doc_->GetTrackCount());
        uint32_t seed = 12345;
        for (int t = 0; t < 2; ++t) {
            std::vector<int16_t> samples(44100u * channels);
            for (size_t i = 0; i < samples.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                const double tone = std::sin(6.283185307 * (330.0 + 110.0 * t) * double(i / channels) / 44100 + i % channels);
                samples[i] = static_cast<int16_t>(9000.0 * tone + double((seed >> 16) % 200) - 100.0);
                // and a click every tenth of a second
                if ((i / channels) % 4410 == 2000)
                    samples[i] = 30000;
            }
            Fill(t, samples);
        }
        CSelectionModel* selection = doc_->GetSelection();
        selection->SetTrackSelected(-1, FALSE);
        selection->SetTrackSelected(0, TRUE);
        selection->SetTrackSelected(1, TRUE);
        selection->SetSelection(kFrom, kTo, TRUE);
        Pump();
    }

    // The track's level over the selected range, at 32 points.
    std::vector<float> Levels(int track)
    {
        ComRef<IMtEnvelopeSet> envelopes;
        EXPECT_EQ(S_OK, doc_->GetTrack(track)->QueryInterface(__uuidof(IMtEnvelopeSet), envelopes.OutVoid()));
        std::vector<float> levels(32);
        for (size_t i = 0; i < levels.size(); ++i)
            envelopes->GetValueAt(kMtEnvLevel, kFrom + (kTo - kFrom) * int64_t(i) / 31, &levels[i]);
        return levels;
    }
};

TEST_F(EffectMenuTest, EveryItemChosenFromTheMenuAppliesItsEffectAsOneStepThatUndoesSampleExact)
{
    // What becomes of the selected tracks' range: its frames changed, reversed, silent, its level
    // shaped (the frames kept), or nothing at all.
    enum Result { Changed, Reversed, Muted, Shaped, Nothing };
    struct Case {
        UINT id;
        WORD channels;
        int dialogControl; // a control of the dialog it opens; 0 for none
        const char* title; // the dialog's caption, the menu item's name
        const char* step;  // the step it records
        Result result;
        const char* preset = nullptr; // chosen before OK, where the last settings leave the sound as it is
        int tracks = 2;               // selected
    } cases[] = {
        {ID_EFFECT_GAIN, 2, IDC_EFFECT_TABS, "Gain", "Effect", Changed, "+6 dB"},
        {ID_EFFECT_DC_OFFSET, 2, IDC_EFFECT_TABS, "DC Offset", "Effect", Changed},
        {ID_EFFECT_NORMALIZE, 2, IDC_EFFECT_TABS, "Normalize", "Effect", Changed},
        {ID_EFFECT_REVERSE, 2, 0, "", "Effect", Reversed},
        {ID_EFFECT_SMOOTHING, 2, IDC_EFFECT_TABS, "Smoothing", "Effect", Changed},
        {ID_EFFECT_MUTE, 2, 0, "", "Effect", Muted},
        {ID_EFFECT_GRAPHIC_EQ10, 2, IDC_EFFECT_TABS, "10 band Graphic EQ", "Effect", Changed, "Rock"},
        {ID_EFFECT_PARAMETRIC_EQ, 2, IDC_EFFECT_TABS, "Parametric EQ", "Effect", Changed, "Presence"},
        {ID_EFFECT_FILTER, 2, IDC_EFFECT_TABS, "Filter", "Effect", Changed},
        {ID_EFFECT_COMPRESSOR, 2, IDC_EFFECT_TABS, "Compressor", "Effect", Changed},
        {ID_EFFECT_NOISE_GATE, 2, IDC_EFFECT_TABS, "Noise Gate", "Effect", Changed},
        {ID_EFFECT_HISS_NOISE, 2, IDC_EFFECT_TABS, "Hiss Noise", "Effect", Changed},
        {ID_EFFECT_HUM_NOISE, 2, IDC_EFFECT_TABS, "Hum Noise", "Effect", Changed},
        {ID_EFFECT_CRACKLE_NOISE, 2, IDC_EFFECT_TABS, "Crackle Noise", "Effect", Changed, "Strong"},
        {ID_EFFECT_GET_NOISE_PROFILE, 2, IDC_EFFECT_TABS, "Get Noise Profile", "", Nothing, nullptr, 1},
        {ID_EFFECT_REMOVE_NOISE, 2, IDC_EFFECT_TABS, "Remove Noise using Profile", "Effect", Changed, nullptr, 1},
        {ID_EFFECT_DELAY, 2, IDC_EFFECT_TABS, "Delay", "Effect", Changed},
        {ID_EFFECT_REVERB, 2, IDC_EFFECT_TABS, "Reverb", "Effect", Changed},
        {ID_EFFECT_PITCH_SHIFT, 2, IDC_EFFECT_TABS, "Pitch Shift", "Effect", Changed, "Octave up"},
        {ID_EFFECT_TIME_STRETCH, 2, IDC_EFFECT_TABS, "Time Stretch", "Effect", Changed, "Twice as long"},
        {ID_EFFECT_MODULATOR, 2, IDC_EFFECT_TABS, "Modulator", "Effect", Changed},
        {ID_EFFECT_LOFI, 2, IDC_EFFECT_TABS, "Lo-Fi", "Effect", Changed},
        {ID_MONO_TO_STEREO, 1, IDC_EFFECT_TABS, "Mono to Stereo", "Mixing", Changed, nullptr, 1},
        {ID_STEREO_TO_MONO, 2, IDC_EFFECT_TABS, "Stereo to Mono", "Mixing", Changed, nullptr, 1},
        {ID_REMOVE_VOCALS, 2, IDC_EFFECT_TABS, "Remove Vocals", "Effect", Changed, nullptr, 1},
        {ID_REVERSE_PHASE, 2, IDC_EFFECT_TABS, "Reverse Phase", "Effect", Changed, nullptr, 1},
        {ID_CHANNEL_NORMALIZE, 2, IDC_EFFECT_TABS, "Channel Normalize", "Effect", Changed, nullptr, 1},
        {ID_FADE_DIALOG, 2, 5139, nullptr, "Fade In/Out", Shaped},
        {ID_CROSSFADE, 2, 5124, nullptr, "Crossfade", Shaped},
    };
    for (const Case& c : cases) {
        TwoTrackDocument(c.channels);
        doc_->GetSelection()->SetTrackSelected(1, c.tracks == 2);
        std::string item;
        EXPECT_TRUE(OpenToItem(c.id, &item)) << c.id << " " << item << " is enabled";
        const std::vector<uint8_t> before[2] = {ReadTrackBytes(doc_, 0), ReadTrackBytes(doc_, 1)};
        const std::vector<float> levels[2] = {Levels(0), Levels(1)};
        const int stepsBefore = kvtest::UndoSteps(doc_->GetHistory());
        doc_->SetModifiedFlag(FALSE);
        std::string title;
        bool opened = false;
        Script script({[&] {
            if (!c.dialogControl)
                return true;
            HWND d = FindDialogWith(c.dialogControl);
            if (!d)
                return false;
            opened = true;
            title = WindowText(d);
            if (c.preset) {
                const std::vector<std::string> presets = ComboItems(::GetDlgItem(d, IDC_EFFECT_PRESETS));
                const auto at = std::find(presets.begin(), presets.end(), std::string(c.preset));
                EXPECT_NE(presets.end(), at) << c.preset;
                if (at != presets.end())
                    Choose(d, IDC_EFFECT_PRESETS, static_cast<int>(at - presets.begin()));
            }
            // The click returns once the dialog has done its work.
            Click(d, IDOK);
            return true;
        }});
        ChooseItem(c.id);
        EXPECT_TRUE(!c.dialogControl || opened) << item << " opens its dialog";
        EXPECT_FALSE(script.TimedOut()) << item;
        if (c.title) {
            EXPECT_EQ(c.title, title) << item;
        }
        EXPECT_TRUE(boxes_.empty()) << item << ": " << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        const std::vector<std::string> names = kvtest::UndoNames(doc_->GetHistory());
        EXPECT_EQ(c.result != Nothing, doc_->IsModified() != FALSE) << item << " marks the document modified";
        if (c.result == Nothing) {
            EXPECT_EQ(stepsBefore, kvtest::UndoSteps(doc_->GetHistory())) << item << " records nothing";
            CloseDocument();
            continue;
        }
        ASSERT_EQ(stepsBefore + 1, kvtest::UndoSteps(doc_->GetHistory())) << item;
        EXPECT_EQ(c.step, names.front()) << item;
        for (int t = 0; t < 2; ++t) {
            const std::vector<uint8_t> after = ReadTrackBytes(doc_, t);
            EXPECT_EQ(t < c.tracks && c.result != Shaped, before[t] != after) << item << " track " << t;
            EXPECT_EQ(t < c.tracks && c.result == Shaped, levels[t] != Levels(t)) << item << " track " << t;
            if (t >= c.tracks)
                continue;
            if (c.result == Changed || c.result == Shaped)
                continue;
            // Reverse and Mute: exactly the range's frames reversed, or silent.
            std::vector<int16_t> expected(before[t].size() / 2), got(after.size() / 2);
            std::memcpy(expected.data(), before[t].data(), before[t].size());
            std::memcpy(got.data(), after.data(), after.size());
            const size_t ch = c.channels, from = size_t(kFrom) * ch, to = size_t(kTo) * ch;
            if (c.result == Muted) {
                std::fill(expected.begin() + from, expected.begin() + to, int16_t(0));
            } else {
                for (size_t a = from, b = to - ch; a < b; a += ch, b -= ch)
                    std::swap_ranges(expected.begin() + a, expected.begin() + a + ch, expected.begin() + b);
            }
            EXPECT_TRUE(expected == got) << item << " track " << t;
        }
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo()) << item;
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(before[t], ReadTrackBytes(doc_, t)) << item << " undone, track " << t;
            EXPECT_EQ(levels[t], Levels(t)) << item << " undone, track " << t;
            EXPECT_EQ(c.channels, doc_->GetTrackChannels(t)) << item << " undone, track " << t;
        }
        CloseDocument();
    }
}

// Time Stretch makes the whole sound twice as long, past the window that showed all of it: the
// bar's right arrow then scrolls on towards the new end. The bar kept the old length, disabled,
// and the stretched end could not be scrolled to.
TEST_F(EffectMenuTest, ASoundStretchedPastTheWindowScrollsOnToItsNewEnd)
{
    FileNew();
    Fill(0, std::vector<int16_t>(44100u * 2, 6000));
    view_->SendMessage(WM_COMMAND, IDC_VIEW_FIT, 0);
    int64_t first = 0, last = 0;
    view_->GetVisibleRange(&first, &last);
    // The window shows the second whole, but not two.
    while (last - first >= 2 * 44100) {
        view_->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN, 0);
        view_->GetVisibleRange(&first, &last);
    }
    ASSERT_EQ(0, first);
    ASSERT_GE(last, 44100);
    main_->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    Pump();
    Script script({[&] {
        HWND d = FindDialogWith(IDC_EFFECT_TABS);
        if (!d)
            return false;
        const std::vector<std::string> presets = ComboItems(::GetDlgItem(d, IDC_EFFECT_PRESETS));
        const auto at = std::find(presets.begin(), presets.end(), std::string("Twice as long"));
        EXPECT_NE(presets.end(), at);
        if (at != presets.end())
            Choose(d, IDC_EFFECT_PRESETS, static_cast<int>(at - presets.begin()));
        Click(d, IDOK);
        return true;
    }});
    ChooseItem(ID_EFFECT_TIME_STRETCH);
    ASSERT_FALSE(script.TimedOut());
    ASSERT_TRUE(boxes_.empty()) << boxes_[0];
    Pump();
    ASSERT_GT(doc_->GetLength(), last) << "the stretched sound runs past the window";

    HWND bar = view_->GetHorzScrollBar().m_hWnd;
    const POINT arrow = kvtest::RightArrowOf(bar);
    kvtest::Click(kvtest::ScreenPoint(bar, arrow.x, arrow.y));
    for (int i = 0; i < 50 && view_->GetFirstVisibleSample() == 0; ++i) {
        Pump();
        ::Sleep(10);
    }
    EXPECT_GT(view_->GetFirstVisibleSample(), 0) << "the right arrow scrolls towards the new end";
    doc_->SetModifiedFlag(FALSE);
}

// The system's message box of this thread (its text has the id a message box gives it), not
// the dialog d.
HWND FindMessageBox(HWND d)
{
    struct Search {
        HWND skip, found;
    } search{d, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (w != s->skip && ::IsWindowVisible(w) && ::GetDlgItem(w, 0xFFFF)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// An effect dialog is modal: the program under it takes no input while it is open, also after
// a preview that could not play or an OK that could not run (no room for its result), whose
// message belongs to the dialog and gives the keys back to it.
TEST_F(EffectMenuTest, TheProgramTakesNoInputUnderAnEffectDialogAfterAPreviewOrAFailedOk)
{
    TwoTrackDocument(2);
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    for (int button : {IDC_EFFECT_PREVIEW, IDOK}) {
        // The failed OK shows a real box: its owner is what matters.
        std::unique_ptr<UnusableTempFolder> unusable;
        if (button == IDOK) {
            unusable = std::make_unique<UnusableTempFolder>();
            ASSERT_TRUE(unusable->Ok());
            AfxSetMessageBoxHook(nullptr);
        }
        HWND d = nullptr, boxOwner = nullptr;
        std::string said;
        bool openedDisabled = false, disabledAfter = false, stayed = false, keysInDialog = false;
        Script script({[&] {
                           d = FindDialogWith(IDC_EFFECT_TABS);
                           if (!d)
                               return false;
                           openedDisabled = !::IsWindowEnabled(main_->m_hWnd);
                           ::PostMessageA(::GetDlgItem(d, button), BM_CLICK, 0, 0);
                           return true;
                       },
                       [&] {
                           if (button == IDOK) {
                               HWND box = FindMessageBox(d);
                               if (!box)
                                   return false;
                               boxOwner = ::GetWindow(box, GW_OWNER);
                               said = ItemText(box, 0xFFFF);
                               ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                           }
                           return true;
                       },
                       [&] {
                           if (FindMessageBox(d) || !::IsWindowEnabled(d))
                               return false;
                           stayed = FindDialogWith(IDC_EFFECT_TABS) == d;
                           disabledAfter = !::IsWindowEnabled(main_->m_hWnd);
                           HWND focus = ::GetFocus();
                           keysInDialog = focus == d || ::IsChild(d, focus);
                           Click(d, IDCANCEL);
                           return true;
                       },
                       [] { return FindDialogWith(IDC_EFFECT_TABS) == nullptr; }});
        ChooseItem(ID_EFFECT_GAIN);
        kvtest::ReinstallBoxes(boxes_);
        EXPECT_FALSE(script.TimedOut()) << button;
        if (button == IDOK) {
            EXPECT_EQ(d, boxOwner) << "the message is the dialog's";
            EXPECT_FALSE(said.empty());
        } else {
            EXPECT_EQ(1u, boxes_.size()) << "the preview says why it does not play";
        }
        boxes_.clear();
        EXPECT_TRUE(stayed) << button;
        EXPECT_TRUE(openedDisabled) << button;
        EXPECT_TRUE(disabledAfter) << button;
        EXPECT_TRUE(keysInDialog) << button;
        EXPECT_TRUE(::IsWindowEnabled(main_->m_hWnd)) << button << " once the dialog is gone";
    }
    EXPECT_EQ(steps, kvtest::UndoSteps(doc_->GetHistory()));
    CloseDocument();
}

// Reverse and Mute that cannot make their result's file (a temporary folder gone, a full disk)
// say why in the system's words and change nothing. They said "There was a hardware error."
// whatever the system had answered.
TEST_F(EffectMenuTest, ReverseAndMuteWithoutRoomForTheirResultSayWhyInTheSystemsWords)
{
    TwoTrackDocument(2);
    const std::vector<uint8_t> before[2] = {ReadTrackBytes(doc_, 0), ReadTrackBytes(doc_, 1)};
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    // The temporary folder set lies below a file: nothing can be made there.
    const std::string blocker = scratch_.File("blocker");
    FILE* f = std::fopen(blocker.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    std::string kept;
    GetSettingString(kSettingsSection, "TempPath", "", &kept);
    SetSettingString(kSettingsSection, "TempPath", (blocker + "\\gone").c_str());
    // What the system answers when a file is made there.
    TempFilePaths paths;
    char name[MAX_PATH] = {}, reason[256] = {};
    ASSERT_FALSE(::GetTempFileNameA(paths.GetFolder(), "NY", 0, name));
    const DWORD error = ::GetLastError();
    ASSERT_NE(0u, ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                   reason, sizeof reason, nullptr));
    auto trimmed = [](std::string text) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        return text;
    };
    const std::string expected = trimmed(reason);
    for (UINT id : {UINT(ID_EFFECT_REVERSE), UINT(ID_EFFECT_MUTE)}) {
        boxes_.clear();
        std::string item;
        EXPECT_TRUE(OpenToItem(id, &item)) << id;
        ChooseItem(id);
        Pump();
        ASSERT_EQ(1u, boxes_.size()) << item;
        EXPECT_EQ(expected, trimmed(boxes_[0])) << item;
        EXPECT_EQ(steps, kvtest::UndoSteps(doc_->GetHistory())) << item << " records nothing";
        for (int t = 0; t < 2; ++t)
            EXPECT_EQ(before[t], ReadTrackBytes(doc_, t)) << item << " track " << t;
    }
    SetSettingString(kSettingsSection, "TempPath", kept.c_str());
    boxes_.clear();
    CloseDocument();
}

// Reverse and Mute over no range take each selected track whole; an empty track beside a
// sound has nothing to take. Its empty peak file stayed in the temporary folder for good.
TEST_F(EffectMenuTest, ReverseAndMuteOfAnEmptyTrackBesideASoundLeaveNoFileOnceTheDocumentCloses)
{
    const std::string folder = TempFilePaths().GetFolder();
    const std::set<std::string> before = FilesIn(folder);
    NewFilledDocument();
    main_->SendMessage(WM_COMMAND, ID_ADD_STEREO_TRACK, 0);
    ASSERT_EQ(2, doc_->GetTrackCount());
    const int empty = ReadTrackBytes(doc_, 0).empty() ? 0 : 1;
    const std::vector<uint8_t> sound = ReadTrackBytes(doc_, 1 - empty);
    ASSERT_FALSE(sound.empty());
    CSelectionModel* selection = doc_->GetSelection();
    for (UINT id : {UINT(ID_EFFECT_REVERSE), UINT(ID_EFFECT_MUTE)}) {
        // Both tracks selected, no range: each taken whole.
        selection->SetTrackSelected(0, TRUE);
        selection->SetTrackSelected(1, TRUE);
        selection->SetSelection(0, 0, TRUE);
        Pump();
        std::string item;
        ASSERT_TRUE(OpenToItem(id, &item)) << id;
        ChooseItem(id);
        Pump();
        EXPECT_TRUE(boxes_.empty()) << item << ": " << (boxes_.empty() ? "" : boxes_[0]);
        EXPECT_TRUE(ReadTrackBytes(doc_, empty).empty()) << item;
    }
    EXPECT_EQ(std::vector<std::string>({"Effect", "Effect", "Add Track"}), kvtest::UndoNames(doc_->GetHistory()));
    ChooseItem(ID_EDIT_UNDO);
    ChooseItem(ID_EDIT_UNDO);
    Pump();
    EXPECT_EQ(sound, ReadTrackBytes(doc_, 1 - empty));
    CloseDocument();
    EXPECT_EQ(before, FilesIn(folder));
}

// Each kind of effect dialog dragged by its painted caption with the mouse follows it. Under
// Wine's X11 desktop the dialogs left their caption to the window manager, which took the
// painted one (title and close button) out of the window: there was nothing to take hold of.
TEST_F(EffectMenuTest, EachKindOfEffectDialogMovesByItsPaintedCaption)
{
    TwoTrackDocument(2);
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    const struct {
        UINT id;
        int control; // a control of the dialog it opens
    } dialogs[] = {{ID_EFFECT_GAIN, IDC_EFFECT_TABS},
                   {ID_EFFECT_SIMPLE_TONE, IDC_GENERATOR_LENGTH},
                   {ID_SAMPLE_TYPE, IDC_SAMPLE_TYPE_HELP}};
    for (const auto& c : dialogs) {
        RECT before{}, after{};
        bool found = false;
        Script script({[&] {
                           HWND d = FindDialogWith(c.control);
                           if (!d || ::GetActiveWindow() != d || !::IsWindowEnabled(::GetDlgItem(d, IDOK)))
                               return false;
                           ::GetWindowRect(d, &before);
                           // A point of the caption, where the dialog's own hit test says so.
                           POINT grip{};
                           for (int y = before.top; y < before.top + 40 && !found; ++y)
                               for (int x = before.left + 40; x < before.left + 80 && !found; ++x)
                                   if (::SendMessageA(d, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCAPTION) {
                                       grip = {x, y + 2};
                                       found = true;
                                   }
                           if (found) {
                               INPUT drag[] = {kvtest::MouseInput(grip, MOUSEEVENTF_MOVE),
                                               kvtest::MouseInput(grip, MOUSEEVENTF_LEFTDOWN),
                                               kvtest::MouseInput({grip.x + 20, grip.y + 15}, MOUSEEVENTF_MOVE),
                                               kvtest::MouseInput({grip.x + 40, grip.y + 30}, MOUSEEVENTF_MOVE),
                                               kvtest::MouseInput({grip.x + 40, grip.y + 30}, MOUSEEVENTF_LEFTUP)};
                               ::SendInput(5, drag, sizeof drag[0]);
                           }
                           return true;
                       },
                       [&] {
                           HWND d = FindDialogWith(c.control);
                           if (!d || ::GetCapture())
                               return false;
                           ::GetWindowRect(d, &after);
                           Click(d, IDCANCEL);
                           return true;
                       },
                       [&] { return FindDialogWith(c.control) == nullptr; }});
        ChooseItem(c.id);
        EXPECT_FALSE(script.TimedOut()) << c.id;
        ASSERT_TRUE(found) << c.id << ": a caption to take hold of";
        EXPECT_EQ(after.left - before.left, 40) << c.id;
        EXPECT_EQ(after.top - before.top, 30) << c.id;
    }
    EXPECT_EQ(steps, kvtest::UndoSteps(doc_->GetHistory()));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    CloseDocument();
}

// The letter underlined in a control's text, in upper case; 0 for none.
char MnemonicOf(HWND control)
{
    char text[256] = {};
    ::GetWindowTextA(control, text, sizeof text);
    for (const char* at = text; (at = std::strchr(at, '&')) != nullptr; at += 2)
        if (at[1] != '&')
            return at[1] ? static_cast<char>(std::toupper(static_cast<unsigned char>(at[1]))) : 0;
    return 0;
}

// Every effect and generator dialog, with its module's page, underlines each letter once, and
// Alt with a page label's letter, typed with the focus on OK, leads into that label's row. The
// pages' labels shared letters with the dialog's buttons and with each other: Alt+P for Delay's
// "Ping-pong" started the preview, Alt+L in a generator went to "Level" or to the sound length.
TEST_F(EffectMenuTest, EveryLetterOfAnEffectDialogLeadsIntoItsOwnControl)
{
    const struct {
        UINT id;
        WORD channels;
        int control;          // a control of the dialog it opens
        int tracks = 2;       // selected
        int close = IDCANCEL; // OK where a later dialog needs what it takes
    } dialogs[] = {
        {ID_EFFECT_GAIN, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_DC_OFFSET, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_NORMALIZE, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_SMOOTHING, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_GRAPHIC_EQ10, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_GRAPHIC_EQ20, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_PARAMETRIC_EQ, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_FILTER, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_COMPRESSOR, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_NOISE_GATE, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_HISS_NOISE, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_HUM_NOISE, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_CRACKLE_NOISE, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_GET_NOISE_PROFILE, 2, IDC_EFFECT_TABS, 1, IDOK},
        {ID_EFFECT_REMOVE_NOISE, 2, IDC_EFFECT_TABS, 1},
        {ID_EFFECT_DELAY, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_REVERB, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_PITCH_SHIFT, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_TIME_STRETCH, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_MODULATOR, 2, IDC_EFFECT_TABS},
        {ID_EFFECT_LOFI, 2, IDC_EFFECT_TABS},
        {ID_MONO_TO_STEREO, 1, IDC_EFFECT_TABS, 1},
        {ID_STEREO_TO_MONO, 2, IDC_EFFECT_TABS, 1},
        {ID_REMOVE_VOCALS, 2, IDC_EFFECT_TABS, 1},
        {ID_REVERSE_PHASE, 2, IDC_EFFECT_TABS, 1},
        {ID_CHANNEL_NORMALIZE, 2, IDC_EFFECT_TABS, 1},
        {ID_EFFECT_FM_TONE, 2, IDC_GENERATOR_LENGTH},
        {ID_EFFECT_SIMPLE_TONE, 2, IDC_GENERATOR_LENGTH},
        {ID_EFFECT_SILENCE, 2, IDC_GENERATOR_LENGTH},
        {ID_EFFECT_NOISE, 2, IDC_GENERATOR_LENGTH},
    };
    const auto usable = [](HWND w) { return ::IsWindowVisible(w) && ::IsWindowEnabled(w); };
    int labelsLed = 0;
    for (const auto& c : dialogs) {
        TwoTrackDocument(c.channels);
        doc_->GetSelection()->SetTrackSelected(1, c.tracks == 2);
        struct Label {
            HWND label, row;
            char letter;
        };
        std::vector<Label> labels;
        std::string shared;
        size_t next = 0;
        int waited = 0;
        HWND ok = nullptr;
        Script script({[&] {
                           HWND d = FindDialogWith(c.control);
                           if (!d || ::GetActiveWindow() != d || !::IsWindowEnabled(::GetDlgItem(d, IDOK)))
                               return false;
                           ok = ::GetDlgItem(d, IDOK);
                           // Every control the dialog manager looks at for a letter: the
                           // dialog's own and its page's.
                           std::vector<HWND> all;
                           ::EnumChildWindows(
                               d,
                               [](HWND w, LPARAM p) -> BOOL {
                                   reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
                                   return TRUE;
                               },
                               reinterpret_cast<LPARAM>(&all));
                           std::map<char, std::vector<HWND>> owners;
                           for (HWND w : all) {
                               char name[16] = {};
                               ::GetClassNameA(w, name, sizeof name);
                               const bool isStatic = !_stricmp(name, "Static");
                               if (!usable(w) || (!isStatic && _stricmp(name, "Button")) ||
                                   (isStatic && (::GetWindowLongA(w, GWL_STYLE) & SS_NOPREFIX)))
                                   continue;
                               if (const char letter = MnemonicOf(w))
                                   owners[letter].push_back(w);
                           }
                           for (const auto& [letter, holders] : owners) {
                               if (holders.size() > 1) {
                                   shared += letter;
                                   continue;
                               }
                               char name[16] = {};
                               ::GetClassNameA(holders[0], name, sizeof name);
                               if (_stricmp(name, "Static"))
                                   continue;
                               // The row of a label is the next control after it that takes the
                               // focus by Tab.
                               HWND row = ::GetWindow(holders[0], GW_HWNDNEXT);
                               while (row && !(usable(row) && (::GetWindowLongA(row, GWL_STYLE) & WS_TABSTOP)))
                                   row = ::GetWindow(row, GW_HWNDNEXT);
                               labels.push_back({holders[0], row, letter});
                           }
                           return true;
                       },
                       [&] {
                           // Each label in turn: the focus on OK, then Alt and the letter.
                           if (next == labels.size())
                               return true;
                           if (waited == 0) {
                               ::SetFocus(ok);
                               kvtest::KeyStrokes().Alt(static_cast<WORD>(labels[next].letter)).Send();
                           }
                           HWND focus = ::GetFocus();
                           if ((focus == ok || !focus) && ++waited < 25)
                               return false;
                           const Label& l = labels[next];
                           EXPECT_TRUE(l.row && (focus == l.row || ::IsChild(l.row, focus)))
                               << c.id << " Alt+" << l.letter << " (" << WindowText(l.label) << ") went to "
                               << WindowText(focus) << " " << ::GetDlgCtrlID(focus);
                           ++labelsLed;
                           ++next;
                           waited = 0;
                           return false;
                       },
                       [&] {
                           HWND d = FindDialogWith(c.control);
                           if (d)
                               Click(d, c.close);
                           return FindDialogWith(c.control) == nullptr;
                       }});
        ChooseItem(c.id);
        EXPECT_FALSE(script.TimedOut()) << c.id;
        EXPECT_EQ("", shared) << c.id << ": letters underlined twice";
        EXPECT_TRUE(boxes_.empty()) << c.id << ": " << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        CloseDocument();
    }
    EXPECT_GT(labelsLed, 100);
}

// New Window opens the result whole in its window: the new document's view was left at the
// zoom it took while still empty, showing the first hundredth of a second.
TEST_F(EffectMenuTest, NewWindowShowsTheWholeResultInItsWindow)
{
    TwoTrackDocument(2);
    CNyMultiTrackDoc* source = doc_;
    Script script({[&] {
        HWND d = FindDialogWith(IDC_EFFECT_TABS);
        if (!d)
            return false;
        // The click returns once the dialog has done its work.
        Click(d, IDC_EFFECT_NEW_WINDOW);
        return true;
    }});
    ChooseItem(ID_EFFECT_GAIN);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    CMDIChildWnd* child = main_->MDIGetActive();
    ASSERT_NE(nullptr, child);
    auto* created = dynamic_cast<CNyMultiTrackDoc*>(child->GetActiveDocument());
    auto* view = dynamic_cast<CNyMultiTrackView*>(child->GetActiveView());
    ASSERT_TRUE(created && view && created != source);
    EXPECT_EQ(kTo - kFrom, created->GetLength());
    const int64_t fitted = view->ZoomToFit(0, 1);
    EXPECT_EQ(fitted, view->ZoomToFit(-1, 1)) << "the result's view is fitted to it";
    int64_t first = -1, last = -1;
    view->GetVisibleRange(&first, &last);
    EXPECT_EQ(0, first);
    EXPECT_GE(last, kTo - kFrom - 1) << "the whole result is in sight";
    created->SetModifiedFlag(FALSE);
    created->OnCloseDocument();
    Pump();
}

// Crackle Noise over a selection made around a click: the click goes, wherever it lies in the
// selection. The effect took the selection's start, after the silence it had heard before, and
// its end, before the silence that drains the effect, for sounds too long to be clicks: it
// passed over the first 1500 or so frames and the last few hundred, so a click selected with a
// margin of 50, 300 or 1000 frames before it, or 10 or 20 after it, stayed as it was.
TEST_F(EffectMenuTest, CrackleNoiseTakesAClickNearEitherEndOfTheSelection)
{
    // TwoTrackDocument's clicks lie every 4410 frames from frame 2000.
    constexpr int64_t kClick = 2000 + 4410 * 3;
    const struct {
        int64_t before, after; // frames of the selection before and after the click
    } margins[] = {{50, 3000}, {300, 3000}, {1000, 3000}, {3000, 10}, {3000, 20}, {3000, 50}, {300, 300}, {100, 100}};
    for (const auto& m : margins) {
        TwoTrackDocument(1);
        const int64_t from = kClick - m.before, to = kClick + m.after;
        doc_->GetSelection()->SetSelection(from, to, TRUE);
        doc_->GetSelection()->SetTrackSelected(1, FALSE);
        const std::vector<uint8_t> before = ReadTrackBytes(doc_, 0);
        Script script({[&] {
            HWND d = FindDialogWith(IDC_EFFECT_TABS);
            if (!d)
                return false;
            Click(d, IDOK);
            return true;
        }});
        ASSERT_TRUE(OpenToItem(ID_EFFECT_CRACKLE_NOISE));
        ChooseItem(ID_EFFECT_CRACKLE_NOISE);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        const std::vector<uint8_t> after = ReadTrackBytes(doc_, 0);
        ASSERT_EQ(before.size(), after.size());
        auto sample = [](const std::vector<uint8_t>& bytes, int64_t frame) {
            int16_t s = 0;
            std::memcpy(&s, bytes.data() + 2 * frame, 2);
            return s;
        };
        EXPECT_EQ(30000, sample(before, kClick));
        EXPECT_LT(std::abs(sample(after, kClick)), 15000) << m.before << " " << m.after;
        // Outside the selection nothing moves.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 2 * from, after.begin())) << m.before;
        EXPECT_TRUE(std::equal(before.begin() + 2 * to, before.end(), after.begin() + 2 * to)) << m.after;
        CloseDocument();
    }
}

// A noise profile asked of a selection shorter than one analysis frame learns nothing. The box
// said only "An unknown error occurred."; it now says the selection is too short, and the dialog
// stays open for a longer selection's sake as after any failed OK.
TEST_F(EffectMenuTest, ANoiseProfileOfTooShortASelectionSaysTheSelectionIsTooShort)
{
    TwoTrackDocument(2);
    doc_->SetModifiedFlag(FALSE);
    for (WORD channels : {WORD(2), WORD(1)}) {
        doc_->GetTrack(0)->SetChannels(channels);
        // Shorter than the smallest transform the page offers (512).
        doc_->GetSelection()->SetSelection(kFrom, kFrom + 300, TRUE);
        doc_->GetSelection()->SetTrackSelected(1, FALSE);
        bool stayed = false;
        Script script({[&] {
            HWND d = FindDialogWith(IDC_EFFECT_TABS);
            if (!d)
                return false;
            Click(d, IDOK);
            stayed = ::IsWindowVisible(d) != FALSE;
            Click(d, IDCANCEL);
            return true;
        }});
        ASSERT_TRUE(OpenToItem(ID_EFFECT_GET_NOISE_PROFILE));
        ChooseItem(ID_EFFECT_GET_NOISE_PROFILE);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_TRUE(stayed) << channels;
        ASSERT_EQ(1u, boxes_.size()) << channels;
        EXPECT_EQ(0u, boxes_[0].find("The selection is too short to profile the noise.")) << boxes_[0];
        boxes_.clear();
    }
    EXPECT_FALSE(doc_->IsModified());
    CloseDocument();
}

TEST_F(EffectMenuTest, ItemsAreGreyedWhereTheyCannotRun)
{
    // Every dialog's item opens on a document with selected tracks.
    TwoTrackDocument(2);
    for (UINT id : {UINT(ID_EFFECT_GAIN), UINT(ID_SAMPLE_TYPE), UINT(ID_EFFECT_FM_TONE), UINT(ID_EFFECT_SIMPLE_TONE),
                    UINT(ID_EFFECT_SILENCE), UINT(ID_EFFECT_NOISE), UINT(ID_SPLIT_WAVEFORM)})
        EXPECT_TRUE(OpenToItem(id)) << id;
    // Without a selected track there is nothing to process; the generators need no selection.
    doc_->GetSelection()->SetTrackSelected(-1, FALSE);
    for (UINT id : {UINT(ID_EFFECT_GAIN), UINT(ID_EFFECT_GRAPHIC_EQ10), UINT(ID_MONO_TO_STEREO),
                    UINT(ID_SPLIT_WAVEFORM)})
        EXPECT_FALSE(OpenToItem(id)) << id;
    for (UINT id :
         {UINT(ID_EFFECT_FM_TONE), UINT(ID_EFFECT_SIMPLE_TONE), UINT(ID_EFFECT_SILENCE), UINT(ID_EFFECT_NOISE)})
        EXPECT_TRUE(OpenToItem(id)) << id;
    CloseDocument();
}

} // namespace
