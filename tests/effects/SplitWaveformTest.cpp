// Split Waveform (Special menu) as a user meets it: the wizard's pages opened from the real
// menu item and driven through their own controls; the files written are read back and joined
// to the document's sound sample for sample, the cue points read from the label table.
#include "CoreMessageBox.h"
#include "DialogScript.h"
#include "DocCommandIds.h"
#include "HistorySteps.h"
#include "LabelMarks.h"
#include "LabelRecord.h"
#include "ProgramFixture.h"
#include "Settings.h"
#include "SplitIds.h"
#include "SplitValues.h"
#include "WavFile.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>

using namespace fxtest;

namespace {

constexpr uint32_t kRate = 44100;

// The 16-bit stereo frames of a WAV file's data chunk (empty when it is none).
std::vector<int16_t> ReadWav16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            samples.resize(std::min<size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Core messages (the folder creation question) answered OK and kept.
std::vector<UINT> g_coreMessages;
int AnswerOk(UINT id, const char*, UINT)
{
    g_coreMessages.push_back(id);
    return IDOK;
}

// The visible window of this thread that the owner owns (a dialog it opened), or null.
HWND OwnedWindow(HWND owner)
{
    struct Search {
        HWND owner, found;
    } search{owner, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (::IsWindowVisible(w) && ::GetWindow(w, GW_OWNER) == s->owner) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The name of the folder the browser's tree has selected, or "" while none is.
std::string BrowserSelection(HWND browser)
{
    HWND tree = ::FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
    const auto item =
        tree ? reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) : nullptr;
    if (!item)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA get{};
    get.mask = TVIF_TEXT;
    get.hItem = item;
    get.pszText = text;
    get.cchTextMax = MAX_PATH;
    ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get));
    return text;
}

class SplitWaveformTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        g_coreMessages.clear();
        SetCoreMessageHandler(&AnswerOk);
        // Message boxes answered by answer_, their texts kept.
        AfxSetMessageBoxHook([this](const char* text, const char*, UINT type) {
            boxes_.push_back(text);
            const UINT buttons = type & MB_TYPEMASK;
            return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? answer_ : IDOK;
        });
    }
    void TearDown() override
    {
        SetCoreMessageHandler(nullptr);
        ProgramTest::TearDown();
    }

    // A stereo tone of `seconds` with digital silence over each [from, to) second span, opened
    // as the program opens a file.
    void OpenToneWithPauses(int seconds, const std::vector<std::pair<double, double>>& pauses)
    {
        tone_.assign(size_t(seconds) * kRate * 2, 0);
        for (size_t f = 0; f < tone_.size() / 2; ++f) {
            const double t = double(f) / kRate;
            bool quiet = false;
            for (const auto& [from, to] : pauses)
                quiet = quiet || (t >= from && t < to);
            if (quiet)
                continue;
            tone_[2 * f] = int16_t(9000.0 * std::sin(6.283185307 * 440.0 * t));
            tone_[2 * f + 1] = int16_t(7000.0 * std::sin(6.283185307 * 330.0 * t + 1.0));
        }
        const std::string path = scratch_.File("tone.wav");
        ASSERT_TRUE(kvtest::WriteWav16(path, 2, kRate, tone_));
        ASSERT_NE(nullptr, app_.OpenDocumentFile(path.c_str()));
        CMDIChildWnd* child = main_->MDIGetActive();
        ASSERT_NE(nullptr, child);
        doc_ = dynamic_cast<CNyMultiTrackDoc*>(child->GetActiveDocument());
        view_ = dynamic_cast<CNyMultiTrackView*>(child->GetActiveView());
        ASSERT_TRUE(doc_ && view_);
        doc_->GetSelection()->SetTrackSelected(-1, TRUE);
        Pump();
    }

    // The Split Waveform item chosen from the real menu while the script drives the pages.
    void SplitWithScript(std::vector<std::function<bool()>> steps)
    {
        ASSERT_TRUE(OpenToItem(ID_SPLIT_WAVEFORM)) << "Split Waveform is enabled";
        // Last: every page has closed (a page left open times the script out, which closes it).
        steps.push_back([] { return !FindDialogWith(IDC_SPLIT_HELP); });
        Script script(std::move(steps));
        ChooseItem(ID_SPLIT_WAVEFORM);
        while (!script.Finished()) { // the last step's tick, outside the pages' loops
            Pump();
            ::Sleep(10);
        }
        EXPECT_FALSE(script.TimedOut());
    }
    // Steps: the type page's choice, then Next.
    static std::function<bool()> ChooseType(int button)
    {
        return [button] {
            HWND d = FindDialogWith(IDC_SPLIT_AT_CUES);
            if (!d)
                return false;
            Click(d, button);
            Click(d, IDOK);
            return true;
        };
    }
    // The split-to-files dialog: folder and prefix typed, OK.
    static std::function<bool()> SplitToFiles(std::string folder, std::string prefix)
    {
        return [folder, prefix] {
            HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
            if (!d)
                return false;
            ::SetDlgItemTextA(d, IDC_SPLIT_FOLDER, folder.c_str());
            ::SetDlgItemTextA(d, IDC_SPLIT_PREFIX, prefix.c_str());
            Click(d, IDOK);
            return true;
        };
    }
    // At silence, source CD/MD, split to files into folder with the prefix.
    void SplitAtSilence(const std::string& folder, const std::string& prefix)
    {
        SplitWithScript({ChooseType(IDC_SPLIT_AT_SILENCE),
                         [] {
                             HWND d = FindDialogWith(IDC_SILENCE_CDMD);
                             if (!d)
                                 return false;
                             Click(d, IDC_SILENCE_CDMD);
                             Click(d, IDC_SPLIT_TO_FILES);
                             Click(d, IDOK);
                             return true;
                         },
                         SplitToFiles(folder, prefix)});
    }
    // The files prefix0001.wav... in the folder, read; stops at the first missing one.
    std::vector<std::vector<int16_t>> ReadRegions(const std::string& folder, const std::string& prefix)
    {
        std::vector<std::vector<int16_t>> regions;
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%04d.wav", n);
            if (!Exists(folder + prefix + name))
                return regions;
            regions.push_back(ReadWav16(folder + prefix + name));
        }
    }
    std::vector<LabelRecord> Labels()
    {
        std::vector<LabelRecord> labels;
        LabelRecord r{};
        for (int i = 0; doc_->GetLabelAt(i, &r); ++i)
            if (r.id > 0)
                labels.push_back(r);
        return labels;
    }
    std::vector<int64_t> CuePositions()
    {
        std::vector<int64_t> cues;
        for (const LabelRecord& r : Labels())
            if ((r.kind & 0xFF) == kLabelCue)
                cues.push_back(r.start);
        return cues;
    }
    void AddLabel(int kind, int64_t start, int64_t end, const char* name)
    {
        LabelRecord r = kvtest::AllTracksLabel(kind, start, end, name);
        ASSERT_EQ(1, doc_->AddLabel(r));
    }

    std::vector<int16_t> tone_;
    int answer_ = IDYES;
};

