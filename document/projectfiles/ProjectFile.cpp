/*
 * Holds what the project formats share: recognising which of the three forms a file holds, the
 * load and save frames, and the chunk routines for header, track and marker chunks. A load body
 * runs inside RunLoad and reads the header chunks, then the track chunks (the format class
 * supplies the per-track steps), then the marker chunk. Any step ends the load by Refuse, which
 * records a message id and throws. The index of the first imported track becomes m_trackBase, and
 * stored label track numbers are offset by it. A save body writes a temporary file that RunSave
 * renames over the target.
 */
#include "ProjectFile.h"

#include "FileHandle.h"
#include "FileNames.h"
#include "FormatConverter.h"
#include "GlobalMemory.h"
#include "KsMultiTrackLoader.h"
#include "KvSSException.h"
#include "ProgressReporter.h"
#include "ProjectFileIds.h"
#include "ResourceModule.h"
#include "ScopedChunkFile.h"
#include "TempFilePaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Size of the one buffer CopyLoop allocates; the progress position moves once per block of this
// size.
constexpr DWORD kCopyBlock = 0x19000;
constexpr DWORD kCloseDelay = 500;
// Suffixes for channels 0 to 5 when StoreLabels splits a track label over the channels of a track;
// later channels get an empty suffix.
constexpr const char* kChannelSuffix[6] = {"L", "R", "C", "LFE", "Ls", "Rs"};

// Reads exactly bytes or throws the system's error (a short read is a damaged file).
void WriteAll(IFile* file, const void* data, DWORD bytes)
{
    // Writes, not reads: anything short of the full count throws the system's last error, so a
    // header chunk is never left partly written without the save failing.
    if (file->Write(data, bytes) != bytes)
        throw CKvSSException(LastErrorCode());
}

// Copy is called with the buffer and the bytes still wanted (at most one block) and answers the
// bytes it moved; a zero answer ends the copy early with S_OK.
template <class Copy>
HRESULT CopyLoop(uint64_t length, ProgressReporter* progress, Copy step)
{
    // The bar starts at its minimum even when there is nothing to copy.
    if (progress)
        progress->SetPosition(progress->minimum);
    if (length == 0)
        return S_OK;
    BYTE* block = static_cast<BYTE*>(GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, kCopyBlock));
    if (!block)
        return kPfErrMemory;
    HRESULT hr = S_OK;
    try {
        uint64_t done = 0;
        while (done < length) {
            // The last block is the remainder: 250000 bytes with 102400-byte blocks take 102400,
            // 102400, then 45200.
            DWORD want = static_cast<DWORD>(std::min<uint64_t>(length - done, kCopyBlock));
            DWORD got = step(block, want);
            if (got == 0)
                break;
            done += got;
            if (progress) {
                double span = double(progress->maximum) - double(progress->minimum);
                // Position scales linearly from minimum to maximum: with a range of 0..100, 45200
                // of 250000 bytes done gives 18.
                progress->SetPosition(UINT(progress->minimum + span * double(done) / double(length)));
                // Cancel is checked after each block, so at most one more block is written after
                // the user stops it.
                if (progress->cancelled)
                    throw CKvSSException(kPfErrCancelled);
            }
        }
        if (progress)
            progress->SetPosition(progress->maximum);
    } catch (const CKvSSException& e) {
        // Both a cancel and a failed read or write end here, so the buffer is always unlocked and
        // freed before the code is returned.
        hr = e.m_hr;
    }
    GlobalUnlockFree(block);
    return hr;
}

// Size of a file by name without opening it; -1 when its attributes cannot be read, e.g. for a
// missing file.
int64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// Stored peaks that are not one point per block of the data handed over (a track record that
// claims less than its chunk held, a damaged chunk) or of no data at all describe other sound:
// the engine would refuse them and leave the file, so they go now and it computes the peaks.
void DropPeaksNotOfData(const MtFileItemRecord& record, const std::string& dataPath, std::string& peakPath)
{
    if (peakPath.empty())
        return;
    // Bytes per frame, rounding bits up to whole bytes: 24-bit stereo gives 3 × 2 = 6, so a
    // 600000-byte data file holds 100000 frames.
    const int64_t frameBytes = int64_t((record.bitsPerSample + 7) / 8) * record.channels;
    const int64_t dataBytes = FileBytes(dataPath), peakBytes = FileBytes(peakPath);
    // A missing or empty data file, or a record with no channels, makes want 0, and then the peak
    // file is always dropped.
    const uint64_t want = frameBytes > 0 && dataBytes > 0 ? PeakDataBytes(dataBytes / frameBytes, record.channels) : 0;
    if (want > 0 && peakBytes >= 0 && uint64_t(peakBytes) == want)
        return;
    // The name is cleared as well, so later steps hand the engine no peak file.
    DeleteFileIfNamed(peakPath);
    peakPath.clear();
}

} // namespace

