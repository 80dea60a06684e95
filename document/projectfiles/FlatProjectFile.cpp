// The flat project format: a fixed header, a table of 64-bit track offsets, the label
// records and one block of mono samples per channel.
#include "FileHandle.h"
#include "KvSSException.h"
#include "LevelConversion.h"
#include "ProgressReporter.h"
#include "ProjectFile.h"
#include "ProjectFileIds.h"
#include "TrackExport.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Copies run in blocks of 102400 bytes.
constexpr DWORD kBlock = 0x19000;

void WriteOut(HANDLE file, const void* data, DWORD bytes)
{
    // A failed or short write is raised with the system's last error.
    if (!WriteWhole(file, data, bytes))
        throw CKvSSException(LastErrorCode());
}

// Copies bytes between two files with progress; throws the system's error, a cancel, or
// kPfErrLoad when the source ends early.
void CopyBytes(HANDLE from, HANDLE to, uint64_t bytes, ProgressReporter& progress)
{
    // Copying 204800 bytes takes two blocks, and the bar reads 50 and then 100. A byte count of
    // zero copies nothing and never divides.
    std::vector<uint8_t> block(kBlock);
    uint64_t done = 0;
    while (done < bytes) {
        DWORD want = DWORD(std::min<uint64_t>(bytes - done, kBlock)), got = 0;
        if (!ReadFile(from, block.data(), want, &got, nullptr))
            throw CKvSSException(LastErrorCode());
        // A read that returns nothing before the count is reached means the source is shorter than
        // its header claims.
        if (got == 0)
            throw CKvSSException(kPfErrLoad);
        WriteOut(to, block.data(), got);
        done += got;
        progress.SetPosition(UINT(100.0 * double(done) / double(bytes)));
        if (progress.cancelled)
            throw CKvSSException(kPfErrCancelled);
    }
}

// The settings record's value fields 4 to 15, which the header block carries as they stand.
template <class From, class To>
void CopyValueFields(const From& from, To& to)
{
    to.field4 = from.field4;
    to.field5 = from.field5;
    to.field6 = from.field6;
    to.field7 = from.field7;
    to.field8 = from.field8;
    to.field9 = from.field9;
    to.field10 = from.field10;
    to.field11 = from.field11;
    to.field12 = from.field12;
    to.field13 = from.field13;
    to.field14 = from.field14;
    to.field15 = from.field15;
}

// Holds the header fields between ReadHeader and the later load steps, and writes the whole file
// in one pass on save. Load and Save work on raw file handles, so the chunk steps of the base
// class are empty here.
class CFlatProjectFile : public CProjectFile {
public:
    explicit CFlatProjectFile(ProjectHost* host) : CProjectFile(host, kProjectFlat)
    {
        std::memset(&m_block, 0, sizeof(m_block));
    }

    int Load(const char* path, IUnknown** command) override;
    int Save(const char* path) override;
    int ReadFileInfo(const char* path) override;
    WORD GetBitsPerSample() override { return WORD(m_bits); }
    DWORD GetSamplesPerSec() override { return m_rate; }

private:
    // The chunk steps do not apply to this format.
    void ReadTrackInfo(IChunkFile*, int) override {}
    void ReadTrackData(IChunkFile*, int) override {}
    void ReadPeakData(IChunkFile*, int) override {}
    ComRef<IUnknown> FindStoredTrack(int) override { return {}; }
    void FinishTrackFromData(int) override {}
    void FinishTrackFromItem(int, IUnknown*) override {}

    void ReadHeader(HANDLE file);
    void ReadTracks(HANDLE file);
    void ReadMarkers(HANDLE file);
    void ApplyHeaderBlock();
    void ApplyTrackHeader(IMtTrack* track, const FlatTrackHeader& header);
    void WriteFileOut(HANDLE file);

