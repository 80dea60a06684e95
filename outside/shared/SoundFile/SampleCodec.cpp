/*
 * Converts samples between a file's stored format and the engine's storage forms through the pcm
 * codec, and turns storage frames into per-block minimum and maximum records. TrackFile writes
 * storage frames to a temporary data file as they come, and Close then writes the collected peaks
 * to a second temporary file. Both files are deleted on destruction unless Keep was called.
 * FioProgress reports a long call to an owner window and throws when the receiver cancels.
 * SafeSave writes into a temporary file beside the target and renames it over the target on
 * Commit.
 */
#include "SampleCodec.h"

#include "FileHandle.h"
#include "KvSSException.h"
#include "PcmCodec.h"
#include "TempFilePaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline int16_t Int16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Float codings are chosen before the container size is looked at. A 24-bit container with 20
// valid bits is read as 20-bit samples. Any container other than 8, 16 or 24 bits is treated as
// 32-bit.
pcm::Form FileForm(const StoredFormat& f)
{
    using pcm::Form;
    const bool be = f.coding == Coding::PcmBE || f.coding == Coding::FloatBE;
    if (f.coding == Coding::FloatLE || f.coding == Coding::FloatBE)
        return be ? Form::F32BE : Form::F32;
    switch (f.containerBits) {
    case 8:
        return f.signed8 ? Form::S8 : Form::U8;
    case 16:
        return be ? Form::S16BE : Form::S16;
    case 24:
        return f.validBits == 20 ? (be ? Form::S20BE : Form::S20) : (be ? Form::S24BE : Form::S24);
    default:
        return be ? Form::S32BE : Form::S32;
    }
}

pcm::Form StorageForm(Storage s)
{
    return s == Storage::U8 ? pcm::Form::U8 : s == Storage::S16 ? pcm::Form::S16 : pcm::Form::F32;
}

constexpr size_t kChunkSamples = 4096;

// Integer samples narrowed into a file are rounded (through float), not cut to their high bits.
void ConvertForFile(pcm::Form from, const uint8_t* in, size_t samples, pcm::Form to, uint8_t* out)
{
    // Widening, or any conversion to or from float, goes straight through Requantise. Narrowing
    // integers, such as 24 to 16 bits, is decoded to float and encoded again in chunks of 4096
    // samples, so the result is rounded.
    if (pcm::IsFloat(from) || pcm::IsFloat(to) || pcm::BitsOf(to) >= pcm::BitsOf(from)) {
        pcm::Requantise(from, in, samples, to, out);
        return;
    }
    float chunk[kChunkSamples];
    for (size_t done = 0; done < samples; done += kChunkSamples) {
        const size_t n = std::min(kChunkSamples, samples - done);
        pcm::Decode(from, in + done * pcm::BytesOf(from), n, chunk);
        pcm::Encode(chunk, n, to, out + done * pcm::BytesOf(to));
    }
}

} // namespace

void DecodeFrames(const StoredFormat& f, const uint8_t* in, size_t frames, Storage to, uint8_t* const* outs, int perOut)
{
    const int channels = f.channels;
    const pcm::Form from = FileForm(f), form = StorageForm(to);
    // When one output takes every channel, its layout equals the file's interleaving, so a single
    // conversion into outs[0] does the whole job.
    if (perOut == channels) {
        pcm::Requantise(from, in, frames * size_t(channels), form, outs[0]);
        return;
    }
    // Whole frames into one interleaved chunk, then each channel to its place.
    const size_t inFrame = pcm::BytesOf(from) * size_t(channels), ob = pcm::BytesOf(form);
    // Six channels give 682 frames a chunk; more channels than 4096 still give one frame, so the
    // loop always advances.
    const size_t chunkFrames = std::max<size_t>(1, kChunkSamples / size_t(channels));
    std::vector<uint8_t> chunk(chunkFrames * size_t(channels) * ob);
    for (size_t done = 0; done < frames; done += chunkFrames) {
        const size_t n = std::min(chunkFrames, frames - done);
        pcm::Requantise(from, in + done * inFrame, n * size_t(channels), form, chunk.data());
        for (int c = 0; c < channels; ++c) {
            // With 4 channels and perOut 2, channel 3 goes to outs[1] at slot 1. Its frame i lands
            // at ((done + i) * 2 + 1) * ob.
            uint8_t* dst = outs[c / perOut] + (done * size_t(perOut) + size_t(c % perOut)) * ob;
            const uint8_t* src = chunk.data() + size_t(c) * ob;
            for (size_t i = 0; i < n; ++i)
                std::memcpy(dst + i * size_t(perOut) * ob, src + i * size_t(channels) * ob, ob);
        }
    }
}

