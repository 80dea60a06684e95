// The generators and Sample Type as a user meets them: chosen from the program's real menu,
// their dialogs driven through their own controls, the result read back from the tracks, and
// Undo taking it back.
#include "BrowserStandIn.h"
#include "DialogScript.h"
#include "DocCommandIds.h"
#include "GeneratorDialog.h"
#include "GeneratorIds.h"
#include "HelpLauncher.h"
#include "HistorySteps.h"
#include "MainFrameIds.h"
#include "ProgramFixture.h"
#include "RealInput.h"
#include "ScreenShot.h"
#include "TempFilePaths.h"
#include "WavFile.h"
#include "resource.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace fxtest;

namespace {

// What the user types into an edit: every character, so that the edit marks itself modified.
void Type(HWND dialog, int id, const char* text)
{
    // EM_SETSEL with 0 and -1 selects the whole text, so the one backspace that follows clears the
    // field before the new characters go in. An empty text leaves the field empty.
    HWND edit = ::GetDlgItem(dialog, id);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    // Each byte is widened through unsigned char, so a character above 127 reaches WPARAM as
    // 128..255 and not as a sign-extended value.
    for (const char* c = text; *c; ++c)
        ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 0);
}

// The dialog drawn as it is now, then the screen's picture.
void ShotOf(HWND dialog, const char* name)
{
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // RDW_UPDATENOW above paints the dialog and its children at once, so the shot holds what the
    // test just set and not a repaint still waiting in the queue.
    kvtest::Shot(name);
}

// The height from the window rectangle includes the frame and caption, so the heights of two
// dialogs compare as the screen shows them.
int Height(HWND w)
{
    RECT r{};
    ::GetWindowRect(w, &r);
    return r.bottom - r.top;
}

// Lists the names in the temporary folder, so the set taken before a run can be compared with the
// set taken after it.
std::set<std::string> TemporaryFiles()
{
    TempFilePaths temp;
    return FilesIn(temp.GetFolder());
}

// Reads raw track bytes as native 16-bit samples, still interleaved by channel. The count
// truncates, so 5 bytes give 2 samples and the odd byte is not copied.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace

// At 44100 Hz, 2 s, 2000 ms and 88200 samples are the same length. 0.5 ms is 22.05 samples and
// becomes 22, and 12.9 samples becomes 12: a fraction is dropped. Zero, negative and NaN values
// give one sample.
TEST(GeneratorLength, TextAndSamplesConvertAtTheDocumentsRate)
{
    AudioFormat format;
    format.Set(44100, 16, 1);
    const struct {
        int unit;
        double value;
        int64_t samples;
    } toSamples[] = {
        {kUnitSeconds, 2.0, 88200},
        {kUnitMilliseconds, 2000.0, 88200},
        {kUnitSamples, 88200.0, 88200},
        {kUnitSeconds, 0.0, 1},
        {kUnitMilliseconds, 0.01, 1},
        {kUnitSamples, 12.9, 12},
        {kUnitSeconds, -3.0, 1},
        {kUnitMilliseconds, 0.5, 22},
        // Numbers no length converts from (a negative one typed, a damaged saved length): one
        // sample, or the longest length the field shows, never a wrapped count.
        {kUnitSeconds, -1e30, 1},
        {kUnitMilliseconds, -1e300, 1},
        {kUnitSamples, -1e19, 1},
        {kUnitSeconds, std::nan(""), 1},
        {kUnitSeconds, 1e30, 920000000000},
        {kUnitMilliseconds, 1e300, 920000000000},
        {kUnitSamples, 1e19, 920000000000},
    };
    // The unit and value are streamed into the failure message, so a failing row names itself.
    for (const auto& c : toSamples)
        EXPECT_EQ(c.samples, GeneratorTextToSamples(format, c.unit, c.value)) << c.unit << " " << c.value;
    const struct {
        int unit;
        int64_t samples;
        const char* text;
    } toText[] = {
        {kUnitSeconds, 88200, "2.000"}, {kUnitMilliseconds, 88200, "2000.0"}, {kUnitSamples, 88200, "88200"},
        {kUnitSeconds, 1, "0.000"},     {kUnitMilliseconds, 441, "10.0"},
    };
    // Seconds show three decimals, milliseconds one and samples none. One sample is 0.0000227 s,
    // which shows as "0.000", and 441 samples is 10 ms, which shows as "10.0".
    for (const auto& c : toText)
        EXPECT_EQ(c.text, GeneratorLengthText(c.unit, GeneratorSamplesToValue(format, c.unit, c.samples))) << c.text;
}

