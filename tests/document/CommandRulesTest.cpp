// The document commands' availability as functions of the document's state, and the small
// pure pieces behind the commands: effect captions and rows, the mixdown test, progress,
// mail size text and the journal header.
#include "DocCommandRules.h"
#include "DocMixdown.h"
#include "EffectModuleTable.h"
#include "JournalHeader.h"
#include "MixdownCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// RuleUndo and RuleRedo take a plain and a named caption. The cases show the named one is used
// once there is something to undo, with %s replaced by the step's name, as in "&Undo\bCut Ctrl+Z".
const std::string kUndo = "&Undo\bCtrl+Z", kUndoNamed = "&Undo\b%s Ctrl+Z";
const std::string kRedo = "&Redo\bCtrl+Y", kRedoNamed = "&Redo\b%s Ctrl+Y";

// One stereo track of 0..1000 and one mono of 500..700, both selected, nothing to undo.
DocCommandState Idle()
{
    // The 10-sample selection from 100 lies on the stereo track only. allTracksMode keeps its
    // default, and the second test shows that this leaves New Loop disabled with two tracks.
    DocCommandState s;
    s.hasEngine = true;
    s.trackCount = 2;
    s.length = 1000;
    s.empty = false;
    s.tracks = {{true, true, 2, 0, 1000, 0.0f}, {true, true, 1, 500, 700, 0.0f}};
    s.selStart = 100;
    s.selLength = 10;
    return s;
}

// A named change to the Idle state, and the enable pattern the sixteen rules must give after it.
struct StateCase {
    const char* name;
    std::function<void(DocCommandState&)> change;
    // Expected enabled states, in this order: AddTrack, Add 5.1, DeleteTrack, Cut, Copy,
    // Delete, Trim, Paste, SelectAll, NewCue, NewSection, NewLoop, SaveAs, Save, Import, Undo.
    const char* expected;
    // The full caption RuleUndo must set, whether or not Undo ends up enabled.
    const char* undoText;
};

std::string Answers(const DocCommandState& s)
{
    // Each entry is one rule's answer, in the order the expected strings list. The number passed
    // to RuleAddTrack and RuleSelectionEdit picks which of that rule's commands is asked about.
    std::vector<CommandUiState> all = {RuleAddTrack(s, 1041),
                                       RuleAddTrack(s, 1042),
                                       RuleDeleteTrack(s),
                                       RuleSelectionEdit(s, 57635),
                                       RuleSelectionEdit(s, 57634),
                                       RuleSelectionEdit(s, 1025),
                                       RuleSelectionEdit(s, 1026),
                                       RulePaste(s),
                                       RuleSelectAll(s),
                                       RuleNewCuePoint(s),
                                       RuleNewSection(s),
                                       RuleNewLoop(s),
                                       RuleFileSaveAs(s),
                                       RuleFileSave(s),
                                       RuleFileImport(s),
                                       RuleUndo(s, kUndo, kUndoNamed)};
    // One '1' or '0' per rule, so a failure prints the whole row, which can be read against the
    // column header above the cases.
    std::string out;
    for (const CommandUiState& a : all)
        out += a.enabled ? '1' : '0';
    return out;
}

} // namespace