void EncodeFrames(const StoredFormat& f, Storage from, const uint8_t* in, size_t frames, uint8_t* out)
{
    ConvertForFile(StorageForm(from), in, frames * f.channels, FileForm(f), out);
}

PeakAccumulator::PeakAccumulator(WORD bits, int channels)
    : m_bits(bits), m_storage(StorageOfBits(bits)), m_channels(channels), m_low(channels), m_high(channels)
{
}

int32_t PeakAccumulator::Value(const uint8_t* p) const
{
    switch (m_storage) {
    case Storage::U8:
        // Unsigned bytes are centred on 128, giving -128 to 127.
        return int32_t(*p) - 128;
    case Storage::S16:
        return Int16(p);
    default: {
        float x;
        std::memcpy(&x, p, 4);
        // A NaN would compare false with every bound below, so it counts as silence.
        if (std::isnan(x))
            return 0;
        if (m_bits == 20 || m_bits == 24) {
            // 20- and 24-bit items are measured on their own scale and clamped, so 1.0 at 24 bits
            // gives floor(8388608), clamped to 8388607.
            const double full = m_bits == 20 ? 524288.0 : 8388608.0;
            return static_cast<int32_t>(std::max(-full, std::min(full - 1, std::floor(x * full))));
        }
        // Any other float item, such as 32 bits, is measured on the 16-bit scale and cut toward
        // zero.
        if (x > 1.0f)
            return 32767;
        if (x < -1.0f)
            return -32768;
        return static_cast<int32_t>(x * 32767.0);
    }
    }
}

void PeakAccumulator::Add(const uint8_t* storage, size_t frames)
{
    const int sb = StorageBytes(m_storage);
    const size_t frameBytes = static_cast<size_t>(sb) * m_channels;
    size_t i = 0;
    while (i < frames) {
        // A block can be spread over several Add calls; take fills at most the rest of the current
        // block.
        const size_t take = std::min(frames - i, kBlock - m_fill);
        for (int c = 0; c < m_channels; ++c) {
            const uint8_t* p = storage + i * frameBytes + c * sb;
            // An empty block starts from the extreme values, so its first sample sets both low and
            // high.
            int32_t low = m_fill ? m_low[c] : INT32_MAX;
            int32_t high = m_fill ? m_high[c] : INT32_MIN;
            if (m_storage == Storage::S16) {
                for (size_t k = 0; k < take; ++k, p += frameBytes) {
                    int16_t v;
                    std::memcpy(&v, p, 2);
                    low = std::min<int32_t>(low, v);
                    high = std::max<int32_t>(high, v);
                }
            } else {
                for (size_t k = 0; k < take; ++k, p += frameBytes) {
                    const int32_t v = Value(p);
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            }
            m_low[c] = low;
            m_high[c] = high;
        }
        m_fill += take;
        i += take;
        // Each full block is written out at once, and the next block starts empty.
        if (m_fill == kBlock)
            Finish();
    }
}

// For each block, Finish appends channel 0's low and high, then channel 1's, and so on. When no
// frames are pending it adds nothing, so calling it again is harmless.
void PeakAccumulator::Finish()
{
    if (m_fill == 0)
        return;
    for (int c = 0; c < m_channels; ++c) {
        m_records.push_back(m_low[c]);
        m_records.push_back(m_high[c]);
    }
    m_fill = 0;
}

namespace {

HANDLE CreateTempFile(std::string* name)
{
    TempFilePaths temp;
    const char* made = temp.MakeTempFileName();
    // The path comes from TempFilePaths and is opened for writing. When the open fails, the name
    // is deleted before the exception is thrown.
    if (!made || !*made)
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
    *name = made;
    HANDLE h = CreateFileA(made, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        DeleteFileA(made);
        throw CKvSSException(HRESULT_FROM_WIN32(e));
    }
    return h;
}

void WriteAll(HANDLE h, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes) {
        // Writes at most 1 GiB at a time, so each count fits the DWORD that WriteWhole takes.
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes, 1u << 30));
        // A write cut short succeeds without an error of its own: the thread's last error is
        // some earlier call's then, never the full disk's.
        if (!WriteWhole(h, p, ask))
            throw CKvSSException(LastErrorCode());
        p += ask;
        bytes -= ask;
    }
}

} // namespace

TrackFile::TrackFile(WORD bits, int channels)
    : m_peaks(bits, channels), m_frameBytes(StorageBytes(StorageOfBits(bits)) * channels)
{
    // A failed open throws from the constructor, so no TrackFile is left behind without a data
    // file.
    m_data = CreateTempFile(&m_dataName);
}

