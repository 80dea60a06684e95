// The effect dialog as a real window on documents of the real engine, opened by the document's
// own command handlers and driven through its controls: every row of the module table, the
// pages and tabs, presets in the registry, the bypass, refusals, and a failing OK.
#include "DialogScript.h"
#include "DocWiring.h"
#include "EffectDialog.h"
#include "EffectEnvironment.h"
#include "EffectFixture.h"
#include "EffectIds.h"
#include "EffectModuleTable.h"
#include "EffectPresetStore.h"
#include "EffectProgramHost.h"
#include "AudioRenderer.h"
#include "BrowserStandIn.h"
#include "HelpLauncher.h"
#include "IEffectParameters.h"
#include "IGraphicEq.h"
#include "KvSEOfst.h"
#include "PaneSkin.h"
#include "RenderWorker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

using namespace fxtest;

namespace {

// The tab control's id marks the effect dialog: FindDialogWith(kTabs) returns the visible
// top-level window of this thread that holds it, so every step finds the dialog by it and a step
// that waits for it to close checks for nullptr.
constexpr int kTabs = IDC_EFFECT_TABS;

// Each test gets the base fixture's environment with the effect dialogs installed on top of it;
// TearDown removes them before the base fixture's own teardown, the reverse of the order SetUp
// uses.
class EffectDialogTest : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        InstallEffectDialogs(nullptr);
    }
    void TearDown() override
    {
        RemoveEffectDialogs();
        EffectTest::TearDown();
    }
    // A document of one track of a second of a tone (and a little noise), selected whole.
    void ToneDocument(WORD channels)
    {
        NewDocument({channels});
        // 44100 frames of a 440 Hz tone at amplitude 0.3, one second at 44100 Hz, interleaved over
        // the given channel count.
        std::vector<int16_t> samples = Sine16(440, 44100, 44100, channels, 0.3);
        // A fixed seed, so every run adds the same noise and the byte comparisons after undo
        // repeat exactly.
        uint32_t seed = 12345;
        for (int16_t& s : samples) {
            // A linear congruential step; (seed >> 16) % 200 lies in 0..199, so each sample moves
            // by -100..99, far inside int16 range next to a peak of about 0.3 * 32767 = 9830.
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<int16_t>(s + static_cast<int16_t>((seed >> 16) % 200) - 100);
        }
        Fill16(0, samples);
        // An empty range on track 0 (start and end both 0) stands for the whole track, as the Time
        // Stretch cases below use it.
        Select({0}, 0, 0);
    }
    // Runs the dialog of a descriptor of the table's row directly, as the launcher does.
    HRESULT RunRow(unsigned row, const char* name = "")
    {
        // The row must exist in the module table; the entry gives the module file and class id the
        // descriptor loads.
        const EffectModuleEntry* entry = GetEffectModuleEntry(row);
        CEffectDescriptor descriptor(entry->moduleFile, entry->classId);
        descriptor.displayName = name;
        // Returns only when the dialog's modal loop ends, so a Script that drives the dialog must
        // already exist before this call: its thread timer ticks inside that loop.
        return DocWiring::RunEffectDialog(descriptor, doc_.get());
    }

    // Opens the graphic equaliser's dialog, stores each name as a preset (every question answered
    // Yes, its text kept in boxes_), reads the list and the count of built-in presets, and
    // cancels; false when the dialog did not go through every step.
    bool StorePresetsAndList(const std::vector<std::string>& names, int* builtIn, std::vector<std::string>* listed)
    {
        // Every question the dialog asks is answered Yes and its text kept, so an overwrite
        // question lets the store go through and the test can later check what was asked.
        AfxSetMessageBoxHook([this](const char* text, const char*, UINT) {
            boxes_.push_back(text);
            return IDYES;
        });
        std::vector<std::function<bool()>> steps;
        for (const std::string& name : names) {
            // The register click is posted, not sent: the name dialog it opens runs a modal loop,
            // and a sent click would keep this step busy inside it so no later step could run
            // until the timeout; posted, the step returns and the next tick finds the name dialog.
            steps.push_back([] {
                HWND d = FindDialogWith(kTabs);
                // Waits while a previous name dialog is still open, so each store starts only
                // after the last one closed.
                if (!d || FindDialogWith(IDC_PRESET_NAME))
                    return false;
                ::PostMessageA(::GetDlgItem(d, IDC_EFFECT_REGISTER_PRESET), BM_CLICK, 0, 0);
                return true;
            });
            // The name is captured by value because the step runs later, from the timer, after the
            // loop variable is gone.
            steps.push_back([name] {
                HWND ask = FindDialogWith(IDC_PRESET_NAME);
                if (!ask)
                    return false;
                ::SetDlgItemTextA(ask, IDC_PRESET_NAME, name.c_str());
                // The OK click is sent, so it returns only after the store and any overwrite
                // question (answered Yes by the hook) are done.
                Click(ask, IDOK);
                return true;
            });
        }
        // Runs after the last name dialog has closed, so the list already holds every stored name.
        steps.push_back([builtIn, listed] {
            HWND d = FindDialogWith(kTabs);
            if (!d || FindDialogWith(IDC_PRESET_NAME))
                return false;
            *builtIn = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d))->BuiltInPresetCount();
            *listed = ComboItems(::GetDlgItem(d, IDC_EFFECT_PRESETS));
            Click(d, IDCANCEL);
            return true;
        });
        // Created before RunRow so its timer is set when the modal loop starts; its destructor at
        // the end of this function kills the timer.
        Script script(steps);
        RunRow(4, "10 band Graphic EQ");
        // True only when every step ran before the tick limit, by default 1500 ticks of 20 ms,
        // about 30 seconds.
        return script.Finished() && !script.TimedOut();
    }

    // Tests that open dialogs first assert that this skin loaded.
    PaneSkin skin_;
};