TEST(CommandRules, EditMenuFollowsTheDocumentState)
{
    // Columns follow the header comment. For example, with a 0-sample selection "1010010011001110"
    // keeps Delete and New Cue on but turns Cut, Copy, Trim, New Section and New Loop off; the
    // 10-sample baseline is the other way round for New Cue, New Section and New Loop.
    const StateCase cases[] = {
        //                                                            AdAdDeCuCoDeTrPaSaCuSeLoSaSvImUn
        {"selection of 10 samples", [](DocCommandState&) {}, "1011111010111110", "&Undo\bCtrl+Z"},
        {"no engine",
         [](DocCommandState& s) {
             // Reset to a default state: without an engine the transport flag makes no difference,
             // and every command is off.
             s = DocCommandState();
             s.transportBusy = true;
         },
         "0000000000000000", "&Undo\bCtrl+Z"},
        {"no track",
         [](DocCommandState& s) {
             // No track at all: only Add Track, New Loop and Import stay enabled.
             s.trackCount = 0;
             s.tracks.clear();
             s.length = 0;
             s.empty = true;
         },
         "1000000000010010", "&Undo\bCtrl+Z"},
        {"empty tracks",
         [](DocCommandState& s) {
             // Tracks exist but hold nothing. Compared with having no track, Delete Track and New
             // Section come back on.
             s.length = 0;
             s.empty = true;
             for (auto& t : s.tracks)
                 t.end = t.start;
         },
         "1010000000110010", "&Undo\bCtrl+Z"},
        {"playing", [](DocCommandState& s) { s.transportBusy = true; }, "0000000001000000", "&Undo\bCtrl+Z"},
        {"handle edit mode", [](DocCommandState& s) { s.viewEditMode = 1; }, "0000000000000000", "&Undo\bCtrl+Z"},
        {"selection of 0 samples", [](DocCommandState& s) { s.selLength = 0; }, "1010010011001110", "&Undo\bCtrl+Z"},
        {"selection of 1 sample", [](DocCommandState& s) { s.selLength = 1; }, "1011111010111110", "&Undo\bCtrl+Z"},
        {"selection of n samples past the mono track", [](DocCommandState& s) { s.selStart = 800, s.selLength = 50; },
         "1011111010111110", "&Undo\bCtrl+Z"},
        {"trim misses the only selected track",
         [](DocCommandState& s) {
             // With only the mono track selected, the range 100..110 ends before that track starts
             // at 500. So Trim turns off while Cut, Copy and Delete stay on.
             s.tracks[0].selected = false;
             s.selStart = 100; // the mono track starts at 500: no overlap, but it ends later
         },
         "1011110010111110", "&Undo\bCtrl+Z"},
        {"read-only", [](DocCommandState& s) { s.readOnly = true; }, "1011111010111010", "&Undo\bCtrl+Z"},
        {"multichannel", [](DocCommandState& s) { s.multichannel = true; }, "1111111010111110", "&Undo\bCtrl+Z"},
        {"private format on the clipboard", [](DocCommandState& s) { s.privateClipboard = true; }, "1011111110111110",
         "&Undo\bCtrl+Z"},
        {"a loop exists", [](DocCommandState& s) { s.loopCount = 1; }, "1011111010101110", "&Undo\bCtrl+Z"},
        {"two tracks, not all-tracks mode", [](DocCommandState& s) { s.allTracksMode = false; }, "1011111010101110",
         "&Undo\bCtrl+Z"},
        {"something to undo",
         [](DocCommandState& s) {
             // The undo name goes into the named caption and turns the last column on. In the next
             // case playing turns that column off but keeps the caption.
             s.hasUndo = true;
             s.undoName = "Cut";
         },
         "1011111010111111", "&Undo\bCut Ctrl+Z"},
        {"something to undo while playing",
         [](DocCommandState& s) {
             s.hasUndo = true;
             s.undoName = "Cut";
             s.transportBusy = true;
         },
         "0000000001000000", "&Undo\bCut Ctrl+Z"},
    };
    for (const StateCase& c : cases) {
        DocCommandState s = Idle();
        // Every case starts in all-tracks mode, so the "not all-tracks mode" case has to turn it
        // off itself.
        s.allTracksMode = true;
        c.change(s);
        // Failures carry the case name, since one loop runs all of them.
        EXPECT_EQ(c.expected, Answers(s)) << c.name;
        CommandUiState undo = RuleUndo(s, kUndo, kUndoNamed);
        // setsText is expected in every case, so the caption is refreshed even while Undo is
        // disabled or the transport is busy.
        EXPECT_TRUE(undo.setsText) << c.name;
        EXPECT_EQ(c.undoText, undo.text) << c.name;
    }
}

