// The Properties dialog on a real document with sounding tracks and labels: opened modeless,
// typed into, Apply and OK pressed, and the document, its labels and its history read back.
#include "DocumentFixture.h"
#include "KsMultiTrackLoader.h"
#include "LevelConversion.h"
#include "PropertiesDialog.h"
#include "SettingsIds.h"
#include "SettingsTestKit.h"
#include "TestSupport.h"

#include <fstream>

using namespace settingstest;

namespace {

constexpr int64_t kRate = 44100;

class PropertiesDialogTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        doc = NewDocument({1, 1});
        doc->GetSettings().rulerUnit = PropertiesDialog::kUnitSeconds;
        for (int i = 0; i < 2; ++i)
            GiveSound(i, kRate);
    }
    void TearDown() override
    {
        if (dialog && dialog->m_hWnd)
            dialog->DestroyWindow();
        dialog.reset();
        DocumentTest::TearDown();
    }

    // A second of silence from a raw file on the track.
    void GiveSound(int track, int64_t frames)
    {
        std::string path = scratch.File("track" + std::to_string(track) + ".raw");
        std::vector<int16_t> samples((size_t)frames, 0);
        std::ofstream(path, std::ios::binary).write((const char*)samples.data(), (std::streamsize)frames * 2);
        MtFileItemRecord record{};
        lstrcpynA(record.path, path.c_str(), (int)sizeof record.path);
        record.channels = 1;
        record.bitsPerSample = 16;
        record.samplesPerSec = (DWORD)kRate;
        ComRef<IMtItemList> list;
        ComRef<IUnknown> item;
        ComRef<IMtClip> clip;
        MtClipFormat format{(DWORD)kRate, 16, 1};
        ASSERT_EQ(MtEngine::CreateItemList(list), S_OK);
        ASSERT_EQ(list->AddFileItem(&record, path.c_str(), nullptr, 0), S_OK);
        ASSERT_EQ(list->ResetItems(0), S_OK);
        ASSERT_EQ(list->NextItem(item.Out(), nullptr), S_OK);
        ASSERT_EQ(MtEngine::CreateClip(clip), S_OK);
        ASSERT_EQ(clip->SetFormat(&format), S_OK);
        ASSERT_EQ(clip->SetSource(item.Get(), 0, -1), S_OK);
        ASSERT_EQ(doc->GetTrack(track)->InsertClip(clip.Get(), 0, 0, 0), S_OK);
    }
    int AddCue(int track, double seconds)
    {
        LabelRecord label{};
        label.kind = kLabelCue;
        label.trackId = doc->GetTrackId(track);
        label.start = label.end = (int64_t)(seconds * kRate);
        lstrcpynA(label.name, "cue", (int)sizeof label.name);
        return doc->AddLabel(label);
    }
    // The starts of the track's cues, in seconds.
    std::vector<double> Cues(int track)
    {
        std::vector<LabelRecord> labels;
        doc->GetLabels().FindInRange(track, labels, 0, -1, kLabelCue);
        std::vector<double> starts;
        for (const LabelRecord& label : labels)
            starts.push_back((double)label.start / kRate);
        return starts;
    }
    HWND Open(int track = 0)
    {
        dialog = std::make_unique<PropertiesDialog>(doc, nullptr, track);
        EXPECT_TRUE(dialog->Create(IDD_PROPERTIES));
        dialog->ShowWindow(SW_SHOW);
        return dialog->m_hWnd;
    }
    void Press(int button) { settingstest::Press(dialog->m_hWnd, button); }
    // Types and leaves the edit, as the user moving on to the next field.
    void Enter(int id, const char* text)
    {
        Type(dialog->m_hWnd, id, text);
        ::SetFocus(::GetDlgItem(dialog->m_hWnd, IDC_PROP_TRACK));
    }
    bool ApplyEnabled() { return ::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDC_PROP_APPLY)) != FALSE; }
    int64_t Offset(int track) { return doc->GetTrackExtent(track, -1); }
    TrackPropertyRecord Track(int track)
    {
        TrackPropertyRecord record;
        record.Capture(doc, track);
        return record;
    }
    int UndoCount()
    {
        int count = 0;
        while (doc->GetHistory()->Undo() == S_OK && count < 10)
            ++count;
        return count;
    }

    kvtest::ScratchFolder scratch;
    CNyMultiTrackDoc* doc = nullptr;
    std::unique_ptr<PropertiesDialog> dialog;
    MessageCatcher boxes;
};

} // namespace