TEST_F(SplitWaveformTest, AtSilenceWritesOneFilePerPassageThatJoinAgainToTheDocument)
{
    OpenToneWithPauses(180, {{60, 62}, {120, 122}});
    doc_->GetSelection()->SetSelection(1000, 5000, TRUE);
    const size_t labels = Labels().size();
    const std::string folder = scratch_.File("new folder\\");
    SplitAtSilence(folder, "Take_");

    // The missing folder was offered and made; three files cut inside the pauses.
    EXPECT_EQ(std::vector<UINT>{kIdsCreateFolderAsk}, g_coreMessages);
    const auto regions = ReadRegions(folder, "Take_");
    ASSERT_EQ(3u, regions.size());
    int64_t cut = 0;
    std::vector<int16_t> joined;
    for (size_t r = 0; r < regions.size(); ++r) {
        if (r > 0) {
            EXPECT_GE(cut, int64_t(r) * 60 * kRate) << "cut " << r << " after the pause began";
            EXPECT_LE(cut, (int64_t(r) * 60 + 2) * kRate) << "cut " << r << " before the pause ended";
        }
        cut += int64_t(regions[r].size() / 2);
        joined.insert(joined.end(), regions[r].begin(), regions[r].end());
    }
    EXPECT_TRUE(joined == tone_) << "the files joined are the document, sample for sample";

    // The document as it was: unmodified, no label added, the selection and the track marks back.
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_EQ(labels, Labels().size());
    EXPECT_TRUE(CuePositions().empty());
    int64_t start = 0, end = 0;
    doc_->GetSelection()->GetSelection(&start, &end);
    EXPECT_EQ(1000, start);
    EXPECT_EQ(5000, end);
    EXPECT_EQ(1, doc_->GetSelection()->IsTrackSelectedAt(0));
    std::string saved;
    GetSettingString(kSettingsSection, "LastSaveDir", "", &saved);
    EXPECT_EQ(folder, saved);
    // The keys go back to the main window, as after any dialog.
    EXPECT_EQ(main_->m_hWnd, ::GetActiveWindow());
}