TEST(CommandRules, NewLoopWithSeveralTracksNeedsAllTracksModeAndRedoNamesTheNewest)
{
    DocCommandState s = Idle();
    // Idle leaves allTracksMode unset, so with two tracks New Loop starts disabled.
    EXPECT_FALSE(RuleNewLoop(s).enabled);
    s.allTracksMode = true;
    EXPECT_TRUE(RuleNewLoop(s).enabled);

    // Without a redo step the plain caption is set and the item is disabled.
    CommandUiState redo = RuleRedo(s, kRedo, kRedoNamed);
    EXPECT_EQ(kRedo, redo.text);
    EXPECT_FALSE(redo.enabled);
    s.hasRedo = true;
    s.redoName = std::string(300, 'x'); // the name buffer keeps 255 characters
    redo = RuleRedo(s, kRedo, kRedoNamed);
    EXPECT_EQ("&Redo\b" + std::string(255, 'x') + " Ctrl+Y", redo.text);
    EXPECT_TRUE(redo.enabled);

    // Go to start and end leave an enabled item alone.
    EXPECT_FALSE(RuleGoTo(s).decides);
    // With tracks present decides is false. Dropping trackCount to 0 makes the rule decide, and it
    // decides to disable.
    s.trackCount = 0;
    EXPECT_TRUE(RuleGoTo(s).decides);
    EXPECT_FALSE(RuleGoTo(s).enabled);
}

TEST(CommandRules, EffectAvailabilityFollowsTheSelectedMaterial)
{
    // Each case changes Idle, with allTracksMode left at its default, and asks CanRunEffectRule
    // about one command number.
    struct Case {
        const char* name;
        std::function<void(DocCommandState&)> change;
        int id;
        bool expected;
    } cases[] = {
        {"range over a selected track", [](DocCommandState&) {}, 2014, true},
        {"one-sample range for a mix", [](DocCommandState& s) { s.selLength = 1; }, 2014, false},
        {"one-sample range for another effect", [](DocCommandState& s) { s.selLength = 1; }, 1047, true},
        {"empty range: first selected track decides", [](DocCommandState& s) { s.selLength = 0; }, 2014, true},
        {"range after every track", [](DocCommandState& s) { s.selStart = 2000; }, 2014, false},
        {"no track selected",
         [](DocCommandState& s) {
             // With no track selected there is no material, even though the range 100..110 still
             // lies over the tracks.
             for (auto& t : s.tracks)
                 t.selected = false;
         },
         2014, false},
        {"fade mode active", [](DocCommandState& s) { s.activeCommand = 2012; }, 2018, false},
        {"sample type with an empty document",
         [](DocCommandState& s) {
             // An empty document still allows the command of the "sample type" cases. A mix on a
             // document of length 0 (the last case) is refused.
             s.length = 0;
             s.empty = true;
         },
         2018, true},
        {"sample type while playing", [](DocCommandState& s) { s.transportBusy = true; }, 2018, false},
        {"generator without length", [](DocCommandState& s) { s.length = 0; }, 2019, true},
        {"generator in a handle edit mode", [](DocCommandState& s) { s.viewEditMode = 2; }, 2019, false},
        {"document of length 0", [](DocCommandState& s) { s.length = 0; }, 2014, false},
    };
    for (const Case& c : cases) {
        DocCommandState s = Idle();
        c.change(s);
        EXPECT_EQ(c.expected, CanRunEffectRule(s, c.id)) << c.name;
    }
    // Items whose dialogs are not in the program stay disabled, whatever the state; the
    // effect and fade dialogs come with the program, Reverse, Mute and Mix need none.
    const struct {
        // Expected enabled state per command, first without the effect dialogs and then with them.
        // Only three entries are enabled without them, and the last entry is never enabled.
        int id;
        bool withoutDialogs;
        bool withDialogs;
    } items[] = {
        {2000, false, true},  {2003, true, true},   {2005, true, true},   {2014, true, true},
        {2023, false, true},  {2024, false, true},  {2031, false, true},  {1117, false, true},
        {1118, false, true},  {1122, false, true},  {1126, false, true},  {2018, false, true},
        {2026, false, true}, {1097, false, true},  {34000, false, false},
    };
    // One unchanged Idle state serves every item, so only the dialog availability varies between
    // the two passes.
    DocCommandState s = Idle();
    for (bool available : {false, true}) {
        // A switch outside the state: it changes what RuleEffectCommand and RuleGenerators answer
        // for the same state.
        SetEffectDialogsAvailable(available);
        for (const auto& item : items)
            EXPECT_EQ(available ? item.withDialogs : item.withoutDialogs, RuleEffectCommand(s, item.id).enabled)
                << item.id << (available ? " with the dialogs" : " without them");
        // RuleGenerators follows the dialog availability alone in this state.
        EXPECT_EQ(available, RuleGenerators(s, 2020).enabled);
    }
    // Turns the switch back off so later tests start from the same setting.
    SetEffectDialogsAvailable(false);
}

