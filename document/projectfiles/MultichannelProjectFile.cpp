// The multichannel project format: the chunked form with version-4 records, tracks of 1 to 6
// channels stored interleaved, their five envelopes, 20 and 24 bits packed in 3 bytes.
#include "ChunkProjectFile.h"
#include "FileHandle.h"
#include "KvSSException.h"
#include "ProgressReporter.h"
#include "ProjectFileIds.h"
#include "ScopedChunkFile.h"
#include "SampleConverter.h"
#include "TrackExport.h"
#include "WaveFormat.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Depths 20 and 24 are the ones stored packed, three bytes per sample; every other depth is stored
// at its own width.
bool IsPacked(uint32_t bits)
{
    return bits == 20 || bits == 24;
}

// Stored and working bits that make sense together: 20 and 24 stored packed and held as
// floats (working 24), every other depth held as stored.
bool IsCoherent(uint32_t stored, uint32_t working)
{
    // For example stored 24 with working 24 passes; stored 24 with working 16, or stored 16 with
    // working 32, fails.
    if (IsPacked(stored))
        return working == 24;
    return (stored == 8 || stored == 16 || stored == 32) && working == stored;
}

// The track's own mixing values, which the format has no place for: the mix adds each to
// (the level multiplies it into) the envelope of its kind, so they are written folded into
// the envelopes, and a reopened track, whose own values are the defaults, sounds the same.
struct TrackMixValues {
    // The defaults are the neutral values of the fold: volume 1 multiplies by one, pan and
    // front-rear 0 add nothing, and centre and LFE at 1 cancel the minus one in FoldedValue.
    float volume = 1.0f, pan = 0.0f, frontRear = 0.0f, centre = 1.0f, lfe = 1.0f;
};

// Each field starts at its default; the five getters write over it, and their results are not
// checked.
TrackMixValues ReadMixValues(IMtTrack* track)
{
    TrackMixValues v;
    track->GetVolume(&v.volume);
    track->GetPan(&v.pan);
    track->GetFrontRearPan(&v.frontRear);
    track->GetCenterLevel(&v.centre);
    track->GetLfeLevel(&v.lfe);
    return v;
}

float Clamped(float value)
{
    // Limits a value to the range -1 to 1, so 1.3 gives 1 and -2 gives -1.
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

float FoldedValue(LONG kind, float value, const TrackMixValues& v)
{
    switch (kind) {
    case kMtEnvLevel:
        return value * v.volume;
    case kMtEnvPan:
        return Clamped(value + v.pan);
    case kMtEnvFrontRear:
        return Clamped(value + v.frontRear);
    case kMtEnvCenter:
        return value + v.centre - 1.0f;
    case kMtEnvLfe:
        return value + v.lfe - 1.0f;
    default:
        return value;
    }
}

class CMultichannelProjectFile : public CProjectFile {
public:
    // Zeroing the header, workspace and track records means a record no chunk fills reads as all
    // zeros rather than as leftover bytes.
    explicit CMultichannelProjectFile(ProjectHost* host) : CProjectFile(host, kProjectMultichannel)
    {
        std::memset(&m_info, 0, sizeof(m_info));
        std::memset(&m_workspace, 0, sizeof(m_workspace));
        std::memset(&m_track, 0, sizeof(m_track));
    }
    // Calling BeginTrack here deletes the temporary data and peak files of the last track, if any
    // are still named.
    ~CMultichannelProjectFile() override { BeginTrack(); }

    int Load(const char* path, IUnknown** command) override;
    int Save(const char* path) override;
    int ReadFileInfo(const char* path) override;
    WORD GetBitsPerSample() override { return WORD(m_info.storedBits); }
    DWORD GetSamplesPerSec() override { return m_info.samplesPerSec; }

private:
    void BeginTrack() override;
    void ReadTrackInfo(IChunkFile* file, int version) override;
    void ReadTrackEnvelope(IChunkFile* file) override;
    void ReadTrackData(IChunkFile* file, int track) override;
    void ReadPeakData(IChunkFile* file, int track) override;
    // Looks the track up by the same record FinishTrackFromData imports it under, so it depends on
    // m_track and m_info holding that track's values.
    ComRef<IUnknown> FindStoredTrack(int track) override { return LookupStore(Record(track)); }
    void FinishTrackFromData(int track) override;
    void FinishTrackFromItem(int track, IUnknown* item) override;

    MtFileItemRecord Record(int track) const;
    int CountTracks(IChunkFile* file);
    void ApplyTrackInfo(IMtTrack* track);
    void CopyPackedToFloat(IChunkFile* file, HANDLE out, int64_t frames, ProgressReporter* progress);
    void WriteTracks(IChunkFile* file, WORD bits, WORD stored);

    // File header: filled from the header chunk on load and rebuilt from the document on save.
    FileInfo4 m_info;
    Workspace4 m_workspace;
    // Information record of the track being read, overwritten for each track; CountTracks and
    // BeginTrack reset it to zeros.
    TrackInfo4 m_track;
    // Temporary file holding the current track's samples, interleaved, as floats when the stored
    // depth is packed; empty when none.
    std::string m_dataPath;
    // Temporary file holding the current track's peak data; it stays empty for packed depths.
    std::string m_peakPath;
    // Point lists of the current track's five envelopes, indexed by envelope kind; an empty list
    // means its chunk was absent.
    std::array<std::vector<StoredEnvelopePoint>, 5> m_envelopes;
};

} // namespace