// What the dialog showed while open.
struct Seen {
    std::string title;
    // -1 until the first step reads the tab count, so a step that never ran fails the check for at
    // least one tab.
    int tabs = -1;
    bool tabStop = false;
    bool helpEnabled = false;
    bool previewShown = false;
};

// Notes what the dialog shows, then presses OK (or the button given) and waits for it to go.
std::vector<std::function<bool()>> LookThenPress(Seen* seen, int button = IDOK)
{
    // Two steps: the first waits for the dialog and reads it, the second presses the button in a
    // later tick.
    return {
        [seen] {
            HWND d = FindDialogWith(kTabs);
            if (!d)
                return false;
            seen->title = WindowText(d);
            HWND tabs = ::GetDlgItem(d, kTabs);
            seen->tabs = static_cast<int>(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
            // Read to compare with the tab count: the test expects a tab stop exactly when there
            // are two or more tabs.
            seen->tabStop = (::GetWindowLongA(tabs, GWL_STYLE) & WS_TABSTOP) != 0;
            seen->helpEnabled = ::IsWindowEnabled(::GetDlgItem(d, IDC_EFFECT_HELP)) != FALSE;
            seen->previewShown = ::IsWindowVisible(::GetDlgItem(d, IDC_EFFECT_PREVIEW)) != FALSE;
            return true;
        },
        // The click returns once the dialog has done its work.
        [button] {
            // If the dialog is already gone there is nothing to press, and the step still counts
            // as done.
            HWND d = FindDialogWith(kTabs);
            if (d)
                Click(d, button);
            return true;
        },
    };
}

// For each row in the cases, opens the effect through the document's own command on a fresh tone,
// checks what the dialog showed, presses OK, and checks that the change is one undo step whose
// undo restores the track byte for byte.
TEST_F(EffectDialogTest, EveryRowOpensWithItsPagesAndItsOkIsOneStepUndoneSampleExact)
{
    ASSERT_TRUE(skin_.Loaded());
    struct Case {
        unsigned row;
        WORD channels;
        const char* step; // "" when the effect records nothing
    } cases[] = {
        {0, 2, "Effect"},  {1, 2, "Effect"},  {2, 2, "Effect"},  {3, 2, "Effect"},  {4, 2, "Effect"},
        {5, 2, "Effect"},  {6, 2, "Effect"},  {8, 2, "Effect"},  {9, 2, "Effect"},  {10, 2, "Effect"},
        {11, 2, "Effect"}, {12, 2, "Effect"}, {13, 2, "Effect"}, {14, 2, "Effect"}, {15, 2, "Effect"},
        {16, 2, "Effect"}, {17, 2, "Effect"}, {18, 2, "Effect"}, {19, 2, "Effect"}, {20, 2, ""},
        {21, 2, "Effect"}, {26, 1, "Mixing"}, {27, 2, "Mixing"}, {28, 2, "Effect"}, {29, 2, "Effect"},
        {30, 2, "Effect"},
    };
    for (const Case& c : cases) {
        const EffectModuleEntry* entry = GetEffectModuleEntry(c.row);
        ToneDocument(c.channels);
        // The track's bytes before the effect, compared with those after undo.
        const std::vector<uint8_t> before = TrackBytes(0);
        Seen seen;
        Script script(LookThenPress(&seen));
        // The document's command handler opens the dialog; this returns once the dialog has
        // closed.
        doc_->RouteCommand(entry->commandId);
        EXPECT_TRUE(script.Finished() && !script.TimedOut()) << entry->moduleFile;
        // No message box may have been shown; on failure the first one's text is printed.
        EXPECT_TRUE(boxes_.empty()) << entry->moduleFile << ": " << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        EXPECT_GE(seen.tabs, 1) << entry->moduleFile << " shows its pages";
        EXPECT_EQ(seen.tabs >= 2, seen.tabStop) << entry->moduleFile;
        // The preview button is expected visible for every row but 20, the one that records
        // nothing.
        EXPECT_EQ(c.row != 20, seen.previewShown) << entry->moduleFile;
        EXPECT_TRUE(seen.helpEnabled) << entry->moduleFile << " names its help";
        // An effect that records nothing must leave the history empty; the undo checks are skipped
        // for it.
        if (!*c.step) {
            EXPECT_EQ(0, Steps()) << entry->moduleFile;
            continue;
        }
        // Exactly one undo step, named as the case says.
        EXPECT_EQ(std::vector<std::string>{c.step}, kvtest::UndoNames(doc_->GetHistory())) << entry->moduleFile;
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo()) << entry->moduleFile;
        EXPECT_EQ(before, TrackBytes(0)) << entry->moduleFile << " undone";
        // Undo must also restore the channel count, 1 for row 26 and 2 for the others.
        EXPECT_EQ(c.channels, doc_->GetTrackChannels(0)) << entry->moduleFile;
    }
}