// Builds on ProgramTest's doc_, main_ and view_. The tests expect boxes_ to stay empty and print
// its first entry when it does not, and one failure below expects exactly one entry.
class GeneratorTest : public ProgramTest {
protected:
    // File New: one empty stereo track, selected.
    void EmptyDocument()
    {
        FileNew();
        doc_->GetSelection()->SetTrackSelected(0, TRUE);
        // Pump processes the messages that the new document and the selection queued, before a
        // menu item is looked up.
        Pump();
    }
    // A mono track and a second one added by the command, both selected.
    void MonoAndAddedTrack(UINT addCommand)
    {
        EmptyDocument();
        // Track 0 is made mono first, so the added track's channels can differ from it.
        doc_->GetTrack(0)->SetChannels(1);
        main_->SendMessage(WM_COMMAND, addCommand, 0);
        ASSERT_EQ(2, doc_->GetTrackCount());
        // Here -1 with TRUE selects every track, so the generator runs on both.
        doc_->GetSelection()->SetTrackSelected(-1, TRUE);
    }
    // Chooses the item and runs the steps in its dialog (found by its length field).
    void RunGenerator(UINT id, const std::function<void(HWND)>& inDialog)
    {
        std::string text;
        // OpenToItem fails the test if the item is not enabled, and it fills text with the item's
        // wording for later failure messages.
        ASSERT_TRUE(OpenToItem(id, &text)) << id << " is enabled";
        bool opened = false;
        // The step returns false while no dialog with the length field exists, so it can be tried
        // again. Once the dialog is found, it runs inDialog and reports done.
        Script script({[&] {
            HWND d = FindDialogWith(IDC_GENERATOR_LENGTH);
            if (!d)
                return false;
            opened = true;
            inDialog(d);
            return true;
        }});
        // ChooseItem comes after the script is set up, because the dialog is modal and the steps
        // must act while ChooseItem waits on it.
        ChooseItem(id);
        // opened tells whether the dialog was ever found, and TimedOut tells whether the script
        // gave up before its step reported done.
        EXPECT_TRUE(opened) << text;
        EXPECT_FALSE(script.TimedOut()) << text;
    }
    LONGLONG TrackLength(int track)
    {
        // length starts at 0, so a GetLength call that writes nothing reads as an empty track.
        LONGLONG length = 0;
        doc_->GetTrack(track)->GetLength(&length);
        return length;
    }
};

TEST_F(GeneratorTest, SimpleToneOfTwoSecondsIsOneEffectStepAtThePagesFrequencyThatUndoEmpties)
{
    EmptyDocument();
    std::string title, shown, inMilliseconds, backInSeconds;
    int unit = -1;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        title = WindowText(d);
        shown = ItemText(d, IDC_GENERATOR_LENGTH);
        // The selected combo index is compared with kUnitSeconds, so the unit constants serve as
        // the combo's item indexes.
        unit = static_cast<int>(::SendDlgItemMessageA(d, IDC_GENERATOR_UNIT, CB_GETCURSEL, 0, 0));
        Type(d, IDC_GENERATOR_LENGTH, "2");
        // Switching units converts the typed "2": it shows as "2000.0" in milliseconds and "2.000"
        // back in seconds.
        Choose(d, IDC_GENERATOR_UNIT, kUnitMilliseconds);
        inMilliseconds = ItemText(d, IDC_GENERATOR_LENGTH);
        Choose(d, IDC_GENERATOR_UNIT, kUnitSeconds);
        backInSeconds = ItemText(d, IDC_GENERATOR_LENGTH);
        ShotOf(d, "generator-simple-tone");
        Click(d, IDOK);
    });
    EXPECT_EQ("Simple Tone", title);
    EXPECT_EQ("1.000", shown) << "first use: one second";
    EXPECT_EQ(kUnitSeconds, unit);
    EXPECT_EQ("2000.0", inMilliseconds);
    EXPECT_EQ("2.000", backInSeconds) << "the typed length is kept through the units";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);

    // One generator run adds exactly one undo step, named "Effect".
    EXPECT_EQ(std::vector<std::string>{"Effect"}, kvtest::UndoNames(doc_->GetHistory()));
    // 2 s at 44100 Hz is 88200 samples per channel.
    ASSERT_EQ(88200, TrackLength(0));
    EXPECT_TRUE(doc_->IsModified());
    // 1000 Hz, the page's first frequency: two crossings of zero a cycle, in each channel.
    const std::vector<int16_t> samples = Samples16(ReadTrackBytes(doc_, 0));
    // The new track is stereo, so 88200 frames hold 176400 interleaved samples.
    ASSERT_EQ(size_t(88200 * 2), samples.size());
    for (int ch = 0; ch < 2; ++ch) {
        int crossings = 0;
        // Starting at 2+ch and stepping by 2 compares each sample with the one before it in the
        // same channel. 1000 Hz for 2 s is 2000 cycles, which is 4000 sign changes.
        for (size_t i = 2 + ch; i < samples.size(); i += 2)
            crossings += (samples[i - 2] < 0) != (samples[i] < 0);
        EXPECT_NEAR(4000, crossings, 4) << "channel " << ch;
    }
    EXPECT_EQ(view_->ZoomToFit(0, 1), view_->ZoomToFit(-1, 1)) << "the empty document's view is fitted";

    // Undo must return S_OK and leave the track empty again.
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(0, TrackLength(0));
    CloseDocument();
}