TEST_F(SplitWaveformTest, TheSamePrefixAgainAsksAndNoWritesNothingThenYesWritesTheSameFiles)
{
    OpenToneWithPauses(30, {{10, 12}, {20, 22}});
    const std::string folder = scratch_.Path();
    SplitAtSilence(folder, "Take_");
    const auto first = ReadRegions(folder, "Take_");
    ASSERT_EQ(3u, first.size());
    for (int n = 1; n <= 3; ++n) // marked, so a rewrite shows
        std::ofstream(folder + "Take_000" + std::to_string(n) + ".wav", std::ios::binary) << "old";

    boxes_.clear();
    answer_ = IDNO;
    bool refusedKeptTheDialog = false;
    SplitWithScript({ChooseType(IDC_SPLIT_AT_SILENCE),
                     [] {
                         HWND d = FindDialogWith(IDC_SILENCE_CDMD);
                         if (!d)
                             return false;
                         Click(d, IDOK);
                         return true;
                     },
                     SplitToFiles(folder, "Take_"),
                     [&] {
                         // No: the dialog stays, every file as it was; then Yes.
                         HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                         refusedKeptTheDialog = d != nullptr;
                         EXPECT_EQ(3u, ReadRegions(folder, "Take_").size());
                         EXPECT_TRUE(ReadRegions(folder, "Take_")[0].empty()) << "not rewritten";
                         answer_ = IDYES;
                         if (d)
                             Click(d, IDOK);
                         return true;
                     }});
    EXPECT_TRUE(refusedKeptTheDialog);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(0u, boxes_[0].find("One or more files with the specified prefix already exist."));
    EXPECT_TRUE(ReadRegions(folder, "Take_") == first) << "the retried run writes the same three files";
}

TEST_F(SplitWaveformTest, CutsStayInThePausesWhenTheTrackStartsLater)
{
    OpenToneWithPauses(30, {{10, 12}, {20, 22}});
    for (int t = 0; t < doc_->GetTrackCount(); ++t)
        ASSERT_EQ(S_OK, doc_->GetTrack(t)->SetStartOffset(5 * kRate));
    SplitAtSilence(scratch_.Path(), "Late_");
    const auto regions = ReadRegions(scratch_.Path(), "Late_");
    ASSERT_EQ(3u, regions.size());
    const int64_t first = int64_t(regions[0].size() / 2), second = first + int64_t(regions[1].size() / 2);
    EXPECT_GE(first, 15 * int64_t(kRate));
    EXPECT_LE(first, 17 * int64_t(kRate));
    EXPECT_GE(second, 25 * int64_t(kRate));
    EXPECT_LE(second, 27 * int64_t(kRate));
    std::vector<int16_t> expected(5 * kRate * 2, 0);
    expected.insert(expected.end(), tone_.begin(), tone_.end());
    std::vector<int16_t> joined;
    for (const auto& r : regions)
        joined.insert(joined.end(), r.begin(), r.end());
    EXPECT_TRUE(joined == expected);
}