TrackFile::~TrackFile()
{
    if (m_data != INVALID_HANDLE_VALUE)
        CloseHandle(m_data);
    if (!m_keep) {
        if (!m_dataName.empty())
            DeleteFileA(m_dataName.c_str());
        if (!m_peakName.empty())
            DeleteFileA(m_peakName.c_str());
    }
}

void TrackFile::WriteData(const uint8_t* storage, size_t frames)
{
    WriteAll(m_data, storage, frames * m_frameBytes);
}

void TrackFile::Close()
{
    // m_data is marked closed before the peak file is made, so the destructor does not close it
    // again. m_peakName is already set when the peak write throws, so the destructor still deletes
    // that file.
    CloseHandle(m_data);
    m_data = INVALID_HANDLE_VALUE;
    m_peaks.Finish();
    HANDLE peaks = CreateTempFile(&m_peakName);
    try {
        WriteAll(peaks, m_peaks.Records().data(), m_peaks.Records().size() * 4);
    } catch (...) {
        CloseHandle(peaks);
        throw;
    }
    CloseHandle(peaks);
}

FioProgress::FioProgress(HWND owner, const char* text, bool openNow)
    : m_owner(owner && IsWindow(owner) ? owner : nullptr)
{
    std::memset(&m_record, 0, sizeof m_record);
    if (text)
        lstrcpynA(m_record.text, text, sizeof m_record.text);
    if (openNow)
        Open();
}

void FioProgress::Open()
{
    // m_opened makes Open work once only: after Finish, Open does not open the report again.
    if (!m_owner || m_opened)
        return;
    m_opened = true;
    SendMessageA(m_owner, WM_USER + 10, 1, reinterpret_cast<LPARAM>(&m_record));
    m_open = true;
}

FioProgress::~FioProgress()
{
    // Still open here means Finish was never reached, for example after an exception, so the end
    // is reported with closeValue 0.
    if (m_open) {
        m_record.closeValue = 0;
        SendMessageA(m_owner, WM_USER + 10, 6, reinterpret_cast<LPARAM>(&m_record));
    }
}

void FioProgress::Step(uint64_t done, uint64_t total)
{
    if (!m_open)
        return;
    // The percentage is capped at 100 and is 0 for a zero total; 3 of 8 gives 37. A message is
    // sent only when the percentage changes.
    const LONG percent = total ? static_cast<LONG>(std::min<uint64_t>(100, done * 100 / total)) : 0;
    if (percent != m_last) {
        m_last = percent;
        m_record.value = percent;
        SendMessageA(m_owner, WM_USER + 10, 2, reinterpret_cast<LPARAM>(&m_record));
    }
    // The cancel flag is checked on every step, even when no message was sent.
    if (m_record.cancel)
        throw CKvSSException(kErrCancelled);
}

void FioProgress::Finish()
{
    if (!m_open)
        return;
    m_open = false;
    m_record.value = 100;
    m_record.closeValue = 100;
    SendMessageA(m_owner, WM_USER + 10, 4, reinterpret_cast<LPARAM>(&m_record));
}

SafeSave::SafeSave(const char* target) : m_target(target ? target : "")
{
    char full[MAX_PATH];
    char* namePart = nullptr;
    // namePart is null when the path names a folder, for example one ending in a backslash, and
    // such a target is rejected.
    if (m_target.empty() || !GetFullPathNameA(m_target.c_str(), MAX_PATH, full, &namePart) || !namePart)
        throw CKvSSException(HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    m_target = full;
    const std::string folder(full, namePart);
    char temp[MAX_PATH];
    // GetTempFileNameA creates the "NY" file in the target's own folder, so the rename in Commit
    // stays on one volume.
    if (!GetTempFileNameA(folder.c_str(), "NY", 0, temp))
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
    m_temp = temp;
    m_file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        DeleteFileA(temp);
        throw CKvSSException(HRESULT_FROM_WIN32(e));
    }
}

SafeSave::~SafeSave()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    // Without a Commit, the temporary file is removed and the target is left as it was.
    if (!m_done)
        DeleteFileA(m_temp.c_str());
}

void SafeSave::Write(const void* data, size_t bytes)
{
    WriteAll(m_file, data, bytes);
}

void SafeSave::Commit()
{
    // The data is flushed to disk before the rename, so the new name never points at unwritten
    // bytes.
    if (!FlushFileBuffers(m_file))
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    // One rename over the old file: it is either wholly old or wholly new.
    if (!MoveFileExA(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw CKvSSException(HRESULT_FROM_WIN32(GetLastError()));
    m_done = true;
}