TEST_F(GeneratorTest, TheLastLengthAndUnitComeBackAndZeroGivesOneSample)
{
    EmptyDocument();
    std::string afterLetters;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        // With milliseconds chosen, "250" is 0.25 s, which is 11025 samples at 44100 Hz.
        Choose(d, IDC_GENERATOR_UNIT, kUnitMilliseconds);
        // Typed in the field, then the focus moves on as a Tab would move it.
        // "100,5" (a decimal comma) is no number either, not 100 ms.
        for (const char* typed : {"250", "abc", "100,5"}) {
            ::SetFocus(::GetDlgItem(d, IDC_GENERATOR_LENGTH));
            // Moving the focus to the unit combo afterwards makes the field read its text. "abc"
            // and "100,5" are refused, so the 250 typed before stays.
            Type(d, IDC_GENERATOR_LENGTH, typed);
            ::SetFocus(::GetDlgItem(d, IDC_GENERATOR_UNIT));
        }
        afterLetters = ItemText(d, IDC_GENERATOR_LENGTH);
        Click(d, IDOK);
    });
    EXPECT_EQ("250.0", afterLetters) << "text with no number keeps the length";
    EXPECT_EQ(11025, TrackLength(0));
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    std::string shown;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        shown = ItemText(d, IDC_GENERATOR_LENGTH);
        // A length of 0 still makes one sample, as the conversion table's zero rows expect.
        Type(d, IDC_GENERATOR_LENGTH, "0");
        Click(d, IDOK);
    });
    // The second run opens in milliseconds with the last length, so the unit came back along with
    // the number.
    EXPECT_EQ("250.0", shown);
    EXPECT_EQ(1, TrackLength(0));
    CloseDocument();
}

// A length in seconds is the samples it names, to the sample: 0.41 s typed, or read back from
// the last use, made 18080 samples, one short, as did 1.13 s (49832 of 49833).
TEST_F(GeneratorTest, ALengthInSecondsMakesEverySampleItNames)
{
    EmptyDocument();
    const struct {
        const char* typed;
        LONGLONG samples;
    } cases[] = {{"0.41", 18081}, {"1.13", 49833}, {"0.043", 1896}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shown;
        RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
            Choose(d, IDC_GENERATOR_UNIT, kUnitSeconds);
            Type(d, IDC_GENERATOR_LENGTH, c.typed);
            Click(d, IDOK);
        });
        EXPECT_EQ(c.samples, TrackLength(0));
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
        // The selection is reset to an empty span at 0 after the undo, so the second run starts
        // from the same place as the first.
        doc_->GetSelection()->SetSelection(0, 0, TRUE);
        // The next use starts from the length saved as text.
        RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
            shown = ItemText(d, IDC_GENERATOR_LENGTH);
            Click(d, IDOK);
        });
        // The count made from the saved text must equal the count made from the typed text. shown
        // is streamed to tell which text was read back.
        EXPECT_EQ(c.samples, TrackLength(0)) << "shown as " << shown;
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    }
    CloseDocument();
}

