/*
 * Turns an engine track's sample or peak stream into temporary files, one per channel or one
 * holding every channel interleaved, for the project writers to copy from. Each public split or
 * copy creates its set of files through CreateFiles and reads the stream in fixed-size blocks into
 * a WorkBlock. Interleaved items are dealt out to per-channel buffers kept in the
 * ChannelFileRecord arrays, written with WriteAll, and the buffers are then freed and the files
 * closed. The sample and peak sets are separate arrays, so one object can hold both at once.
 * Failures travel as CKvSSException: the sample methods catch them and delete their files, while
 * the peak methods rethrow and leave deletion to the caller.
 */
#include "ChannelSplitter.h"

#include "GlobalMemory.h"
#include "KsMultiTrack.h"
#include "KvSSException.h"
#include "ProgressReporter.h"
#include "ResourceModule.h"
#include "SampleConverter.h"
#include "TempFilePaths.h"
#include "WaveFormat.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr UINT kRefreshingPeaksTitleId = 61287;
constexpr HRESULT kCancelled = static_cast<HRESULT>(0x83E80005);
// Each read asks for this many peak items for every channel, so one block holds 1024 points, and
// each per-channel buffer holds exactly one block's share.
constexpr DWORD kPeakItemsPerRead = 1024; // per channel
constexpr DWORD kCloseDelay = 500;

// The system's last error as a failure; never a success code, even when nothing set it.
HRESULT LastErrorResult()
{
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return FAILED(hr) ? hr : E_FAIL;
}

// Locked movable global memory, zeroed, freed on every path.
class WorkBlock {
public:
    // A zero-byte request is raised to one byte so that a zero size never reaches the allocator;
    // because a null result throws, Get never returns null once construction succeeds.
    explicit WorkBlock(SIZE_T bytes)
        : m_p(static_cast<BYTE*>(GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes ? bytes : 1)))
    {
        if (!m_p)
            throw CKvSSException(E_OUTOFMEMORY);
    }
    ~WorkBlock() { GlobalUnlockFree(m_p); }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    BYTE* Get() const { return m_p; }

private:
    BYTE* m_p;
};

// Deals frames interleaved samples of width T out to one buffer per channel. The fixed
// channel counts let the compiler unroll and vectorise the common cases.
template <class T, int Channels>
void DealFixed(const BYTE* in, size_t frames, BYTE* const* out)
{
    const T* src = reinterpret_cast<const T*>(in);
    T* dst[Channels];
    for (int c = 0; c < Channels; ++c)
        dst[c] = reinterpret_cast<T*>(out[c]);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < Channels; ++c)
            dst[c][f] = src[f * Channels + c];
}

// Picks the fixed-count instantiation for the channel count, and a single channel is a straight
// copy. The default case runs the six-channel version, so callers must pass 1..6; CheckChannels
// enforces this before any deal.
template <class T>
void DealTyped(const BYTE* in, size_t frames, WORD channels, BYTE* const* out)
{
    switch (channels) {
    case 1:
        std::memcpy(out[0], in, frames * sizeof(T));
        break;
    case 2:
        DealFixed<T, 2>(in, frames, out);
        break;
    case 3:
        DealFixed<T, 3>(in, frames, out);
        break;
    case 4:
        DealFixed<T, 4>(in, frames, out);
        break;
    case 5:
        DealFixed<T, 5>(in, frames, out);
        break;
    default:
        DealFixed<T, 6>(in, frames, out);
        break;
    }
}

// Deals whole frames of width-byte samples; width is 1, 2, 4 or 8.
void Deal(const BYTE* in, size_t frames, WORD channels, UINT width, BYTE* const* out)
{
    switch (width) {
    case 1:
        DealTyped<uint8_t>(in, frames, channels, out);
        break;
    case 2:
        DealTyped<uint16_t>(in, frames, channels, out);
        break;
    case 4:
        DealTyped<uint32_t>(in, frames, channels, out);
        break;
    default:
        DealTyped<uint64_t>(in, frames, channels, out);
        break;
    }
}

// Throws E_INVALIDARG outside 1..kMaxChannels, and runs before any array indexed by channel is
// touched.
void CheckChannels(WORD channels)
{
    if (channels < 1 || channels > CChannelSplitter::kMaxChannels)
        throw CKvSSException(E_INVALIDARG);
}