std::unique_ptr<CProjectFile> CreateMultichannelProjectFile(ProjectHost* host)
{
    return std::make_unique<CMultichannelProjectFile>(host);
}

// Walks every track chunk, decodes each version-4 information chunk through ReadTrackInfo, which
// refuses a bad record, and sums the channels: tracks of 2 and 6 channels give 8. Chunks of other
// kinds are skipped by the ascend.
int CMultichannelProjectFile::CountTracks(IChunkFile* file)
{
    RewindChunks(file);
    if (FAILED(file->DescendById(kIdForm, kChunkFindById)))
        Refuse(IDS_PF_LOAD_FAILED);
    if (FAILED(file->DescendById(kIdTrackList, kChunkFindById)))
        Refuse(IDS_PF_DIFFERENT_VERSION);
    int total = 0;
    ChunkInfo trackChunk{};
    while (SUCCEEDED(DescendNext(file, &trackChunk))) {
        if (ParseTrackChunkId(trackChunk.id) < 0)
            Refuse(IDS_PF_LOAD_FAILED);
        ChunkInfo chunk{};
        while (SUCCEEDED(DescendNext(file, &chunk))) {
            if (chunk.id == kIdTrackInfo4) {
                ReadTrackInfo(file, 4);
                total += int(m_track.channels);
            }
            file->Ascend();
        }
        file->Ascend();
    }
    // Zeroed so the last counted track's information is not taken as the first track's when the
    // tracks are read.
    std::memset(&m_track, 0, sizeof(m_track));
    return total;
}

int CMultichannelProjectFile::ReadFileInfo(const char* path)
{
    // Returns the channel total, not the track count.
    return ReadChunkedInfo(path, [&](IChunkFile* file) {
        ReadHeaderChunks(file, &m_info, sizeof(m_info), &m_workspace, sizeof(m_workspace));
        return CountTracks(file);
    });
}