    // The 16-byte creator signature. Its last 7 bytes, from offset 9, are the format suffix that
    // Load compares and upgrades.
    char m_signature[16] = {};
    FlatHeaderBlock m_block;
    uint32_t m_rate = 0;
    uint32_t m_bits = 0;
    int64_t m_length = 0;
    char m_videoPath[260] = {};
    uint32_t m_markerCount = 0;
    int64_t m_markerOffset = 0;
    uint32_t m_trackCount = 0;
    // One 64-bit file offset per stored mono track, in table order.
    std::vector<int64_t> m_offsets;
    // The file size taken at open, which the decoders use to bound offsets and counts.
    uint64_t m_fileSize = 0;
};

} // namespace

std::unique_ptr<CProjectFile> CreateFlatProjectFile(ProjectHost* host)
{
    return std::make_unique<CFlatProjectFile>(host);
}

void CFlatProjectFile::ReadHeader(HANDLE file)
{
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    m_fileSize = uint64_t(size.QuadPart);
    uint8_t bytes[kFlatHeaderSize];
    DWORD got = 0;
    // A failed read is treated as zero bytes read, so the decoder rejects the short header instead
    // of reading stale bytes.
    if (!ReadFile(file, bytes, sizeof(bytes), &got, nullptr))
        got = 0;
    FlatHeader header;
    int fault = DecodeFlatHeader(bytes, got, &header);
    if (fault != kRecordSound)
        Refuse(fault);
    std::memcpy(m_signature, header.signature, sizeof(m_signature));
    m_block = header.block;
    m_rate = header.rate;
    m_bits = header.bits;
    m_length = header.length;
    std::memcpy(m_videoPath, header.videoPath, sizeof(m_videoPath));
    m_markerCount = header.markerCount;
    m_markerOffset = header.markerOffset;
    m_trackCount = header.trackCount;
    // Checked before anything is allocated for the table.
    fault = CheckFlatTrackCount(m_trackCount, m_fileSize);
    // Too many tracks gets its own error alongside the load-failure text. Any other fault is
    // refused as decoded.
    if (fault == kRecordTooMany)
        Refuse(IDS_PF_LOAD_FAILED, kPfErrTooMany);
    if (fault != kRecordSound)
        Refuse(fault);
    // Eight bytes per offset. An empty table skips ReadFile, and the decoder receives 0 bytes.
    std::vector<uint8_t> table(size_t(m_trackCount) * 8);
    got = 0;
    if (!table.empty() && !ReadFile(file, table.data(), DWORD(table.size()), &got, nullptr))
        got = 0;
    fault = DecodeFlatOffsets(table.data(), got, m_trackCount, &m_offsets);
    if (fault != kRecordSound)
        Refuse(fault);
}

// Returns 0 when the file cannot be opened, -1 when its header is refused, and otherwise the
// number of mono tracks.
int CFlatProjectFile::ReadFileInfo(const char* path)
{
    FileHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return 0;
    try {
        ReadHeader(file.Get());
    } catch (const CKvSSException&) {
        return -1;
    }
    return int(m_trackCount);
}

int CFlatProjectFile::Load(const char* path, IUnknown** command)
{
    if (command)
        *command = nullptr;
    FileHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // m_path is set before loading because each track's store record names this path.
    m_path = path;
    // A file gone or locked since it was chosen is refused with a text like every other.
    if (!file.IsValid())
        return RunLoad([&] { Refuse(IDS_PF_LOAD_FAILED); });
    int loaded = RunLoad([&] {
        ReadHeader(file.Get());
        // Only 8- and 16-bit files at 2000..96000 Hz are taken; anything else is refused as a
        // different version.
        if (m_rate < 2000 || m_rate > 96000 || (m_bits != 8 && m_bits != 16))
            Refuse(IDS_PF_DIFFERENT_VERSION);
        PrepareDocument(WORD(m_bits), m_rate, WORD(m_bits));
        ReadTracks(file.Get());
        if (command && FAILED(m_host->GetLoadCommand(command)))
            Refuse(IDS_PF_LOAD_FAILED);
        // Markers, the video path and the view settings are applied only when the file becomes the
        // document, not when its tracks are imported into another.
        if (m_freshLoad) {
            ReadMarkers(file.Get());
            if (m_videoPath[0])
                m_host->SetVideoPath(m_videoPath);
            ApplyHeaderBlock();
        }
    });
    // The handle is closed before the rewrite below, which saves to the same path.
    file.Reset();
    if (!loaded)
        return 0;
    // A file with the older suffix is treated as current in memory, so it is not offered for
    // conversion.
    if (std::memcmp(m_signature + 9, kFlatSuffixOld2, 7) == 0)
        std::memcpy(m_signature + 9, kFlatSuffixCurrent, 7);
    // Only a file that became the document is rewritten: an import must not overwrite its source.
    if (m_freshLoad && std::memcmp(m_signature + 9, kFlatSuffixCurrent, 7) != 0 &&
        m_host->AskYesNo(LoadText(IDS_PF_CONVERT_OLD).c_str()) == IDYES)
        Save(path);
    return 1;
}