void RewindChunks(IChunkFile* file)
{
    // Ascend leaves one level per call, so every open chunk is closed before the seek to the
    // start.
    while (file->GetChunkDepth() > 0)
        file->Ascend();
    file->Seek(0, kSeekBegin);
}

HRESULT DescendNext(IChunkFile* file, ChunkInfo* info)
{
    // Each call starts with a zero id, so a chunk's id left in info from a previous descent is not
    // carried into the next one.
    info->id = 0;
    return file->Descend(info, 0);
}

// Whether a walk through the chunks of the form entered last stops on one that runs past it.
static bool FormWalkBreaks(IChunkFile* file)
{
    // The form is copied before the walk, because the descents below change what GetCurrentChunk
    // answers.
    const ChunkInfo form = *file->GetCurrentChunk();
    const uint64_t end = form.dataStart + form.size;
    file->Seek(int64_t(form.dataStart), kSeekBegin);
    ChunkInfo chunk{};
    for (;;) {
        const uint64_t at = file->GetPosition();
        // Fewer bytes than a chunk header before the end count as a clean end, not a break.
        if (at >= end || end - at < kChunkHeaderSize)
            return false;
        // A descent that fails while room remains means a chunk header there is unreadable or runs
        // past the form.
        if (FAILED(DescendNext(file, &chunk)))
            return true;
        file->Ascend();
    }
}

void DeleteFileIfNamed(const std::string& path)
{
    if (!path.empty())
        DeleteFileA(path.c_str());
}

CProjectFile::CProjectFile(ProjectHost* host, int typeCode) : m_host(host), m_typeCode(typeCode)
{
    // m_creator is an empty terminated string until a header is read, so a refusal message
    // formatted with it before then shows no creator.
    std::memset(m_creator, 0, sizeof(m_creator));
}

CProjectFile::~CProjectFile() = default;

std::unique_ptr<CProjectFile> CProjectFile::Create(int format, ProjectHost* host)
{
    // Only the three format codes make a class; 0 from DetectProjectFormat gives null.
    switch (format) {
    case kProjectFlat:
        return CreateFlatProjectFile(host);
    case kProjectChunked:
        return CreateChunkProjectFile(host);
    case kProjectMultichannel:
        return CreateMultichannelProjectFile(host);
    default:
        return nullptr;
    }
}

int CProjectFile::ReadStoredChannels(const char* path)
{
    std::unique_ptr<CProjectFile> project = Create(DetectProjectFormat(path), nullptr);
    // A file whose format is not recognised answers -1 without trying any reader.
    return project ? project->ReadFileInfo(path) : -1;
}

