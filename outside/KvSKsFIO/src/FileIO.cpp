/*
 * Answers the host's file queries: a file's type and format, its markers and loop block, its
 * attributes, and the tables of types it opens and saves. Each query reads up to 64 bytes of the
 * file's head for DetectType, then either reads a project's header itself or fills a SoundFile
 * through OpenSoundFile, which picks the WAV, AIFF, MPEG or AVI reader and then checks the
 * engine's limits. FillRecord turns that SoundFile into the caller's record. Tables and markers go
 * back to the caller in global memory, and each query's work runs inside a lambda handed to
 * Catching.
 */
#include "FileIO.h"

#include "AnsiText.h"
#include "Attributes.h"
#include "CdTrack.h"
#include "FileNames.h"
#include "GlobalMemory.h"
#include "Sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool IsProjectType(LONG type)
{
    return type == kTypeFlat || type == kTypeChunked || type == kTypeMultichannel;
}

// Fills formatName; a type not listed here, such as -1, gives an empty name.
const char* TypeName(LONG type)
{
    switch (type) {
    case kTypeWav:
        return "Wave";
    case kTypeAiff:
        return "AIFF";
    case kTypeMpeg:
        return "MPEG Audio";
    case kTypeAvi:
        return "AVI";
    case kTypeCdTrack:
        return "CD Audio Track";
    case kTypeFlat:
        return "Project V1";
    case kTypeChunked:
        return "Project V2";
    case kTypeMultichannel:
        return "Multichannel Project";
    default:
        return "";
    }
}

struct TypeRow {
    LONG type;
    const char* description;
    const char* extensions;
    bool writable;
};
// The order here is the order of the tables handed out. Extensions are separated by semicolons;
// MPEG can be opened but not saved, and CD tracks appear in neither table.
const TypeRow kTypes[] = {
    {kTypeChunked, "Project V2 (*.kvs)", "kvs", true},
    {kTypeFlat, "Project V1 (*.kvs)", "kvs", true},
    {kTypeMultichannel, "Multichannel Project (*.kvs)", "kvs", true},
    {kTypeWav, "Wave (*.wav)", "wav", true},
    {kTypeAiff, "AIFF (*.aif;*.aiff)", "aif;aiff", true},
    {kTypeMpeg, "MPEG Audio (*.mp3;*.mp2;*.mpa)", "mp3;mp2;mpa", false},
    {kTypeAvi, "AVI (*.avi)", "avi", true},
};

// Outputs are cleared first, so on failure the caller sees a count of 0 and no table. lstrcpynA
// cuts each text to its field and always ends it, so an over-long description is shortened rather
// than overrunning the entry.
HRESULT MakeTable(const std::vector<const TypeRow*>& rows, LONG* count, FileFormatEntry** table)
{
    *count = 0;
    *table = nullptr;
    auto* t = static_cast<FileFormatEntry*>(
        GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, rows.size() * sizeof(FileFormatEntry)));
    if (!t)
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < rows.size(); ++i) {
        t[i].type = rows[i]->type;
        lstrcpynA(t[i].description, rows[i]->description, sizeof t[i].description);
        lstrcpynA(t[i].extensions, rows[i]->extensions, sizeof t[i].extensions);
    }
    *count = static_cast<LONG>(rows.size());
    *table = t;
    return S_OK;
}

// A type of -1 keeps the record's own fileType. Bits of 0 default to 16; 32 bits means float; 20
// bits is stored in a 24-bit container, so 20 gives formatBitsPerSample 24 and validBits 20.
void FillNewDocument(LONG type, FileInfoRecord* r)
{
    r->size = sizeof(FileInfoRecord);
    if (type != -1)
        r->fileType = type;
    const WORD bits = r->bitsPerSample ? r->bitsPerSample : 16;
    r->formatTag = bits == 32 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    r->formatSamplesPerSec = r->samplesPerSec;
    r->formatBitsPerSample = bits == 20 ? 24 : bits;
    r->validBits = bits;
    lstrcpynA(r->formatName, TypeName(r->fileType), sizeof r->formatName);
}

