// Conversion of a sound file into the engine's track files: the next block is read on a
// helper thread while this one is decoded, and written on another while the next is decoded.
#include "FileIO.h"

#include "Attributes.h"
#include "GlobalMemory.h"
#include "HelperThread.h"
#include "SampleCodec.h"
#include "Sources.h"

#include <algorithm>
#include <vector>

void FileIO::Convert(HWND owner, const char* path, FileInfoRecord* record, IUnknown** attributes, char** names,
                     LONG* files, LONG* channelsPerFile, WORD* markerCount, void** markers, void** loopBlock,
                     LONG split, LONG channelLimit)
{
    if (!path || !record)
        throw CKvSSException(E_POINTER);
    SoundFile s;
    OpenSoundFile(path, IsSoundType(record->fileType) ? record->fileType : -1, &s);
    const int channels = s.format.channels;
    if (channels == 0)
        throw CKvSSException(kErrInvalidFormat); // a file without sound
    const int limit = channelLimit > 0 ? channelLimit : kMaxChannels;
    if (!split && channels > limit)
        throw CKvSSException(kErrNotSupported);
    const int outputs = split ? channels : 1;
    const int perOut = split ? 1 : channels;
    const WORD bits = s.format.EngineBits();
    const Storage storage = StorageOfBits(bits);
    std::unique_ptr<SoundSource> source = OpenSource(path, s);

    std::vector<std::unique_ptr<TrackFile>> tracks;
    for (int i = 0; i < outputs; ++i)
        tracks.emplace_back(new TrackFile(bits, perOut));
    // A file of one block is converted on this thread alone, in steps into one small set of
    // buffers: a helper thread costs more to start than such a file takes to convert. Steps no
    // longer than the file: one frame more than its stated length makes a short read tell the
    // end without a further read (a decoded stream's stated length is only an estimate: reads
    // go on then).
    const bool oneBlock = s.frames > 0 && s.frames <= kBlockFrames;
    const size_t blockFrames = oneBlock ? std::min<size_t>(size_t(s.frames) + 1, kShortFileStepFrames) : kBlockFrames;
    // Two sets of buffers: while one block is converted, the next is read into the other
    // set and the block before is written from it.
    std::vector<uint8_t> in[2];
    std::vector<std::vector<uint8_t>> out[2];
    std::vector<uint8_t*> outPtr[2];
    auto prepare = [&](int k) {
        if (!in[k].empty())
            return;
        in[k].resize(blockFrames * s.format.BlockAlign());
        out[k].assign(outputs, std::vector<uint8_t>(blockFrames * perOut * StorageBytes(storage)));
        for (auto& o : out[k])
            outPtr[k].push_back(o.data());
    };
    // Opened only when a second block follows: a conversion of one block is over before a
    // progress display could show anything.
    FioProgress progress(owner, FileNameOf(path).c_str(), false);
    SoundSource* src = source.get();
    size_t ahead = 0;
    // Declared after every buffer their jobs use: on a throw they wait before those go.
    // Their threads start with their first job: a file of one block needs none.
    HelperThread reader, writer;
    int turn = 0;
    prepare(turn);
    size_t got = src->Read(in[turn].data(), blockFrames);
    uint64_t done = 0;
    while (got > 0) {
        const bool last = got < blockFrames;
        const bool readAhead = !last && !oneBlock;
        if (readAhead) {
            prepare(turn ^ 1);
            uint8_t* nextBlock = in[turn ^ 1].data();
            reader.Start([src, nextBlock, blockFrames, &ahead] { ahead = src->Read(nextBlock, blockFrames); });
            progress.Open();
        }
        DecodeFrames(s.format, in[turn].data(), got, storage, outPtr[turn].data(), perOut);
        for (int i = 0; i < outputs; ++i)
            tracks[i]->AddPeaks(outPtr[turn][i], got);
        std::vector<uint8_t*>* block = &outPtr[turn];
        auto write = [&tracks, block, got] {
            for (size_t i = 0; i < tracks.size(); ++i)
                tracks[i]->WriteData((*block)[i], got);
        };
        if (readAhead) {
            writer.Start(write);
        } else {
            writer.Wait();
            write();
        }
        done += got;
        progress.Step(done, std::max<uint64_t>(s.frames, done));
        if (last)
            break;
        if (readAhead) {
            reader.Wait();
            got = ahead;
            turn ^= 1;
        } else {
            // A stream longer than it said: shown once it has run past a block.
            if (done > kBlockFrames)
                progress.Open();
            got = src->Read(in[turn].data(), blockFrames);
        }
    }
    writer.Wait();
    for (auto& t : tracks)
        t->Close();
    // A decoded stream's length is known only now.
    s.frames = done;
    FillRecord(s, record);

    std::vector<char> nameBlock(outputs * 2 * kFioNameLength, 0);
    for (int i = 0; i < outputs; ++i) {
        lstrcpynA(&nameBlock[(2 * i) * kFioNameLength], tracks[i]->DataName().c_str(), kFioNameLength);
        lstrcpynA(&nameBlock[(2 * i + 1) * kFioNameLength], tracks[i]->PeakName().c_str(), kFioNameLength);
    }
    std::vector<FioMarkerRecord> marks = MarkerRecords(s);
    if (marks.size() > kMaxFileMarkers)
        marks.resize(kMaxFileMarkers);
    char* nameOut = CopyToGlobal(nameBlock.data(), nameBlock.size());
    FioMarkerRecord* markOut = nullptr;
    FioLoopBlock* loopOut = nullptr;
    ComRef<FileAttributes> attrs;
    try {
        markOut = CopyToGlobal(marks.data(), marks.size());
        if (s.hasLoopBlock)
            loopOut = CopyToGlobal(&s.loop, 1);
        attrs = NewAttributes(s);
    } catch (...) {
        GlobalUnlockFree(nameOut);
        GlobalUnlockFree(markOut);
        GlobalUnlockFree(loopOut);
        throw;
    }
    progress.Finish();
    for (auto& t : tracks)
        t->Keep();
    *names = nameOut;
    if (files)
        *files = outputs;
    if (channelsPerFile)
        *channelsPerFile = perOut;
    if (markerCount)
        *markerCount = static_cast<WORD>(marks.size());
    if (markers)
        *markers = markOut;
    else
        GlobalUnlockFree(markOut);
    if (loopBlock)
        *loopBlock = loopOut;
    else
        GlobalUnlockFree(loopOut);
    if (attributes)
        *attributes = static_cast<IKvSFileAttributes*>(attrs.Detach());
}

HRESULT FileIO::ConvertToTrackFiles(HWND owner, const char* path, FileInfoRecord* record, IUnknown** attributes,
                                    char** names, LONG, LONG* value1, LONG* value2, WORD* markerCount, void** markers,
                                    void** loopBlock, LONG split, LONG channelLimit)
{
    if (!names)
        return E_POINTER;
    *names = nullptr;
    if (attributes)
        *attributes = nullptr;
    if (markers)
        *markers = nullptr;
    if (loopBlock)
        *loopBlock = nullptr;
    if (markerCount)
        *markerCount = 0;
    m_last = Catching([&] {
        Convert(owner, path, record, attributes, names, value1, value2, markerCount, markers, loopBlock, split,
                channelLimit);
    });
    return m_last;
}