// For each offset, seeks to it and decodes the track header, which is checked against the file
// size and depth and yields the sample byte count. It then either reuses an item the store already
// holds for this file and track, or copies the samples into a temporary file and imports that.
void CFlatProjectFile::ReadTracks(HANDLE file)
{
    m_trackBase = -1;
    for (uint32_t k = 0; k < m_trackCount; ++k) {
        LARGE_INTEGER at;
        at.QuadPart = m_offsets[k];
        if (m_offsets[k] < 0 || !SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
            Refuse(IDS_PF_SEEK_FAILED);
        uint8_t raw[sizeof(FlatTrackHeader)];
        DWORD got = 0;
        if (!ReadFile(file, raw, sizeof(raw), &got, nullptr))
            got = 0;
        FlatTrackHeader header;
        uint64_t bytes = 0;
        const int fault = DecodeFlatTrackHeader(raw, got, m_offsets[k], m_fileSize, m_bits, &header, &bytes);
        if (fault != kRecordSound)
            Refuse(fault);

        MtFileItemRecord record{};
        std::strncpy(record.path, m_path.c_str(), sizeof(record.path) - 1);
        record.trackNumber = WORD(k + 1);
        record.channels = 1;
        record.bitsPerSample = WORD(m_bits);
        record.samplesPerSec = m_rate;
        ComRef<IMtTrack> made;
        ComRef<IUnknown> held = LookupStore(record);
        if (held) {
            made = ImportHeldItem(held.Get());
        } else {
            // peaks stays empty, so the track is imported with no peak file.
            std::string data, peaks;
            FileHandle out = CreateTempFile(&data);
            ProgressReporter progress(ProgressText(IDS_PF_LOADING_TRACK, int(k + 1), int(m_trackCount)).c_str(),
                                      nullptr, 0, 500, FALSE);
            try {
                CopyBytes(file, out.Get(), bytes, progress);
            } catch (const CKvSSException& e) {
                // The handle is closed and the partial copy deleted before refusing. A cancel
                // keeps its own code; any other copy failure reports kPfErrLoad.
                out.Reset();
                DeleteFileA(data.c_str());
                Refuse(e.m_hr == kPfErrCancelled ? -1 : IDS_PF_LOAD_FAILED,
                       e.m_hr == kPfErrCancelled ? e.m_hr : kPfErrLoad);
            }
            out.Reset();
            progress.End();
            made = ImportTrackFiles(record, data, peaks);
        }
        ApplyTrackHeader(made.Get(), header);
    }
}

void CFlatProjectFile::ApplyTrackHeader(IMtTrack* track, const FlatTrackHeader& header)
{
    LONG index = -1;
    ThrowIfFailed(m_host->TrackSet()->GetTrackIndex(track, &index));
    ThrowIfFailed(track->SetStartOffset(RescalePosition(header.start, m_rate)));
    // Volume is stored in millibels and converted back to a level; pan is stored in steps of
    // 1/10000.
    ApplyStoredMix(track, float(MillibelToLevel(header.volume)) * 0.0001f, float(header.pan) * 0.0001f);
    m_host->SetTrackFlag(index, kMtFlagMute, header.mute != '0');
    // When the header bytes from offset 29 spell "FILLER", no colour was stored and the skin's
    // colour 1 is used; otherwise the stored colour is applied.
    const char* filler = reinterpret_cast<const char*>(&header) + 29;
    m_host->SetTrackColor(track, std::memcmp(filler, "FILLER", 6) == 0 ? m_host->SkinColor(1) : header.colour);
}

void CFlatProjectFile::ReadMarkers(HANDLE file)
{
    if (m_markerCount == 0)
        return;
    // A seek fault is refused before seeking. Any other fault from the check is refused after the
    // seek and before anything is read.
    int fault = CheckFlatLabels(m_markerCount, m_markerOffset, m_fileSize);
    if (fault == IDS_PF_SEEK_FAILED)
        Refuse(fault);
    LARGE_INTEGER at;
    at.QuadPart = m_markerOffset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        Refuse(IDS_PF_SEEK_FAILED);
    if (fault != kRecordSound)
        Refuse(fault);
    std::vector<uint8_t> bytes(size_t(m_markerCount) * sizeof(LabelRecord));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr))
        got = 0;
    std::vector<LabelRecord> records;
    fault = DecodeLabelRecords(bytes.data(), got, m_markerCount, &records);
    if (fault != kRecordSound)
        Refuse(fault);
    // Each decoded label is applied at the file's sample rate.
    for (const LabelRecord& record : records)
        ApplyStoredLabel(record, m_rate);
}