TEST_F(SplitWaveformTest, CuePointsEveryIntervalReplaceEveryLabelButTheTrackLabelsInOneStep)
{
    OpenToneWithPauses(10, {});
    AddLabel(kLabelSection, kRate, 2 * kRate, "Verse");
    AddLabel(kLabelCue, 5 * kRate / 2, 5 * kRate / 2, "Mine");
    const std::vector<LabelRecord> before = Labels();
    const int steps = kvtest::UndoSteps(doc_->GetHistory());
    SplitWithScript({ChooseType(IDC_SPLIT_AT_INTERVAL), [] {
                         HWND d = FindDialogWith(IDC_SPLIT_INTERVAL_UNIT);
                         if (!d)
                             return false;
                         Choose(d, IDC_SPLIT_INTERVAL_UNIT, 0);
                         ::SetDlgItemTextA(d, IDC_SPLIT_INTERVAL, "3");
                         Click(d, IDC_SPLIT_TO_CUES);
                         EXPECT_EQ("Set Cue Points", ItemText(d, IDOK));
                         Click(d, IDC_SPLIT_REMOVE_CUES);
                         Click(d, IDOK);
                         return true;
                     }});
    EXPECT_EQ((std::vector<int64_t>{3 * kRate, 6 * kRate, 9 * kRate}), CuePositions());
    for (const LabelRecord& r : Labels())
        EXPECT_TRUE((r.kind & 0xFF) == kLabelTrack || (r.kind & 0xFF) == kLabelCue) << r.name;
    EXPECT_EQ(steps + 1, kvtest::UndoSteps(doc_->GetHistory()));
    EXPECT_EQ("Cue", kvtest::UndoNames(doc_->GetHistory())[0]);
    EXPECT_TRUE(doc_->IsModified());

    main_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    const std::vector<LabelRecord> after = Labels();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].kind, after[i].kind);
        EXPECT_EQ(before[i].start, after[i].start);
        EXPECT_STREQ(before[i].name, after[i].name);
    }
}

TEST_F(SplitWaveformTest, AtCuePointsCutsOnlyAtCuesInsideTheDocumentAndRefusesABadPrefix)
{
    OpenToneWithPauses(10, {});
    AddLabel(kLabelCue, 0, 0, "At the start");
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    AddLabel(kLabelSection, 3 * kRate, 3 * kRate + 10, "Section");
    AddLabel(kLabelCue, 4 * kRate, 4 * kRate, "Four");
    AddLabel(kLabelCue, 12 * kRate, 12 * kRate, "Past the end");
    boxes_.clear();
    bool refused = false;
    SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(scratch_.Path(), "Bad:Name"), [&] {
                         HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                         refused = d && !boxes_.empty() && boxes_[0] == "An invalid file name was specified.";
                         if (d) {
                             ::SetDlgItemTextA(d, IDC_SPLIT_PREFIX, "Cut_");
                             Click(d, IDOK);
                         }
                         return true;
                     }});
    EXPECT_TRUE(refused);
    const auto regions = ReadRegions(scratch_.Path(), "Cut_");
    ASSERT_EQ(3u, regions.size());
    EXPECT_EQ(2u * kRate * 2, regions[0].size());
    EXPECT_EQ(2u * kRate * 2, regions[1].size());
    EXPECT_EQ(6u * kRate * 2, regions[2].size());
    EXPECT_FALSE(Exists(scratch_.File("Bad")));
}

// Japanese (code page 932) prefixes whose characters end in the byte of '\\' or '|' (ソ, 表, ポ)
// are names like any other: they were refused as invalid file names.
TEST(SplitPrefix, DoubleByteCharactersAreReadWholeWhenCheckingThePrefix)
{
    struct Case {
        const char* prefix;
        unsigned codePage;
        bool valid;
    };
    const Case cases[] = {
        {"\x83\x5c\x83\x93\x83\x4f_", 932, true}, // ソング_
        {"\x95\x5c", 932, true},                  // 表
        {"\x83\x7c\x83\x76", 932, true},          // ポプ
        {"\x83\x5c:", 932, false},                // ソ then a colon
        {"\x83\x5c\\", 932, false},               // ソ then a backslash
        {"\x83", 932, true},                      // a lead byte without its trail
        {"\x83\x5c", 1252, false},                // single-byte: the second byte is a backslash
        {"Cut_", 932, true},
        {"Bad|Name", 932, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " page " + std::to_string(c.codePage));
        EXPECT_EQ(c.valid, split::IsValidSplitPrefix(c.prefix, c.codePage));
    }
}

// A prefix ending in a dot after a device's name makes every region name a device's: the files
// were taken as existing, Yes ran the split into the device and the dialog ended on "Invalid
// handle.". Refused like any bad name, before any question, and the dialog stays.
TEST_F(SplitWaveformTest, APrefixThatMakesADevicesNameIsRefusedAndTheDialogStays)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string good = "Dev_";
    for (const char* prefix : {"CON.", "aux .", "Com1.", "lpt9.x"}) {
        SCOPED_TRACE(prefix);
        boxes_.clear();
        std::vector<std::string> shown;
        bool stayed = false;
        SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(scratch_.Path(), prefix), [&] {
                             HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                             if (!d || !::IsWindowEnabled(d))
                                 return false;
                             stayed = true;
                             shown = boxes_;
                             ::SetDlgItemTextA(d, IDC_SPLIT_PREFIX, good.c_str());
                             Click(d, IDOK);
                             return true;
                         }});
        EXPECT_TRUE(stayed);
        EXPECT_EQ(std::vector<std::string>{"An invalid file name was specified."}, shown);
        const auto regions = ReadRegions(scratch_.Path(), good);
        ASSERT_EQ(2u, regions.size());
        EXPECT_EQ(2u * kRate * 2, regions[0].size());
        for (int n = 1; n <= 2; ++n)
            ::DeleteFileA((scratch_.Path() + good + "000" + std::to_string(n) + ".wav").c_str());
    }
}

