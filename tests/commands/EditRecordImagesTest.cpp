// The saved record of every edit command type of clips, clipboard, files, recording,
// envelopes, marks and tracks, byte for byte from one table; loading a record by its type
// name and saving it again gives the same bytes.
#include "ClipCommands.h"
#include "ClipboardCommands.h"
#include "CommandSupport.h"
#include "CopyTrackCommand.h"
#include "EditFixture.h"
#include "EnvelopeCommands.h"
#include "FileCommands.h"
#include "KsMultiTrackLoader.h"
#include "MarkCommands.h"
#include "SplitTrackCommand.h"
#include "TrackCommands.h"

#include <cstring>
#include <functional>

using namespace kvtest;

namespace {

// Writes the low width bytes of v, least significant first; for example, Le(0x1234, 4) gives 34 12
// 00 00.
Bytes Le(uint64_t v, int width)
{
    Bytes out;
    for (int i = 0; i < width; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}
Bytes Zero(size_t n)
{
    return Bytes(n, 0);
}
Bytes Raw(const void* p, size_t n)
{
    return Bytes(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}
// Takes the float's four bytes in memory order, so the expected bytes match whatever the platform
// stores.
Bytes Float(float f)
{
    return Raw(&f, 4);
}
// Concatenates the parts in order, so each case can spell out a record field by field.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        Append(out, part);
    return out;
}

// The command's own record in saved bytes: the first command chunk, inside a group chunk or not.
Bytes OwnRecord(const Bytes& saved)
{
    // A group chunk puts its own 16-byte head before the command chunk. Each chunk head holds an
    // 8-byte tag and then an 8-byte size, so the record starts 16 bytes past the chunk start and
    // runs for that size. The code assumes the saved bytes are long enough to hold both heads.
    size_t at = std::memcmp(saved.data(), "KSCMKGRP", 8) == 0 ? 16 : 0;
    uint64_t size = 0;
    std::memcpy(&size, &saved[at + 8], 8);
    return Bytes(saved.begin() + at + 16, saved.begin() + at + 16 + size);
}

LabelRecord Label(int id, int kind, int trackId, int64_t start, int64_t end, const char* name)
{
    LabelRecord r{};
    r.id = id;
    r.kind = kind;
    r.trackId = trackId;
    r.start = start;
    r.end = end;
    // With sizeof r.name as the limit, a name that fills the field is left without a terminator.
    // The names used here are short, so each one ends with zeros.
    std::strncpy(r.name, name, sizeof r.name);
    return r;
}

// Pairs a command that has been built, and sometimes run, with the exact record bytes it should
// save.
struct Made {
    ComRef<IEditCommand> command;
    Bytes expected;
};

class EditRecordImages : public EditTest {
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        Fresh();
    }

    // Every case starts from the same document: audio on track 0, range 100..400 selected.
    void Fresh()
    {
        // Track 0 is stereo and holds 1000 frames of audio, and track 1 is mono and empty. The
        // selection of 100..400 is what the delete and recording records are expected to hold.
        doc = NewDoc({2, 1});
        item = MakeItem("a.raw", 1000, 2, 16, 44100);
        PlaceItem(doc, 0, 0, item.Get());
        trackId1 = doc->GetTrackId(1);
        ASSERT_EQ(S_OK, doc->GetSelection()->SetSelection(100, 400));
        ASSERT_EQ(S_OK, doc->SetTrackSelected(0, TRUE));
        // Keeps the item's file record, so cases that save the item can expect its 288 bytes
        // verbatim.
        ComRef<IMtItem> data = QueryCom<IMtItem>(item.Get());
        data->GetInfo(&info);
    }

    template <class T, class... A>
    ComRef<IEditCommand> Make(A&&... args)
    {
        // Constructs the command directly instead of going through the registry, so each case can
        // pass its type's own constructor arguments.
        T* command = new T(std::forward<A>(args)...);
        return ComRef<IEditCommand>::Share(static_cast<IEditCommand*>(command));
    }

    // Used for types whose saved record is filled in by Do, such as delete capturing the selection
    // or a mark command capturing the label it added.
    template <class T, class... A>
    ComRef<IEditCommand> MadeAndDone(A&&... args)
    {
        ComRef<IEditCommand> command = Make<T>(std::forward<A>(args)...);
        EXPECT_EQ(S_OK, command->Do());
        return command;
    }

    CNyMultiTrackDoc* doc = nullptr;
    ComRef<IUnknown> item;
    MtFileItemRecord info{};
    int trackId1 = 0;
};

TEST_F(EditRecordImages, EveryTypeSavesItsRecordAndLoadsItBack)
{
    LabelRecord section = Label(0, kLabelSection, trackId1, 10, 20, "S");

    ComRef<IMtItemList> noTakes;
    ASSERT_EQ(S_OK, MtEngine::CreateItemList(noTakes));
    ComRef<IUnknown> take = MakeItem("take.raw", 480, 1, 16, 44100, trackId1);
    ComRef<IMtItemList> oneTake = ListOf({{take, trackId1}});
    MtFileItemRecord takeInfo{};
    QueryCom<IMtItem>(take.Get())->GetInfo(&takeInfo);

    Bytes properties, oldProperties;
    auto trackProperty = [&] {
        LabelRecord trackLabel{};
        // The label and group records are read before Do runs, because the old record must
        // describe track 0 as it was before the command changed it.
        doc->GetLabels().GetTrackLabel(0, &trackLabel);
        // The new record takes the source track's group, the old one keeps the target's.
        MtGroupRecord group{}, oldGroup{};
        doc->GetTrack(1)->GetGroupRecord(&group);
        doc->GetTrack(0)->GetGroupRecord(&oldGroup);
        // The old record differs from the new one only in the 16 group bytes; the other fields are
        // given as fixed values for this document.
        properties = Join({Raw(&trackLabel, sizeof trackLabel), Le(10000, 4), Zero(4), Zero(4), Le(0, 8),
                           Raw(&group, 16), Le(0, 4), Zero(4)});
        oldProperties = Join({Raw(&trackLabel, sizeof trackLabel), Le(10000, 4), Zero(4), Zero(4), Le(0, 8),
                              Raw(&oldGroup, 16), Le(0, 4), Zero(4)});
        ComRef<TrackPropertyCommand> command(NewCommand<TrackPropertyCommand>(doc));
        // Takes track 1's properties as the source and track 0 as the target. It runs Do, so the
        // saved record holds both the new and the old state.
        EXPECT_EQ(S_OK, command->InitFromSource(0, doc->GetTrack(1)));
        EXPECT_EQ(S_OK, command->Do());
        return ComRef<IEditCommand>::Share(command.Get());
    };

    struct Case {
        const char* type;
        std::function<Made()> make;
    };
    // One type and its bytes a case.
    // clang-format off
    const Case cases[] = {
        {"deleteclip", [&] { return Made{Make<DeleteClipCommand>("Del", doc, 1, 100, 50),
                                         Join({Header(288, "deleteclip", "Del"), Zero(6), Le(100, 8), Le(150, 8), Le(1, 4), Zero(4)})}; }},
        {"trimclip", [&] { return Made{Make<TrimClipCommand>("Trim", doc, 0, 300, -100),
                                       Join({Header(288, "trimclip", "Trim"), Zero(6), Le(200, 8), Le(300, 8), Le(0, 4), Zero(4)})}; }},
        {"createclip", [&] { return Made{Make<CreateClipCommand>("New", doc, 1, 5, 7, item.Get()),
                                         Join({Header(576, "createclip", "New"), Zero(2), Raw(&info, 288), Zero(4), Le(5, 8), Le(12, 8), Le(1, 4), Zero(4)})}; }},
        {"mergeclip", [&] { return Made{Make<MergeClipCommand>("Mix", doc, 0, 5, 7, item.Get(), 3),
                                        Join({Header(576, "mergeclip", "Mix"), Zero(2), Raw(&info, 288), Zero(4), Le(5, 8), Le(12, 8), Le(0, 4), Le(3, 4)})}; }},
        {"editsample", [&] { return Made{Make<EditSampleCommand>("Pen", doc, 0, WORD(1), 77, 0x1234),
                                         Join({Header(296, "editsample", "Pen"), Zero(6), Le(77, 8), Le(77, 8), Le(0, 4), Le(1, 2), Zero(2), Le(0x1234, 4), Zero(4)})}; }},
        {"copy", [&] { return Made{Make<CopyCommand>(doc), Header(258, "copy", "")}; }},
        {"cut", [&] { return Made{Make<CutCommand>(doc), Header(258, "cut", "")}; }},
        {"delete", [&] { return Made{MadeAndDone<DeleteCommand>(doc),
                                     Join({Header(280, "delete", ""), Zero(6), Le(100, 8), Le(400, 8)})}; }},
        {"drop", [&] { return Made{Make<DropCommand>(doc, doc, 1, 900), Join({Header(288, "drop", ""), Zero(6), Le(0, 8), Le(0, 8), Le(900, 8)})}; }},
        {"paste", [&] { return Made{Make<PasteCommand>(doc), Join({Header(288, "paste", ""), Zero(6), Le(0, 8), Le(0, 8), Le(0, 8)})}; }},
        {"openfile", [&] { return Made{Make<OpenFileCommand>(doc, 1, 40, 60, item.Get()),
                                       Join({Header(288, "openfile", ""), Zero(6), Le(40, 8), Le(100, 8), Le(1, 4), Zero(4)})}; }},
        {"insertfile", [&] { return Made{Make<InsertFileCommand>(doc, 40, 60, noTakes.Get()),
                                         Join({Header(288, "insertfile", ""), Zero(6), Le(40, 8), Le(100, 8), Le(0, 8)})}; }},
        {"importfile", [&] { return Made{Make<ImportFileCommand>(doc, noTakes.Get(), 0), Header(258, "importfile", "")}; }},
        {"recording", [&] { return Made{Make<RecordingCommand>(doc, noTakes.Get()),
                                        Join({Header(0, "recording", ""), Zero(6), Le(100, 8), Le(400, 8), Le(0, 8), Le(0, 4), Zero(292)})}; }},
        {"recording", [&] { return Made{Make<RecordingCommand>(doc, oneTake.Get()),
                                        Join({Header(0, "recording", ""), Zero(6), Le(100, 8), Le(400, 8), Le(0, 8), Le(1, 4), Raw(&takeInfo, 288), Le(1, 4)})}; }},
        {"insertenvelopepoint", [&] { return Made{Make<InsertEnvelopePointCommand>("P", doc, 0, 1, 500, 0.5f),
                                                  Join({Header(288, "insertenvelopepoint", "P"), Zero(6), Le(500, 8), Float(0.5f), Zero(4), Le(0, 4), Le(1, 4)})}; }},
        {"deleteenvelopepoint", [&] { return Made{Make<DeleteEnvelopePointCommand>("D", doc, 0, 1, 500),
                                                  Join({Header(280, "deleteenvelopepoint", "D"), Zero(6), Le(500, 8), Le(0, 4), Le(1, 4)})}; }},
        {"moveenvelopepoint", [&] { return Made{Make<MoveEnvelopePointCommand>("Move", doc, 0, 1, 500, 600, 0.25f), Header(258, "moveenvelopepoint", "Move")}; }},
        {"insertenveloperange", [&] { return Made{Make<InsertEnvelopeRangeCommand>("R", doc, 0, 300, -100),
                                                  Join({Header(288, "insertenveloperange", "R"), Zero(6), Le(200, 8), Le(300, 8), Le(0, 4), Zero(4)})}; }},
        {"deleteenveloperange", [&] { return Made{Make<DeleteEnvelopeRangeCommand>("R", doc, 0, 900, 300),
                                                  Join({Header(288, "deleteenveloperange", "R"), Zero(6), Le(900, 8), Le(1000, 8), Le(0, 4), Zero(4)})}; }},
        {"deleteclearenvelope", [&] { return Made{Make<DeleteClearEnvelopeCommand>("C", doc, 0, 2),
                                                  Join({Header(268, "deleteclearenvelope", "C"), Zero(2), Le(0, 4), Le(2, 4)})}; }},
        {"addmark", [&] { return Made{MadeAndDone<AddMarkCommand>("M", doc, 1, 30, 0, 0),
                                      Join({Header(542, "addmark", "M"), [&] { LabelRecord r = Label(2, kLabelCue, 1, 30, 30, "CUE-0001"); return Raw(&r, 284); }()})}; }},
        {"addmarks", [&] { return Made{Make<AddMarksCommand>("Ms", doc), Header(258, "addmarks", "Ms")}; }},
        {"delmark", [&] { LabelRecord added = section; doc->GetLabels().Add(added);
                          // The saved copy of the label carries 1 in trackId, whatever track id it
                          // was added with.
                          LabelRecord stored = added; stored.trackId = 1;
                          return Made{MadeAndDone<DelMarkCommand>("X", doc, added.id),
                                      Join({Header(548, "delmark", "X"), Zero(2), Le(added.id, 4), Raw(&stored, 284)})}; }},
        {"modmark", [&] { LabelRecord added = section; doc->GetLabels().Add(added);
                          // The modified label is the added one shifted by 5 frames. The record
                          // holds the new label first and the old one after it, both saved with
                          // trackId 1.
                          LabelRecord moved = added; moved.start += 5; moved.end += 5;
                          LabelRecord storedNew = moved, storedOld = added; storedNew.trackId = storedOld.trackId = 1;
                          return Made{MadeAndDone<ModMarkCommand>("Mod", doc, moved),
                                      Join({Header(826, "modmark", "Mod"), Raw(&storedNew, 284), Raw(&storedOld, 284)})}; }},
        {"addloop", [&] { return Made{MadeAndDone<AddLoopCommand>("L", doc, 50, 25),
                                      Join({Header(542, "addloop", "L"), [&] { LabelRecord r = Label(2, kLabelLoop, -1, 50, 75, "LOOP"); return Raw(&r, 284); }()})}; }},
        {"addmarkinfo", [&] { return Made{Make<AddMarkInfoCommand>("I", doc, section),
                                          Join({Header(542, "addmarkinfo", "I"), Raw(&section, 284)})}; }},
        {"mergefile", [&] { return Made{Make<MergeFileCommand>("MF", doc, 0, 10, 20, item.Get(), 0), Header(258, "mergefile", "MF")}; }},
        {"effectfile", [&] { return Made{Make<EffectFileCommand>("Effect", doc, noTakes.Get(), 0),
                                         Join({Header(296, "effectfile", "Effect"), Zero(6), Le(0, 8), Le(0, 8), Le(uint64_t(-1), 8), Le(uint64_t(-1), 8)})}; }},
        {"inserttrack", [&] { return Made{Make<InsertTrackCommand>("T", doc, WORD(2), 1), Join({Header(520, "inserttrack", "T"), Le(2, 2), Le(1, 4), Zero(256)})}; }},
        {"appendtrack", [&] { return Made{MadeAndDone<AppendTrackCommand>("A", doc, WORD(1)),
                                          Join({Header(516, "appendtrack", "A"), Le(1, 2), [&] { LabelRecord r = Label(0, 0, 0, 0, 0, "Track2"); return Raw(r.name, 256); }()})}; }},
        {"trackproperty", [&] { ComRef<IEditCommand> command = trackProperty(); return Made{command, Join({Header(928, "trackproperty", ""), Zero(6), properties, oldProperties, Le(0, 4), Zero(4)})}; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case rebuilds the document, so labels, tracks or selections left by an earlier case
        // cannot change a later record.
        Fresh();
        Made made = c.make();
        Bytes saved = Saved(made.command.Get(), doc, "saved.bin");
        Bytes record = OwnRecord(saved);
        EXPECT_TRUE(SameBytes(made.expected, record));
        ULONG sizeMax = 0;
        ASSERT_EQ(S_OK, QueryCom<IPersistCommand>(made.command.Get())->GetSizeMax(&sizeMax));
        // The size check is made only for a bare command chunk; a group-wrapped save is not
        // compared with GetSizeMax.
        if (std::memcmp(saved.data(), "KSCMKCMD", 8) == 0) {
            EXPECT_EQ(record.size(), sizeMax);
        }
        // Loading goes by the type name inside the saved bytes, so a loaded command must rebuild
        // itself entirely from its record.
        ComRef<IEditCommand> loaded = Loaded(saved, doc, "load.bin");
        ASSERT_TRUE(loaded);
        // A record cut short inside its chunk is refused, not read past.
        Bytes cut = saved;
        // The size field sits 8 bytes into the command chunk, which is 8 bytes in for a bare chunk
        // and 16+8 = 24 for one inside a group.
        size_t sizeAt = std::memcmp(saved.data(), "KSCMKGRP", 8) == 0 ? 24 : 8;
        uint64_t size = 0;
        std::memcpy(&size, &cut[sizeAt], 8);
        // The chunk now claims 2 bytes fewer than its record needs, so any reader that trusts its
        // own field layout instead of the chunk size would run past the end.
        size -= 2;
        std::memcpy(&cut[sizeAt], &size, 8);
        HRESULT refused = S_OK;
        Loaded(cut, doc, "cut.bin", &refused);
        EXPECT_EQ(kBadJournal, refused);
        // Saving the loaded command must give exactly the original bytes, which closes the round
        // trip from save to load and back to save.
        EXPECT_TRUE(SameBytes(made.expected, OwnRecord(Saved(loaded.Get(), doc, "again.bin"))));
    }
}

TEST_F(EditRecordImages, RecordsOfAnOlderFormLoadAndSaveInTodaysForm)
{
    // The older form's fields come back; what it lacks (the label names) saves as zeros.
    struct Case {
        const char* type;
        Bytes older;
        Bytes today;
    };
    // clang-format off
    const Case cases[] = {
        {"inserttrack", Join({Header(264, "inserttrack", "T"), Le(2, 2), Le(1, 4)}),
                        Join({Header(520, "inserttrack", "T"), Le(2, 2), Le(1, 4), Zero(256)})},
        {"appendtrack", Join({Header(260, "appendtrack", "A"), Le(1, 2)}),
                        Join({Header(516, "appendtrack", "A"), Le(1, 2), Zero(256)})},
        {"copytrack", Join({Header(268, "copytrack", "C"), Zero(2), Le(0, 4), Le(1, 4)}),
                      Join({Header(524, "copytrack", "C"), Zero(2), Le(0, 4), Le(1, 4), Zero(256)})},
        {"splittrack", Join({Header(264, "splittrack", "S"), Zero(2), Le(1, 4)}),
                       Join({Header(1800, "splittrack", "S"), Zero(2), Le(1, 4), Zero(6 * 256)})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // CommandChunk wraps the bare older record, since there is no command that would save the
        // older form.
        ComRef<IEditCommand> loaded = Loaded(CommandChunk(c.older), doc, "older.bin");
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(SameBytes(c.today, OwnRecord(Saved(loaded.Get(), doc, "today.bin"))));
        // An older form cut short inside its chunk is refused like any other record.
        Bytes cut = c.older;
        // Dropping one byte leaves the record shorter than even its older form, so loading must
        // fail with kBadJournal rather than read past the end.
        cut.pop_back();
        HRESULT refused = S_OK;
        Loaded(CommandChunk(cut), doc, "cut.bin", &refused);
        EXPECT_EQ(kBadJournal, refused);
    }
}

TEST_F(EditRecordImages, InsertClipNamesItsClipFileWhichGoesWithTheCommand)
{
    ComRef<IMtClip> clip;
    // The clip holds frames 0..100 of track 0; the channel state saved in the record is read from
    // the same track.
    ASSERT_EQ(S_OK, doc->GetTrack(0)->CopyRange(clip.Out(), 0, 100));
    DWORD state = 0;
    doc->GetTrack(0)->GetSelectedChannels(&state);
    ComRef<IEditCommand> command(NewCommand<InsertClipCommand>("Ins", doc, 0, 10, 0, clip.Get()));
    ASSERT_EQ(S_OK, command->Do());
    // Saving twice checks that the command reuses the clip file it has already written instead of
    // naming a new one each time.
    Bytes first = OwnRecord(Saved(command.Get(), doc, "one.bin"));
    Bytes second = OwnRecord(Saved(command.Get(), doc, "two.bin"));
    ASSERT_EQ(552u, first.size());
    EXPECT_EQ(first, second); // the same clip file both times
    // The path begins at 288 bytes into the record (258+6+8+8+4+4). It fills a 260-byte field
    // padded with zeros, and 4 more bytes end the record at 552.
    std::string path(reinterpret_cast<const char*>(&first[288]));
    Bytes expected = Join({Header(552, "insertclip", "Ins"), Zero(6), Le(10, 8), Le(10, 8), Le(0, 4), Le(state, 4),
                           Raw(path.c_str(), path.size()), Zero(260 - path.size()), Zero(4)});
    EXPECT_TRUE(SameBytes(expected, first));
    // The clip file exists on disk while the command that names it is alive.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str()));

    // A loaded command names the same path, so saving it again reproduces the expected bytes.
    ComRef<IEditCommand> loaded = Loaded(Saved(command.Get(), doc, "three.bin"), doc, "load.bin");
    EXPECT_TRUE(SameBytes(expected, OwnRecord(Saved(loaded.Get(), doc, "four.bin"))));
    // Both the loaded and the original commands are released before the check, and only after both
    // are gone is the clip file absent.
    loaded = ComRef<IEditCommand>();
    command = ComRef<IEditCommand>();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str()));
}

} // namespace