// The long runs' progress: a title, no text, shown from the start.
class SplitProgress {
public:
    // The bar is set to its minimum at once, so it shows from the first block instead of waiting
    // for the first Advance.
    SplitProgress() : m_report("", Title().c_str(), 0, kCloseDelay, FALSE) { m_report.SetPosition(m_report.minimum); }
    ~SplitProgress() { m_report.End(); }
    SplitProgress(const SplitProgress&) = delete;
    SplitProgress& operator=(const SplitProgress&) = delete;

    // Maps done of length onto the reporter's own range, then checks for a cancel. A cancel
    // surfaces as a CKvSSException carrying kCancelled, which the sample methods return as their
    // result.
    void Advance(LONGLONG done, LONGLONG length)
    {
        UINT range = m_report.maximum - m_report.minimum;
        m_report.SetPosition(m_report.minimum + CChannelSplitter::ProgressPosition(done, length, range));
        if (m_report.cancelled)
            throw CKvSSException(kCancelled);
    }
    void Finish() { m_report.SetPosition(m_report.maximum); }

private:
    static std::string Title()
    {
        char loaded[kProgressTextLength];
        // When the resource string cannot be loaded, LoadStringA returns 0 and the built-in title
        // is used instead.
        if (LoadStringA(GetResourceModule(), kRefreshingPeaksTitleId, loaded, sizeof(loaded)) > 0)
            return loaded;
        return "Refreshing wave form peaks...";
    }
    ProgressReporter m_report;
};

// Marks a record unused without closing or freeing anything, so callers must release its handle
// and buffer first.
void ClearRecord(ChannelFileRecord& r)
{
    r.fileName[0] = 0;
    r.file = nullptr;
    r.buffer = nullptr;
    r.pending = 0;
}

} // namespace

// Both sets start unnamed, closed and unbuffered; the destructor and the Close, Delete and Free
// helpers rely on this to skip empty slots.
CChannelSplitter::CChannelSplitter()
{
    for (int c = 0; c < kMaxChannels; ++c) {
        ClearRecord(m_samples[c]);
        ClearRecord(m_peaks[c]);
    }
}

// Buffers are freed and handles closed, but names are kept and every file stays on disk.
CChannelSplitter::~CChannelSplitter()
{
    FreeBuffers(m_samples);
    FreeBuffers(m_peaks);
    CloseFiles(m_samples);
    CloseFiles(m_peaks);
}

// Worked through: 8 gives 1, 12 or 16 give 2, and 20, 24 or 32 give 4. These match the reader's
// bytes, 16-bit words and 32-bit floats.
UINT CChannelSplitter::StorageBytes(WORD bits)
{
    if (bits <= 8)
        return 1;
    return bits <= 16 ? 2 : 4;
}

// Computed in double so that range * done cannot overflow: done 50, length 200 and range 100 give
// 25. A length of zero or less, or nothing done yet, gives 0, and done past length is clamped to
// range.
UINT CChannelSplitter::ProgressPosition(LONGLONG done, LONGLONG length, UINT range)
{
    if (length <= 0 || done <= 0)
        return 0;
    if (done >= length)
        return range;
    return UINT(double(range) * double(done) / double(length));
}