TEST_F(PropertiesDialogTest, LevelsAreTakenInHundredthsOfADecibelWithinTheirRanges)
{
    const struct {
        int id;
        const char* typed;
        bool accepted;
        const char* shown; // after OK
        int master, level, pan;
    } cases[] = {
        {IDC_PROP_VOLUME, "-3.256", true, "-3.26", 10000, MillibelToLevel(-326), 0},
        {IDC_PROP_VOLUME, "3.5", true, "3.50", 10000, MillibelToLevel(350), 0},
        {IDC_PROP_VOLUME, "3.6", false, "3.6", 10000, 10000, 0},
        {IDC_PROP_VOLUME, "loud", false, "loud", 10000, 10000, 0}, // not read as 0 dB
        {IDC_PROP_VOLUME, "", false, "", 10000, 10000, 0},
        {IDC_PROP_MASTER, "-", false, "-", 10000, 10000, 0},
        {IDC_PROP_PAN, "left", false, "left", 10000, 10000, 0},
        {IDC_PROP_MASTER, "+1", false, "+1", 10000, 10000, 0},
        {IDC_PROP_MASTER, "-6", true, "-6.00", MillibelToLevel(-600), 10000, 0},
        {IDC_PROP_PAN, "-50", true, "-50.00", 10000, 10000, -5000},
        {IDC_PROP_PAN, "100.01", false, "100.01", 10000, 10000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        HWND hwnd = Open();
        Type(hwnd, c.id, c.typed);
        boxes.messages.clear();
        Press(IDOK);
        EXPECT_EQ(dialog->m_hWnd == nullptr, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(boxes.messages, std::vector<std::string>{"An invalid value was entered."});
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd, c.id));
            EXPECT_EQ(Text(hwnd, c.id), c.shown);
            dialog->DestroyWindow();
        }
        EXPECT_EQ(doc->GetMasterVolume(), c.master);
        EXPECT_EQ(Track(0).level, c.level);
        EXPECT_EQ(Track(0).pan, c.pan);
        UndoCount();
    }
}

TEST_F(PropertiesDialogTest, MovingATrackEarlierDeletesTheLabelsItPassesAndOneUndoRestoresAll)
{
    doc->GetTrack(0)->SetStartOffset(10 * kRate);
    AddCue(0, 4);
    AddCue(0, 15);
    AddCue(1, 4);
    HWND hwnd = Open();
    EXPECT_EQ(Text(hwnd, IDC_PROP_OFFSET), "10.000");
    Enter(IDC_PROP_OFFSET, "0");
    EXPECT_TRUE(ApplyEnabled());
    Press(IDC_PROP_APPLY);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Offset(0), 0);
    EXPECT_EQ(Cues(0), std::vector<double>{5.0});
    EXPECT_EQ(Cues(1), std::vector<double>{4.0});
    Enter(IDC_PROP_LABEL, "Drums");
    Press(IDOK);
    ASSERT_EQ(dialog->m_hWnd, nullptr);
    LabelRecord label{};
    doc->GetTrackLabel(0, &label);
    EXPECT_STREQ(label.name, "Drums");

    EXPECT_EQ(doc->GetHistory()->Undo(), S_OK); // the one "Properties" action
    EXPECT_EQ(Offset(0), 10 * kRate);
    EXPECT_EQ(Cues(0), (std::vector<double>{4.0, 15.0}));
    EXPECT_EQ(Cues(1), std::vector<double>{4.0});
    doc->GetTrackLabel(0, &label);
    EXPECT_STRNE(label.name, "Drums");
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(PropertiesDialogTest, AFailedApplyMovesNoLabelAndRecordsNothing)
{
    doc->GetTrack(0)->SetStartOffset(10 * kRate);
    AddCue(0, 4);
    AddCue(0, 15);
    const struct {
        std::string video;
        const char* message;
    } cases[] = {
        {scratch.File("missing.avi"), nullptr},                                  // the snapshot fails
        {"C:\\" + std::string(300, 'v') + ".avi", "The path name is too long."}, // refused, not cut
    };
    for (const auto& c : cases) {
        HWND hwnd = Open();
        Enter(IDC_PROP_OFFSET, "0");
        Type(hwnd, IDC_PROP_VIDEO, c.video.c_str());
        boxes.messages.clear();
        Press(IDC_PROP_APPLY);
        Press(IDOK);
        EXPECT_NE(dialog->m_hWnd, nullptr);
        if (c.message) {
            EXPECT_EQ(boxes.messages, (std::vector<std::string>{c.message, c.message}));
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd, IDC_PROP_VIDEO));
        } else {
            EXPECT_EQ(host_.shown, (std::vector<HRESULT>{(HRESULT)0x83E800C9, (HRESULT)0x83E800C9}));
        }
        EXPECT_EQ(Text(hwnd, IDC_PROP_VIDEO), c.video);
        EXPECT_EQ(Offset(0), 10 * kRate);
        EXPECT_EQ(Cues(0), (std::vector<double>{4.0, 15.0}));
        dialog->DestroyWindow();
        EXPECT_EQ(UndoCount(), 0);
    }
}