// A cue at the document's end starts no region: a file of the next number from an earlier
// split was asked about as if it would be overwritten, and No refused the whole split.
TEST_F(SplitWaveformTest, ACueAtTheEndAsksAboutNoFileTheSplitDoesNotWrite)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    AddLabel(kLabelCue, 4 * kRate, 4 * kRate, "At the end");
    const std::string earlier = scratch_.File("End_0003.wav");
    {
        std::ofstream out(earlier, std::ios::binary);
        out << "earlier";
    }
    answer_ = IDNO;
    boxes_.clear();
    SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(scratch_.Path(), "End_")});
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    const auto regions = ReadRegions(scratch_.Path(), "End_");
    ASSERT_GE(regions.size(), 2u);
    EXPECT_EQ(2u * kRate * 2, regions[0].size());
    EXPECT_EQ(2u * kRate * 2, regions[1].size());
    std::ifstream in(earlier, std::ios::binary);
    EXPECT_EQ(std::string("earlier"), std::string(std::istreambuf_iterator<char>(in), {}));
}

// Files that bear the names the split writes through on their way are the user's like any
// other: "Part_0001.wav.part" was overwritten without a question, then deleted.
TEST_F(SplitWaveformTest, FilesNamedLikeTheWorkingFilesAreKept)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string folder = scratch_.Path();
    const std::vector<std::string> mine = {"Part_0001.wav.part", "Part_0001.wav.1.part", "Part_0002.wav.part"};
    for (const std::string& name : mine)
        std::ofstream(folder + name, std::ios::binary) << "mine: " << name;
    boxes_.clear();
    SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(folder, "Part_")});
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    for (const std::string& name : mine) {
        std::ifstream in(folder + name, std::ios::binary);
        EXPECT_EQ("mine: " + name, std::string(std::istreambuf_iterator<char>(in), {})) << name;
    }
    const auto regions = ReadRegions(folder, "Part_");
    ASSERT_EQ(2u, regions.size());
    std::vector<int16_t> joined = regions[0];
    joined.insert(joined.end(), regions[1].begin(), regions[1].end());
    EXPECT_TRUE(joined == tone_);
    // No working file is left beside them.
    size_t parts = 0;
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((folder + "*.part").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = ::FindNextFileA(search, &found))
        ++parts;
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    EXPECT_EQ(mine.size(), parts);
}

// A region name just under the limit (256 to 259 characters with its folder) is written: the
// dialog let it through, and the run then ended on "File name is too long." with no file.
TEST_F(SplitWaveformTest, NamesJustUnderThePathLimitAreWritten)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string prefix = "L_";
    const size_t nameLength = prefix.size() + std::string("0001.wav").size();
    for (size_t total : {255u, 256u, 259u}) {
        SCOPED_TRACE(total);
        // Two levels, each a name the file system takes.
        const std::string outer = scratch_.File(std::string(150, 'f'));
        const std::string folder = outer + "\\" + std::string(total - nameLength - outer.size() - 2, 'g') + "\\";
        ASSERT_EQ(total, folder.size() + nameLength);
        boxes_.clear();
        SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(folder, prefix)});
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        const auto regions = ReadRegions(folder, prefix);
        ASSERT_EQ(2u, regions.size());
        std::vector<int16_t> joined = regions[0];
        joined.insert(joined.end(), regions[1].begin(), regions[1].end());
        EXPECT_TRUE(joined == tone_);
        for (int n = 1; n <= 2; ++n)
            ::DeleteFileA(split::RegionFileName(folder, prefix, n, 0).c_str());
    }
}