TEST(CommandRules, EffectRowsAndCaptions)
{
    // Rows up to 30 exist. Rows 31 and 1000 give null rather than an entry.
    ASSERT_NE(nullptr, GetEffectModuleEntry(30));
    EXPECT_EQ(1126u, GetEffectModuleEntry(30)->commandId);
    EXPECT_STREQ("KvSENrmC.dll", GetEffectModuleEntry(30)->moduleFile);
    EXPECT_EQ(nullptr, GetEffectModuleEntry(31));
    EXPECT_EQ(nullptr, GetEffectModuleEntry(1000));
    const EffectModuleEntry* eq = GetEffectModuleEntry(4);
    EXPECT_EQ(2023u, eq->commandId);
    EXPECT_STREQ("KvSEGEQ1.dll", eq->moduleFile);
    // The class id the row must hold, compared byte for byte with memcmp.
    const CLSID geq = {0xC0EDEEC3, 0x43AE, 0x49F9, {0xB3, 0xD8, 0xB9, 0x5A, 0xB9, 0xDB, 0x47, 0x20}};
    EXPECT_EQ(0, std::memcmp(&geq, &eq->classId, sizeof geq));
    // Row 4 holds a higher command number than row 15 and row 30, so the rows are not sorted by
    // command number.
    EXPECT_EQ(2007u, GetEffectModuleEntry(15)->commandId) << "rows keep the table's own order";
    // Every row below kEffectModuleCount has an empty displayName.
    for (unsigned i = 0; i < kEffectModuleCount; ++i)
        EXPECT_STREQ("", GetEffectModuleEntry(i)->displayName) << i;

    // Menu texts and the captions made from them. '&' marks and a trailing "..." go, and a '.'
    // ends the caption. A '(' after the start cuts the text there, leaving "Filter " with its
    // space, but a '(' at the start stays. Empty text gives an empty caption.
    const std::pair<const char*, const char*> captions[] = {
        {"Pitch &Shift...", "Pitch Shift"},
        {"Ga&in...", "Gain"},
        {"Lo&-Fi...", "Lo-Fi"},
        {"R&emove Noise using Profile...", "Remove Noise using Profile"},
        {"&FM Tone...", "FM Tone"},
        {"&Filter (Low) ...", "Filter "},
        {"(Test) &Name.x", "(Test) Name"},
        {"", ""},
    };
    for (const auto& c : captions)
        EXPECT_EQ(c.second, EffectCaptionFromMenuText(c.first)) << c.first;

    // The descriptor copies the row's module file and class id but starts with an empty display
    // name.
    CEffectDescriptor descriptor(eq->moduleFile, eq->classId);
    EXPECT_STREQ("KvSEGEQ1.dll", descriptor.moduleFile);
    EXPECT_STREQ("", descriptor.displayName);
    EXPECT_EQ(0, std::memcmp(&geq, &descriptor.classId, sizeof geq));
}