// A device's name is no video: attached, it was opened and read as one, and the program hung
// on the device. It is refused as an invalid video file, and the document keeps none.
TEST_F(PropertiesDialogTest, AVideoNamedAfterADeviceIsRefusedAsInvalid)
{
    for (const char* name : {"aux.avi", "CON", "nul .mpg", "LPT1.wmv"}) {
        SCOPED_TRACE(name);
        const std::string video = scratch.File(name);
        HWND hwnd = Open();
        Type(hwnd, IDC_PROP_VIDEO, video.c_str());
        boxes.messages.clear();
        Press(IDC_PROP_APPLY);
        EXPECT_EQ(boxes.messages, (std::vector<std::string>{"Invalid video file: " + video}));
        EXPECT_EQ(doc->GetVideoFile(), "");
        dialog->DestroyWindow();
        EXPECT_EQ(UndoCount(), 0);
    }
}

// What was typed after the last Apply and then cancelled stays out of the step that the opening
// leaves in the history: Redo after Undo gives what was applied, not the cancelled values.
TEST_F(PropertiesDialogTest, ValuesTypedAfterApplyAndCancelledAreNotRedone)
{
    doc->GetTrack(0)->SetStartOffset(10 * kRate);
    AddCue(0, 12);
    Open();
    Enter(IDC_PROP_VOLUME, "-6");
    Press(IDC_PROP_APPLY);
    ASSERT_EQ(Track(0).level, MillibelToLevel(-600));
    Enter(IDC_PROP_VOLUME, "-12");
    Enter(IDC_PROP_LABEL, "Cancelled");
    Enter(IDC_PROP_OFFSET, "0");
    Press(IDCANCEL);
    if (dialog->m_hWnd)
        dialog->DestroyWindow();
    EXPECT_EQ(Track(0).level, MillibelToLevel(-600));

    ASSERT_EQ(doc->GetHistory()->Undo(), S_OK);
    EXPECT_EQ(Track(0).level, 10000);
    ASSERT_EQ(doc->GetHistory()->Redo(), S_OK);
    EXPECT_EQ(Track(0).level, MillibelToLevel(-600)) << "the cancelled -12 dB came back";
    EXPECT_STRNE(Track(0).label.name, "Cancelled");
    EXPECT_EQ(Offset(0), 10 * kRate);
    EXPECT_EQ(Cues(0), std::vector<double>{12.0});
}