// Returns 1, or 0 with the thread's last error set; the public callers turn that error into an
// HRESULT through LastErrorResult.
int CChannelSplitter::CreateFiles(ChannelFileRecord* set, WORD channels)
{
    if (channels < 1 || channels > kMaxChannels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (WORD c = 0; c < channels; ++c) {
        ChannelFileRecord& r = set[c];
        // A record reused from an earlier run has its open handle closed before it is cleared.
        if (r.file)
            CloseHandle(r.file);
        ClearRecord(r);
        TempFilePaths paths;
        // The name step may fail without setting an error, so ERROR_CANNOT_MAKE is set in that
        // case and the caller never reads success from a failure.
        if (!paths.MakeTempFileNameCopy(r.fileName, sizeof(r.fileName))) {
            r.fileName[0] = 0;
            if (GetLastError() == ERROR_SUCCESS)
                SetLastError(ERROR_CANNOT_MAKE);
            return 0;
        }
        // OPEN_ALWAYS opens the file whether or not the naming step already created it. No sharing
        // is granted while it is being written.
        HANDLE h = CreateFileA(r.fileName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 0; // the name stays, so that the delete step removes the empty file
        r.file = h;
    }
    return 1;
}

// Walks all six slots, not just the channels created, and relies on unused slots holding null
// handles.
void CChannelSplitter::CloseFiles(ChannelFileRecord* set)
{
    for (int c = 0; c < kMaxChannels; ++c)
        if (set[c].file) {
            CloseHandle(set[c].file);
            set[c].file = nullptr;
        }
}

// Only the name is needed here. The file must already be closed, because its handle was opened
// with no sharing and Windows will not delete a file that is open that way.
void CChannelSplitter::DeleteFiles(ChannelFileRecord* set)
{
    for (int c = 0; c < kMaxChannels; ++c)
        if (set[c].fileName[0]) {
            DeleteFileA(set[c].fileName);
            set[c].fileName[0] = 0;
        }
}

// pending is zeroed together with the buffer, so a freed record never claims that bytes are
// waiting.
void CChannelSplitter::FreeBuffers(ChannelFileRecord* set)
{
    for (int c = 0; c < kMaxChannels; ++c) {
        GlobalUnlockFree(set[c].buffer);
        set[c].buffer = nullptr;
        set[c].pending = 0;
    }
}

// A write call that fails carries the system error. A call that succeeds but writes fewer bytes is
// reported as disk full.
void CChannelSplitter::WriteAll(HANDLE file, const void* data, DWORD bytes)
{
    if (bytes == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(file, data, bytes, &written, nullptr))
        throw CKvSSException(LastErrorResult());
    if (written != bytes)
        throw CKvSSException(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
}

int CChannelSplitter::CreateChannelFiles(WORD channels)
{
    return CreateFiles(m_samples, channels);
}
int CChannelSplitter::CreatePeakFiles(WORD channels)
{
    return CreateFiles(m_peaks, channels);
}

const char* CChannelSplitter::GetChannelFileName(WORD channel) const
{
    // Channels out of range give an empty string, and so does a slot that was never created,
    // because its name stays empty.
    return channel < kMaxChannels ? m_samples[channel].fileName : "";
}

const char* CChannelSplitter::GetPeakFileName(WORD channel) const
{
    return channel < kMaxChannels ? m_peaks[channel].fileName : "";
}

void CChannelSplitter::CloseChannelFiles()
{
    CloseFiles(m_samples);
}
void CChannelSplitter::ClosePeakFiles()
{
    CloseFiles(m_peaks);
}
void CChannelSplitter::DeleteChannelFiles()
{
    DeleteFiles(m_samples);
}
void CChannelSplitter::DeletePeakFiles()
{
    DeleteFiles(m_peaks);
}

HRESULT CChannelSplitter::SplitWithProgress(IMtItem* stream, WORD bits, DWORD rate, WORD channels, LONGLONG length)
{
    // After each read, last holds the value ThrowIfFailed passed through for that read, so the
    // method returns the final read's result.
    HRESULT last = S_OK;
    try {
        if (!stream || rate == 0)
            throw CKvSSException(E_INVALIDARG);
        CheckChannels(channels);
        if (!CreateChannelFiles(channels))
            throw CKvSSException(LastErrorResult());
        // The reader gives floats for 20, 24 and 32 bits: deal out by what it gives.
        const UINT width = StorageBytes(bits);
        // One second of frames per read: stereo 16-bit at 44100 Hz gives 2 * 2 * 44100 = 176400
        // bytes, and each channel's buffer holds 88200.
        const DWORD blockBytes = DWORD(channels) * width * rate;
        WorkBlock read(blockBytes);
        BYTE* out[kMaxChannels] = {};
        for (WORD c = 0; c < channels; ++c) {
            m_samples[c].buffer =
                static_cast<BYTE*>(GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(width) * rate));
            if (!m_samples[c].buffer)
                throw CKvSSException(E_OUTOFMEMORY);
            out[c] = m_samples[c].buffer;
        }
        SplitProgress progress;
        const DWORD frameBytes = DWORD(channels) * width;
        LONGLONG done = 0;
        for (;;) {
            DWORD got = 0;
            last = ThrowIfFailed(stream->Read(read.Get(), blockBytes, &got));
            // A reader that claims more bytes than the block can hold is refused, rather than
            // dealing past the end of the block.
            if (got > blockBytes)
                throw CKvSSException(E_UNEXPECTED);
            // Only whole frames are dealt and written, since frames counts complete channel groups
            // in got.
            const DWORD frames = got / frameBytes;
            Deal(read.Get(), frames, channels, width, out);
            for (WORD c = 0; c < channels; ++c) {
                // pending holds the bytes in flight; if the write throws, the count stays until
                // FreeBuffers clears it.
                m_samples[c].pending = frames * width;
                WriteAll(m_samples[c].file, out[c], m_samples[c].pending);
                m_samples[c].pending = 0;
            }
            done += frames;
            progress.Advance(done, length);
            // A short read marks the end. A stream that ends exactly on a block boundary needs one
            // more read, returning fewer bytes, before the loop stops.
            if (got < blockBytes)
                break;
        }
        // Buffers are freed and files closed before Finish, so the files are complete and unlocked
        // when the caller opens them by name.
        FreeBuffers(m_samples);
        CloseChannelFiles();
        progress.Finish();
        return last;
    } catch (const CKvSSException& e) {
        // Any CKvSSException, a cancel included, closes the set and then deletes it; closing must
        // come first for the delete to work. The exception's code becomes the return value.
        FreeBuffers(m_samples);
        CloseChannelFiles();
        DeleteChannelFiles();
        return e.m_hr;
    }
}

HRESULT CChannelSplitter::CopyInterleavedWithProgress(IMtItem* stream, WORD storedBits, DWORD rate, WORD channels,
                                                      LONGLONG length)
{
    HRESULT last = S_OK;
    try {
        if (!stream || rate == 0)
            throw CKvSSException(E_INVALIDARG);
        CheckChannels(channels);
        if (!CreateChannelFiles(1))
            throw CKvSSException(LastErrorResult());
        const UINT width = StorageBytes(storedBits);
        const DWORD frameBytes = DWORD(channels) * width;
        // Whole frames of the storage layout, one second at most.
        const DWORD blockBytes = DWORD(channels) * rate * 4 / frameBytes * frameBytes;
        WorkBlock read(blockBytes);
        // 20- and 24-bit storage arrives as 32-bit floats and is converted to packed integers.
        // Every other depth is copied byte for byte.
        const bool narrow = storedBits == 20 || storedBits == 24;
        WaveFormat floats, packed;
        SampleConverter convert;
        BYTE* converted = nullptr;
        if (narrow) {
            // The converter reads interleaved 32-bit floats and writes extensible PCM at the
            // stored depth, at the same rate and channel count.
            floats.InitFloat32(rate, channels);
            packed.InitExtensiblePcm(rate, storedBits, channels, 0, 0);
            convert.SetSourceFormat(&floats);
            convert.SetDestinationFormat(&packed);
            // The packed output takes 3 bytes per sample. With 2 channels at 48000 Hz the read
            // block is 384000 bytes and this buffer 288000, which is exactly one full block of
            // 48000 frames after conversion.
            m_samples[0].buffer = static_cast<BYTE*>(GlobalAllocLock(GMEM_MOVEABLE, SIZE_T(channels) * rate * 3));
            if (!m_samples[0].buffer)
                throw CKvSSException(E_OUTOFMEMORY);
            converted = m_samples[0].buffer;
        }
        SplitProgress progress;
        LONGLONG done = 0;
        for (;;) {
            DWORD got = 0;
            last = ThrowIfFailed(stream->Read(read.Get(), blockBytes, &got));
            if (got > blockBytes)
                throw CKvSSException(E_UNEXPECTED);
            const DWORD frames = got / frameBytes;
            if (narrow) {
                convert.Convert(read.Get(), frames, converted);
                WriteAll(m_samples[0].file, converted, frames * channels * 3);
            } else {
                WriteAll(m_samples[0].file, read.Get(), frames * frameBytes);
            }
            done += frames;
            progress.Advance(done, length);
            if (got < blockBytes)
                break;
        }
        FreeBuffers(m_samples);
        CloseChannelFiles();
        progress.Finish();
        return last;
    } catch (const CKvSSException& e) {
        FreeBuffers(m_samples);
        CloseChannelFiles();
        DeleteChannelFiles();
        return e.m_hr;
    }
}

void CChannelSplitter::SplitBlocks(IMtPeakReader* stream, WORD channels, int peakShift)
{
    if (!stream)
        throw CKvSSException(E_INVALIDARG);
    CheckChannels(channels);
    if (!CreatePeakFiles(channels))
        throw CKvSSException(LastErrorResult());
    try {
        // The read block holds kPeakItemsPerRead points of every channel, with each item
        // sizeof(MtPeakItem) bytes.
        const DWORD want = DWORD(channels) * kPeakItemsPerRead;
        WorkBlock read(SIZE_T(want) * sizeof(MtPeakItem));
        BYTE* out[kMaxChannels] = {};
        for (WORD c = 0; c < channels; ++c) {
            m_peaks[c].buffer = static_cast<BYTE*>(
                GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, kPeakItemsPerRead * sizeof(MtPeakItem)));
            if (!m_peaks[c].buffer)
                throw CKvSSException(E_OUTOFMEMORY);
            out[c] = m_peaks[c].buffer;
        }
        for (;;) {
            DWORD got = 0;
            ThrowIfFailed(stream->Read(reinterpret_cast<MtPeakItem*>(read.Get()), want, &got));
            if (got > want)
                throw CKvSSException(E_UNEXPECTED);
            // The shift is applied to every item read before dealing, including the items of a
            // final point that was cut short.
            if (peakShift > 0) {
                MtPeakItem* items = reinterpret_cast<MtPeakItem*>(read.Get());
                for (DWORD k = 0; k < got; ++k) {
                    items[k].minimum >>= peakShift;
                    items[k].maximum >>= peakShift;
                }
            }
            // points counts only complete points. With 2 channels and got 5, points is 2, and the
            // loop below sends item 4 to channel 0 as its third point.
            const DWORD points = got / channels;
            Deal(read.Get(), points, channels, sizeof(MtPeakItem), out);
            // A last point the reader cut short still goes to the channels it reached.
            for (DWORD k = points * channels; k < got; ++k)
                std::memcpy(out[k % channels] + points * sizeof(MtPeakItem), read.Get() + k * sizeof(MtPeakItem),
                            sizeof(MtPeakItem));
            for (WORD c = 0; c < channels; ++c) {
                // In that example channel 0 writes 3 items and channel 1 writes 2, because got %
                // channels is 1 and only channels below it get the extra item.
                m_peaks[c].pending = (points + (c < got % channels ? 1 : 0)) * DWORD(sizeof(MtPeakItem));
                WriteAll(m_peaks[c].file, out[c], m_peaks[c].pending);
                m_peaks[c].pending = 0;
            }
            if (got < want)
                break;
        }
    } catch (...) {
        // Buffers are freed and files closed but left on disk, then the exception is rethrown; the
        // caller deletes the peak files.
        FreeBuffers(m_peaks);
        ClosePeakFiles();
        throw;
    }
    FreeBuffers(m_peaks);
    ClosePeakFiles();
}

// Writes the interleaved peak stream unchanged into the first peak file, in blocks of 1024 points
// per channel. No per-channel buffer is used, so only the file needs closing, both on failure and
// at the end.
void CChannelSplitter::CopyBlocks(IMtPeakReader* stream, WORD channels)
{
    if (!stream)
        throw CKvSSException(E_INVALIDARG);
    CheckChannels(channels);
    if (!CreatePeakFiles(1))
        throw CKvSSException(LastErrorResult());
    try {
        const DWORD want = DWORD(channels) * kPeakItemsPerRead;
        WorkBlock read(SIZE_T(want) * sizeof(MtPeakItem));
        for (;;) {
            DWORD got = 0;
            ThrowIfFailed(stream->Read(reinterpret_cast<MtPeakItem*>(read.Get()), want, &got));
            if (got > want)
                throw CKvSSException(E_UNEXPECTED);
            // got counts items, so the bytes written are got times the item size.
            WriteAll(m_peaks[0].file, read.Get(), got * DWORD(sizeof(MtPeakItem)));
            if (got < want)
                break;
        }
    } catch (...) {
        ClosePeakFiles();
        throw;
    }
    ClosePeakFiles();
}