int CProjectFile::DetectProjectFormat(const char* path)
{
    int result = 0;
    try {
        ScopedChunkFile file(path, kFileRead);
        char head[16] = {};
        // A file shorter than four bytes is neither form.
        if (file->Read(head, 4) < 4)
            throw CKvSSException(kPfErrNotProject);
        // Rewound so the longer read below compares from the first byte again.
        file->Seek(0, kSeekBegin);
        if (std::memcmp(head, kFlatCreator, 4) == 0) {
            // The whole creator text must be there: a shorter file is no project.
            DWORD got = file->Read(head, sizeof(head));
            if (got < 9 || std::memcmp(head, kFlatCreator, 9) != 0)
                throw CKvSSException(kPfErrNotProject);
            result = kProjectFlat;
        } else {
            // A chunked file must have a file-head chunk inside its form; anything else is refused
            // as no project.
            if (FAILED(file->DescendById(kIdForm, kChunkFindById)) ||
                FAILED(file->DescendById(kIdFileHead, kChunkFindById)))
                throw CKvSSException(kPfErrNotProject);
            ChunkInfo info{};
            // Every child of the file head is visited, so when both info chunks occur, the one
            // that comes later decides the result; with neither the result stays 0.
            while (SUCCEEDED(DescendNext(file.Get(), &info))) {
                if (info.id == kIdFileInfo)
                    result = kProjectChunked;
                else if (info.id == kIdFileInfo4)
                    result = kProjectMultichannel;
                file->Ascend();
            }
        }
    } catch (const CKvSSException&) {
        // Any failure to open or read, including memory, answers 0 rather than throwing.
        result = 0;
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    return result;
}

WORD CProjectFile::CountChannels()
{
    IMtTrackSet* set = m_host->TrackSet();
    LONG count = 0;
    // No track set, or one whose count cannot be read, counts as no channels.
    if (!set || FAILED(set->GetTrackCount(&count)))
        return 0;
    WORD sum = 0;
    for (LONG i = 0; i < count; ++i) {
        ComRef<IMtTrack> track;
        WORD channels = 0;
        // Tracks that cannot be fetched or asked add nothing; the WORD sum wraps past 65535.
        if (SUCCEEDED(set->GetTrack(i, track.Out())) && SUCCEEDED(track->GetChannels(&channels)))
            sum = WORD(sum + channels);
    }
    return sum;
}

HRESULT CProjectFile::CopyChunkToFile(IChunkFile* chunk, HANDLE file, uint64_t length, ProgressReporter* progress)
{
    return CopyLoop(length, progress, [&](BYTE* block, DWORD want) {
        // A zero-byte read is answered as 0 without writing, which ends CopyLoop early.
        DWORD got = chunk->Read(block, want);
        if (got && !WriteWhole(file, block, got))
            throw CKvSSException(LastErrorCode());
        return got;
    });
}

HRESULT CProjectFile::CopyFileToChunk(HANDLE file, IChunkFile* chunk, uint64_t length, ProgressReporter* progress)
{
    return CopyLoop(length, progress, [&](BYTE* block, DWORD want) {
        DWORD got = 0;
        // At end of file ReadFile succeeds with got 0, which ends the copy before the length is
        // reached.
        if (!ReadFile(file, block, want, &got, nullptr))
            throw CKvSSException(LastErrorCode());
        if (got && chunk->Write(block, got) != got)
            throw CKvSSException(LastErrorCode());
        return got;
    });
}

int CProjectFile::ParseTrackChunkId(InterfaceTag id)
{
    return TrackChunkNumber(id);
}

std::vector<uint8_t> CProjectFile::ReadCountedChunk(IChunkFile* file, size_t recordSize)
{
    // The current chunk's stated size bounds the read; a read that stops short gives back fewer
    // bytes.
    return ::ReadCountedChunk(file->GetCurrentChunk()->size, recordSize, [file](void* buffer, size_t bytes) {
        return size_t(file->Read(buffer, DWORD(bytes)));
    });
}

std::string CProjectFile::LoadText(UINT id)
{
    char text[512] = {};
    // The buffer starts zeroed, so an id the table lacks gives an empty string and a longer text
    // is cut to 511 characters.
    LoadStringA(GetResourceModule(), id, text, sizeof(text));
    return text;
}

void CProjectFile::Refuse(int errorId, HRESULT code)
{
    // The id is stored before the throw so RunLoad, which catches it, can show the matching text.
    m_errorId = errorId;
    throw CKvSSException(code);
}

int CProjectFile::RunLoad(const std::function<void()>& body)
{
    // Reset each run, so a message id left by an earlier load is not shown again.
    m_errorId = -1;
    HRESULT code = S_OK;
    try {
        body();
        return 1;
    } catch (const CKvSSException& e) {
        code = e.m_hr;
    } catch (const std::bad_alloc&) {
        // Memory exhaustion overrides any id a step had set before the allocation failed.
        code = kPfErrMemory;
        m_errorId = IDS_PF_NO_MEMORY;
    }
    // Every refusal but a cancel shows a text: a failed step that named none the general one.
    if (code != kPfErrCancelled && m_errorId == -1)
        m_errorId = IDS_PF_LOAD_FAILED;
    if (code != kPfErrCancelled) {
        std::string text = LoadText(UINT(m_errorId));
        // Only this text takes an argument, the creator read from the header, e.g. "Unknown
        // software" when the file named none.
        if (m_errorId == IDS_PF_CREATED_IN) {
            char formatted[640];
            std::snprintf(formatted, sizeof(formatted), text.c_str(), m_creator);
            text = formatted;
        }
        m_host->ShowMessage(text.c_str());
    }
    // Runs after a cancel too, so a cancelled load also leaves the document as it was before.
    m_host->UndoLoad();
    return 0;
}

std::string CProjectFile::MakeSiblingTempName(const char* target)
{
    std::string folder = SplitDirectory(target, false);
    // A bare file name has no folder part; the temporary file then goes in the current directory.
    if (folder.empty())
        folder = ".\\";
    char name[MAX_PATH] = {};
    // With 0 as the unique value, GetTempFileNameA creates the empty file, so the name is reserved
    // and must be deleted on failure.
    if (!GetTempFileNameA(folder.c_str(), "NY", 0, name))
        throw CKvSSException(LastErrorCode());
    return name;
}

void CProjectFile::ReplaceTarget(const std::string& temp, const char* target)
{
    // The written file reaches the disk before it takes the target's name.
    FileHandle written(CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!written.IsValid() || !FlushFileBuffers(written.Get()))
        throw CKvSSException(LastErrorCode());
    // The handle is closed before the move, because an open handle on the source would block the
    // rename.
    written.Reset();
    if (!MoveFileExA(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw CKvSSException(LastErrorCode());
}

int CProjectFile::RunSave(const char* path, const std::function<void(const std::string&)>& body)
{
    m_path = path;
    std::string temp;
    try {
        // The rename below would replace a read-only file here; it is refused as by the system.
        const DWORD attributes = GetFileAttributesA(path);
        // Missing targets pass, since GetFileAttributesA fails for them and a new file is allowed.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            throw CKvSSException(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        temp = MakeSiblingTempName(path);
        body(temp);
        ReplaceTarget(temp, path);
        return 1;
    } catch (const CKvSSException& e) {
        // kPfErrLoad from a step carries no cause of its own, so the system's last error is shown
        // in its place.
        HRESULT code = e.m_hr == kPfErrLoad ? LastErrorCode() : e.m_hr;
        // The temporary file is removed whether the body or the replacement failed; the target is
        // not touched.
        DeleteFileIfNamed(temp);
        m_host->ShowErrorCode(code);
    } catch (const std::bad_alloc&) {
        DeleteFileIfNamed(temp);
        m_host->ShowErrorCode(kPfErrMemory);
    }
    return 0;
}

bool CProjectFile::CheckChunkedRate()
{
    DWORD rate = 0;
    // The rate is read on each call, so a document whose rate changed since the last save is
    // checked again.
    m_host->TrackSet()->GetSamplesPerSec(&rate);
    if (rate >= kChunkedMinRate && rate <= kChunkedMaxRate)
        return true;
    // The limits text takes the offending rate, e.g. 1000 or 384000.
    char text[640];
    std::snprintf(text, sizeof(text), LoadText(IDS_PF_FORM_RATE_LIMITS).c_str(), unsigned(rate));
    m_host->ShowMessage(text);
    return false;
}

void CProjectFile::PrepareDocument(WORD bits, DWORD rate, WORD storedBits)
{
    LONG count = 0;
    m_host->TrackSet()->GetTrackCount(&count);
    // m_freshLoad decides later whether stored label positions are rescaled: a fresh load takes
    // the file's rate, so its positions already fit.
    m_freshLoad = count == 0 ? 1 : 0;
    if (m_freshLoad)
        m_host->TakeFormat(bits, rate, storedBits);
}

void CProjectFile::OpenForLoad(IChunkFile* file, const char* path)
{
    m_path = path;
    file->SetFileName(path);
    try {
        file->Open(kFileRead);
    } catch (const CKvSSException&) {
        // Any open failure is shown as the general load failure, whatever the system reported.
        Refuse(IDS_PF_LOAD_FAILED);
    }
}

int CProjectFile::ReadChunkedInfo(const char* path, const std::function<int(IChunkFile*)>& count)
{
    int result = -1;
    try {
        ScopedChunkFile file(path, kFileRead);
        result = count(file.Get());
    } catch (const CKvSSException&) {
        // A header that cannot be read answers -1; running out of memory answers 0.
        result = -1;
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    return result;
}

void CProjectFile::ReadHeaderChunks(IChunkFile* file, void* info, DWORD infoSize, void* workspace, DWORD workspaceSize)
{
    // Each class reads only its own record versions: a FILEINF4 never fills a FILEINFO buffer.
    const InterfaceTag infoId = infoSize == sizeof(FileInfo4) ? kIdFileInfo4 : kIdFileInfo;
    const InterfaceTag workId = workspaceSize == sizeof(Workspace4) ? kIdWorkspace4 : kIdWorkspace;
    RewindChunks(file);
    // A form claiming more than the file holds is a cut-off file, not one to read in part.
    struct {
        InterfaceTag id;
        uint64_t size;
    } form{};
    // Reads the raw id and 64-bit size of the outer form: a size beyond the bytes after that
    // header is refused at once.
    if (file->Read(&form, sizeof(form)) == sizeof(form) && form.id == kIdForm &&
        form.size > file->GetSize() - sizeof(form))
        Refuse(IDS_PF_LOAD_FAILED);
    // Rewound again because the raw read moved the position off the start.
    file->Seek(0, kSeekBegin);
    if (FAILED(file->DescendById(kIdForm, kChunkFindById)))
        Refuse(IDS_PF_LOAD_FAILED);
    if (FAILED(file->DescendById(kIdFileHead, kChunkFindById)))
        Refuse(IDS_PF_DIFFERENT_VERSION);
    // Cleared before the walk so values from an earlier load never survive into this one.
    std::memset(m_creator, 0, sizeof(m_creator));
    m_headerVideoPath.clear();
    bool infoSeen = false, creatorSeen = false;
    ChunkInfo chunk{};
    while (SUCCEEDED(DescendNext(file, &chunk))) {
        // Sizes above 32 bits are clamped, and every read below is further bounded by its buffer.
        DWORD size = DWORD(std::min<uint64_t>(chunk.size, 0xFFFFFFFFu));
        if (chunk.id == kIdCreator) {
            // One byte less than m_creator, so the copy below always leaves a terminating zero.
            uint8_t text[sizeof(m_creator) - 1];
            const std::string creator = DecodeCreator(text, file->Read(text, std::min<DWORD>(size, sizeof(text))));
            std::memset(m_creator, 0, sizeof(m_creator));
            std::memcpy(m_creator, creator.data(), creator.size());
            creatorSeen = true;
        } else if (chunk.id == infoId) {
            // A stored record shorter than the buffer fills only its start; the rest keeps what
            // the caller put there.
            file->Read(info, std::min(size, infoSize));
            infoSeen = true;
        } else if (chunk.id == workId) {
            file->Read(workspace, std::min(size, workspaceSize));
        } else if (chunk.id == kIdVideoPath && infoId == kIdFileInfo) {
            char path[kMaxVideoPath] = {};
            // Reads at most kMaxVideoPath − 1 bytes, and the length stops at the first zero byte
            // within what was read.
            const DWORD read = file->Read(path, std::min<DWORD>(size, sizeof(path) - 1));
            m_headerVideoPath.assign(path, strnlen(path, read));
        }
        // Each child is left before the next descent, so DescendNext always walks the file head's
        // direct children.
        file->Ascend();
    }
    if (!infoSeen)
        Refuse(IDS_PF_DIFFERENT_VERSION);
    if (!creatorSeen)
        std::strcpy(m_creator, "Unknown software");
}

void CProjectFile::ReadTrackChunks(IChunkFile* file)
{
    RewindChunks(file);
    if (FAILED(file->DescendById(kIdForm, kChunkFindById)))
        Refuse(IDS_PF_LOAD_FAILED);
    if (FAILED(file->DescendById(kIdTrackList, kChunkFindById)))
        Refuse(IDS_PF_DIFFERENT_VERSION);
    // Reset so the first track this load imports sets the base that label track numbers are offset
    // by.
    m_trackBase = -1;
    ChunkInfo trackChunk{};
    while (SUCCEEDED(DescendNext(file, &trackChunk))) {
        int number = TrackChunkNumber(trackChunk.id);
        // A chunk id that is not a track number, or one beyond the stored-track limit, refuses the
        // load.
        if (number < 0 || number >= kMaxStoredTracks)
            Refuse(IDS_PF_LOAD_FAILED);
        BeginTrack();
        bool infoSeen = false;
        ComRef<IUnknown> stored;
        ChunkInfo chunk{};
        while (SUCCEEDED(DescendNext(file, &chunk))) {
            if (chunk.id == kIdTrackInfo4 || chunk.id == kIdTrackInfo) {
                // Version 4 or 2 is chosen by the info chunk's id; the format class reads the
                // record itself.
                ReadTrackInfo(file, chunk.id == kIdTrackInfo4 ? 4 : 2);
                // A track the temporary store still holds is rebuilt from that item, and its data
                // and peak chunks are then skipped.
                stored = FindStoredTrack(number);
                infoSeen = true;
            } else if (chunk.id == kIdEnvelopes) {
                ReadTrackEnvelope(file);
            } else if (chunk.id == kIdTrackData && infoSeen && !stored) {
                ReadTrackData(file, number);
            } else if (chunk.id == kIdPeakData && infoSeen && !stored) {
                ReadPeakData(file, number);
            }
            file->Ascend();
        }
        if (!infoSeen)
            Refuse(IDS_PF_DIFFERENT_VERSION);
        if (stored)
            FinishTrackFromItem(number, stored.Get());
        else
            FinishTrackFromData(number);
        // Leaves the track chunk so the next DescendNext reaches the next track in the list.
        file->Ascend();
    }
}

void CProjectFile::ReadMarkerChunk(IChunkFile* file)
{
    RewindChunks(file);
    if (FAILED(file->DescendById(kIdForm, kChunkFindById)))
        Refuse(IDS_PF_LOAD_FAILED);
    if (FAILED(file->DescendById(kIdMarkers, kChunkFindById))) {
        // Labels that are there but cannot be reached are not a file without labels.
        if (FormWalkBreaks(file))
            Refuse(IDS_PF_MARKERS_FAILED);
        return;
    }
    const std::vector<uint8_t> bytes = ReadCountedChunk(file, sizeof(LabelRecord));
    std::vector<LabelRecord> records;
    const int fault = DecodeLabels(bytes.data(), bytes.size(), &records);
    // Any fault other than kRecordSound is taken as a message id and refuses the load.
    if (fault != kRecordSound)
        Refuse(fault);
    for (const LabelRecord& record : records)
        ApplyStoredLabel(record, GetSamplesPerSec());
}

void CProjectFile::ApplyStoredLabel(LabelRecord record, DWORD fileRate)
{
    // Forces a terminating zero so a stored name that fills the field cannot run past it.
    record.name[sizeof(record.name) - 1] = 0;
    // Stored track numbers count from the load's first track: with m_trackBase 3, stored track 1
    // is document track 4.
    if (record.trackId >= 0 && m_trackBase >= 0)
        record.trackId += m_trackBase;
    // The index is turned into the host's track id; -1 marks a label of the whole document.
    record.trackId = record.trackId >= 0 ? m_host->TrackIndexToId(record.trackId) : -1;
    if ((record.kind & 0xFF) == 0 && record.trackId < 0)
        return; // a track label of no track of this load
    // Only labels whose kind low byte is non-zero are rescaled, and only when the document kept
    // its own rate: a start of 44100 at 44100 Hz becomes 48000 in a 48000 Hz document.
    if (!m_freshLoad && fileRate && (record.kind & 0xFF) != 0) {
        record.start = RescalePosition(record.start, fileRate);
        record.end = RescalePosition(record.end, fileRate);
    }
    if (FAILED(m_host->ApplyLabel(record)))
        Refuse(IDS_PF_MARKERS_FAILED);
}

void CProjectFile::WriteHeaderChunks(IChunkFile* file, const void* info, DWORD infoSize, const void* workspace,
                                     DWORD workspaceSize)
{
    // The file-head chunk stays open while its children are written; the second Ascend at the end
    // closes it.
    ThrowIfFailed(file->CreateChunkById(kIdFileHead, 0));
    ThrowIfFailed(file->CreateChunkById(infoSize == sizeof(FileInfo4) ? kIdFileInfo4 : kIdFileInfo, 0));
    WriteAll(file, info, infoSize);
    file->Ascend();
    ThrowIfFailed(file->CreateChunkById(workspaceSize == sizeof(Workspace4) ? kIdWorkspace4 : kIdWorkspace, 0));
    WriteAll(file, workspace, workspaceSize);
    file->Ascend();
    // Version 4 keeps the video path in its FILEINF4; version 2 in a chunk of its own.
    if (infoSize != sizeof(FileInfo4)) {
        const std::string video = m_host->GetVideoPath();
        if (!video.empty()) {
            ThrowIfFailed(file->CreateChunkById(kIdVideoPath, 0));
            // Cut to kMaxVideoPath − 1 bytes, the most ReadHeaderChunks reads back.
            WriteAll(file, video.data(), DWORD(std::min<size_t>(video.size(), kMaxVideoPath - 1)));
            file->Ascend();
        }
    }
    std::string creator = m_host->GetCreatorText();
    ThrowIfFailed(file->CreateChunkById(kIdCreator, 0));
    WriteAll(file, creator.data(), DWORD(creator.size()));
    file->Ascend();
    file->Ascend();
}

void CProjectFile::StoreLabels(std::vector<LabelRecord>& records, bool splitTrackLabels)
{
    records.clear();
    IMtTrackSet* set = m_host->TrackSet();
    LONG count = 0;
    set->GetTrackCount(&count);
    // The stored index of each track's first channel: formats that store mono tracks give
    // every channel a stored track of its own.
    std::vector<int> first(size_t(count) + 1, 0);
    std::vector<WORD> channels(size_t(count), 1);
    for (LONG t = 0; t < count; ++t) {
        ComRef<IMtTrack> track;
        ThrowIfFailed(set->GetTrack(t, track.Out()));
        ThrowIfFailed(track->GetChannels(&channels[size_t(t)]));
        first[size_t(t) + 1] = first[size_t(t)] + (splitTrackLabels ? channels[size_t(t)] : 1);
    }
    std::vector<LabelRecord> labels;
    // t = −1 fetches the document's labels first; their stored track is −1.
    for (LONG t = -1; t < count; ++t) {
        m_host->GetLabels(t, 0, -1, labels);
        for (const LabelRecord& label : labels) {
            // When split, a track label becomes one record per channel: "Vox" on a stereo track
            // gives "Vox - L" on stored track 0 and "Vox - R" on stored track 1.
            if (splitTrackLabels && t >= 0 && (label.kind & 0xFF) == kLabelTrack) {
                WORD n = channels[size_t(t)];
                for (WORD c = 0; c < n; ++c) {
                    // Split records carry only the name and track number; every other field stays
                    // zero.
                    LabelRecord r{};
                    r.trackId = first[size_t(t)] + c;
                    if (n > 1) {
                        std::string name = std::string(label.name, strnlen(label.name, sizeof(label.name))) + " - " +
                                           (c < 6 ? kChannelSuffix[c] : "");
                        std::strncpy(r.name, name.c_str(), sizeof(r.name) - 1);
                    } else {
                        std::memcpy(r.name, label.name, sizeof(r.name));
                    }
                    records.push_back(r);
                }
                continue;
            }
            LabelRecord r = label;
            // Only the low byte of the kind is stored.
            r.kind &= 0xFF;
            r.trackId = t >= 0 ? first[size_t(t)] : -1;
            records.push_back(r);
        }
    }
}

void CProjectFile::WriteMarkerChunk(IChunkFile* file)
{
    std::vector<LabelRecord> records;
    // Every form except the multichannel one gets split track labels.
    StoreLabels(records, m_typeCode != kProjectMultichannel);
    ThrowIfFailed(file->CreateChunkById(kIdMarkers, 0));
    const std::vector<uint8_t> bytes = EncodeLabels(records);
    WriteAll(file, bytes.data(), DWORD(bytes.size()));
    file->Ascend();
}

void CProjectFile::ImportFileAsTrack(const MtFileItemRecord& record, const char* dataPath, const char* peakPath,
                                     IMtTrack** track)
{
    // A list of its own per track: the import command keeps the list it ran.
    ComRef<IMtItemList> items;
    // Each import gets a new list, so a list passed to an earlier import is never reused.
    ThrowIfFailed(MtEngine::CreateItemList(items));
    ThrowIfFailed(items->AddFileItem(&record, dataPath, peakPath && *peakPath ? peakPath : nullptr, 0));
    ImportItemListAsTrack(items.Get(), track);
}

void CProjectFile::ImportItemListAsTrack(IMtItemList* items, IMtTrack** track)
{
    ComRef<IMtTrack> made;
    ThrowIfFailed(m_host->ImportItems(items, made.Out()));
    // A success that gives back no track is still a failure.
    if (!made)
        throw CKvSSException(E_FAIL);
    // Only the first track imported in a load sets the base; later imports leave it unchanged.
    if (m_trackBase < 0) {
        LONG index = -1;
        ThrowIfFailed(m_host->TrackSet()->GetTrackIndex(made.Get(), &index));
        m_trackBase = index;
    }
    *track = made.Detach();
}

void CProjectFile::ImportStoredItemAsTrack(IUnknown* item, IMtTrack** track)
{
    ComRef<IMtItemList> items;
    ThrowIfFailed(MtEngine::CreateItemList(items));
    ThrowIfFailed(items->AddItem(item, 0));
    ImportItemListAsTrack(items.Get(), track);
}

ComRef<IUnknown> CProjectFile::LookupStore(const MtFileItemRecord& record)
{
    ComRef<IUnknown> item;
    IMtTempStore* store = m_host->TempStore();
    if (!store)
        return item;
    // The flags are passed as they stand; a failure to search refuses the load.
    HRESULT hr = store->LookupTrack(&record, item.Out(), 1 | kMtLookupHeldOnly);
    if (FAILED(hr))
        Refuse(IDS_PF_STORE_OPEN);
    // A success other than S_OK means the store holds no item for the record, so none is returned.
    if (hr != S_OK)
        item.Reset();
    return item;
}

ComRef<IMtItemList> CProjectFile::ConvertData(const MtFileItemRecord& record, const char* dataPath,
                                              const char* peakPath)
{
    IMtTrackSet* set = m_host->TrackSet();
    // These defaults are used only when the track set leaves the values unset.
    WORD bits = 16;
    DWORD rate = 44100;
    set->GetBitsPerSample(&bits);
    set->GetSamplesPerSec(&rate);
    ComRef<IMtItemList> source, converted;
    ThrowIfFailed(MtEngine::CreateItemList(source));
    ThrowIfFailed(MtEngine::CreateItemList(converted));
    ThrowIfFailed(source->AddFileItem(&record, dataPath, peakPath && *peakPath ? peakPath : nullptr, 0));
    HRESULT hr = ConvertTrackFile(source.Get(), rate, bits, m_host->ProgressWindow(), 0, converted.Get());
    if (hr == kPfErrCancelled)
        Refuse(-1, kPfErrCancelled);
    if (FAILED(hr))
        Refuse(IDS_PF_CONVERT_FAILED);
    return converted;
}

std::string CProjectFile::ProgressText(UINT id, int number, int count)
{
    char text[kProgressTextLength];
    std::snprintf(text, sizeof(text), LoadText(id).c_str(), number, count);
    return text;
}

FileHandle CProjectFile::CreateTempFile(std::string* name)
{
    TempFilePaths paths;
    *name = paths.MakeTempFileName();
    if (name->empty())
        Refuse(IDS_PF_LOAD_FAILED);
    // OPEN_ALWAYS also opens a file already made under that name instead of failing.
    FileHandle out(CreateFileA(name->c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsValid()) {
        DeleteFileA(name->c_str());
        name->clear();
        Refuse(IDS_PF_LOAD_FAILED);
    }
    return out;
}

std::string CProjectFile::CopyChunkToTemp(IChunkFile* file, uint64_t bytes, int track, int count)
{
    std::string name;
    FileHandle out = CreateTempFile(&name);
    ProgressReporter progress(ProgressText(IDS_PF_LOADING_TRACK, track + 1, count).c_str(), nullptr, 0, kCloseDelay,
                              FALSE);
    HRESULT hr = CopyChunkToFile(file, out.Get(), bytes, &progress);
    // The handle is closed before the progress ends and before any delete, which would fail on an
    // open file.
    out.Reset();
    progress.End();
    if (FAILED(hr)) {
        DeleteFileA(name.c_str());
        // A cancel shows nothing; any other copy failure shows the general load failure.
        Refuse(hr == kPfErrCancelled ? -1 : IDS_PF_LOAD_FAILED, hr == kPfErrCancelled ? hr : kPfErrLoad);
    }
    return name;
}

ComRef<IMtTrack> CProjectFile::ImportTrackFiles(const MtFileItemRecord& record, std::string& dataPath,
                                                std::string& peakPath)
{
    if (dataPath.empty())
        Refuse(IDS_PF_LOAD_FAILED);
    // Peaks are checked against the data before anything is handed to the engine, which would
    // refuse mismatched ones.
    DropPeaksNotOfData(record, dataPath, peakPath);
    IMtTrackSet* set = m_host->TrackSet();
    WORD bits = 0;
    DWORD rate = 0;
    set->GetBitsPerSample(&bits);
    set->GetSamplesPerSec(&rate);
    ComRef<IMtItemList> converted;
    // A conversion runs when either bits or rate differs from the document's.
    if (bits != record.bitsPerSample || rate != record.samplesPerSec)
        converted = ConvertData(record, dataPath.c_str(), peakPath.c_str());
    ComRef<IMtTrack> made;
    try {
        if (converted)
            ImportItemListAsTrack(converted.Get(), made.Out());
        else
            ImportFileAsTrack(record, dataPath.c_str(), peakPath.c_str(), made.Out());
    } catch (const CKvSSException&) {
        // On a failed import both files are deleted and the names cleared, so nothing is left
        // behind.
        DeleteFileIfNamed(dataPath);
        DeleteFileIfNamed(peakPath);
        dataPath.clear();
        peakPath.clear();
        Refuse(IDS_PF_LOAD_FAILED);
    }
    // The engine owns the files now.
    dataPath.clear();
    peakPath.clear();
    return made;
}

ComRef<IMtTrack> CProjectFile::ImportHeldItem(IUnknown* item)
{
    ComRef<IMtTrack> made;
    try {
        ImportStoredItemAsTrack(item, made.Out());
    } catch (const CKvSSException&) {
        Refuse(IDS_PF_LOAD_FAILED);
    }
    return made;
}

void CProjectFile::CopyFileIntoChunk(IChunkFile* file, const char* path, int number, int count)
{
    FileHandle in(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.IsValid())
        throw CKvSSException(LastErrorCode());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(in.Get(), &size))
        throw CKvSSException(LastErrorCode());
    ProgressReporter progress(ProgressText(IDS_PF_SAVING_TRACK, number, count).c_str(), nullptr, 0, kCloseDelay, TRUE);
    // The whole file's size is the copy length; a file that shrinks while being copied ends it
    // early.
    ThrowIfFailed(CopyFileToChunk(in.Get(), file, uint64_t(size.QuadPart), &progress));
    progress.End();
}

int64_t CProjectFile::RescalePosition(int64_t frames, DWORD fileRate)
{
    DWORD rate = 0;
    m_host->TrackSet()->GetSamplesPerSec(&rate);
    // An unknown rate on either side, or equal rates, leaves the position unchanged.
    if (!fileRate || !rate || rate == fileRate)
        return frames;
    // A 128-bit product keeps large positions from overflowing: 44100 frames at file rate 44100
    // become 48000 at 48000.
    return int64_t(static_cast<__int128>(frames) * rate / fileRate);
}

void CProjectFile::ReadStoredMix(IMtTrack* track, float* volume, float* pan)
{
    *volume = 1.0f;
    *pan = 0.0f;
    track->GetVolume(volume);
    track->GetPan(pan);
    ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(track);
    float level = 1.0f, balance = 0.0f;
    // The mixer level multiplies the track volume: 0.8 × 0.5 gives 0.4.
    if (envelopes && SUCCEEDED(envelopes->GetValue(kMtEnvLevel, &level)))
        *volume *= level;
    if (envelopes && SUCCEEDED(envelopes->GetValue(kMtEnvPan, &balance)))
        *pan = std::max(-1.0f, std::min(1.0f, *pan + balance));
}

void CProjectFile::ApplyStoredMix(IMtTrack* track, float volume, float pan)
{
    ComRef<IMtEnvelopeSet> envelopes = QueryCom<IMtEnvelopeSet>(track);
    // A track without an envelope set cannot take a stored mix, and this throws rather than
    // dropping it.
    if (!envelopes)
        throw CKvSSException(E_NOINTERFACE);
    envelopes->SetValue(kMtEnvLevel, volume);
    envelopes->SetValue(kMtEnvPan, pan);
}