// A label typed at the keyboard stops at the 255 characters a track's label holds: the box took
// more, the label kept only the first 255, and the box, never equal to it, lit Apply again each
// time the user left it.
TEST_F(PropertiesDialogTest, ATypedTrackLabelStopsAtTheLengthALabelHolds)
{
    HWND hwnd = Open();
    HWND label = ::GetDlgItem(hwnd, IDC_PROP_LABEL);
    ::SetForegroundWindow(hwnd);
    ::SetFocus(label);
    ::SendMessageA(label, EM_SETSEL, 0, -1);
    PressKeys('K', 300);
    EXPECT_EQ(Text(hwnd, IDC_PROP_LABEL), std::string(255, 'k'));
    ::SetFocus(::GetDlgItem(hwnd, IDC_PROP_TRACK));
    Press(IDC_PROP_APPLY);
    EXPECT_STREQ(Track(0).label.name, std::string(255, 'k').c_str());
    ::SetFocus(label);
    ::SetFocus(::GetDlgItem(hwnd, IDC_PROP_TRACK));
    EXPECT_FALSE(ApplyEnabled()) << "nothing new to apply";
}

// An offset between two thousandths of a second, shown rounded, stays where it is when the user
// changes something else: read back from its text it moved the track by some samples.
TEST_F(PropertiesDialogTest, AnOffsetLeftAsShownKeepsItsSamples)
{
    doc->GetTrack(0)->SetStartOffset(49917); // 1.131904 s, shown as 1.132
    AddCue(0, 2);
    HWND hwnd = Open();
    ASSERT_EQ(Text(hwnd, IDC_PROP_OFFSET), "1.132");
    ::SetFocus(::GetDlgItem(hwnd, IDC_PROP_OFFSET));
    ::SetFocus(::GetDlgItem(hwnd, IDC_PROP_TRACK));
    EXPECT_FALSE(ApplyEnabled()) << "nothing was changed";
    Enter(IDC_PROP_LABEL, "Bass");
    Press(IDOK);
    ASSERT_EQ(dialog->m_hWnd, nullptr);
    EXPECT_EQ(Offset(0), 49917);
    EXPECT_EQ(Cues(0), std::vector<double>{2.0});
}

// The ruler's unit word holds the amplitude units and the frame rate besides the time unit:
// the offset is shown in the time unit the rulers show.
TEST_F(PropertiesDialogTest, TheOffsetIsShownInTheRulersTimeUnit)
{
    doc->GetTrack(0)->SetStartOffset(66150); // 1.5 s
    const struct {
        uint32_t rulerUnit;
        const char* unit;
        const char* shown;
    } cases[] = {
        {0x80000 | 0x100 | PropertiesDialog::kUnitSamples, "Samples", "66150"},
        {0x80000 | 0x200 | PropertiesDialog::kUnitMilliseconds, "Milliseconds", "1500.0"},
        {0x80000 | 0x400 | PropertiesDialog::kUnitSeconds, "Seconds", "1.500"},
        {0x80101, "Seconds", "1.500"}, // hours, minutes and seconds are not offered
    };
    for (const auto& c : cases) {
        doc->GetSettings().rulerUnit = c.rulerUnit;
        HWND hwnd = Open();
        char unit[64] = {};
        LRESULT chosen = ::SendDlgItemMessageA(hwnd, IDC_PROP_UNIT, CB_GETCURSEL, 0, 0);
        ::SendDlgItemMessageA(hwnd, IDC_PROP_UNIT, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)unit);
        EXPECT_STREQ(unit, c.unit) << std::hex << c.rulerUnit;
        EXPECT_EQ(Text(hwnd, IDC_PROP_OFFSET), c.shown) << std::hex << c.rulerUnit;
        Press(IDCANCEL);
    }
    EXPECT_EQ(Offset(0), 66150);
}