TEST(CommandRules, MixdownTestJudgesWhatTheEngineMixes)
{
    // One track's levels with the given channel count and pan. Every other field keeps the
    // MixTrackLevels default that the baseline case relies on.
    auto mono = [](float pan) {
        MixTrackLevels t;
        t.channels = 1;
        t.pan = pan;
        return t;
    };
    auto stereo = [](float pan) {
        MixTrackLevels t;
        t.channels = 2;
        t.pan = pan;
        return t;
    };
    // Each case edits a mix of one stereo track at pan 0 and expects NeedsMixdown's verdict for
    // the given file type.
    struct Case {
        const char* name;
        std::function<void(MixLevels&)> change;
        int fileType;
        bool expected;
    } cases[] = {
        {"one stereo track at unity", [](MixLevels&) {}, 0, false},
        {"master 0.9999", [](MixLevels& m) { m.master = 0.9999f; }, 0, true},
        {"pan 0.5", [](MixLevels& m) { m.tracks[0].pan = 0.5f; }, 0, true},
        {"volume 0.5", [](MixLevels& m) { m.tracks[0].volume = 0.5f; }, 0, true},
        {"level envelope constant 0.5", [](MixLevels& m) { m.tracks[0].levelValues = {0.5f}; }, 0, true},
        {"level envelope constant 0.0 is silence, not flat", [](MixLevels& m) { m.tracks[0].levelValues = {0.0f}; }, 0,
         true},
        {"level points 1.0 and 0.8",
         [](MixLevels& m) {
             // A level envelope whose points differ needs a mixdown, as do the constant envelopes
             // other than 1 in the cases above.
             m.tracks[0].levelValues = {1.0f, 0.8f};
         },
         0, true},
        {"pan envelope constant 0.3", [](MixLevels& m) { m.tracks[0].panValues = {0.3f}; }, 0, true},
        {"unreadable track", [](MixLevels& m) { m.tracks[0].readable = false; }, 0, true},
        {"multichannel", [](MixLevels& m) { m.multichannel = true; }, 0, true},
        {"pans -1, +1",
         [&](MixLevels& m) {
             // Two mono tracks hard left then hard right are taken as plain stereo, so no mixdown.
             // The swapped order two cases below does need one.
             m.tracks = {mono(-1.0f), mono(1.0f)};
         },
         0, false},
        {"pans -1, 0.9",
         [&](MixLevels& m) {
             // A right pan of 0.9 is not hard right, so the pair must be mixed.
             m.tracks = {mono(-1.0f), mono(0.9f)};
         },
         0, true},
        {"pans +1, -1",
         [&](MixLevels& m) {
             m.tracks = {mono(1.0f), mono(-1.0f)};
         },
         0, true},
        {"pans -1, +1 with a pan envelope moving the right one",
         [&](MixLevels& m) {
             // Pans of -1 and +1 still need a mixdown when an envelope moves one of them.
             m.tracks = {mono(-1.0f), mono(1.0f)};
             m.tracks[1].panValues = {-0.5f};
         },
         0, true},
        {"one mono track centred", [&](MixLevels& m) { m.tracks = {mono(0.0f)}; }, 0, false},
        {"three channels, type 3 centred",
         [&](MixLevels& m) {
             // Three channels in all: file type 3 takes them as they are with centred pans, while
             // file type 0 needs a mixdown.
             m.tracks = {stereo(0.0f), mono(0.0f)};
         },
         3, false},
        {"three channels, type 0",
         [&](MixLevels& m) {
             m.tracks = {stereo(0.0f), mono(0.0f)};
         },
         0, true},
    };
    for (const Case& c : cases) {
        MixLevels levels;
        // The baseline every case edits: one stereo track at pan 0, which on its own needs no
        // mixdown.
        levels.tracks = {stereo(0.0f)};
        c.change(levels);
        EXPECT_EQ(c.expected, NeedsMixdown(levels, c.fileType)) << c.name;
    }
}

