/*
 * Builds engine documents for the track command tests by writing pseudo-random 16-bit sound to raw
 * files in a scratch folder, wrapping each file as an engine item inside a clip, and inserting the
 * clip into a track. Other helpers read curves back as absolute positions, set and read track
 * selection, and journal a recording command. Saved and Loaded round-trip a command through a
 * file: Saved writes the command's chunk, and Loaded creates a command of the type named in that
 * chunk and loads it with a stream that hands over the document. fileCount_ gives every file a
 * test writes a distinct name.
 */
#include "TrackCommandFixture.h"

#include "DocumentPrint.h"
#include "FileCommands.h"
#include "KsMultiTrackLoader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kvtest {

// Only tracks with a positive frame count get sound, and a missing start defaults to 0. The seed t
// + 1 gives each track different sound, so a moved or swapped track changes the fingerprint.
CNyMultiTrackDoc* TrackCommandTest::Build(const std::vector<WORD>& channels, const std::vector<int>& frames,
                                          const std::vector<int64_t>& starts)
{
    CNyMultiTrackDoc* doc = NewDocument(channels);
    for (size_t t = 0; t < frames.size(); ++t)
        if (frames[t] > 0)
            Fill(doc, static_cast<int>(t), frames[t], t < starts.size() ? starts[t] : 0, static_cast<int>(t) + 1);
    // The selection is cleared with -1, as Select does before choosing tracks, so tests start with
    // nothing selected.
    doc->SetTrackSelected(-1, FALSE);
    return doc;
}

void TrackCommandTest::Fill(CNyMultiTrackDoc* doc, int track, int frames, int64_t start, int seed)
{
    WORD channels = doc->GetTrackChannels(track);
    // Samples are interleaved, so 1000 stereo frames need 2000 samples, which is 4000 bytes.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    // The seed is spread by a multiplication, then each sample takes one linear congruential step,
    // and the top 16 bits of the 32-bit state become the sample.
    uint32_t state = 2654435761u * static_cast<uint32_t>(seed);
    for (int16_t& s : samples) {
        state = state * 1103515245u + 12345u;
        s = static_cast<int16_t>(state >> 16);
    }
    InsertSamples(doc, track, samples.data(), samples.size() * 2, 16, start);
}

void TrackCommandTest::InsertSamples(CNyMultiTrackDoc* doc, int track, const void* samples, size_t bytes, WORD bits,
                                     int64_t start)
{
    const WORD channels = doc->GetTrackChannels(track);
    const DWORD rate = doc->GetSamplesPerSec();
    // The counter is incremented in the file name so that several inserts in one test never
    // overwrite a file the engine still uses.
    std::string path = files_.File("item" + std::to_string(fileCount_++) + ".raw");
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the engine opens the file.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(samples), static_cast<std::streamsize>(bytes));
    MtFileItemRecord record = RawFileRecord(path, channels, bits, rate);
    ComRef<IMtItemList> list;
    // An ASSERT in this void helper returns at the first failure, so no clip is inserted after a
    // failed step.
    ASSERT_EQ(S_OK, MtEngine::CreateItemList(list));
    ASSERT_EQ(S_OK, list->AddFileItem(&record, path.c_str(), nullptr, 0));
    ASSERT_EQ(S_OK, list->ResetItems(0));
    ComRef<IUnknown> item;
    ASSERT_EQ(S_OK, list->NextItem(item.Out(), nullptr));
    ComRef<IMtClip> clip;
    ASSERT_EQ(S_OK, MtEngine::CreateClip(clip));
    // The clip is given the same rate, bits and channels as the file record.
    MtClipFormat format{rate, bits, channels};
    ASSERT_EQ(S_OK, clip->SetFormat(&format));
    ASSERT_EQ(S_OK, clip->SetSource(item.Get(), 0, -1));
    ASSERT_EQ(S_OK, doc->GetTrack(track)->InsertClip(clip.Get(), start, 0, 0));
}

MtFileItemRecord TrackCommandTest::RawFileRecord(const std::string& path, WORD channels, WORD bits, DWORD rate)
{
    MtFileItemRecord record{};
    // The record was value-initialised and the copy stops one byte short, so the path stays
    // terminated; a longer path is cut off.
    std::strncpy(record.path, path.c_str(), sizeof(record.path) - 1);
    record.channels = channels;
    record.bitsPerSample = bits;
    record.samplesPerSec = rate;
    return record;
}