// A value stepped with a spin arrow, or typed and not yet left, is a change: Apply can be
// clicked at once (a greyed one cannot be) and applies it.
TEST_F(PropertiesDialogTest, ApplyIsOfferedForAValueSteppedOrTypedAndApplyTakesIt)
{
    HWND hwnd = Open();
    // The lower half of the volume's spin, pressed and let go.
    HWND spin = ::GetDlgItem(hwnd, IDC_PROP_VOLUME_SPIN);
    RECT r{};
    ::GetClientRect(spin, &r);
    const LPARAM lower = MAKELPARAM(r.right / 2, r.bottom * 3 / 4);
    for (int i = 0; i < 3; ++i) {
        ::SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, lower);
        ::SendMessageA(spin, WM_LBUTTONUP, 0, lower);
    }
    EXPECT_EQ(Text(hwnd, IDC_PROP_VOLUME), "-0.03");
    EXPECT_TRUE(ApplyEnabled());
    Click(hwnd, IDC_PROP_APPLY);
    EXPECT_EQ(LevelToMillibel(Track(0).level), -3);
    EXPECT_FALSE(ApplyEnabled());

    const struct {
        int id;
        const char* typed;
    } cases[] = {{IDC_PROP_PAN, "25"}, {IDC_PROP_LABEL, "Lead"}, {IDC_PROP_OFFSET, "2"}, {IDC_PROP_MASTER, "-6"}};
    for (const auto& c : cases) {
        Type(hwnd, c.id, c.typed);
        EXPECT_TRUE(ApplyEnabled()) << c.typed;
        Click(hwnd, IDC_PROP_APPLY);
        EXPECT_FALSE(ApplyEnabled()) << c.typed;
    }
    EXPECT_EQ(Track(0).pan, 2500);
    EXPECT_STREQ(Track(0).label.name, "Lead");
    EXPECT_EQ(Offset(0), 2 * kRate);
    EXPECT_EQ(LevelToMillibel(doc->GetMasterVolume()), -600);
    // Typing the value already held offers nothing.
    Type(hwnd, IDC_PROP_PAN, "25.00");
    EXPECT_FALSE(ApplyEnabled());
}

// Only an empty track's offset is read-only: after the track number has shown an empty track, a
// track holding sound takes an offset typed at the keyboard again.
TEST_F(PropertiesDialogTest, AnEmptyTracksReadOnlyOffsetIsNotKeptForTheNextTrack)
{
    ComRef<IMtTrack> empty;
    ASSERT_EQ(doc->GetTrackSet()->InsertTrack(0, 1, empty.Out(), -1), S_OK);
    ASSERT_EQ(doc->GetTrackExtent(2, 0), 0);
    HWND hwnd = Open(2);
    HWND offset = ::GetDlgItem(hwnd, IDC_PROP_OFFSET);
    ::SetForegroundWindow(hwnd);
    const struct {
        int track;
        const char* shown; // after the key 5 is pressed in the offset
    } cases[] = {{1, "5"}, {2, "0.000"}, {0, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        Choose(hwnd, IDC_PROP_TRACK, c.track);
        ::SetFocus(offset);
        ::SendMessageA(offset, EM_SETSEL, 0, -1);
        PressKeys('5', 1);
        EXPECT_EQ(Text(hwnd, IDC_PROP_OFFSET), c.shown);
        EXPECT_EQ((::GetWindowLongA(offset, GWL_STYLE) & ES_READONLY) != 0, c.track == 2);
    }
    ::SetFocus(::GetDlgItem(hwnd, IDC_PROP_TRACK));
    Press(IDOK);
    ASSERT_EQ(dialog->m_hWnd, nullptr);
    EXPECT_EQ(Offset(0), 5 * kRate);
    EXPECT_EQ(Offset(1), 5 * kRate);
    EXPECT_EQ(Offset(2), 0);
}

// The channels are named once, as the file was read: a stereo file is not "Mono" because the
// document keeps its channels in tracks.
TEST_F(PropertiesDialogTest, TheAudioPropertiesNameTheFilesChannelsOnce)
{
    std::string attributes;
    SetDocumentFormatTexts([&](CNyMultiTrackDoc*, std::string* name, std::string* text) {
        *name = "Wave";
        *text = attributes;
    });
    const struct {
        uint16_t fileChannels; // 0: no file behind the document
        const char* attributes;
        const char* shown;
    } cases[] = {
        {0, "", "Mono"},
        {2, "44100 Hz, 16 bit, Stereo", "Stereo 44100 Hz, 16 bit"},
        {1, "22050 Hz, 8 bit, Mono", "Mono 22050 Hz, 8 bit"},
        {6, "48000 Hz, 24 bit, 5.1ch", "5.1ch 48000 Hz, 24 bit"},
        {6, "44100 Hz, 16 bit, 6 channels", "5.1ch 44100 Hz, 16 bit"},
        {2, "Stereo, 32000 Hz", "Stereo 32000 Hz"},
        {2, "IMA ADPCM, 4 bit, ", "Stereo IMA ADPCM, 4 bit"},
    };
    for (const auto& c : cases) {
        doc->GetFileInfo().channels = c.fileChannels;
        attributes = c.attributes;
        HWND hwnd = Open();
        EXPECT_EQ(Text(hwnd, IDC_PROP_AUDIO), c.shown) << c.attributes;
        dialog->DestroyWindow();
    }
    SetDocumentFormatTexts(nullptr);
}

TEST_F(PropertiesDialogTest, ShowsTheDocumentAndOnlyRealChangesEnableApply)
{
    doc->GetTrack(1)->SetStartOffset((int64_t)(3661.5 * kRate) - kRate);
    HWND hwnd = Open();
    EXPECT_EQ(Text(hwnd, IDC_PROP_LENGTH), "01:01:01.500");
    EXPECT_EQ(Text(hwnd, IDC_PROP_TRACKS), "2");
    EXPECT_EQ(Text(hwnd, IDC_PROP_RATE), "44,100Hz");
    EXPECT_EQ(Text(hwnd, IDC_PROP_BITS), "16Bit");
    EXPECT_EQ(Text(hwnd, IDC_PROP_FILENAME), "Undecided");
    EXPECT_EQ(Text(hwnd, IDC_PROP_AUDIO).substr(0, 4), "Mono");
    EXPECT_EQ(Text(hwnd, IDC_PROP_SAMPLES), "44100");
    EXPECT_EQ(ComboItems(::GetDlgItem(hwnd, IDC_PROP_UNIT)),
              (std::vector<std::string>{"Seconds", "Milliseconds", "Samples"}));

    Choose(hwnd, IDC_PROP_TRACK, 1);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Text(hwnd, IDC_PROP_OFFSET), "3660.500");
    Choose(hwnd, IDC_PROP_UNIT, 2);
    EXPECT_EQ(Text(hwnd, IDC_PROP_OFFSET), std::to_string((int64_t)(3660.5 * kRate)));
    Enter(IDC_PROP_LABEL, "Bass");
    EXPECT_TRUE(ApplyEnabled());
    Choose(hwnd, IDC_PROP_TRACK, 0);
    Choose(hwnd, IDC_PROP_TRACK, 1);
    EXPECT_EQ(Text(hwnd, IDC_PROP_LABEL), "Bass");
    Press(IDCANCEL);
    dialog->DestroyWindow();
    EXPECT_EQ(UndoCount(), 0);
}