// A length typed too long to count keeps the length shown before, as text with no number does:
// 1e30 milliseconds became one sample and 1e10 seconds read back as 2784957.786.
TEST_F(GeneratorTest, ALengthTooLongToCountKeepsTheLength)
{
    EmptyDocument();
    std::vector<std::string> shown;
    // Focus goes into the field and then on to the unit combo, so each typed text is committed as
    // a Tab would commit it. The field's text is recorded after each one.
    auto typeAndLeave = [&](HWND d, const char* typed) {
        ::SetFocus(::GetDlgItem(d, IDC_GENERATOR_LENGTH));
        Type(d, IDC_GENERATOR_LENGTH, typed);
        ::SetFocus(::GetDlgItem(d, IDC_GENERATOR_UNIT));
        shown.push_back(ItemText(d, IDC_GENERATOR_LENGTH));
    };
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        Choose(d, IDC_GENERATOR_UNIT, kUnitMilliseconds);
        // In milliseconds, 1e30 and 1e300 are refused and keep "250.0". 1e10 ms is 4.41e11
        // samples, under the 920000000000 the conversion table tops out at, so it is taken.
        for (const char* typed : {"250", "1e30", "1e300", "1e10"})
            typeAndLeave(d, typed);
        // 250 ms is typed again before the unit changes, so seconds show "0.250". 1e10 s is
        // 4.41e14 samples, above that limit, and keeps "0.250" as 1e30 does.
        typeAndLeave(d, "250");
        Choose(d, IDC_GENERATOR_UNIT, kUnitSeconds);
        for (const char* typed : {"1e10", "1e30"})
            typeAndLeave(d, typed);
        Click(d, IDOK);
    });
    const std::vector<std::string> expected = {"250.0", "250.0", "250.0", "10000000000.0", "250.0", "0.250", "0.250"};
    EXPECT_EQ(expected, shown);
    // The committed length is 0.25 s, which is 11025 samples.
    EXPECT_EQ(11025, TrackLength(0));
    CloseDocument();
}

// The generator's Help opens the page on effects, as the effect dialogs' Help does.
TEST_F(GeneratorTest, HelpOpensThePageOnEffects)
{
    EmptyDocument();
    kvtest::BrowserStandIn browser;
    bool enabled = false;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        enabled = ::IsWindowEnabled(::GetDlgItem(d, IDC_GENERATOR_HELP)) != FALSE;
        Click(d, IDC_GENERATOR_HELP);
        // Cancel after Help closes the dialog without rendering anything.
        Click(d, IDCANCEL);
    });
    EXPECT_TRUE(enabled);
    // The expected path is HelpLauncher's help folder with "effects.html" appended.
    EXPECT_EQ(std::string(HelpLauncher().HelpFolder()) + "effects.html", browser.Opened());
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    CloseDocument();
}

TEST_F(GeneratorTest, SilenceHasNoTabsNoPreviewAndAShorterDialog)
{
    EmptyDocument();
    int toneHeight = 0, silenceHeight = 0;
    bool tabsShown = true, previewEnabled = true;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        toneHeight = Height(d);
        // The tone dialog has a tab strip, and choosing its first tab must work before Silence is
        // compared with it.
        ChooseTab(d, IDC_GENERATOR_TABS, 0);
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(d, IDC_GENERATOR_TABS)));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(d, IDC_GENERATOR_PREVIEW)));
        Click(d, IDCANCEL);
    });
    // With Cancel, no undo step is added.
    EXPECT_EQ(0, kvtest::UndoSteps(doc_->GetHistory())) << "Cancel changes nothing";
    RunGenerator(ID_EFFECT_SILENCE, [&](HWND d) {
        silenceHeight = Height(d);
        tabsShown = ::IsWindowVisible(::GetDlgItem(d, IDC_GENERATOR_TABS));
        previewEnabled = ::IsWindowEnabled(::GetDlgItem(d, IDC_GENERATOR_PREVIEW));
        // MapWindowPoints with a null source and 2 points converts the Help button's screen
        // rectangle into the dialog's client coordinates, so it can be compared with the client
        // area.
        RECT client{}, help{};
        ::GetClientRect(d, &client);
        ::GetWindowRect(::GetDlgItem(d, IDC_GENERATOR_HELP), &help);
        ::MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&help), 2);
        EXPECT_LE(help.bottom, client.bottom) << "the buttons stay inside";
        // 0.5 s is 22050 samples at 44100 Hz.
        Type(d, IDC_GENERATOR_LENGTH, "0.5");
        ShotOf(d, "generator-silence");
        Click(d, IDOK);
    });
    EXPECT_FALSE(tabsShown);
    EXPECT_FALSE(previewEnabled);
    EXPECT_LT(silenceHeight, toneHeight);
    ASSERT_EQ(22050, TrackLength(0));
    const std::vector<int16_t> samples = Samples16(ReadTrackBytes(doc_, 0));
    // Every interleaved sample of both channels must be exactly zero.
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; }));
    CloseDocument();
}