void FillProject(const InFile& file, LONG detected, LONG hint, FileInfoRecord* r)
{
    r->size = sizeof(FileInfoRecord);
    // A project type passed in by the caller wins over the detected one.
    r->fileType = IsProjectType(hint) ? hint : detected;
    r->soundTracks = 1;
    r->importChannels = 0;
    r->lengthSamples = -1;
    // The flat header keeps the document's rate and bits at fixed places.
    uint8_t h[54];
    // Only the flat kind is read, and only when all 54 bytes are there; otherwise rate and bits
    // keep what the record held. The bytes are copied as they lie, in the machine's order.
    if (detected == kTypeFlat && file.ReadSome(0, h, sizeof h) == sizeof h) {
        std::memcpy(&r->samplesPerSec, h + 48, 4);
        std::memcpy(&r->bitsPerSample, h + 52, 2);
    }
    lstrcpynA(r->formatName, TypeName(r->fileType), sizeof r->formatName);
}

} // namespace

bool IsSoundType(LONG type)
{
    return type == kTypeWav || type == kTypeAiff || type == kTypeMpeg || type == kTypeAvi;
}

void* CopyBytesToGlobal(const void* data, size_t bytes)
{
    // Zero bytes allocate nothing and return null; a failed allocation throws instead of returning
    // null.
    if (bytes == 0)
        return nullptr;
    void* p = GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!p)
        throw CKvSSException(E_OUTOFMEMORY);
    std::memcpy(p, data, bytes);
    return p;
}

std::vector<FioMarkerRecord> MarkerRecords(const SoundFile& s)
{
    std::vector<FioMarkerRecord> out;
    int cues = 0, sections = 0;
    for (const SoundMark& m : s.marks) {
        FioMarkerRecord r{};
        // A mark with length is a region (kind 2), one without is a point (kind 1). Unnamed marks
        // are numbered per kind, counting only unnamed ones: an unnamed point, a named region, an
        // unnamed point and an unnamed region give CUE-0001, the name, CUE-0002 and SECTION-0001.
        r.kind = m.length > 0 ? 2 : 1;
        r.trackId = -1;
        r.start = m.start;
        r.end = m.start + m.length;
        if (!m.name.empty())
            std::snprintf(r.name, sizeof r.name, "%s", CutAtCharacter(m.name, sizeof r.name - 1).c_str());
        else if (r.kind == 1)
            std::snprintf(r.name, sizeof r.name, "CUE-%04d", ++cues);
        else
            std::snprintf(r.name, sizeof r.name, "SECTION-%04d", ++sections);
        out.push_back(r);
    }
    return out;
}

ComRef<FileAttributes> NewAttributes(const SoundFile& s)
{
    ComRef<FileAttributes> a(ComObject<IKvSFileAttributes>::Create<FileAttributes>());
    if (!a)
        throw CKvSSException(E_OUTOFMEMORY);
    a->info = s.info;
    a->kept = s.kept;
    return a;
}

std::unique_ptr<SoundSource> OpenSource(const char* path, const SoundFile& s)
{
    switch (s.type) {
    case kTypeMpeg:
        return OpenMpegSource(path, s);
    case kTypeAvi:
        return OpenAviSource(path, s);
    case kTypeCdTrack:
        return OpenCdTrackSource(path, s);
    default:
        // WAV, AIFF and any other type are read as raw samples.
        return OpenRawSource(path, s);
    }
}