int CMultichannelProjectFile::Load(const char* path, IUnknown** command)
{
    // The output is cleared first so that a refused load leaves no command behind.
    if (command)
        *command = nullptr;
    return RunLoad([&] {
        ScopedChunkFile scoped;
        IChunkFile* file = scoped.Get();
        OpenForLoad(file, path);
        ReadHeaderChunks(file, &m_info, sizeof(m_info), &m_workspace, sizeof(m_workspace));
        LONG existing = 0;
        m_host->TrackSet()->GetTrackCount(&existing);
        // A multichannel project opens on its own; only its import into a standard document
        // that has tracks is refused.
        if (m_info.documentType == 1 && existing > 0 && m_host->DocumentType() != 1)
            Refuse(IDS_PF_MULTICHANNEL_IMPORT);
        // Every track's information is read before any track is: a file refused for one of
        // them changes nothing.
        CountTracks(file);
        // A rate outside the chunked limits, or a stored and working depth that do not go
        // together, is refused before the document is touched.
        if (m_info.samplesPerSec < kChunkedMinRate || m_info.samplesPerSec > kChunkedMaxRate ||
            !IsCoherent(m_info.storedBits, m_info.workingBits))
            Refuse(IDS_PF_CREATED_IN);
        // The document is prepared at the working depth, with the stored depth kept alongside it.
        PrepareDocument(WORD(m_info.workingBits), m_info.samplesPerSec, WORD(m_info.storedBits));
        // Only a fresh load takes the file's document type, and any value other than 1 becomes 0.
        if (m_freshLoad)
            m_host->SetDocumentType(m_info.documentType == 1 ? 1 : 0);
        ReadTrackChunks(file);
        if (command && FAILED(m_host->GetLoadCommand(command)))
            Refuse(IDS_PF_LOAD_FAILED);
        ReadMarkerChunk(file);
        if (m_freshLoad) {
            // Forcing the last byte to zero keeps a path field that fills its whole array readable
            // as a string.
            m_info.videoPath[sizeof(m_info.videoPath) - 1] = 0;
            if (m_info.videoPath[0])
                m_host->SetVideoPath(m_info.videoPath);
            ProjectWorkspace w = m_host->GetWorkspace();
            w.timeZoom = int32_t(m_workspace.timeZoom);
            w.amplitudeZoom = m_workspace.amplitudeZoom;
            w.field4 = m_workspace.field4;
            w.field5 = m_workspace.field5;
            w.field6 = m_workspace.field6;
            // Rate and working depth come from the file header, not from the workspace chunk.
            w.field7 = m_info.samplesPerSec;
            w.field8 = WORD(m_info.workingBits);
            w.grouping = m_workspace.grouping;
            // The second argument is true when either stored zoom is zero.
            m_host->ApplyWorkspace(w, m_workspace.timeZoom == 0 || m_workspace.amplitudeZoom == 0);
        }
    });
}

void CMultichannelProjectFile::BeginTrack()
{
    // The temporary files are deleted while their names are still known, then every per-track
    // value is reset.
    DeleteFileIfNamed(m_dataPath);
    DeleteFileIfNamed(m_peakPath);
    m_dataPath.clear();
    m_peakPath.clear();
    std::memset(&m_track, 0, sizeof(m_track));
    for (auto& points : m_envelopes)
        points.clear();
}

void CMultichannelProjectFile::ReadTrackInfo(IChunkFile* file, int version)
{
    // Only version-4 records belong to this format; any other version is refused.
    if (version != 4)
        Refuse(IDS_PF_CREATED_IN);
    uint8_t bytes[sizeof(m_track)];
    // At most one record is read; a shorter chunk reads fewer bytes, and the count actually read
    // goes to the decoder.
    const DWORD size = DWORD(std::min<uint64_t>(file->GetCurrentChunk()->size, sizeof(bytes)));
    const int fault = DecodeTrackInfo4(bytes, file->Read(bytes, size), &m_track);
    // The decoder's result is itself the reason passed to Refuse.
    if (fault != kRecordSound)
        Refuse(fault);
}

void CMultichannelProjectFile::ReadTrackEnvelope(IChunkFile* file)
{
    // Matches each child chunk against the five envelope ids; a repeated id is refused, and an
    // unknown id is skipped.
    bool seen[5] = {};
    ChunkInfo chunk{};
    while (SUCCEEDED(DescendNext(file, &chunk))) {
        for (int e = 0; e < 5; ++e) {
            if (chunk.id != kIdEnvelope[e])
                continue;
            if (seen[e])
                Refuse(IDS_PF_LOAD_FAILED);
            seen[e] = true;
            const std::vector<uint8_t> bytes = ReadCountedChunk(file, sizeof(StoredEnvelopePoint));
            if (DecodeEnvelope(bytes.data(), bytes.size(), &m_envelopes[size_t(e)]) != kRecordSound)
                Refuse(IDS_PF_LOAD_FAILED);
        }
        file->Ascend();
    }
}

