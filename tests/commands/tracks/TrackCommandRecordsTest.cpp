// The records of the track, mixing, resample and envelope snapshot commands byte for byte,
// each loaded back and saved again unchanged; the parts records hold (a track's properties, a
// recording's take) byte for byte.
#include "TrackCommandFixture.h"

#include "ChangeCutoffFreqParamCommand.h"
#include "ChangeMasterVolumeCommand.h"
#include "ChangeMixingParamCommand.h"
#include "CopyTrackCommand.h"
#include "CrossfadeCommand.h"
#include "DeleteTrackCommand.h"
#include "FadeInOutCommand.h"
#include "FileCommands.h"
#include "MoveTrackCommand.h"
#include "OffsetTrackCommand.h"
#include "RemoveTrackCommand.h"
#include "ResampleCommand.h"
#include "SelectionGroupCommand.h"
#include "TrackCommands.h"
#include "TrackSurroundCommand.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace kvtest;

namespace {

// Creates a command of type T with these constructor arguments and holds it as IEditCommand.
template <class T, class... A>
ComRef<IEditCommand> Make(A... args)
{
    return ComRef<IEditCommand>(ComObject<IEditCommand>::Create<T>(args...));
}

// Runs Do and returns the command, so the saved record shows state gathered by Do.
ComRef<IEditCommand> Done(ComRef<IEditCommand> command)
{
    EXPECT_EQ(command->Do(), S_OK);
    return command;
}

// A saved curve point takes 16 bytes: an 8-byte distance from the previous point, a 4-byte float
// value and 4 zero bytes.
Bytes Point(int64_t distance, float value)
{
    Bytes point = Le64(uint64_t(distance));
    Append(point, LeFloat(value));
    Append(point, Zeros(4));
    return point;
}

} // namespace