TEST_F(GeneratorTest, FmToneOpensOnItsPageAndRendersAtTheDocumentsRate)
{
    EmptyDocument();
    std::string title;
    RunGenerator(ID_EFFECT_FM_TONE, [&](HWND d) {
        title = WindowText(d);
        ShotOf(d, "generator-fm-tone");
        // 0.1 s is 4410 samples.
        Type(d, IDC_GENERATOR_LENGTH, "0.1");
        Click(d, IDOK);
    });
    EXPECT_EQ("FM Tone", title);
    EXPECT_EQ(4410, TrackLength(0));
    const std::vector<int16_t> samples = Samples16(ReadTrackBytes(doc_, 0));
    // One nonzero sample is enough to tell that FM Tone rendered something other than silence.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
    CloseDocument();
}

TEST_F(GeneratorTest, NoiseFillsEachSelectedTrackInItsOwnChannels)
{
    // ASSERT_NO_FATAL_FAILURE ends the test when an ASSERT inside the helper failed, because such
    // an ASSERT only returns from the helper.
    ASSERT_NO_FATAL_FAILURE(MonoAndAddedTrack(ID_ADD_STEREO_TRACK));
    // The step count is taken before the run, so the check after it shows that both tracks were
    // filled in a single step.
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    RunGenerator(ID_EFFECT_NOISE, [&](HWND d) {
        ShotOf(d, "generator-noise");
        Click(d, IDOK);
    });
    EXPECT_EQ(steps + 1, kvtest::UndoSteps(doc_->GetHistory()));
    for (int t = 0; t < 2; ++t) {
        // Track t has t+1 channels: the mono track 0 and the stereo track added by the command.
        const WORD channels = static_cast<WORD>(t + 1);
        EXPECT_EQ(channels, doc_->GetTrackChannels(t));
        ASSERT_EQ(44100, TrackLength(t)) << "track " << t;
        const std::vector<int16_t> samples = Samples16(ReadTrackBytes(doc_, t));
        ASSERT_EQ(size_t(44100) * channels, samples.size());
        int silent = 0, same = 0;
        // Steps one frame at a time. It counts frames whose first sample is zero and, in stereo,
        // frames whose two channels are equal. Each count must stay under 200 of 44100.
        for (size_t i = 0; i < samples.size(); i += channels) {
            silent += samples[i] == 0;
            same += channels == 2 && samples[i] == samples[i + 1];
        }
        EXPECT_LT(silent, 200) << "track " << t;
        EXPECT_LT(same, 200) << "each channel its own noise, track " << t;
    }
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(0, TrackLength(0));
    EXPECT_EQ(0, TrackLength(1));
    CloseDocument();
}

TEST_F(GeneratorTest, NoiseInTwoMonoTracksIsNotTheSameNoise)
{
    // A stereo file opens as a left and a right mono track: noise made into both was one
    // centred noise, each track's run starting from the same seeds.
    ASSERT_NO_FATAL_FAILURE(MonoAndAddedTrack(ID_ADD_MONO_TRACK));
    RunGenerator(ID_EFFECT_NOISE, [&](HWND d) { Click(d, IDOK); });
    const std::vector<int16_t> left = Samples16(ReadTrackBytes(doc_, 0));
    const std::vector<int16_t> right = Samples16(ReadTrackBytes(doc_, 1));
    ASSERT_EQ(size_t(44100), left.size());
    ASSERT_EQ(left.size(), right.size());
    // Sums the products of left with right, left with itself and right with itself over every
    // sample.
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = 0; i < left.size(); ++i)
        lr += double(left[i]) * right[i], ll += double(left[i]) * left[i], rr += double(right[i]) * right[i];
    // ll × rr must be above zero, which also keeps the square root below from dividing by zero
    // when a track is silent.
    ASSERT_GT(ll * rr, 0.0);
    // lr / sqrt(ll · rr) is the normalised correlation: 1 for the same noise, near 0 for
    // independent noise. Its size must stay under 0.03.
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.03);
    CloseDocument();
}