// Help opens the page on effects in the user's browser, from a page of the effect kit and from
// the equaliser's page alike.
TEST_F(EffectDialogTest, HelpOpensThePageOnEffects)
{
    // Records the page that would open in the browser; Forget clears it between cases.
    kvtest::BrowserStandIn browser;
    const struct {
        unsigned row;
        const char* name;
    } cases[] = {{0, "Gain"}, {4, "10 band Graphic EQ"}, {9, "Delay"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToneDocument(2);
        browser.Forget();
        bool enabled = false;
        // The first step reads whether Help is enabled and clicks it; the second cancels the
        // dialog in a later tick.
        Script script({[&] {
                           HWND d = FindDialogWith(kTabs);
                           if (!d)
                               return false;
                           enabled = ::IsWindowEnabled(::GetDlgItem(d, IDC_EFFECT_HELP)) != FALSE;
                           Click(d, IDC_EFFECT_HELP);
                           return true;
                       },
                       [] {
                           if (HWND d = FindDialogWith(kTabs))
                               Click(d, IDCANCEL);
                           return true;
                       }});
        RunRow(c.row, c.name);
        EXPECT_TRUE(script.Finished() && !script.TimedOut());
        EXPECT_TRUE(enabled);
        // The expected page is effects.html in the help launcher's help folder, for every case
        // alike.
        EXPECT_EQ(std::string(HelpLauncher().HelpFolder()) + "effects.html", browser.Opened());
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
    }
}

// Each case maps a channel count to the mode and layout the environment reports; the rate given is
// passed through unchanged.
TEST_F(EffectDialogTest, TheEnvironmentFollowsTheFirstSelectedTrackAndTheDocument)
{
    struct Case {
        int channels;
        int mode, layout;
    } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 0, 0}, {6, 0, 3}};
    for (const Case& c : cases) {
        EffectEnvironment e = MakeEffectEnvironment(c.channels, 48000);
        EXPECT_EQ(c.mode, e.channelMode) << c.channels;
        EXPECT_EQ(c.layout, e.channelLayout) << c.channels;
        EXPECT_EQ(48000u, e.sampleRate);
        EXPECT_FALSE(e.workFolder.empty());
        // The work folder is expected without a trailing backslash.
        EXPECT_NE('\\', e.workFolder.back());
    }
    // The equaliser hears the document's rate through its own interface.
    ASSERT_TRUE(skin_.Loaded());
    // A 44100 Hz document, so the equaliser must report 44100 and not the 48000 used above.
    ToneDocument(2);
    int rate = 0;
    Script script({[&] {
                       HWND d = FindDialogWith(kTabs);
                       if (!d)
                           return false;
                       auto* dialog = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d));
                       ComRef<IGraphicEq> eq;
                       // With no filter or no IGraphicEq interface, rate stays 0 and the
                       // expectation below fails.
                       if (dialog && dialog->Filter())
                           dialog->Filter()->QueryInterface(__uuidof(IGraphicEq), eq.OutVoid());
                       if (eq)
                           eq->GetSampleRate(&rate);
                       Click(d, IDCANCEL);
                       return true;
                   },
                   [] { return FindDialogWith(kTabs) == nullptr; }});
    EXPECT_EQ(S_OK, RunRow(4, "10 band Graphic EQ"));
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(0, Steps()) << "Cancel changes nothing";
}