void CFlatProjectFile::ApplyHeaderBlock()
{
    ProjectWorkspace w = m_host->GetWorkspace();
    w.timeZoom = int32_t(m_block.timeZoom);
    w.amplitudeZoom = m_block.amplitudeZoom;
    w.viewOptions = m_block.viewOptions & 0x7F;
    CopyValueFields(m_block, w);
    m_host->ApplyWorkspace(w, m_block.timeZoom == 0 || m_block.amplitudeZoom == 0);
}

int CFlatProjectFile::Save(const char* path)
{
    IMtTrackSet* set = m_host->TrackSet();
    WORD bits = 16;
    DWORD rate = 0;
    set->GetBitsPerSample(&bits);
    set->GetSamplesPerSec(&rate);
    // More than 16 bits, or a rate outside 2000..96000, shows the limits message and returns 0
    // without writing anything.
    if (rate < 2000 || rate > 96000 || bits > 16) {
        m_host->ShowMessage(LoadText(IDS_PF_FLAT_LIMITS).c_str());
        return 0;
    }
    m_rate = rate;
    m_bits = bits;
    int saved = RunSave(path, [&](const std::string& temp) {
        FileHandle file(
            CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            throw CKvSSException(LastErrorCode());
        WriteFileOut(file.Get());
        // A failed close is thrown like a failed write, so the save is reported as failed.
        if (!file.Reset())
            throw CKvSSException(LastErrorCode());
    });
    // The creator text is updated only after a successful save.
    if (saved) {
        char signature[17];
        std::snprintf(signature, sizeof(signature), "%s%s", kFlatCreator, kFlatSuffixCurrent);
        m_host->SetCreatorText(signature);
    }
    return saved;
}

// The layout is computed before writing: a fixed header, an offset table of 8 bytes per mono
// track, the label records, then each channel's FlatTrackHeader followed by its samples.
void CFlatProjectFile::WriteFileOut(HANDLE file)
{
    IMtTrackSet* set = m_host->TrackSet();
    LONG tracks = 0;
    ThrowIfFailed(set->GetTrackCount(&tracks));
    LONGLONG length = 0;
    set->GetLength(&length, 0);
    std::vector<LabelRecord> records;
    StoreLabels(records, true);
    const uint32_t n = CountChannels();
    const uint32_t m = uint32_t(records.size());

    char signature[17];
    std::snprintf(signature, sizeof(signature), "%s%s", kFlatCreator, kFlatSuffixCurrent);
    ProjectWorkspace w = m_host->GetWorkspace();
    FlatHeaderBlock block{};
    block.size = kFlatBlockSize;
    block.timeZoom = uint32_t(w.timeZoom);
    block.amplitudeZoom = w.amplitudeZoom;
    block.viewOptions = w.viewOptions & 0x7F;
    CopyValueFields(w, block);
    std::string video = m_host->GetVideoPath();
    char videoPath[260] = {};
    std::strncpy(videoPath, video.c_str(), sizeof(videoPath) - 1);
    // Labels start right after the header and the n offsets: with 3 mono tracks, that is
    // kFlatHeaderSize + 24.
    const int64_t markerOffset = int64_t(kFlatHeaderSize) + 8 * int64_t(n);

    // Offsets in 64 bits: a project may pass 4 GB.
    std::vector<int64_t> offsets;
    int64_t position = markerOffset + int64_t(sizeof(LabelRecord)) * m;
    for (LONG t = 0; t < tracks; ++t) {
        ComRef<IMtTrack> track;
        ThrowIfFailed(set->GetTrack(t, track.Out()));
        WORD channels = 1;
        LONGLONG trackLength = 0;
        ThrowIfFailed(track->GetChannels(&channels));
        ThrowIfFailed(track->GetLength(&trackLength));
        for (WORD c = 0; c < channels; ++c) {
            offsets.push_back(position);
            // Each channel takes a header plus its samples, so a 16-bit track of 1000 samples adds
            // sizeof(FlatTrackHeader) + 2000 bytes per channel.
            position += int64_t(sizeof(FlatTrackHeader)) + trackLength * (m_bits / 8);
        }
    }

    const uint32_t version = kFlatVersion;
    // The field order here must match what ReadHeader decodes: signature, version, block, rate,
    // bits, length, video path, label count, label offset and track count.
    WriteOut(file, signature, 16);
    WriteOut(file, &version, 4);
    WriteOut(file, &block, sizeof(block));
    WriteOut(file, &m_rate, 4);
    WriteOut(file, &m_bits, 4);
    WriteOut(file, &length, 8);
    WriteOut(file, videoPath, sizeof(videoPath));
    WriteOut(file, &m, 4);
    WriteOut(file, &markerOffset, 8);
    WriteOut(file, &n, 4);
    // A project with no tracks writes no table.
    if (!offsets.empty())
        WriteOut(file, offsets.data(), DWORD(offsets.size() * 8));
    for (const LabelRecord& r : records)
        WriteOut(file, &r, sizeof(r));

    int number = 0;
    for (LONG t = 0; t < tracks; ++t) {
        ComRef<IMtTrack> track;
        ThrowIfFailed(set->GetTrack(t, track.Out()));
        // TrackExport splits the track into per-channel files at the file's depth and rate, with
        // no peak shift.
        TrackExport out(track.Get(), WORD(m_bits), m_rate, false);
        float volume = 1, pan = 0;
        ReadStoredMix(track.Get(), &volume, &pan);
        for (WORD c = 0; c < out.channels; ++c) {
            FlatTrackHeader header{};
            header.size = sizeof(header);
            header.length = out.length;
            header.start = out.start;
            header.volume = LevelToMillibel(LevelStep(volume));
            // A stereo track's channels are stored hard left and hard right; any other channel
            // keeps the track's pan.
            header.pan = out.channels == 2 ? (c == 0 ? -10000 : 10000) : LevelStep(pan);
            header.mute = m_host->GetTrackFlag(t, kMtFlagMute) ? '1' : '0';
            std::memcpy(header.tag, "KVS", 3);
            header.colour = m_host->GetTrackColor(track.Get());
            WriteOut(file, &header, sizeof(header));
            ++number;
            FileHandle in(CreateFileA(out.split.GetChannelFileName(c), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!in.IsValid())
                throw CKvSSException(LastErrorCode());
            // Progress is numbered by mono track out of n, one bar per channel.
            ProgressReporter progress(ProgressText(IDS_PF_SAVING_TRACK, number, int(n)).c_str(), nullptr, 0, 500, TRUE);
            // The copy size is the exported length in samples times 1 or 2 bytes.
            const uint64_t bytes = uint64_t(out.length) * (m_bits / 8);
            CopyBytes(in.Get(), file, bytes, progress);
            progress.End();
        }
    }
}