// A folder typed with a name ending in a space or a dot is refused as an invalid name before
// anything is made: the system made it without them, and the split then said the user had no
// permission to save in the folder it had just made.
TEST_F(SplitWaveformTest, AFolderNameEndingInASpaceOrDotIsRefusedAndNothingIsMade)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string prefix = "Cut_";
    for (const char* typed : {"Space \\", "Dot.\\", "Outer \\Inner\\", "Outer.\\Inner"}) {
        SCOPED_TRACE(typed);
        boxes_.clear();
        g_coreMessages.clear();
        bool stayed = false;
        SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(scratch_.Path() + typed, prefix), [&] {
                             HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                             if (!d || !::IsWindowEnabled(d))
                                 return false;
                             stayed = true;
                             Click(d, IDCANCEL);
                             return true;
                         }});
        EXPECT_TRUE(stayed);
        EXPECT_EQ(std::vector<UINT>{kIdsInvalidFolder}, g_coreMessages);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        for (const char* made : {"Space", "Dot", "Outer"})
            EXPECT_FALSE(Exists(scratch_.File(made))) << made;
    }
}

// A drive's root is a folder like any other (the browser hands one back with its backslash):
// it was refused as a folder that does not exist.
TEST_F(SplitWaveformTest, ADriveRootTakesTheFiles)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string root = "C:\\";
    const std::string prefix = "Root" + std::to_string(::GetCurrentProcessId()) + "_";
    boxes_.clear();
    SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(root, prefix)});
    const auto regions = ReadRegions(root, prefix);
    for (int n = 1; n <= 3; ++n)
        ::DeleteFileA((root + prefix + "000" + std::to_string(n) + ".wav").c_str());
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(2u, regions.size());
    EXPECT_EQ(2u * kRate * 2, regions[0].size());
    EXPECT_EQ(2u * kRate * 2, regions[1].size());
}

// A cleared folder box is refused as no folder, and the dialog stays for another: it was
// taken as "\" and the files went to the root of the current drive.
TEST_F(SplitWaveformTest, AnEmptyFolderIsRefusedAndNothingIsWritten)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    char root[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetFullPathNameA("\\", sizeof root, root, nullptr));
    const std::string prefix = "Empty" + std::to_string(::GetCurrentProcessId()) + "_";
    boxes_.clear();
    bool stayed = false;
    SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles("", prefix), [&] {
                         HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                         if (!d || !::IsWindowEnabled(d))
                             return false;
                         stayed = true;
                         ::SetDlgItemTextA(d, IDC_SPLIT_FOLDER, scratch_.Path().c_str());
                         Click(d, IDOK);
                         return true;
                     }});
    const auto atRoot = ReadRegions(root, prefix);
    for (int n = 1; n <= 2; ++n)
        ::DeleteFileA((std::string(root) + prefix + "000" + std::to_string(n) + ".wav").c_str());
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(atRoot.empty()) << "files written to " << root;
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ("Specified folder does not exist.\nPlease select another folder as the destination.", boxes_[0]);
    const auto regions = ReadRegions(scratch_.Path(), prefix);
    ASSERT_EQ(2u, regions.size());
    EXPECT_EQ(2u * kRate * 2, regions[0].size());
    EXPECT_EQ(2u * kRate * 2, regions[1].size());
}

// A folder or prefix too long for a file name is refused before anything is made, and the
// dialog stays: the box held only its first 259 characters, so a folder cut there was created
// and then refused as one without permission.
TEST_F(SplitWaveformTest, AFolderOrPrefixTooLongIsRefusedAndNothingIsCreated)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string outer = scratch_.File(std::string(200, 'a'));
    const std::string deep = outer + "\\" + std::string(100, 'b');
    const std::string prefix = "Long_";
    const struct {
        std::string folder, prefix;
    } cases[] = {{deep, prefix}, {scratch_.Path(), std::string(300, 'p')}};
    for (const auto& c : cases) {
        boxes_.clear();
        bool stayed = false;
        SplitWithScript({ChooseType(IDC_SPLIT_AT_CUES), SplitToFiles(c.folder, c.prefix), [&] {
                             HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                             if (!d || !::IsWindowEnabled(d))
                                 return false;
                             stayed = true;
                             ::SetDlgItemTextA(d, IDC_SPLIT_FOLDER, scratch_.Path().c_str());
                             ::SetDlgItemTextA(d, IDC_SPLIT_PREFIX, prefix.c_str());
                             Click(d, IDOK);
                             return true;
                         }});
        EXPECT_TRUE(stayed);
        EXPECT_EQ(std::vector<std::string>{"The path name is too long."}, boxes_);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(outer.c_str())) << "a cut folder was made";
        const auto regions = ReadRegions(scratch_.Path(), prefix);
        ASSERT_EQ(2u, regions.size());
        EXPECT_EQ(2u * kRate * 2, regions[0].size());
        for (int n = 1; n <= 2; ++n)
            ::DeleteFileA((scratch_.Path() + prefix + "000" + std::to_string(n) + ".wav").c_str());
    }
}

