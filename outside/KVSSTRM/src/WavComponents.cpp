// The WAV reader ("KSWAVR  ") and writer ("KSWAVW  ") components. Frames pass as they lie in
// the file: interleaved, little-endian, 8-bit unsigned.
#include "FileHandle.h"
#include "KvSSException.h"
#include "Library.h"
#include "SoundFile.h"

#include <algorithm>
#include <memory>

namespace {

template <InterfaceTag kTag>
class WavComponent : public TaggedObject<IStrmComponent, kTag> {
public:
    // Answers E_UNEXPECTED until Open has succeeded; the reader fills m_format from the file and
    // the writer copies the caller's format.
    HRESULT STDMETHODCALLTYPE GetFormat(StrmFormat* format) override
    {
        if (!format)
            return E_POINTER;
        if (!m_open)
            return E_UNEXPECTED;
        *format = m_format;
        return S_OK;
    }

protected:
    // Set only at the end of a successful Open and cleared by Close.
    bool m_open = false;
    StrmFormat m_format{};
};

class WavReader : public WavComponent<kTagWavReader> {
public:
    HRESULT STDMETHODCALLTYPE Open(const char* path, const StrmFormat*) override
    {
        if (!path)
            return E_POINTER;
        if (m_open)
            return E_UNEXPECTED;
        try {
            // The file stays in a local until its format is accepted: on an unsupported coding or
            // a thrown error the unique_ptr closes it and the component stays closed.
            auto file = std::make_unique<InFile>(path);
            ReadWav(*file, &m_sound);
            const StoredFormat& f = m_sound.format;
            if (f.coding != Coding::PcmLE && f.coding != Coding::FloatLE)
                return kErrNotSupported;
            // The last field is 1 for float data and 0 for integer PCM; container and valid bits
            // pass through as stored.
            m_format = {f.rate, f.channels, f.containerBits, f.validBits, uint16_t(f.coding == Coding::FloatLE)};
            m_file = std::move(file);
        } catch (const CKvSSException& e) {
            return e.m_hr;
        }
        m_open = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLength(uint64_t* frames) override
    {
        if (!frames)
            return E_POINTER;
        if (!m_open)
            return E_UNEXPECTED;
        *frames = m_sound.frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, uint32_t* frames) override
    {
        if (!buffer || !frames)
            return E_POINTER;
        if (!m_open)
            return E_UNEXPECTED;
        // Clamps the request to the frames left. Example: 1000 frames in the file, 900 already
        // read and 256 asked gives n = 100; at the end n is 0 and nothing is read.
        const uint32_t n = uint32_t(std::min<uint64_t>(*frames, m_sound.frames - m_next));
        const size_t bytes = size_t(n) * m_sound.format.BlockAlign();
        *frames = 0;
        // *frames was zeroed first, so a failed read reports no frames and leaves m_next
        // unchanged. The offset is the data start plus whole blocks already read.
        try {
            m_file->ReadAt(m_sound.dataOffset + m_next * m_sound.format.BlockAlign(), buffer, bytes);
        } catch (const CKvSSException& e) {
            return e.m_hr;
        }
        m_next += n;
        *frames = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        // Releasing the unique_ptr closes the file; a second Close only resets an empty pointer.
        m_file.reset();
        m_open = false;
        return S_OK;
    }

private:
    std::unique_ptr<InFile> m_file;
    SoundFile m_sound;
    uint64_t m_next = 0;
};

class WavWriter : public WavComponent<kTagWavWriter> {
public:
    ~WavWriter() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_file);
    }
    HRESULT STDMETHODCALLTYPE Open(const char* path, const StrmFormat* format) override
    {
        if (!path || !format)
            return E_POINTER;
        if (m_open)
            return E_UNEXPECTED;
        // Float must be 32-bit, PCM 8, 16, 24 or 32 bits; zero channels, zero rate or more than
        // kMaxChannels channels are refused.
        const uint16_t bits = format->bits;
        if (!format->channels || format->channels > kMaxChannels || !format->rate ||
            (format->isFloat ? bits != 32 : bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return kErrNotSupported;
        m_sound = SoundFile();
        // Valid bits of 20 are passed only with a 24-bit container; any other request passes the
        // container size.
        m_sound.format = FormatForWrite(kTypeWav, format->channels, format->rate,
                                        format->validBits == 20 && bits == 24 ? 20 : bits,
                                        format->isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM, 0, false);
        // With no sharing and CREATE_ALWAYS, an existing file is truncated and no other handle can
        // open it while writing.
        m_file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(::GetLastError());
        // Until Close sets the sizes, the header claims all a WAV can hold: a writer stopped
        // on the way (a crash, a kill) leaves a file whose readers take the frames that are
        // there.
        std::vector<uint8_t> head = LayoutWav(m_sound).head;
        // Close compares the final head, with real sizes, against this size so that it lands
        // exactly over this one.
        m_head = head.size();
        // Bytes 4 to 7 are the RIFF chunk size; they and the head's last four bytes are set to all
        // ones.
        std::fill(head.begin() + 4, head.begin() + 8, uint8_t(0xFF));
        std::fill(head.end() - 4, head.end(), uint8_t(0xFF));
        HRESULT hr = Put(head);
        if (FAILED(hr))
            return hr;
        m_format = *format;
        m_open = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLength(uint64_t* frames) override
    {
        if (!frames)
            return E_POINTER;
        *frames = m_sound.frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, uint32_t frames) override
    {
        // A null buffer is accepted only with zero frames, which writes nothing.
        if (!buffer && frames)
            return E_POINTER;
        if (!m_open)
            return E_UNEXPECTED;
        const uint64_t bytes = uint64_t(frames) * m_sound.format.BlockAlign();
        // Keeps head plus data under 0xFFFFFFF0 bytes, inside the 32-bit sizes of a RIFF file;
        // this also keeps bytes within a DWORD. Example: 4-byte blocks and a 44-byte head allow at
        // most 1,073,741,809 frames.
        if ((m_sound.frames + frames) * m_sound.format.BlockAlign() + m_head > 0xFFFFFFF0ull)
            return kErrSizeLimit;
        if (!WriteWhole(m_file, buffer, DWORD(bytes)))
            return HRESULT_FROM_WIN32(::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT);
        m_sound.frames += frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!m_open)
            return S_FALSE;
        // Cleared first, so a second Close returns S_FALSE even when finishing the file failed.
        m_open = false;
        HRESULT hr = S_OK;
        try {
            const WriteLayout layout = LayoutWav(m_sound);
            // The tail goes after the data at the current position; the pointer then returns to 0
            // and the head is rewritten with real sizes. A head of a different size would
            // overwrite data, so that case gives E_FAIL.
            hr = Put(layout.tail);
            LARGE_INTEGER start{};
            if (SUCCEEDED(hr) && layout.head.size() == m_head && ::SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN))
                hr = Put(layout.head);
            else if (SUCCEEDED(hr))
                hr = E_FAIL;
        } catch (const CKvSSException& e) {
            hr = e.m_hr;
        }
        // The handle is closed whatever happened before; the earlier error, if any, is the one
        // returned.
        if (!::CloseHandle(m_file) && SUCCEEDED(hr))
            hr = HRESULT_FROM_WIN32(::GetLastError());
        m_file = INVALID_HANDLE_VALUE;
        return hr;
    }

private:
    HRESULT Put(const std::vector<uint8_t>& bytes)
    {
        // An empty vector writes nothing and succeeds.
        if (!bytes.empty() && !WriteWhole(m_file, bytes.data(), DWORD(bytes.size())))
            return HRESULT_FROM_WIN32(::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT);
        return S_OK;
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    SoundFile m_sound;
    size_t m_head = 0;
};

} // namespace

HRESULT WINAPI CreateWavReader(DWORD tagLow, DWORD tagHigh, ITaggedObject** component)
{
    return CreateTagged<WavReader>(tagLow, tagHigh, kTagWavReader, component);
}

HRESULT WINAPI CreateWavWriter(DWORD tagLow, DWORD tagHigh, ITaggedObject** component)
{
    return CreateTagged<WavWriter>(tagLow, tagHigh, kTagWavWriter, component);
}