std::string FileNameOf(const char* path)
{
    const std::string text(path);
    const size_t slash = LastPathSeparator(text);
    // No separator: the whole path is the name.
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void OpenSoundFile(const char* path, LONG type, SoundFile* sound)
{
    // A CD track goes straight to its own reader and skips CheckEngineLimits.
    if (IsCdTrackPath(path)) {
        ReadCdTrackInfo(path, sound);
        return;
    }
    InFile file(path);
    uint8_t head[64];
    const size_t n = file.ReadSome(0, head, sizeof head);
    LONG detected = DetectType(head, n, path);
    // When the head is not recognised, the caller's sound type is trusted, but only if at least 9
    // bytes could be read. Project types, and anything else, end in kErrInvalidFormat.
    if (detected == -1 && IsSoundType(type) && n >= 9)
        detected = type;
    switch (detected) {
    case kTypeWav:
        ReadWav(file, sound);
        break;
    case kTypeAiff:
        ReadAiff(file, sound);
        break;
    case kTypeMpeg:
        ReadMpegInfo(file, sound);
        break;
    case kTypeAvi: {
        bool video = false;
        // The video flag is read but dropped here; QueryFileInfo reads AVI itself to keep it.
        ReadAviInfo(path, sound, &video);
        break;
    }
    default:
        throw CKvSSException(kErrInvalidFormat);
    }
    CheckEngineLimits(*sound);
}

void CheckEngineLimits(const SoundFile& s)
{
    const DWORD rate = s.format.rate;
    // The rate is checked only when there is a sound stream. Loop points above 0x7FFFFFFF are
    // refused only for a loop block that actually loops.
    if (s.format.channels && (rate < kMtMinRate || rate > kMtMaxRate))
        throw CKvSSException(kErrRateNotSupported);
    if (s.hasLoopBlock && s.loop.loopCount && (s.loop.start > 0x7FFFFFFFu || s.loop.end > 0x7FFFFFFFu))
        throw CKvSSException(kMtErrFormatNotSupported);
}

void FillRecord(const SoundFile& s, FileInfoRecord* r)
{
    const StoredFormat& f = s.format;
    r->size = sizeof(FileInfoRecord);
    r->fileType = s.type;
    r->formatValue = 0;
    r->formatFlags = f.extensible ? kFileInfoExtensible : 0;
    r->importChannels = f.channels;
    r->lengthSamples = static_cast<int64_t>(s.frames);
    r->missingFrames = s.missingFrames;
    // Duration in units of 100 ns: 44100 frames at 44100 Hz give 10,000,000. A rate of 0 gives 0.
    r->duration = f.rate ? static_cast<int64_t>(s.frames * 10000000ull / f.rate) : 0;
    r->samplesPerSec = f.rate;
    r->bitsPerSample = f.EngineBits();
    // Only 8-bit samples are unsigned.
    r->signedSamples = f.EngineBits() != 8;
    // A sound stream of no frames has nothing to play or load.
    r->soundTracks = f.channels && s.frames ? 1 : 0;
    r->channelMask = f.channelMask;
    r->validBits = f.validBits;
    r->formatTag =
        (f.coding == Coding::FloatLE || f.coding == Coding::FloatBE) ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    r->channels = f.channels;
    r->formatSamplesPerSec = f.rate;
    r->blockAlign = f.BlockAlign();
    // Bytes per second from the block: 48000 Hz with a 4-byte block gives 192000.
    r->avgBytesPerSec = f.rate * f.BlockAlign();
    r->formatBitsPerSample = f.containerBits;
    lstrcpynA(r->formatName, TypeName(s.type), sizeof r->formatName);
    // A file without sound gets an empty description.
    lstrcpynA(r->description, f.channels ? FormatDescription(f).c_str() : "", sizeof r->description);
}

FileIO::~FileIO()
{
    StopPreview();
}

HRESULT FileIO::GetCompletionResult()
{
    return m_last;
}

HRESULT FileIO::SetWriteAttributes(IUnknown* attributes)
{
    m_writeAttributes = ComRef<IUnknown>::Share(attributes);
    return S_OK;
}

HRESULT FileIO::SetTrackSet(IUnknown* trackSet)
{
    ComRef<IMtTrackSet> set = QueryCom<IMtTrackSet>(trackSet);
    // A null pointer clears the engine; an object without IMtTrackSet is refused and the engine
    // already set stays.
    if (trackSet && !set)
        return E_NOINTERFACE;
    m_engine = set;
    return S_OK;
}

HRESULT FileIO::SetWriteChannels(LONG channelLimit, LONG value)
{
    m_channelLimit = channelLimit;
    m_writeValue = value;
    return S_OK;
}

HRESULT FileIO::SetVideoPath(const char* path)
{
    m_videoPath = path ? path : "";
    return S_OK;
}

HRESULT FileIO::SetDocumentPath(const char* path)
{
    m_documentPath = path ? path : "";
    return S_OK;
}

HRESULT FileIO::QueryFileInfo(HWND, const char* path, LONG type, LONG, FileInfoRecord* record)
{
    if (!record)
        return E_POINTER;
    return Catching([&] {
        // No path: defaults for a new document of the given type, with no file read.
        if (!path || !*path) {
            FillNewDocument(type, record);
            return;
        }
        if (IsCdTrackPath(path)) {
            SoundFile s;
            OpenSoundFile(path, type, &s);
            FillRecord(s, record);
            return;
        }
        InFile file(path);
        uint8_t head[64];
        const size_t n = file.ReadSome(0, head, sizeof head);
        const LONG detected = DetectType(head, n, path);
        // Flat and chunked projects are read from their header alone; other types go through the
        // sound readers.
        if (detected == kTypeFlat || detected == kTypeChunked) {
            FillProject(file, detected, type, record);
            return;
        }
        SoundFile s;
        bool video = false;
        // AVI is read directly, not through OpenSoundFile, so the video flag survives for the
        // record; the same limits are checked afterwards.
        if (detected == kTypeAvi) {
            ReadAviInfo(path, &s, &video);
            CheckEngineLimits(s);
        } else {
            OpenSoundFile(path, type, &s);
        }
        FillRecord(s, record);
        record->hasVideo = video ? 1 : 0;
        // videoValue is written only when there is video; otherwise the caller's value stays.
        if (video)
            record->videoValue = 1;
    });
}

HRESULT FileIO::ReadFileMarkers(const char* path, FileInfoRecord* record, LONG* markerCount, void** markers,
                                WORD* fileMarkerCount, void** fileMarkers, void** loopBlock)
{
    // All outputs are cleared before any reading, so a failure leaves them null or zero.
    if (!path || !markerCount || !markers)
        return E_POINTER;
    *markerCount = 0;
    *markers = nullptr;
    if (fileMarkers)
        *fileMarkers = nullptr;
    if (fileMarkerCount)
        *fileMarkerCount = 0;
    if (loopBlock)
        *loopBlock = nullptr;
    return Catching([&] {
        SoundFile s;
        // The record's type is used as a hint only when it is a sound type.
        OpenSoundFile(path, record && IsSoundType(record->fileType) ? record->fileType : -1, &s);
        const std::vector<FioMarkerRecord> marks = MarkerRecords(s);
        FioMarkerRecord* a = CopyToGlobal(marks.data(), marks.size());
        FioMarkerRecord* b = nullptr;
        FioLoopBlock* l = nullptr;
        // If a later copy throws, the earlier ones are freed. The loop block is copied last, so
        // nothing needs freeing after it.
        try {
            if (fileMarkers)
                b = CopyToGlobal(marks.data(), std::min(marks.size(), kMaxFileMarkers));
            if (loopBlock && s.hasLoopBlock)
                l = CopyToGlobal(&s.loop, 1);
        } catch (...) {
            GlobalUnlockFree(a);
            GlobalUnlockFree(b);
            throw;
        }
        *markerCount = static_cast<LONG>(marks.size());
        *markers = a;
        if (fileMarkers) {
            *fileMarkers = b;
            if (fileMarkerCount)
                *fileMarkerCount = static_cast<WORD>(std::min(marks.size(), kMaxFileMarkers));
        }
        if (loopBlock)
            *loopBlock = l;
    });
}

HRESULT FileIO::GetFileAttributes(const char* path, FileInfoRecord* record, IUnknown** attributes)
{
    if (!attributes)
        return E_POINTER;
    *attributes = nullptr;
    return Catching([&] {
        SoundFile s;
        // No file: an empty object, for a file still to be written.
        if (path)
            OpenSoundFile(path, record && IsSoundType(record->fileType) ? record->fileType : -1, &s);
        *attributes = static_cast<IKvSFileAttributes*>(NewAttributes(s).Detach());
    });
}

HRESULT FileIO::GetSaveFormats(LONG multichannel, LONG* count, FileFormatEntry** formats)
{
    if (!count || !formats)
        return E_POINTER;
    std::vector<const TypeRow*> rows;
    for (const TypeRow& r : kTypes) {
        if (!r.writable)
            continue;
        // A multichannel document is kept only by the multichannel project.
        if (multichannel && (r.type == kTypeFlat || r.type == kTypeChunked))
            continue;
        rows.push_back(&r);
    }
    return MakeTable(rows, count, formats);
}

HRESULT FileIO::GetFileTypes(LONG* count, FileFormatEntry** types, LONG)
{
    if (!count || !types)
        return E_POINTER;
    std::vector<const TypeRow*> rows;
    // Every row, the read-only ones included.
    for (const TypeRow& r : kTypes)
        rows.push_back(&r);
    return MakeTable(rows, count, types);
}