TEST_F(GeneratorTest, AGeneratorFailingOnTheSecondTrackLeavesNoFileAndNoStep)
{
    EmptyDocument();
    // The generators make one, two or six channels: four fail once the first track is written.
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->SetChannelLimit(6));
    main_->SendMessage(WM_COMMAND, ID_ADD_STEREO_TRACK, 0);
    ASSERT_EQ(2, doc_->GetTrackCount());
    ASSERT_EQ(S_OK, doc_->GetTrack(1)->SetChannels(4));
    doc_->GetSelection()->SetTrackSelected(-1, TRUE);
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    // The temporary folder's files are taken before the run, so any file the run leaves behind
    // shows up in the comparison.
    const std::set<std::string> files = TemporaryFiles();
    bool stillOpen = false;
    RunGenerator(ID_EFFECT_NOISE, [&](HWND d) {
        Click(d, IDOK);
        // After the failed OK the dialog must still exist and be visible. Cancel then closes it,
        // so ChooseItem can return.
        stillOpen = ::IsWindow(d) && ::IsWindowVisible(d);
        Click(d, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen) << "a failed render keeps the dialog";
    EXPECT_EQ(1u, boxes_.size()) << "the failure is shown";
    // The expected failure box is cleared, so later checks of boxes_ do not see it.
    boxes_.clear();
    EXPECT_EQ(steps, kvtest::UndoSteps(doc_->GetHistory()));
    EXPECT_EQ(0, TrackLength(0));
    EXPECT_EQ(files, TemporaryFiles()) << "the first track's file is gone too";
    CloseDocument();
}

TEST_F(GeneratorTest, SampleTypeOpensOnTheDocumentsFormatAndConvertsInOneStepThatUndoes)
{
    NewFilledDocument();
    // The bytes are kept before the conversion, so after Undo they can be compared byte for byte.
    const std::vector<uint8_t> before = ReadTrackBytes(doc_, 0);
    std::string rate, bits, precision;
    ASSERT_TRUE(OpenToItem(ID_SAMPLE_TYPE));
    Script script({[&] {
        HWND d = FindDialogWith(IDC_SAMPLE_TYPE_HELP);
        // FindChild searches the whole dialog, and the step waits until the rate control 1001
        // exists before reading controls 1001, 1002 and 1003.
        HWND rateBox = d ? FindChild(d, 1001) : nullptr;
        if (!rateBox)
            return false;
        rate = WindowText(rateBox);
        HWND bitList = FindChild(d, 1002);
        bits = ComboItems(bitList).at(static_cast<size_t>(::SendMessageA(bitList, CB_GETCURSEL, 0, 0)));
        precision = WindowText(FindChild(d, 1003));
        // 48000 typed, 24 bits chosen: each control tells its page.
        HWND page = ::GetParent(rateBox);
        ::SetWindowTextA(rateBox, "48000");
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1001, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(rateBox));
        // Every item containing "24" is selected in turn, so the last match is the one chosen.
        const std::vector<std::string> depths = ComboItems(bitList);
        for (size_t i = 0; i < depths.size(); ++i)
            if (depths[i].find("24") != std::string::npos)
                ::SendMessageA(bitList, CB_SETCURSEL, i, 0);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE), reinterpret_cast<LPARAM>(bitList));
        ShotOf(d, "sample-type");
        Click(d, IDOK);
        return true;
    }});
    ChooseItem(ID_SAMPLE_TYPE);
    EXPECT_FALSE(script.TimedOut());
    // The dialog opens on the document's 44100 Hz, a 16-bit item and precision 8.
    EXPECT_EQ("44100", rate);
    EXPECT_NE(std::string::npos, bits.find("16")) << bits;
    EXPECT_EQ("8", precision);
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(48000u, doc_->GetSamplesPerSec());
    EXPECT_EQ(24, doc_->GetBitsPerSample());
    EXPECT_EQ(1, kvtest::UndoSteps(doc_->GetHistory()));
    // After OK, the rate, the bit depth and the precision are saved as the last settings.
    EXPECT_EQ(48000, GetSettingInt(kSettingsSection, "LastSamplesPerSec", 0));
    EXPECT_EQ(24, GetSettingInt(kSettingsSection, "LastBitsPerSample", 0));
    EXPECT_EQ(8, GetSettingInt(kSettingsSection, "LastCalcPrecision", 0));
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(44100u, doc_->GetSamplesPerSec());
    // Undo restores every byte, not only the rate.
    EXPECT_EQ(before, ReadTrackBytes(doc_, 0)) << "every sample back";
    CloseDocument();
}