CNyMultiTrackDoc* TrackCommandTest::JournalARecording(const std::string& path, ComRef<IJournalFile>* journal,
                                                      ComRef<IMtItemList>* takes)
{
    // On either failure below, the helper records a test failure and returns nullptr, so callers
    // must check the result.
    CNyMultiTrackDoc* doc = Build({1}, {2000});
    *journal = QueryCom<IJournalFile>(doc->GetHistory());
    EXPECT_EQ((*journal)->Open(path.c_str()), S_OK);
    WriteDocumentRecord(journal->Get());

    std::vector<int16_t> sound(1000);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = int16_t(i * 7 - 3000);
    const std::string take = files_.File("take.raw");
    // 2000 bytes are the 1000 16-bit samples.
    std::ofstream(take, std::ios::binary).write(reinterpret_cast<const char*>(sound.data()), 2000);
    MtFileItemRecord record = RawFileRecord(take, 1, 16, doc->GetSamplesPerSec());
    if (FAILED(MtEngine::CreateItemList(*takes)) ||
        FAILED((*takes)->AddFileItem(&record, take.c_str(), nullptr, doc->GetTrackId(0)))) {
        ADD_FAILURE() << "no take list";
        return nullptr;
    }
    // An empty selection at 500 places the take there.
    doc->SetSelectionRange(500, 500, FALSE);
    ComRef<IEditCommand> recording(NewCommand<RecordingCommand>(doc, takes->Get()));
    // The command goes through the history, not a direct Do, so the open journal records it.
    if (doc->GetHistory()->Do(recording.Get(), TRUE) != S_OK) {
        ADD_FAILURE() << "the recording was not done";
        return nullptr;
    }
    return doc;
}

// The enumerator gives each point's distance from the previous one, and the running sum turns
// these into positions: distances 10, 20 and 40 give 10, 30 and 70. A failed enumeration yields an
// empty list.
std::vector<std::pair<int64_t, float>> TrackCommandTest::Points(IMtEnvelope* envelope)
{
    std::vector<std::pair<int64_t, float>> points;
    ComRef<IMtEnvelopePointEnum> e;
    if (FAILED(envelope->EnumPoints(e.Out())))
        return points;
    MtEnvelopePointItem item{};
    int64_t position = 0;
    while (e->Next(&item) == S_OK) {
        position += item.distance;
        points.emplace_back(position, item.value);
    }
    return points;
}

std::string Fingerprint(CNyMultiTrackDoc* doc)
{
    return ContentPrint(doc);
}

std::vector<int> TrackCommandTest::SelectedTracks(CNyMultiTrackDoc* doc)
{
    std::vector<int> selected;
    for (int t = 0; t < doc->GetTrackCount(); ++t)
        if (doc->IsTrackSelectedAt(t))
            selected.push_back(t);
    return selected;
}

void TrackCommandTest::Select(CNyMultiTrackDoc* doc, std::initializer_list<int> tracks)
{
    doc->SetTrackSelected(-1, FALSE);
    for (int t : tracks)
        doc->SetTrackSelected(t, TRUE);
}

Bytes TrackCommandTest::Saved(IEditCommand* command, HRESULT* result)
{
    // The stream lives in the inner block so it is released before the file is read back.
    std::string path = files_.File("command" + std::to_string(fileCount_++) + ".bin");
    {
        ComRef<FileStream> stream(ComObject<IJournalFile>::Create<FileStream>(path));
        ComRef<IPersistCommand> persist = QueryCom<IPersistCommand>(command);
        HRESULT hr = persist->Save(stream.Get());
        if (result)
            *result = hr;
    }
    return ReadFileBytes(path);
}

// The chunk opens with a 16-byte header, so the record, and the type name at its head, begins at
// byte 16, as RecordOf assumes. When result is given, the caller judges the load result; otherwise
// S_OK is expected here.
ComRef<IEditCommand> TrackCommandTest::Loaded(const Bytes& chunk, CNyMultiTrackDoc* doc, HRESULT* result)
{
    std::string path = files_.File("load" + std::to_string(fileCount_++) + ".bin");
    WriteFileBytes(path, chunk);
    ComRef<DocumentStream> stream(
        ComObject<IJournalFile>::Create<DocumentStream>(path, kFileRead, static_cast<CommandDocument*>(doc)));
    EXPECT_EQ(stream->File()->DescendById(0, 0), S_OK);
    std::string type = CommandHeader::TypeName(chunk.data() + 16);
    ComRef<IEditCommand> command;
    EXPECT_EQ(CreateCommandByName(type.c_str(), command.Out()), S_OK) << type;
    ComRef<IPersistCommand> persist = QueryCom<IPersistCommand>(command.Get());
    // A command without IPersistCommand reports E_NOINTERFACE instead of being dereferenced.
    HRESULT hr = persist ? persist->Load(stream.Get()) : E_NOINTERFACE;
    if (result)
        *result = hr;
    else
        EXPECT_EQ(hr, S_OK) << type;
    return command;
}

} // namespace kvtest