TEST(PropertiesLength, IsShownAsHoursMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(161472150, 44100)), "01:01:01.500");
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(65250, 1000)), "00:01:05.250");
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(0, 0)), "00:00:00.000");
    // A fraction that rounds up to a whole second carries into it.
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(44099, 44100)), "00:00:01.000");
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(264598, 44100)), "00:00:06.000");
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(158759982, 44100)), "01:00:00.000");
    EXPECT_EQ(std::string(PropertiesDialog::FormatLength(44055, 44100)), "00:00:00.999");
}

// The keys start in the first field that takes them: the video path where the document takes a
// video, else the master volume with its text chosen. A sound file's dialog opened in its empty
// read-only video path, where nothing could be typed.
TEST_F(PropertiesDialogTest, TheKeysStartInTheFirstFieldThatTakesThem)
{
    const struct {
        LONG fileType;
        int focused;
    } cases[] = {{0, IDC_PROP_VIDEO}, {20, IDC_PROP_VIDEO}, {3, IDC_PROP_MASTER}, {5, IDC_PROP_MASTER}};
    for (const auto& c : cases) {
        doc->GetFileInfo().fileType = c.fileType;
        HWND hwnd = Open();
        EXPECT_EQ(::GetDlgItem(hwnd, c.focused), ::GetFocus()) << c.fileType;
        DWORD from = 1, to = 0;
        ::SendDlgItemMessageA(hwnd, c.focused, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ(0u, from) << c.fileType;
        EXPECT_EQ(Text(hwnd, c.focused).size(), to) << c.fileType;
        dialog->DestroyWindow();
    }
}
