/*
 * Records a take into two engine temp files: one of raw samples in the take's format and one of
 * peak items. Create makes both files. Each Append converts incoming 16-bit or float frames to the
 * take's channel count and sample kind, writes them, and folds every sample into per-channel block
 * minima and maxima; FlushPeaks turns these into peak items and writes them in batches. Finish
 * writes the last peaks, copies either file to a new name if another program removed its name, and
 * closes both, while Discard closes and deletes them. After the first failed write the take stops
 * growing.
 */
#include "TakeFile.h"

#include "ItemData.h"
#include "KvSSException.h"

#include <cstring>

std::string MakeEngineTempFile()
{
    std::string folder = GetEngineTempFolder();
    char name[MAX_PATH];
    // Passing 0 as the unique number makes GetTempFileNameA create the empty file as well as the
    // name. An empty folder or a failure throws the last error, or path-not-found when there is
    // none.
    if (folder.empty() || !GetTempFileNameA(folder.c_str(), "KMT", 0, name))
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND));
    return name;
}

namespace {

HANDLE OpenForWriting(const std::string& path)
{
    // Read too: a take whose name another program removed is copied out through it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
    return h;
}

// Whether the file open as h can still be reached by its name when h is closed: another
// program may have removed it (the name is gone, or a delete waits for the last handle).
bool NameStays(HANDLE h, const std::string& path)
{
    FILE_STANDARD_INFO info{};
    // A file whose delete waits for the last handle still answers by its name, so the pending flag
    // is checked first.
    if (GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) && info.DeletePending)
        return false;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    // Only not-found, path-not-found and access-denied count as the name being gone; any other
    // error is taken to mean the name is still there.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_ACCESS_DENIED;
}

// Copies what h holds into a new engine temporary file; its name, or empty when that fails.
std::string CopyToNewFile(HANDLE h)
{
    std::string path;
    try {
        path = MakeEngineTempFile();
    } catch (const CKvSSException&) {
        return std::string();
    }
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    LARGE_INTEGER start{};
    // Rewinds h, since its pointer sits at the end of what was written.
    ok = ok && SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
    std::vector<uint8_t> buffer(1 << 20);
    while (ok) {
        DWORD got = 0, put = 0;
        if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
        } else if (got == 0) {
            // A successful read of 0 bytes marks the end of the file.
            break;
        } else {
            ok = WriteFile(out, buffer.data(), got, &put, nullptr) && put == got;
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!ok) {
        // A partial copy is deleted, and the caller then keeps the old name.
        DeleteFileA(path.c_str());
        return std::string();
    }
    return path;
}

// A file removed by its name while open is copied to a new name the item can open.
void KeepReachable(HANDLE h, std::string* path)
{
    if (h == INVALID_HANDLE_VALUE || NameStays(h, *path))
        return;
    std::string copy = CopyToNewFile(h);
    if (!copy.empty())
        *path = copy;
}

} // namespace

TakeFile::~TakeFile()
{
    Finish();
}

void TakeFile::Create(const MtFormat& format)
{
    m_format = format;
    try {
        m_dataPath = MakeEngineTempFile();
        m_data = OpenForWriting(m_dataPath);
        m_peakPath = MakeEngineTempFile();
        m_peaks = OpenForWriting(m_peakPath);
    } catch (...) {
        Discard();
        throw;
    }
    m_blockMin.assign(format.channels, 0);
    m_blockMax.assign(format.channels, 0);
}

bool TakeFile::Append(const int16_t* frames, size_t count, int inChannels)
{
    m_converted.resize(count * static_cast<size_t>(inChannels));
    for (size_t i = 0; i < m_converted.size(); ++i)
        m_converted[i] = S16ToFloat(frames[i]);
    return Append(m_converted.data(), count, inChannels);
}