TEST(CommandRules, ProgressAndMailSize)
{
    // Percent of elapsed over duration, with halves rounded up. 5 of 1000 is 0.5 % and gives 1,
    // while 4 of 1000 gives 0. A zero duration gives 0, and elapsed past the duration stops at
    // 100.
    EXPECT_EQ(0, MixdownProgressPercent(0, 0));
    EXPECT_EQ(0, MixdownProgressPercent(500, 0)) << "an unknown duration reports 0";
    EXPECT_EQ(1, MixdownProgressPercent(5, 1000)) << "0.5 % rounds up";
    EXPECT_EQ(0, MixdownProgressPercent(4, 1000));
    EXPECT_EQ(100, MixdownProgressPercent(1000, 1000));
    EXPECT_EQ(100, MixdownProgressPercent(2000, 1000));

    // Sizes in units of 1048576 bytes with one decimal: kMailWarnBytes is exactly 1.0M, and
    // 2621440 is 2.5 × 1048576.
    EXPECT_EQ("1.0M", MailSizeText(kMailWarnBytes));
    EXPECT_EQ("2.5M", MailSizeText(2621440));
    EXPECT_EQ(1048576u, kMailWarnBytes);
}

TEST(CommandRules, JournalHeaderIsItsGoldenLayout)
{
    // Field values for the golden header. With an empty path the title field holds v.title.
    JournalHeaderValues v;
    v.path = "";
    v.title = "Untitled1";
    v.multichannel = 1;
    v.samplesPerSec = 44100;
    v.bitsPerSample = 16;
    v.channels = 2;
    v.channelSplit = 1;
    // The expected header is zero everywhere except the version text at 0, the short texts at 32
    // and 64, the title at 96 and the 16-byte tail at 484.
    std::array<uint8_t, kJournalHeaderSize> golden{};
    std::memcpy(&golden[0], "5.00", 4);
    std::memcpy(&golden[32], "J", 1);
    std::memcpy(&golden[64], "R4", 2);
    std::memcpy(&golden[96], "Untitled1", 9);
    const uint8_t tail[] = {1, 0, 0, 0, 0x44, 0xAC, 0, 0, 16, 0, 2, 0, 1, 0, 0, 0};
    std::memcpy(&golden[484], tail, sizeof tail);
    // std::array equality compares every byte, so the zero padding is checked too.
    EXPECT_EQ(golden, BuildJournalHeader(v));

    // With a path, the title field at 96 takes the part after the last backslash and the path
    // field at 224 takes the whole path. A path whose only backslash comes first keeps that
    // backslash in the title.
    struct Title {
        const char* path;
        const char* title;
    } titles[] = {{"C:\\songs\\take.ksp", "take.ksp"}, {"take.ksp", "take.ksp"}, {"\\take.ksp", "\\take.ksp"}};
    for (const Title& t : titles) {
        v.path = t.path;
        auto h = BuildJournalHeader(v);
        EXPECT_STREQ(t.title, reinterpret_cast<const char*>(&h[96])) << t.path;
        EXPECT_STREQ(t.path, reinterpret_cast<const char*>(&h[224])) << t.path;
    }
    // A name the caller split by the code page: in Japanese names a character may end in the
    // byte of '\\' (C:\表示\ソ能.wav).
    const char* japanese = "C:\\\x95\x5c\x8e\xa6\\\x83\x5c\x94\x5c.wav";
    v.path = japanese;
    // name points into the same path at its file part, so the title is the caller's split of the
    // path.
    v.name = japanese + 8;
    EXPECT_STREQ("\x83\x5c\x94\x5c.wav", reinterpret_cast<const char*>(&BuildJournalHeader(v)[96]));
    // Cleared so the next headers derive their title from the path again.
    v.name = nullptr;
    // A 200-character name overfills the title field. Its 128 bytes are all 'n' with no
    // terminator, and the path field begins right after at 224 (96 + 128), which is why h[224] is
    // the path's 'C'.
    std::string longName(200, 'n');
    std::string path = "C:\\" + longName;
    v.path = path.c_str();
    auto h = BuildJournalHeader(v);
    EXPECT_EQ(std::string(128, 'n'), std::string(reinterpret_cast<const char*>(&h[96]), 128))
        << "a full title field has no terminating zero";
    EXPECT_EQ('C', h[224]);
}