// The page dialog shown in the effect dialog, and its first edit field.
HWND ShownPage(HWND dialog)
{
    // Walks only the dialog's direct children and returns the first visible one of the dialog
    // class "#32770", so hidden pages of other tabs are skipped and the current tab's page is
    // returned.
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char name[64] = {};
        ::GetClassNameA(c, name, sizeof name);
        if (std::string(name) == "#32770" && ::IsWindowVisible(c))
            return c;
    }
    return nullptr;
}

HWND FirstEdit(HWND page)
{
    // Walks only the page's direct children and returns the first whose class is Edit, compared
    // without case; a null page gives nullptr.
    for (HWND c = page ? ::GetWindow(page, GW_CHILD) : nullptr; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char name[64] = {};
        ::GetClassNameA(c, name, sizeof name);
        if (_stricmp(name, "Edit") == 0)
            return c;
    }
    return nullptr;
}

TEST_F(EffectDialogTest, PagesAreSwitchedByTheirTabsAndAChangeReachesTheFilterAtOnce)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(2);
    size_t pages = 0;
    std::vector<int> shown;
    HWND firstPage = nullptr, secondPage = nullptr;
    // ChooseTab sends the selection notification, so the dialog has switched pages when it
    // returns; the current page and the shown page window are read after each switch.
    Script eq({[&] {
                   HWND d = FindDialogWith(kTabs);
                   if (!d)
                       return false;
                   auto* dialog = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d));
                   pages = dialog->PageCount();
                   firstPage = ShownPage(d);
                   ChooseTab(d, kTabs, 1);
                   shown.push_back(dialog->CurrentPage());
                   secondPage = ShownPage(d);
                   ChooseTab(d, kTabs, 0);
                   shown.push_back(dialog->CurrentPage());
                   Click(d, IDCANCEL);
                   return true;
               },
               [] { return FindDialogWith(kTabs) == nullptr; }});
    RunRow(4, "10 band Graphic EQ");
    // The equaliser's dialog has two pages, and the two switches must show two different page
    // windows.
    EXPECT_EQ(2u, pages);
    EXPECT_EQ((std::vector<int>{1, 0}), shown);
    EXPECT_TRUE(firstPage && secondPage && firstPage != secondPage);

    double value = 0;
    // Types into the Gain page's first edit and reads parameter 0 from the filter while the dialog
    // is still open, before any OK.
    Script gain({[&] {
                     HWND d = FindDialogWith(kTabs);
                     if (!d)
                         return false;
                     auto* dialog = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d));
                     HWND edit = FirstEdit(ShownPage(d));
                     // The page may not be created yet; the step tries again at the next tick.
                     if (!edit)
                         return false;
                     ::SetWindowTextA(edit, "-7");
                     ComRef<IEffectParameters> parameters;
                     dialog->Filter()->QueryInterface(__uuidof(IEffectParameters), parameters.OutVoid());
                     if (parameters)
                         parameters->GetParameter(0, &value);
                     Click(d, IDCANCEL);
                     return true;
                 },
                 [] { return FindDialogWith(kTabs) == nullptr; }});
    RunRow(0, "Gain");
    EXPECT_DOUBLE_EQ(-7.0, value) << "typed into the page, held by the filter before OK";
}

TEST_F(EffectDialogTest, PreviewWithoutAnOutputSaysSoAndOffStillAppliesTheEffect)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(2);
    const std::vector<uint8_t> before = TrackBytes(0);
    // Preview is clicked first, then Off, then parameter 0 is set on the filter directly and OK
    // pressed, all in one step.
    Script script({[&] {
                       HWND d = FindDialogWith(kTabs);
                       if (!d)
                           return false;
                       Click(d, IDC_EFFECT_PREVIEW);
                       Click(d, IDC_EFFECT_OFF);
                       auto* dialog = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d));
                       ComRef<IEffectParameters> parameters;
                       dialog->Filter()->QueryInterface(__uuidof(IEffectParameters), parameters.OutVoid());
                       parameters->SetParameter(0, -6.0);
                       Click(d, IDOK);
                       return true;
                   }});
    ASSERT_EQ(S_OK, RunRow(0, "Gain"));
    // Skipped after the run when an output exists, since then the preview plays and no message box
    // is expected.
    if (CanCreateAudioRenderer())
        GTEST_SKIP() << "this machine has an audio output";
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ("No playback capable device could be found.", boxes_[0]);
    // One step recorded and the track changed, although Off was the last state chosen.
    EXPECT_EQ(1, Steps()) << "OK processes with the effect whatever ON or OFF says";
    EXPECT_NE(before, TrackBytes(0));
}