// The rate chosen from the list, with the arrow key or the mouse, is the rate converted to: the
// box's edit takes the chosen text only after the list has told the page of the choice.
TEST_F(GeneratorTest, SampleTypeConvertsToTheRateChosenFromTheList)
{
    NewFilledDocument();
    struct Case {
        const char* how;
        bool mouse;
        const char* chosen;
        DWORD rate;
    };
    // The arrow key case moves from 44100 to the next item, 48000, and the mouse case clicks the
    // 22050 item.
    for (const Case& c : {Case{"arrow key", false, "48000", 48000}, Case{"mouse", true, "22050", 22050}}) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(OpenToItem(ID_SAMPLE_TYPE));
        HWND dialog = nullptr, rateBox = nullptr;
        std::string shown;
        Script script(
            {[&] {
                 dialog = FindDialogWith(IDC_SAMPLE_TYPE_HELP);
                 rateBox = dialog ? FindChild(dialog, 1001) : nullptr;
                 // The step waits until the dialog is also visible, so keys and clicks reach a
                 // control on the screen.
                 if (!rateBox || !::IsWindowVisible(dialog))
                     return false;
                 if (!c.mouse) {
                     ::SetFocus(rateBox);
                     // VK_DOWN on the combo box that has the focus chooses the next item in its
                     // list.
                     kvtest::PressKey(VK_DOWN);
                     return true;
                 }
                 ::SendMessageA(rateBox, CB_SHOWDROPDOWN, TRUE, 0);
                 // cbSize must be set before GetComboBoxInfo. hwndList is the dropped list whose
                 // item is clicked.
                 COMBOBOXINFO info{};
                 info.cbSize = sizeof info;
                 ::GetComboBoxInfo(rateBox, &info);
                 // If the text is missing or its rectangle cannot be read, the step returns false
                 // and is tried again.
                 const LRESULT item =
                     ::SendMessageA(rateBox, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(c.chosen));
                 RECT r{};
                 if (item < 0 ||
                     ::SendMessageA(info.hwndList, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r)) == LB_ERR)
                     return false;
                 // The centre of the item's rectangle, in the list's client coordinates, is turned
                 // into a screen point for a real click.
                 kvtest::Click(kvtest::ScreenPoint(info.hwndList, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
                 return true;
             },
             [&] {
                 // OK is clicked only once the box shows the chosen text, so the rate converted to
                 // is whatever the box holds then.
                 shown = WindowText(rateBox);
                 if (shown != c.chosen)
                     return false;
                 Click(dialog, IDOK);
                 return true;
             }},
            250);
        ChooseItem(ID_SAMPLE_TYPE);
        EXPECT_FALSE(script.TimedOut()) << "the box shows " << shown;
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        EXPECT_EQ(c.rate, doc_->GetSamplesPerSec());
        ASSERT_EQ(1, kvtest::UndoSteps(doc_->GetHistory()));
        // One step undoes the conversion and brings back 44100 Hz.
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
        EXPECT_EQ(44100u, doc_->GetSamplesPerSec());
    }
    CloseDocument();
}