// The folder button opens the browser at the folder typed beside it: OK hands that folder back
// (it gave the desktop, replacing what the user had typed). Four rounds: the browser did not
// fail every time. OK goes once the browser shows the folder selected, as a user sees it: on a
// system's first use of the browser the selection comes a moment after the window.
TEST_F(SplitWaveformTest, TheFolderBrowserStartsAtTheTypedFolder)
{
    OpenToneWithPauses(4, {});
    AddLabel(kLabelCue, 2 * kRate, 2 * kRate, "Two");
    const std::string folder = scratch_.File("Chosen");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    std::vector<std::string> shown;
    std::vector<std::function<bool()>> steps{ChooseType(IDC_SPLIT_AT_CUES)};
    for (int round = 0; round < 4; ++round) {
        steps.push_back([&] {
            HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
            if (!d || !::IsWindowEnabled(d))
                return false;
            // As the dialog shows a folder: with its closing backslash.
            ::SetDlgItemTextA(d, IDC_SPLIT_FOLDER, (folder + "\\").c_str());
            ::PostMessageA(::GetDlgItem(d, IDC_SPLIT_BROWSE), BM_CLICK, 0, 0);
            return true;
        });
        steps.push_back([] {
            HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
            HWND browser = d ? OwnedWindow(d) : nullptr;
            if (!browser || BrowserSelection(browser) != "Chosen")
                return false;
            ::PostMessageA(browser, WM_COMMAND, IDOK, 0);
            return true;
        });
        steps.push_back([&] {
            HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
            if (!d || !::IsWindowEnabled(d))
                return false;
            shown.push_back(ItemText(d, IDC_SPLIT_FOLDER));
            return true;
        });
    }
    steps.push_back([] {
        Click(FindDialogWith(IDC_SPLIT_PREFIX), IDCANCEL);
        return true;
    });
    SplitWithScript(steps);
    ASSERT_EQ(shown.size(), 4u);
    for (const std::string& text : shown)
        EXPECT_EQ(lstrcmpiA(text.c_str(), folder.c_str()), 0) << text;
}