TEST_F(EffectDialogTest, AFailingOkKeepsTheDialogOpenAndRecordsNothing)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(1);
    bool stayed = false;
    Script script({[&] {
                       HWND d = FindDialogWith(kTabs);
                       if (!d)
                           return false;
                       // The sent OK returns after the dialog handled it, so the window can be
                       // checked at once for still being there.
                       Click(d, IDOK);
                       stayed = FindDialogWith(kTabs) == d;
                       Click(d, IDCANCEL);
                       return true;
                   },
                   [] { return FindDialogWith(kTabs) == nullptr; }});
    // Remove Vocals takes stereo only.
    ASSERT_EQ(S_OK, RunRow(28, "Remove Vocals"));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ("Stereo plugin. Use the New Window feature to output the data to a new window.", boxes_[0]);
    EXPECT_EQ(0, Steps());
    // The failed OK must also leave the document unmodified.
    EXPECT_FALSE(doc_->IsModified());
}

TEST_F(EffectDialogTest, PresetsAreListedSavedRefusedAndDeletedAsTheUserAsks)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(2);
    const CLSID eq = GetEffectModuleEntry(4)->classId;
    std::vector<std::string> first, afterRegister, afterDelete;
    int builtIn = 0;
    std::vector<std::string> asked;
    // 20000 characters, above the registry's limit of 16383 characters for a value name.
    const std::string tooLong(20000, 'n');
    // Answers the preset name dialog with a name, then the question box with Yes.
    auto nameAs = [](const char* name) {
        return [name] {
            HWND ask = FindDialogWith(IDC_PRESET_NAME);
            if (!ask)
                return false;
            ::SetDlgItemTextA(ask, IDC_PRESET_NAME, name);
            Click(ask, IDOK);
            return true;
        };
    };
    AfxSetMessageBoxHook([&](const char* text, const char*, UINT) {
        asked.push_back(text);
        return IDYES;
    });
    HWND dialog = nullptr;
    // The first step reads the built-in count and the list before anything is stored, then posts
    // the register click.
    Script script({[&] {
                       dialog = FindDialogWith(kTabs);
                       if (!dialog)
                           return false;
                       auto* d = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(dialog));
                       builtIn = d->BuiltInPresetCount();
                       first = ComboItems(::GetDlgItem(dialog, IDC_EFFECT_PRESETS));
                       ::PostMessageA(::GetDlgItem(dialog, IDC_EFFECT_REGISTER_PRESET), BM_CLICK, 0, 0);
                       return true;
                   },
                   nameAs("Loud"),
                   [&] {
                       ::PostMessageA(::GetDlgItem(dialog, IDC_EFFECT_REGISTER_PRESET), BM_CLICK, 0, 0);
                       return true;
                   },
                   nameAs("loud"),
                   [&] {
                       ::PostMessageA(::GetDlgItem(dialog, IDC_EFFECT_REGISTER_PRESET), BM_CLICK, 0, 0);
                       return true;
                   },
                   // Longer than any registry value name: the write is refused and nothing is listed.
                   [&] { return nameAs(tooLong.c_str())(); },
                   [&] {
                       ::PostMessageA(::GetDlgItem(dialog, IDC_EFFECT_REGISTER_PRESET), BM_CLICK, 0, 0);
                       return true;
                   },
                   [&] { return nameAs(first.empty() ? "x" : first[0].c_str())(); },
                   [&] {
                       afterRegister = ComboItems(::GetDlgItem(dialog, IDC_EFFECT_PRESETS));
                       // The last entry is the one stored preset, which the assertions below
                       // expect to follow the built-in ones.
                       Choose(dialog, IDC_EFFECT_PRESETS, static_cast<int>(afterRegister.size()) - 1);
                       // The delete question is answered Yes by the hook.
                       Click(dialog, IDC_EFFECT_DELETE_PRESET);
                       afterDelete = ComboItems(::GetDlgItem(dialog, IDC_EFFECT_PRESETS));
                       Click(dialog, IDCANCEL);
                       return true;
                   }});
    RunRow(4, "10 band Graphic EQ");
    ASSERT_TRUE(script.Finished() && !script.TimedOut());
    ASSERT_GT(builtIn, 0) << "the equaliser names presets of its own";
    EXPECT_EQ(static_cast<size_t>(builtIn), first.size()) << "no stored presets yet";
    // Built-ins plus one: "loud" replaced "Loud", and neither the too-long name nor the built-in
    // name was added.
    ASSERT_EQ(first.size() + 1, afterRegister.size()) << "\"loud\" replaced \"Loud\"; the refused name is not listed";
    // The refused write is told (the system's text for the registry's refusal).
    EXPECT_EQ((std::vector<std::string>{"A preset with the same name already exists.\nOverwrite it?",
                                        "An invalid parameter was passed to the returning function.",
                                        "Cannot overwrite default presets.", "Delete preset?"}),
              asked);
    EXPECT_EQ(first, afterDelete);
    // A fresh filter of the module finds no stored preset names once the delete is done.
    EXPECT_TRUE(ListPresetNames(ModuleFilter("KvSEGEQ1.dll", eq).Get()).empty());
}