void CMultichannelProjectFile::ReadTrackData(IChunkFile* file, int track)
{
    // Bytes per frame are the stored bytes per sample times the channels: 24 bits in 6 channels
    // give 3 × 6 = 18.
    const uint64_t frameBytes = uint64_t((m_info.storedBits + 7) / 8) * m_track.channels;
    // Dividing the chunk size, rather than multiplying the length, keeps the test free of
    // overflow: a chunk of 1800 bytes at 18 bytes per frame allows at most 100 frames.
    if (uint64_t(m_track.length) > file->GetCurrentChunk()->size / frameBytes)
        Refuse(IDS_PF_LOAD_FAILED);
    DeleteFileIfNamed(m_dataPath);
    m_dataPath.clear();
    if (!IsPacked(m_info.storedBits)) {
        // Unpacked samples are copied to the temporary file as they are stored.
        m_dataPath = CopyChunkToTemp(file, uint64_t(m_track.length) * frameBytes, track, int(m_info.tracks));
        return;
    }
    std::string name;
    FileHandle out = CreateTempFile(&name);
    ProgressReporter progress(ProgressText(IDS_PF_LOADING_TRACK, track + 1, int(m_info.tracks)).c_str(), nullptr, 0,
                              500, FALSE);
    try {
        CopyPackedToFloat(file, out.Get(), m_track.length, &progress);
    } catch (const CKvSSException& e) {
        // The handle is closed before the partial file is deleted. Cancelling refuses with -1 and
        // the cancel code; any other failure refuses as a failed load.
        out.Reset();
        DeleteFileA(name.c_str());
        Refuse(e.m_hr == kPfErrCancelled ? -1 : IDS_PF_LOAD_FAILED, e.m_hr == kPfErrCancelled ? e.m_hr : kPfErrLoad);
    }
    m_dataPath = name;
}

void CMultichannelProjectFile::CopyPackedToFloat(IChunkFile* file, HANDLE out, int64_t frames,
                                                 ProgressReporter* progress)
{
    const WORD channels = WORD(m_track.channels);
    WaveFormat packed, floats;
    // Both 20 and 24 bits occupy three bytes, so the source is always described as 24-bit PCM.
    packed.InitPcm(m_info.samplesPerSec, 24, channels);
    floats.InitFloat32(m_info.samplesPerSec, channels);
    SampleConverter convert;
    convert.SetSourceFormat(&packed);
    convert.SetDestinationFormat(&floats);
    // Converts one second of frames per step: at 48000 Hz in stereo that reads 288000 bytes and
    // writes 384000.
    const size_t step = m_info.samplesPerSec;
    std::vector<uint8_t> in(step * channels * 3);
    std::vector<uint8_t> converted(step * channels * 4);
    int64_t done = 0;
    while (done < frames) {
        size_t n = size_t(std::min<int64_t>(frames - done, int64_t(step)));
        DWORD want = DWORD(n * channels * 3);
        // A short read throws the load error, and a failed write throws the system's last error
        // code.
        if (file->Read(in.data(), want) != want)
            throw CKvSSException(kPfErrLoad);
        convert.Convert(in.data(), n, converted.data());
        const DWORD bytes = DWORD(n * channels * 4);
        if (!WriteWhole(out, converted.data(), bytes))
            throw CKvSSException(LastErrorCode());
        done += int64_t(n);
        // Progress is the share of frames done, in percent: 24000 of 96000 frames gives 25.
        progress->SetPosition(UINT(100.0 * double(done) / double(frames)));
        if (progress->cancelled)
            throw CKvSSException(kPfErrCancelled);
    }
    progress->End();
}

void CMultichannelProjectFile::ReadPeakData(IChunkFile* file, int track)
{
    // The previous track's peak file is deleted before any new one is made.
    DeleteFileIfNamed(m_peakPath);
    m_peakPath.clear();
    // Peaks of packed data were made at the stored depth; the engine makes its own.
    if (IsPacked(m_info.storedBits))
        return;
    m_peakPath = CopyChunkToTemp(file, file->GetCurrentChunk()->size, track, int(m_info.tracks));
}

MtFileItemRecord CMultichannelProjectFile::Record(int track) const
{
    MtFileItemRecord record{};
    // The record is zeroed, so copying at most size - 1 characters leaves it terminated.
    std::strncpy(record.path, m_path.c_str(), sizeof(record.path) - 1);
    // Track numbers in the record count from 1.
    record.trackNumber = WORD(track + 1);
    record.channels = WORD(m_track.channels);
    record.bitsPerSample = WORD(m_info.workingBits);
    record.samplesPerSec = m_info.samplesPerSec;
    return record;
}

void CMultichannelProjectFile::FinishTrackFromData(int track)
{
    // The temporary files are handed over to the import, then the track's settings are applied to
    // the new track.
    ApplyTrackInfo(ImportTrackFiles(Record(track), m_dataPath, m_peakPath).Get());
}

void CMultichannelProjectFile::FinishTrackFromItem(int, IUnknown* item)
{
    ApplyTrackInfo(ImportHeldItem(item).Get());
}