bool TakeFile::Append(const float* frames, size_t count, int inChannels)
{
    // After a failed write, every later call returns false. When no file is open (before Create or
    // after Finish), the frames are dropped and true is returned.
    if (m_failed || m_data == INVALID_HANDLE_VALUE)
        return !m_failed;
    const int out = m_format.channels;
    const SampleKind kind = KindOfBits(m_format.bits);
    const int bytes = BytesPerSample(m_format.bits);
    m_buffer.resize(count * out * bytes);
    uint8_t* dst = m_buffer.data();
    for (size_t f = 0; f < count; ++f) {
        const float* in = frames + f * inChannels;
        for (int c = 0; c < out; ++c) {
            float v;
            // A mono take averages every input channel. Otherwise output channel c takes input c
            // mod inChannels, e.g. mono input to a stereo take fills both sides from channel 0.
            if (out == 1 && inChannels > 1) {
                float sum = 0;
                for (int i = 0; i < inChannels; ++i)
                    sum += in[i];
                v = sum / static_cast<float>(inChannels);
            } else {
                v = in[c % inChannels];
            }
            ConvertSample(reinterpret_cast<const uint8_t*>(&v), SampleKind::F32, dst, kind);
            LONG peak = PeakValue(dst, kind);
            // The first frame of a block sets the bounds, and later frames widen them.
            m_blockMin[c] = (m_blockFill == 0) ? peak : std::min(m_blockMin[c], peak);
            m_blockMax[c] = (m_blockFill == 0) ? peak : std::max(m_blockMax[c], peak);
            dst += bytes;
        }
        // Each full block of kPeakBlock frames becomes one peak item per channel.
        if (++m_blockFill == ItemData::kPeakBlock)
            FlushPeaks(false);
    }
    DWORD want = static_cast<DWORD>(m_buffer.size());
    DWORD done = 0;
    const BOOL wrote = WriteFile(m_data, m_buffer.data(), want, &done, nullptr);
    if (!wrote || done != want) {
        // A write cut short but reported done has met a full disk; the thread's last error
        // is then left over from an earlier call.
        m_error = (!wrote && GetLastError()) ? GetLastError() : ERROR_DISK_FULL;
        // Keep the whole frames that made it; the rest of the take is lost, not misaligned.
        const int frameBytes = out * bytes;
        // E.g. a stereo 16-bit take (4-byte frames) with 10 of 20 bytes written keeps 2 frames and
        // cuts the file at (m_frames + 2) * 4, dropping the half frame.
        LONGLONG whole = static_cast<LONGLONG>(done / frameBytes);
        LARGE_INTEGER at;
        at.QuadPart = (m_frames + whole) * frameBytes;
        SetFilePointerEx(m_data, at, nullptr, FILE_BEGIN);
        SetEndOfFile(m_data);
        m_frames += whole;
        m_failed = true;
        return false;
    }
    m_frames += static_cast<LONGLONG>(count);
    return true;
}

void TakeFile::FlushPeaks(bool last)
{
    if (m_blockFill == 0)
        return;
    for (size_t c = 0; c < m_blockMin.size(); ++c)
        m_peakOut.push_back(
            MtPeakItem{PeakToDocument(m_blockMin[c], m_format.bits), PeakToDocument(m_blockMax[c], m_format.bits)});
    m_blockFill = 0;
    // Items are written in batches once 4096 have gathered, or with whatever is left when last is
    // set.
    if (m_peakOut.size() >= 4096 || last) {
        if (m_peaks != INVALID_HANDLE_VALUE && !m_peakOut.empty()) {
            DWORD done = 0;
            WriteFile(m_peaks, m_peakOut.data(), static_cast<DWORD>(m_peakOut.size() * sizeof(MtPeakItem)), &done,
                      nullptr);
        }
        m_peakOut.clear();
    }
}

void TakeFile::Finish()
{
    // Both handles are reset at the end, so a second call, such as the destructor's after an
    // explicit Finish, does nothing.
    if (m_data == INVALID_HANDLE_VALUE && m_peaks == INVALID_HANDLE_VALUE)
        return;
    // Peaks are whole only for the frames that were written.
    if (m_failed) {
        m_peakOut.clear();
        m_blockFill = 0;
    }
    FlushPeaks(true);
    if (m_peaks != INVALID_HANDLE_VALUE && !m_peakOut.empty()) {
        DWORD done = 0;
        WriteFile(m_peaks, m_peakOut.data(), static_cast<DWORD>(m_peakOut.size() * sizeof(MtPeakItem)), &done, nullptr);
    }
    m_peakOut.clear();
    // Done while the handles are still open, because the copy reads through the handle and a
    // removed file is gone once its last handle closes.
    KeepReachable(m_data, &m_dataPath);
    KeepReachable(m_peaks, &m_peakPath);
    if (m_data != INVALID_HANDLE_VALUE)
        CloseHandle(m_data);
    if (m_peaks != INVALID_HANDLE_VALUE)
        CloseHandle(m_peaks);
    m_data = m_peaks = INVALID_HANDLE_VALUE;
}

void TakeFile::Discard()
{
    if (m_data != INVALID_HANDLE_VALUE)
        CloseHandle(m_data);
    if (m_peaks != INVALID_HANDLE_VALUE)
        CloseHandle(m_peaks);
    m_data = m_peaks = INVALID_HANDLE_VALUE;
    // Deletes whichever files have names so far; Create relies on this when a later step throws.
    if (!m_dataPath.empty())
        DeleteFileA(m_dataPath.c_str());
    if (!m_peakPath.empty())
        DeleteFileA(m_peakPath.c_str());
    m_dataPath.clear();
    m_peakPath.clear();
    m_frames = 0;
}