TEST_F(SplitWaveformTest, PagesKeepTheirTimesInsideTheirLimitsAndRoundSecondsToTenMilliseconds)
{
    OpenToneWithPauses(10, {});
    const auto interval = [this](const char* typed, bool checkPage) {
        SplitWithScript({ChooseType(IDC_SPLIT_AT_INTERVAL),
                         [=] {
                             HWND d = FindDialogWith(IDC_SPLIT_INTERVAL_UNIT);
                             if (!d)
                                 return false;
                             Choose(d, IDC_SPLIT_INTERVAL_UNIT, 0);
                             HWND edit = ::GetDlgItem(d, IDC_SPLIT_INTERVAL);
                             if (checkPage) {
                                 // 0.1 s leaves the edit as 500 ms.
                                 ::SetWindowTextA(edit, "0.1");
                                 ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_SPLIT_INTERVAL, EN_KILLFOCUS),
                                                reinterpret_cast<LPARAM>(edit));
                                 EXPECT_EQ("0.50", WindowText(edit));
                                 // The files radio clears and disables the remove box.
                                 Click(d, IDC_SPLIT_TO_CUES);
                                 Click(d, IDC_SPLIT_REMOVE_CUES);
                                 EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(d, IDC_SPLIT_REMOVE_CUES));
                                 Click(d, IDC_SPLIT_TO_FILES);
                                 EXPECT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(d, IDC_SPLIT_REMOVE_CUES));
                                 EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_SPLIT_REMOVE_CUES)));
                                 EXPECT_EQ("Next", ItemText(d, IDOK));
                             }
                             ::SetWindowTextA(edit, typed);
                             Click(d, IDC_SPLIT_TO_FILES);
                             Click(d, IDOK);
                             return true;
                         },
                         [] {
                             HWND d = FindDialogWith(IDC_SPLIT_PREFIX);
                             if (!d)
                                 return false;
                             Click(d, IDCANCEL);
                             return true;
                         }});
        std::string saved;
        GetSettingString(kSettingsSection, "DivideEquallyInfo", "", &saved);
        return saved;
    };
    EXPECT_EQ("7250:0:0:0", interval("7.254", true));
    EXPECT_EQ("7260:0:0:0", interval("7.255", false));
    // A decimal comma, or a word after the number, is no time: the interval stays.
    EXPECT_EQ("7260:0:0:0", interval("5,25", false));
    EXPECT_EQ("7260:0:0:0", interval("5 s", false));

    // The silence page refuses less than 500 ms and stays; Back shows the type page again.
    boxes_.clear();
    bool stayed = false, typeAgain = false;
    SplitWithScript({ChooseType(IDC_SPLIT_AT_SILENCE),
                     [&] {
                         HWND d = FindDialogWith(IDC_SILENCE_CDMD);
                         if (!d)
                             return false;
                         Choose(d, IDC_SILENCE_UNIT, 0);
                         Click(d, IDC_SILENCE_ANALOG2);
                         EXPECT_EQ("500", ItemText(d, IDC_SILENCE_LEVEL_A));
                         EXPECT_EQ("700", ItemText(d, IDC_SILENCE_LEVEL_B));
                         ::SetDlgItemTextA(d, IDC_SILENCE_DURATION, "0.4");
                         Click(d, IDOK);
                         stayed = FindDialogWith(IDC_SILENCE_CDMD) == d;
                         Click(d, IDC_SPLIT_BACK);
                         return true;
                     },
                     [&] {
                         HWND d = FindDialogWith(IDC_SPLIT_AT_CUES);
                         if (!d)
                             return false;
                         typeAgain = true;
                         Click(d, IDCANCEL);
                         return true;
                     }});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(typeAgain);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ("Please enter a value of 500 or greater for the duration of the silence. ", boxes_[0]);
}

// The window as the screen shows it, into a 24-bit BMP file.
void SaveWindowPicture(HWND window, const std::string& path)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const DWORD stride = DWORD((w * 3 + 3) & ~3), size = stride * DWORD(h);
    BITMAPFILEHEADER file{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) + size, 0, 0,
                          DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), size);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// Not run by the suite: each page of the wizard as the user sees it, saved as split_<page>.bmp
// in KV_SHOT_DIR (default the scratch folder) for a look under a virtual display:
//   KV_WINE_DISPLAY=x11 xvfb-run -a build/wine-run build/bin/effects_tests.exe
//       --gtest_also_run_disabled_tests --gtest_filter=*ShowcaseSplitPages*
TEST_F(SplitWaveformTest, DISABLED_ShowcaseSplitPages)
{
    const char* dir = std::getenv("KV_SHOT_DIR");
    const std::string shots = dir ? std::string(dir) + "\\" : scratch_.Path();
    main_->ShowWindow(SW_SHOW);
    OpenToneWithPauses(10, {});
    const auto shoot = [&](int control, const char* name, std::function<void(HWND)> then) {
        return [=]() {
            HWND d = FindDialogWith(control);
            if (!d)
                return false;
            ::RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
            Pump();
            ::Sleep(300);
            Pump();
            SaveWindowPicture(d, shots + "split_" + name + ".bmp");
            then(d);
            return true;
        };
    };
    SplitWithScript({shoot(IDC_SPLIT_AT_CUES, "type", [](HWND d) { Click(d, IDOK); }),
                     shoot(IDC_SPLIT_INTERVAL_UNIT, "interval",
                           [](HWND d) {
                               Click(d, IDC_SPLIT_TO_FILES);
                               Click(d, IDOK);
                           }),
                     shoot(IDC_SPLIT_PREFIX, "files", [](HWND d) { Click(d, IDCANCEL); })});
    SplitWithScript({[] {
                         HWND d = FindDialogWith(IDC_SPLIT_AT_CUES);
                         if (!d)
                             return false;
                         Click(d, IDC_SPLIT_AT_SILENCE);
                         Click(d, IDOK);
                         return true;
                     },
                     shoot(IDC_SILENCE_CDMD, "silence", [](HWND d) { Click(d, IDCANCEL); })});
}

} // namespace