// A name longer than 511 characters is stored: it and every preset stored after it must still
// be listed when the dialog opens again.
TEST_F(EffectDialogTest, PresetsWithLongNamesAndThoseAfterThemAreListedAtTheNextOpening)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(1);
    const std::string longName(600, 'L');
    const std::vector<std::string> names = {"Aaa", longName, "Zzz"};
    int builtIn = 0;
    std::vector<std::string> listed;
    // Stores "Aaa", the 600-character name and "Zzz" in that order, then reads the list in the
    // same dialog.
    ASSERT_TRUE(StorePresetsAndList(names, &builtIn, &listed));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(builtIn + names.size(), listed.size()) << "all three were listed once stored";

    std::vector<std::string> reopened;
    std::string chosen;
    {
        Script script({[&] {
            HWND d = FindDialogWith(kTabs);
            if (!d)
                return false;
            HWND combo = ::GetDlgItem(d, IDC_EFFECT_PRESETS);
            // Read from a second opening, so the list comes from what was stored, not from the
            // first dialog's memory.
            reopened = ComboItems(combo);
            // The last one chosen as the list reports it: its settings load.
            Choose(d, IDC_EFFECT_PRESETS, static_cast<int>(reopened.size()) - 1);
            // The combo's window text, the text of the entry the choice selected.
            chosen = ItemText(d, IDC_EFFECT_PRESETS);
            Click(d, IDCANCEL);
            return true;
        }});
        RunRow(4, "10 band Graphic EQ");
        ASSERT_TRUE(script.Finished() && !script.TimedOut());
    }
    ASSERT_EQ(builtIn + names.size(), reopened.size()) << "a long name hid itself and the presets after it";
    // The last three entries must be the stored names in the order given.
    EXPECT_EQ(names, std::vector<std::string>(reopened.end() - 3, reopened.end()));
    EXPECT_EQ("Zzz", chosen);
}

// The empty name is a name like any other: stored a second time it is the same preset, so the
// dialog asks before it overwrites it and lists it once.
TEST_F(EffectDialogTest, AnEmptyPresetNameStoredAgainAsksToOverwriteAndIsListedOnce)
{
    ASSERT_TRUE(skin_.Loaded());
    ToneDocument(1);
    int builtIn = 0;
    std::vector<std::string> listed;
    // Two stores of the empty name: the first adds it, the second asks to overwrite it.
    ASSERT_TRUE(StorePresetsAndList({"", ""}, &builtIn, &listed));
    EXPECT_EQ(std::vector<std::string>{"A preset with the same name already exists.\nOverwrite it?"}, boxes_);
    ASSERT_EQ(static_cast<size_t>(builtIn) + 1, listed.size()) << "one entry for the one stored preset";
    // The stored preset is the list's last entry, with empty text.
    EXPECT_EQ("", listed.back());
}

} // namespace