// The last settings are brought into the range of the document they are opened on: a
// 10000 Hz tone kept from a 44100 Hz document opened on an 8000 Hz one showing 10000.00 Hz,
// though the tone rendered there was one of 3600 Hz, the highest that rate allows.
TEST_F(GeneratorTest, ALastFrequencyAboveANewDocumentsRateShowsAsTheToneItRenders)
{
    // This id is searched for anywhere in the dialog, because the edit sits on a page inside it.
    constexpr int kFrequencyEdit = 2201; // the page's second row
    EmptyDocument();
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        HWND edit = FindChild(d, kFrequencyEdit);
        ASSERT_NE(nullptr, edit);
        ::SetFocus(edit);
        // Type gets the edit's parent, because GetDlgItem finds only direct children and the
        // edit's parent is the page.
        Type(::GetParent(edit), kFrequencyEdit, "10000");
        ::SetFocus(::GetDlgItem(d, IDC_GENERATOR_LENGTH));
        Type(d, IDC_GENERATOR_LENGTH, "0.5");
        Click(d, IDOK);
    });
    CloseDocument();

    // A second of silence at 8000 Hz, opened as the program opens a file.
    const std::string path = scratch_.File("rate8000.wav");
    // One second of silence is 8000 mono samples at 8000 Hz.
    ASSERT_TRUE(kvtest::WriteWav16(path, 1, 8000, std::vector<int16_t>(8000, 0)));
    ASSERT_NE(nullptr, app_.OpenDocumentFile(path.c_str()));
    // doc_ is pointed at the newly opened document through the active MDI child, so the following
    // calls act on it.
    doc_ = dynamic_cast<CNyMultiTrackDoc*>(main_->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(nullptr, doc_);
    ASSERT_EQ(8000u, doc_->GetSamplesPerSec());
    doc_->GetSelection()->SetTrackSelected(0, TRUE);
    // The selection is an empty span at 0, so the tone goes in before the silence.
    doc_->GetSelection()->SetSelection(0, 0, TRUE);
    Pump();
    std::string shown;
    RunGenerator(ID_EFFECT_SIMPLE_TONE, [&](HWND d) {
        shown = WindowText(FindChild(d, kFrequencyEdit));
        Type(d, IDC_GENERATOR_LENGTH, "1");
        Click(d, IDOK);
    });
    // A 1 s tone at 8000 Hz is 8000 samples, plus the 8000 of silence, giving 16000.
    ASSERT_EQ(16000, TrackLength(0)) << "the tone went in before the silence";
    const std::vector<int16_t> samples = Samples16(ReadTrackBytes(doc_, 0));
    ASSERT_EQ(size_t(16000), samples.size());
    int crossings = 0;
    // Only the first 8000 samples, the tone, are counted. 3600 Hz for 1 s is 7200 sign changes,
    // within 8.
    for (size_t i = 1; i < 8000; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // Two crossings of zero a cycle: the tone heard, against the one shown.
    EXPECT_NEAR(2 * 3600, crossings, 8);
    EXPECT_EQ("3600.00", shown);
    CloseDocument();
}

// Every generator fills a document of 20 bits, whose depth Sample Type offers: each refused it
// with "An invalid parameter was passed to the returning function." and generated nothing.
TEST_F(GeneratorTest, EachGeneratorFillsATwentyBitDocument)
{
    EmptyDocument();
    ASSERT_TRUE(OpenToItem(ID_SAMPLE_TYPE));
    Script depth({[&] {
        HWND d = FindDialogWith(IDC_SAMPLE_TYPE_HELP);
        HWND bitList = d ? FindChild(d, 1002) : nullptr;
        if (!bitList)
            return false;
        const std::vector<std::string> depths = ComboItems(bitList);
        // Every item containing "20" is selected in turn, and the combo's page is then told of the
        // change.
        for (size_t i = 0; i < depths.size(); ++i)
            if (depths[i].find("20") != std::string::npos)
                ::SendMessageA(bitList, CB_SETCURSEL, i, 0);
        ::SendMessageA(::GetParent(bitList), WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(bitList));
        Click(d, IDOK);
        return true;
    }});
    ChooseItem(ID_SAMPLE_TYPE);
    // If the depth is not set, nothing below can be trusted, so each check here is an ASSERT.
    ASSERT_FALSE(depth.TimedOut());
    ASSERT_EQ(20, doc_->GetBitsPerSample());

    const struct {
        UINT id;
        bool silent;
    } generators[] = {{ID_EFFECT_SIMPLE_TONE, false},
                      {ID_EFFECT_FM_TONE, false},
                      {ID_EFFECT_NOISE, false},
                      {ID_EFFECT_SILENCE, true}};
    for (const auto& g : generators) {
        SCOPED_TRACE(g.id);
        RunGenerator(g.id, [&](HWND d) {
            Type(d, IDC_GENERATOR_LENGTH, "0.1");
            Click(d, IDOK);
            // When OK leaves the dialog open, the render failed. Cancel closes it so ChooseItem
            // returns, and the failure shows up in boxes_.
            if (::IsWindow(d) && ::IsWindowVisible(d))
                Click(d, IDCANCEL);
        });
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        // 0.1 s is 4410 samples, the same in every generator.
        ASSERT_EQ(4410, TrackLength(0));
        // Kept as floats, as every depth above 16 bits.
        const std::vector<uint8_t> bytes = ReadTrackBytes(doc_, 0);
        // Each sample is 4 bytes, for each of the track's channels.
        ASSERT_EQ(size_t(4410) * doc_->GetTrackChannels(0) * 4, bytes.size());
        std::vector<float> samples(bytes.size() / 4);
        // The assert above makes the byte count a whole number of floats, so the copy fills
        // samples exactly.
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        // Silence must peak at exactly 0. The other generators must peak above 0.01 and no higher
        // than 1.0.
        if (g.silent)
            EXPECT_EQ(0.0f, peak);
        else
            EXPECT_TRUE(peak > 0.01f && peak <= 1.0f) << peak;
        // Each generator's result is undone before the next one runs, so every run starts from an
        // empty track.
        ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
        ASSERT_EQ(0, TrackLength(0));
    }
    CloseDocument();
}