void CMultichannelProjectFile::ApplyTrackInfo(IMtTrack* track)
{
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(track);
    if (!set)
        Refuse(IDS_PF_LOAD_FAILED);
    // Point 0 sets the initial value; each later step is a distance from the point before. Steps
    // -1, 100 and 50 place points at 100 and 150, which are then rescaled from the file's rate.
    // Envelopes with no stored points are left untouched.
    for (LONG e = 0; e < kMtEnvelopeKinds; ++e) {
        const auto& points = m_envelopes[size_t(e)];
        if (points.empty())
            continue;
        ComRef<IMtEnvelope> envelope;
        ThrowIfFailed(set->GetEnvelope(e, envelope.Out()));
        ThrowIfFailed(envelope->SetInitialValue(points[0].value));
        int64_t position = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            position += points[i].step;
            ThrowIfFailed(envelope->InsertPoint(RescalePosition(position, m_info.samplesPerSec), points[i].value));
        }
    }
    LONG index = -1;
    ThrowIfFailed(m_host->TrackSet()->GetTrackIndex(track, &index));
    ThrowIfFailed(track->SetStartOffset(RescalePosition(m_track.start, m_info.samplesPerSec)));
    // Flags were stored as the character '1'; any other byte means off.
    m_host->SetTrackFlag(index, kMtFlagMute, m_track.mute == '1');
    m_host->SetTrackFlag(index, kMtFlagSolo, m_track.solo == '1');
    m_host->SetTrackFlag(index, kMtFlagFurther, m_track.flag32 == '1');
    m_host->SetTrackGroup(track, m_track.group);
    m_host->SetTrackColor(track, m_track.colour);
    track->SetSpeakerMask(m_track.speakerMask);
    track->SetSurroundValue(LONG(m_track.surroundValue));
    track->SetSurroundOn(m_track.surroundOn == '1' ? 1 : 0);
}

int CMultichannelProjectFile::Save(const char* path)
{
    // A rate the chunked form cannot hold ends the save with 0 before anything is written.
    if (!CheckChunkedRate())
        return 0;
    return RunSave(path, [&](const std::string& temp) {
        IMtTrackSet* set = m_host->TrackSet();
        WORD bits = 16;
        DWORD rate = 44100;
        LONGLONG length = 0;
        LONG tracks = 0;
        ThrowIfFailed(set->GetBitsPerSample(&bits));
        ThrowIfFailed(set->GetSamplesPerSec(&rate));
        ThrowIfFailed(set->GetTrackCount(&tracks));
        set->GetLength(&length, 0);
        WORD stored = m_host->StoredBits();
        // Only a float document stores packed 20 or 24 bits; every other stores what it holds.
        if (!(IsPacked(stored) && bits >= 20))
            stored = bits;
        std::memset(&m_info, 0, sizeof(m_info));
        m_info.documentType = m_host->DocumentType();
        m_info.samplesPerSec = rate;
        m_info.storedBits = stored;
        m_info.tracks = uint32_t(tracks);
        m_info.length = length;
        // A float document stored as 24 bits gets stored 24 and working 24; a 16-bit document
        // asked for 24 falls back to stored 16 and working 16.
        m_info.workingBits = IsPacked(stored) ? 24 : bits;
        // m_info was just zeroed, so the copied path stays terminated.
        std::strncpy(m_info.videoPath, m_host->GetVideoPath().c_str(), sizeof(m_info.videoPath) - 1);
        ProjectWorkspace w = m_host->GetWorkspace();
        std::memset(&m_workspace, 0, sizeof(m_workspace));
        m_workspace.timeZoom = uint32_t(w.timeZoom);
        m_workspace.amplitudeZoom = w.amplitudeZoom;
        m_workspace.field4 = w.field4;
        m_workspace.field5 = w.field5;
        m_workspace.field6 = w.field6;
        m_workspace.grouping = w.grouping;

        ScopedChunkFile scoped(temp, kFileCreate);
        IChunkFile* file = scoped.Get();
        // The form chunk wraps the header, track and marker chunks and is closed by the ascend
        // below.
        ThrowIfFailed(file->CreateChunkById(kIdForm, 0));
        WriteHeaderChunks(file, &m_info, sizeof(m_info), &m_workspace, sizeof(m_workspace));
        WriteTracks(file, bits, stored);
        WriteMarkerChunk(file);
        file->Ascend();
        file->Close();
    });
}