namespace {

// Adds nothing to EffectDialogTest; the same setup and teardown run.
class EffectDialogDepthTest : public EffectDialogTest {};

// Each case saves DC Offset settings at one bit depth as the last settings, then opens the dialog
// on a document of another depth and reads the depth and value it shows, e.g. 10 at 8 bits becomes
// 2560 at 16 bits (10 * 256), -300 at 16 bits becomes -1 at 8 bits, and 77 at 16 bits stays 77.
TEST_F(EffectDialogDepthTest, DcOffsetsLastValueFollowsTheDocumentsDepth)
{
    ASSERT_TRUE(skin_.Loaded());
    const CLSID dcOffset = GetEffectModuleEntry(1)->classId;
    struct Case {
        int storedDepth, storedValue;
        WORD documentBits;
        int depth, value;
    } cases[] = {
        {16, 100, 32, 32, 30}, {8, 10, 16, 16, 2560}, {16, -300, 8, 8, -1}, {32, 1000, 16, 16, 3276}, {16, 77, 16, 16, 77},
    };
    for (const Case& c : cases) {
        {
            // Scoped, so the filter and its settings are released before the dialog loads the
            // saved state.
            ComRef<IBaseFilter> filter = ModuleFilter("KvSEOfst.dll", dcOffset);
            ComRef<IDcOffsetSettings> settings;
            ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid()));
            settings->SetMode(1);
            ASSERT_EQ(S_OK, settings->SetBitDepth(c.storedDepth));
            settings->SetValue(c.storedValue);
            // Saved under the last-settings name, which the dialog loads when it opens.
            ASSERT_EQ(S_OK, SaveEffectState(filter.Get(), kLastSettingsName));
        }
        NewDocument({1});
        // The document's depth is set after the track is made and before the dialog opens, so the
        // dialog sees this depth.
        ASSERT_EQ(S_OK, doc_->GetTrackSet()->SetFormat(c.documentBits, 44100));
        Select({0}, 0, 0);
        int depth = 0, value = 0;
        Script script({[&] {
            HWND d = FindDialogWith(kTabs);
            if (!d)
                return false;
            auto* dialog = dynamic_cast<CEffectDialog*>(CWnd::FromHandlePermanent(d));
            ComRef<IDcOffsetSettings> settings;
            dialog->Filter()->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid());
            settings->GetBitDepth(&depth);
            settings->GetValue(&value);
            Click(d, IDCANCEL);
            return true;
        }});
        RunRow(1, "DC Offset");
        EXPECT_EQ(c.depth, depth) << c.storedDepth << " -> " << c.documentBits;
        EXPECT_EQ(c.value, value) << c.storedDepth << " -> " << c.documentBits;
    }
}

// Opens each dialog by its command id on a part of the tone, samples 1000 to 20000 of track 0, and
// finds it by a control id; the fade is accepted, the crossfade cancelled.
TEST_F(EffectDialogTest, FadeAndCrossfadeOpenFromTheirCommands)
{
    ToneDocument(2);
    Select({0}, 1000, 20000);
    bool fadeOpened = false;
    Script fade({[&] {
        HWND d = FindDialogWith(5139);
        if (!d)
            return false;
        fadeOpened = true;
        Click(d, IDOK);
        return true;
    }});
    doc_->RouteCommand(1117);
    EXPECT_TRUE(fadeOpened);
    // The fade's OK records one step.
    EXPECT_EQ(1, Steps()) << "the fade dialog records its fade";
    bool crossfadeOpened = false;
    Script crossfade({[&] {
        HWND d = FindDialogWith(5124);
        if (!d)
            return false;
        crossfadeOpened = true;
        Click(d, IDCANCEL);
        return true;
    }});
    doc_->RouteCommand(1118);
    // Either the crossfade dialog was found or a message box said why it could not open.
    EXPECT_TRUE(crossfadeOpened || !boxes_.empty()) << "the crossfade dialog opened or said why not";
}

TEST_F(EffectDialogTest, DuringALongApplyTheDialogsThreadAnswersWithinATenthOfASecond)
{
    ASSERT_TRUE(skin_.Loaded());
    NewDocument({2});
    // A 60 second stereo tone, long enough that applying the effect takes a measurable time.
    Fill16(0, Sine16(440, 44100, 60 * 44100, 2, 0.3));
    Select({0}, 0, 0);
    // Atomics, since the pinger thread reads these flags and counts while the dialog's thread
    // writes them.
    std::atomic<bool> running{false}, done{false};
    std::atomic<int> answers{0}, late{0};
    HWND dialog = nullptr;
    // While running is set, sends WM_NULL to the dialog with a 100 ms limit every 20 ms or so; a
    // send that times out counts as late only if the window still exists 200 ms later.
    std::thread pinger([&] {
        while (!done) {
            if (running && dialog) {
                DWORD_PTR result = 0;
                // The send completes only if the dialog's thread keeps handling messages during
                // the apply.
                if (::SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 100, &result))
                    ++answers;
                else if (::IsWindow(dialog)) {
                    // A send that met the step's recording and the dialog's closing goes
                    // unanswered with the window: that is not the apply.
                    ::Sleep(200);
                    if (::IsWindow(dialog))
                        ++late;
                }
            }
            ::Sleep(20);
        }
    });
    Script script({[&] {
        dialog = FindDialogWith(kTabs);
        if (!dialog)
            return false;
        // Set around the sent OK, so pings happen only while the apply runs inside this click.
        running = true;
        Click(dialog, IDOK);
        running = false;
        return true;
    }});
    RunRow(10, "Reverb");
    // Stops the pinger and joins it before the counters are read.
    done = true;
    pinger.join();
    EXPECT_EQ(1, Steps());
    // More than five answers show that the apply lasted over several ping cycles of at least 20 ms
    // each.
    EXPECT_GT(answers.load(), 5) << "the apply took long enough to be asked";
    EXPECT_EQ(0, late.load());
}