TEST_F(TrackCommandTest, RecordsByteForByte)
{
    // Five mono tracks of 100 frames; track 1's curve gets points at 10, 30 and 70 for the
    // crossfade case, and the selection runs from 20 to 80.
    CNyMultiTrackDoc* doc = Build({1, 1, 1, 1, 1}, {100, 100, 100, 100, 100});
    IMtEnvelope* volume1 = Volume(doc, 1);
    ASSERT_EQ(volume1->InsertPoint(10, 1.0f), S_OK);
    ASSERT_EQ(volume1->InsertPoint(30, 0.5f), S_OK);
    ASSERT_EQ(volume1->InsertPoint(70, 0.0f), S_OK);
    ASSERT_EQ(doc->SetSelectionRange(20, 80, FALSE), S_OK);
    // The constructors take the document as CommandDocument.
    CommandDocument* d = doc;

    struct Case {
        const char* label;
        std::function<ComRef<IEditCommand>()> make;
        Bytes record;
    };
    // Each record is spelled out field by field after the header. Sizes track their contents:
    // removetrack grows from 268 with one zero slot to 272 with the count 2 and indexes 1 and 3.
    // Crossfade's three 16-byte points make 320, where fadeinout's single zero slot makes 288.
    const Case cases[] = {
        {"copytrack", [&] { return Make<CopyTrackCommand>("Copy Track", d, 0, 2); },
         Record(524, "copytrack", "Copy Track", {Zeros(2), Le32(0), Le32(2), Zeros(256)})},
        {"deletetrack", [&] { return Make<DeleteTrackCommand>("Delete Track", d, 3); },
         Record(264, "deletetrack", "Delete Track", {Zeros(2), Le32(3)})},
        {"movetrack after Do holds the final index",
         [&] {
             // After Do and Undo, the record holds 1 and 3 as its two indexes.
             ComRef<IEditCommand> c = Done(Make<MoveTrackCommand>("Move Track", d, 1, 4));
             EXPECT_EQ(c->Undo(), S_OK);
             return c;
         },
         Record(268, "movetrack", "Move Track", {Zeros(2), Le32(1), Le32(3)})},
        {"offsettrack", [&] { return Make<OffsetTrackCommand>("Offset", d, 2, int64_t(0x123456789)); },
         Record(272, "offsettrack", "Offset", {Zeros(2), Le32(2), Le64(0x123456789)})},
        {"changemixingparam", [&] { return Make<ChangeMixingParamCommand>("Pan", d, 4, 1, 0.5f, -0.25f); },
         Record(276, "changemixingparam", "Pan", {Zeros(2), Le32(4), Le32(1), LeFloat(0.5f), LeFloat(-0.25f)})},
        {"tracksurround",
         [&] {
             return Make<TrackSurroundCommand>("Surround", d, 3, TrackSurround{8, -0.5f, 0.25f, 0.75f});
         },
         Record(280, "tracksurround", "Surround",
                {Zeros(2), Le32(3), Le32(8), LeFloat(-0.5f), LeFloat(0.25f), LeFloat(0.75f)})},
        {"changecutofffreqparam as the registry makes it", [&] { return Make<ChangeCutoffFreqParamCommand>(); },
         Record(280, "changecutofffreqparam", "", {Zeros(2), Le32(uint32_t(-1)), Le32(0), Le32(0), Le32(1), Le32(1)})},
        {"changemastervolume", [&] { return Make<ChangeMasterVolumeCommand>("Master Volume", d, 5000, 10000); },
         Record(268, "changemastervolume", "Master Volume", {Zeros(2), Le32(5000), Le32(10000)})},
        {"resample keeps only the target rate and bits",
         [&] { return Make<ResampleCommand>("Sample Type", d, WORD(24), DWORD(22050)); },
         Record(276, "resample", "Sample Type", {Zeros(4), Le32(22050), Zeros(6), Bytes{24, 0}, Zeros(2)})},
        {"removetrack of tracks 1 and 3",
         [&] {
             // Tracks 1 and 3 are selected so that removetrack has two indexes to save.
             Select(doc, {1, 3});
             ComRef<IEditCommand> c = Done(Make<RemoveTrackCommand>("Remove", d));
             EXPECT_EQ(c->Undo(), S_OK);
             return c;
         },
         Record(272, "removetrack", "Remove", {Zeros(2), Le32(2), Le32(1), Le32(3)})},
        {"removetrack without tracks keeps one zero slot", [&] { return Make<RemoveTrackCommand>(); },
         Record(268, "removetrack", "", {Zeros(2), Le32(0), Zeros(4)})},
        {"crossfade of a three-point curve is 320 bytes", [&] { return Done(Make<CrossfadeCommand>(nullptr, d, 1)); },
         Record(320, "crossfade", "",
                {Zeros(2), Le32(1), Le32(3), Zeros(4), Point(10, 1.0f), Point(20, 0.5f), Point(40, 0.0f)})},
        {"fadeinout of a flat curve has one zero slot", [&] { return Done(Make<FadeInOutCommand>(nullptr, d, 0)); },
         Record(288, "fadeinout", "", {Zeros(2), Le32(0), Le32(0), Zeros(4), Zeros(16)})},
    };
    // Each command is saved and compared with its record wrapped as a chunk. GetSizeMax must equal
    // the record alone, without the chunk header. The loaded copy must then save to the very same
    // bytes.
    for (const Case& c : cases) {
        ComRef<IEditCommand> command = c.make();
        ASSERT_TRUE(command) << c.label;
        Bytes chunk = Saved(command.Get());
        EXPECT_EQ(chunk, CommandChunk(c.record)) << c.label;
        ULONG size = 0;
        EXPECT_EQ(QueryCom<IPersistCommand>(command.Get())->GetSizeMax(&size), S_OK) << c.label;
        EXPECT_EQ(size, c.record.size()) << c.label;
        ComRef<IEditCommand> loaded = Loaded(chunk, doc);
        EXPECT_EQ(Saved(loaded.Get()), chunk) << c.label << ": loaded and saved again";
    }
}

// The selection is set backwards, start 80 and end 20, and must survive the group's Do unchanged.
TEST_F(TrackCommandTest, SelectionGroupsSaveTheirRangeThenTheirChildren)
{
    CNyMultiTrackDoc* doc = Build({1, 1}, {100, 100});
    ASSERT_EQ(doc->SetSelectionRange(80, 20, FALSE), S_OK);
    struct Case {
        const char* type;
        ComRef<IEditCommand> group;
        ComRef<IEditCommand> child;
    };
    Case cases[] = {
        {"crossfades", Make<CrossfadesCommand>("Crossfade", static_cast<CommandDocument*>(doc)),
         Make<CrossfadeCommand>(nullptr, static_cast<CommandDocument*>(doc), 1)},
        {"fadeinouts", Make<FadeInOutsCommand>("Fade In/Out", static_cast<CommandDocument*>(doc)),
         Make<FadeInOutCommand>(nullptr, static_cast<CommandDocument*>(doc), 1)},
    };
    for (Case& c : cases) {
        // The child is added before Do, so the group runs and saves it.
        QueryCom<ICommandList>(c.group.Get())->Add(c.child.Get());
        ASSERT_EQ(c.group->Do(), S_OK) << c.type;
        int64_t start = 0, end = 0;
        doc->GetSelectionRange(&start, &end);
        EXPECT_EQ(start, 80) << c.type << ": the selection as it was held";
        EXPECT_EQ(end, 20) << c.type;
        // The group record is 6 zero bytes followed by the start and end as 64-bit values.
        Bytes own = Record(280, c.type, c.type[0] == 'c' ? "Crossfade" : "Fade In/Out", {Zeros(6), Le64(80), Le64(20)});
        Bytes chunk = Saved(c.group.Get());
        EXPECT_EQ(chunk, GroupChunk(own, {Saved(c.child.Get())})) << c.type;
        ULONG size = 0;
        QueryCom<IPersistCommand>(c.group.Get())->GetSizeMax(&size);
        // The own 280-byte record and the child's 288-byte record each carry a 16-byte chunk
        // header: 280 + 16 + 288 + 16 = 600.
        EXPECT_EQ(size, 280u + 16 + 288 + 16) << c.type;
    }
}