// Each track is written as one chunk holding, in order, its information record, its five
// envelopes, its sample data, an empty peak-information chunk and its peak data.
void CMultichannelProjectFile::WriteTracks(IChunkFile* file, WORD bits, WORD stored)
{
    IMtTrackSet* set = m_host->TrackSet();
    LONG count = 0;
    ThrowIfFailed(set->GetTrackCount(&count));
    ThrowIfFailed(file->CreateChunkById(kIdTrackList, 0));
    // Any short write throws the system's last error code.
    auto write = [&](const void* data, DWORD bytes) {
        if (file->Write(data, bytes) != bytes)
            throw CKvSSException(LastErrorCode());
    };
    for (LONG t = 0; t < count; ++t) {
        ComRef<IMtTrack> track;
        ThrowIfFailed(set->GetTrack(t, track.Out()));
        // The export runs at the stored depth when that depth is packed, and at the document depth
        // otherwise.
        TrackExport out(track.Get(), IsPacked(stored) ? stored : bits, m_info.samplesPerSec, true);
        ThrowIfFailed(file->CreateChunkById(TrackChunkId(int(t)), 0));

        TrackInfo4 info{};
        info.channels = out.channels;
        info.length = out.length;
        info.start = out.start;
        info.group = m_host->GetTrackGroup(t);
        info.colour = m_host->GetTrackColor(track.Get());
        // Flags are written as the characters '1' and '0', which is what ApplyTrackInfo tests for.
        info.mute = m_host->GetTrackFlag(t, kMtFlagMute) ? '1' : '0';
        info.solo = m_host->GetTrackFlag(t, kMtFlagSolo) ? '1' : '0';
        info.flag32 = m_host->GetTrackFlag(t, kMtFlagFurther) ? '1' : '0';
        DWORD mask = 0;
        LONG surround = 0, on = 0;
        track->GetSpeakerMask(&mask);
        track->GetSurroundValue(&surround);
        track->IsSurroundOn(&on);
        info.speakerMask = mask;
        info.surroundValue = uint32_t(surround);
        info.surroundOn = on ? '1' : '0';
        ThrowIfFailed(file->CreateChunkById(kIdTrackInfo4, 0));
        write(&info, sizeof(info));
        file->Ascend();

        ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(track.Get());
        if (!envelopes)
            throw CKvSSException(E_NOINTERFACE);
        const TrackMixValues mix = ReadMixValues(track.Get());
        ThrowIfFailed(file->CreateChunkById(kIdEnvelopes, 0));
        for (LONG e = 0; e < kMtEnvelopeKinds; ++e) {
            ComRef<IMtEnvelope> envelope;
            ThrowIfFailed(envelopes->GetEnvelope(e, envelope.Out()));
            // The first stored point carries the initial value with step -1; each following point
            // carries the enumerator's distance from the point before.
            std::vector<StoredEnvelopePoint> points(1);
            points[0].step = -1;
            ThrowIfFailed(envelope->GetInitialValue(&points[0].value));
            ComRef<IMtEnvelopePointEnum> points_enum;
            ThrowIfFailed(envelope->EnumPoints(points_enum.Out()));
            MtEnvelopePointItem item{};
            while (points_enum->Next(&item) == S_OK)
                points.push_back(StoredEnvelopePoint{item.distance, item.value});
            // The initial value is folded along with every point, so the track's own mix values
            // are kept in the file.
            for (StoredEnvelopePoint& point : points)
                point.value = FoldedValue(e, point.value, mix);
            ThrowIfFailed(file->CreateChunkById(kIdEnvelope[e], 0));
            const std::vector<uint8_t> bytes = EncodeEnvelope(points);
            write(bytes.data(), DWORD(bytes.size()));
            file->Ascend();
        }
        file->Ascend();

        ThrowIfFailed(file->CreateChunkById(kIdTrackData, 0));
        // Progress is reported as track t + 1 of count.
        CopyFileIntoChunk(file, out.split.GetChannelFileName(0), int(t) + 1, int(count));
        file->Ascend();
        ThrowIfFailed(file->CreateChunkById(kIdPeakInfo, 0));
        // The peak-information chunk is written empty.
        file->Ascend();
        ThrowIfFailed(file->CreateChunkById(kIdPeakData, 0));
        CopyFileIntoChunk(file, out.split.GetPeakFileName(0), int(t) + 1, int(count));
        file->Ascend();
        // Closes the track chunk; the ascend after the loop closes the track list.
        file->Ascend();
    }
    file->Ascend();
}