// Time Stretch of a part of a tone, typed into its page and applied with OK: the stretched part
// has the new length and sounds to its last frame (it used to fall silent for up to a frame of
// 50 ms at its end, at its start when shortened, and wholly when shorter than a frame); the
// frames around it stay as they were.
TEST_F(EffectDialogTest, TimeStretchOfASelectionSoundsFromItsFirstToItsLastFrame)
{
    ASSERT_TRUE(skin_.Loaded());
    constexpr double kAmp = 0.5;
    const struct {
        // Each case: start and count of the selected frames and the new length in percent, as
        // typed into the page.
        int64_t start, frames; // frames 0: nothing selected, the whole track
        const char* length;
    } cases[] = {
        {20000, 10, "150"},  {20000, 1000, "150"}, {20000, 2000, "150"}, {20000, 2000, "50"},
        {20000, 8000, "25"}, {0, 0, "150"},        {0, 0, "137"},        {0, 0, "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.start << " to " << c.length << " %");
        NewDocument({1});
        const std::vector<int16_t> tone = Sine16(1000, 44100, 44100, 1, kAmp);
        Fill16(0, tone);
        Select({0}, c.start, c.start + c.frames);
        // in is the selected length, the whole track's 44100 frames when nothing is selected; out
        // rounds in * percent / 100, e.g. 1000 frames at 150 % give 1500, 8000 at 25 % give 2000,
        // 44100 at 137 % give 60417.
        const int64_t in = c.frames ? c.frames : 44100;
        const int64_t out = std::llround(double(in) * std::atof(c.length) / 100);
        Script script({[&] {
            HWND d = FindDialogWith(kTabs);
            // Retries at the next tick until the dialog and its page's first edit exist.
            HWND edit = d ? FirstEdit(ShownPage(d)) : nullptr;
            if (!edit)
                return false;
            ::SetWindowTextA(edit, c.length);
            Click(d, IDOK);
            return true;
        }});
        // Opened through the document's command for row 12.
        doc_->RouteCommand(GetEffectModuleEntry(12)->commandId);
        ASSERT_TRUE(script.Finished() && !script.TimedOut());
        ASSERT_EQ(1, Steps());
        const std::vector<int16_t> after = Track16(0);
        // The track grows or shrinks by out - in, e.g. 44100 - 1000 + 1500 = 44600 frames.
        ASSERT_EQ(size_t(44100 - in + out), after.size());
        EXPECT_TRUE(std::equal(tone.begin(), tone.begin() + c.start, after.begin()));
        // The frames before the selection are unchanged, and those after it are the original ones
        // moved by out - in.
        EXPECT_TRUE(std::equal(tone.begin() + c.start + in, tone.end(), after.begin() + c.start + out));
        // A tone that falls silent anywhere shows in a run of 50 frames (over two periods).
        auto peak = [](const int16_t* from, size_t count) {
            // Largest absolute sample in a run of count frames.
            int top = 0;
            for (size_t i = 0; i < count; ++i)
                top = std::max(top, std::abs(int(from[i])));
            return top;
        };
        // 10 frames at 1000 Hz are less than one period of 44.1 frames; the 15 stretched frames
        // must reach 90 % of the peak of the 10 they replace.
        if (c.frames == 10) {
            // Shorter than a period: the stretched frames keep the level of the ones they stand for.
            EXPECT_GE(peak(&after[size_t(c.start)], size_t(out)), peak(&tone[size_t(c.start)], size_t(in)) * 9 / 10);
            continue;
        }
        // Scans the stretched part in overlapping 50-frame windows every 25 frames; each window
        // spans more than one 44.1-frame period, so a sounding tone peaks in it, and a peak below
        // 70 % of the amplitude (about 11468) marks the window's offset as quiet.
        int64_t quiet = -1;
        for (int64_t at = 0; at + 50 <= out && quiet < 0; at += 25)
            if (peak(&after[size_t(c.start + at)], 50) < int(32767 * kAmp * 0.7))
                quiet = at;
        // quiet stays -1 when every window sounded; otherwise the message shows the first quiet
        // offset against out.
        EXPECT_EQ(-1, quiet) << "of " << out;
    }
}

} // namespace