// The parts inside records, with a distinct value in every field (so a field moved or swapped
// shows), written over a dirty block: each at its offset, the gaps zero, and read back whole.
TEST(RecordParts, TrackPropertiesAndRecordingTakesKeepTheirBytes)
{
    // Writes value into the given number of bytes, lowest byte first.
    auto le = [](uint8_t* at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            at[i] = uint8_t(value >> (8 * i));
    };

    TrackPropertyRecord properties;
    // Label bytes i * 7 + 1 differ from one another, so a shifted label shows.
    for (size_t i = 0; i < sizeof properties.label; ++i)
        reinterpret_cast<uint8_t*>(&properties.label)[i] = uint8_t(i * 7 + 1);
    properties.level = 0x11223344;
    properties.pan = -2;
    properties.startOffset = 0x0102030405060708;
    properties.group = {0xA1A2A3A4, 5, 0xB1B2B3B4, 0xC1C2C3C4};
    properties.mute = 1;
    // The expected layout is the label in bytes 0 to 283, level at 284, pan at 288, zeros from 292
    // to 295, startOffset at 296, group copied raw at 304 and mute at 320. Everything else up to
    // kPersistedSize is zero.
    std::vector<uint8_t> expected(TrackPropertyRecord::kPersistedSize, 0);
    std::memcpy(expected.data(), &properties.label, 284);
    le(&expected[284], 0x11223344, 4);
    // Pan -2 is written as its 32-bit two's complement, bytes FE FF FF FF.
    le(&expected[288], uint32_t(-2), 4);
    le(&expected[296], 0x0102030405060708, 8);
    std::memcpy(&expected[304], &properties.group, 16);
    le(&expected[320], 1, 4);
    // The block starts as 0xCC, so any byte Persist fails to write or zero shows up against the
    // expected zeros.
    std::vector<uint8_t> block(expected.size(), 0xCC);
    properties.Persist(block.data());
    EXPECT_EQ(block, expected);
    // Restoring and then persisting into a fresh dirty block checks that a read and a write lose
    // nothing.
    TrackPropertyRecord back;
    back.Restore(block.data());
    std::vector<uint8_t> again(expected.size(), 0xCC);
    back.Persist(again.data());
    EXPECT_EQ(again, expected);
    EXPECT_EQ(back.pan, -2);
    EXPECT_EQ(back.startOffset, 0x0102030405060708);

    // Index -1 must come out as four 0xFF bytes, and index 7 as a plain small value.
    for (int32_t index : {-1, 7}) {
        RecordingCommand::Take take;
        std::snprintf(take.info.path, sizeof take.info.path, "C:\\takes\\take%d.tmp", index);
        take.info.channels = 2;
        take.info.bitsPerSample = 24;
        take.info.samplesPerSec = 96000;
        take.trackIndex = index;
        std::vector<uint8_t> want(RecordingCommand::kTakeSize, 0);
        // A take is its 288-byte file record followed by the track index at 288, with the rest up
        // to kTakeSize zero.
        std::memcpy(want.data(), &take.info, 288);
        le(&want[288], uint32_t(index), 4);
        std::vector<uint8_t> bytes(want.size(), 0xCC);
        RecordingCommand::Take::Fields().Put(take, bytes.data());
        EXPECT_EQ(bytes, want) << index;
        RecordingCommand::Take read;
        RecordingCommand::Take::Fields().Get(read, bytes.data());
        EXPECT_EQ(read.trackIndex, index);
        EXPECT_STREQ(read.info.path, take.info.path);
        EXPECT_EQ(read.info.samplesPerSec, 96000u);
    }
}
