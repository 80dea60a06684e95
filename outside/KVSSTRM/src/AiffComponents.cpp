// The AIFF reader and writer components. Frames reach the program interleaved and
// little-endian (8-bit unsigned, as in WAV); a channel table of the file's channel count
// maps file channel i to the program's channel table[i].
#include "AiffFormat.h"
#include "FileHandle.h"
#include "KvSSException.h"
#include "Library.h"

#include <cstring>
#include <new>

namespace {

// Returned by calls that need an open file.
constexpr HRESULT kErrNotOpen = E_UNEXPECTED;

// Reads through a Windows handle, with the size taken once when the object is made. Each read
// names its offset through OVERLAPPED, so it does not depend on where the file pointer stands.
class FileSource : public AiffSource {
public:
    explicit FileSource(HANDLE file) : m_file(file)
    {
        LARGE_INTEGER size{};
        ::GetFileSizeEx(file, &size);
        // If GetFileSizeEx fails, the size stays 0 and ParseAiff refuses the file as damaged.
        m_size = static_cast<uint64_t>(size.QuadPart);
    }
    uint64_t Size() const override { return m_size; }
    void ReadAt(uint64_t offset, void* buffer, size_t bytes) const override
    {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD done = 0;
        // A failed or short read throws, as the AiffSource contract requires.
        if (!::ReadFile(m_file, buffer, static_cast<DWORD>(bytes), &done, &at) || done != bytes)
            throw CKvSSException(kAiffErrDamaged);
    }

private:
    HANDLE m_file;
    uint64_t m_size = 0;
};

// The order of a channel count from the component's parameters; identity when none is set
// or the stored table is not an order of all channels.
std::vector<int> ChannelOrder(InterfaceTag tag, int channels)
{
    // Starts as the identity; only 3 to 6 channels look for a stored table.
    std::vector<int> order(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i)
        order[static_cast<size_t>(i)] = i;
    if (channels < 3 || channels > 6)
        return order;
    char name[32];
    // Names the parameter by the count: "AIFF_ChannelTbl_5" for five channels.
    wsprintfA(name, "AIFF_ChannelTbl_%d", channels);
    std::vector<uint8_t> table;
    // The table is a 4-byte count in host order, then one byte per channel, and must be at least
    // 36 bytes long.
    if (!ReadBinaryParam(tag, name, &table) || table.size() < 36)
        return order;
    uint32_t count = 0;
    memcpy(&count, table.data(), 4);
    if (count != static_cast<uint32_t>(channels))
        return order;
    std::vector<bool> seen(static_cast<size_t>(channels), false);
    // Each entry must be below the count and used once: {2,0,1} is taken for 3 channels, while
    // {0,0,1} falls back to the identity.
    for (int i = 0; i < channels; ++i) {
        const int to = table[4 + static_cast<size_t>(i)];
        if (to >= channels || seen[static_cast<size_t>(to)])
            return order;
        seen[static_cast<size_t>(to)] = true;
    }
    for (int i = 0; i < channels; ++i)
        order[static_cast<size_t>(i)] = table[4 + static_cast<size_t>(i)];
    return order;
}

// One sample between the file's coding and the program's little-endian one.
void ConvertSample(const uint8_t* from, uint8_t* to, int bytes, bool swap, bool flipSign8)
{
    // When swap is set the bytes are reversed, turning big-endian into little-endian and back.
    for (int b = 0; b < bytes; ++b)
        to[b] = swap ? from[bytes - 1 - b] : from[b];
    // Flipping the top bit turns AIFF's signed 8-bit samples into WAV's unsigned ones and back:
    // 0x80 (−128) becomes 0x00, and 0 becomes 0x80.
    if (flipSign8 && bytes == 1)
        to[0] ^= 0x80;
}

// The base shared by reader and writer: the tag, a reference count starting at 1, the file handle,
// the format and the channel order. A handle still open is closed when the object is destroyed.
class AiffComponent : public IStrmComponent {
public:
    explicit AiffComponent(InterfaceTag tag) : m_tag(tag) {}
    virtual ~AiffComponent()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_file);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = ::InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(InterfaceTag tag, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (tag == m_tag) {
            AddRef();
            *object = static_cast<IStrmComponent*>(this);
            return S_OK;
        }
        // The default-parameters interface comes from the component's tag and gets a reference for
        // the caller.
        if (tag == kTagDefaultParams) {
            IStrmDefaultParams* params = DefaultParamsOf(m_tag);
            params->AddRef();
            *object = params;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    InterfaceTag STDMETHODCALLTYPE GetTag() override { return m_tag; }
    HRESULT STDMETHODCALLTYPE GetFormat(StrmFormat* format) override
    {
        if (!format)
            return E_POINTER;
        if (m_file == INVALID_HANDLE_VALUE)
            return kErrNotOpen;
        *format = m_format;
        return S_OK;
    }

protected:
    InterfaceTag m_tag;
    LONG m_refs = 1;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    StrmFormat m_format{};
    std::vector<int> m_order;
};

// Open parses the header; each Read then takes frames in sequence from m_next onward.
class AiffReader : public AiffComponent {
public:
    AiffReader() : AiffComponent(kTagAiffReader) {}
    HRESULT STDMETHODCALLTYPE Open(const char* path, const StrmFormat*) override
    {
        if (!path)
            return E_POINTER;
        // A second Open before Close is refused.
        if (m_file != INVALID_HANDLE_VALUE)
            return E_UNEXPECTED;
        HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(::GetLastError());
        try {
            // A header that fails to parse closes the handle and returns the exception's code,
            // leaving the reader closed.
            ParseAiff(FileSource(file), &m_description);
        } catch (const CKvSSException& e) {
            ::CloseHandle(file);
            return e.m_hr;
        }
        m_file = file;
        const AiffFormat& f = m_description.format;
        // The last field is 1 for float coding and 0 otherwise.
        m_format = {f.rate, f.channels, f.containerBits, f.validBits,
                    static_cast<uint16_t>(f.coding == AiffCoding::FloatBE ? 1 : 0)};
        m_order = ChannelOrder(m_tag, f.channels);
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLength(uint64_t* frames) override
    {
        if (!frames)
            return E_POINTER;
        if (m_file == INVALID_HANDLE_VALUE)
            return kErrNotOpen;
        *frames = m_description.frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, uint32_t* frames) override
    {
        if (!buffer || !frames)
            return E_POINTER;
        if (m_file == INVALID_HANDLE_VALUE)
            return kErrNotOpen;
        const AiffFormat& f = m_description.format;
        const uint64_t left = m_description.frames - m_next;
        // At most the frames left: at the end, Read returns S_OK with 0 frames.
        const uint32_t count = static_cast<uint32_t>(left < *frames ? left : *frames);
        const int bytes = f.containerBits / 8;
        const size_t block = f.BlockAlign();
        // Frame n lies at dataOffset + n × block: frame 10 with 4-byte frames starts 40 bytes in.
        std::vector<uint8_t> raw(block * count);
        try {
            if (count)
                FileSource(m_file).ReadAt(m_description.dataOffset + m_next * block, raw.data(), raw.size());
        } catch (const CKvSSException& e) {
            *frames = 0;
            return e.m_hr;
        }
        // Everything but "sowt" is big-endian, float included, so each sample is swapped as a
        // whole; the sign flip touches only 1-byte samples.
        const bool swap = f.coding != AiffCoding::PcmLE;
        auto* out = static_cast<uint8_t*>(buffer);
        // The sample of file channel ch goes to program channel m_order[ch] within the same frame.
        for (uint32_t frame = 0; frame < count; ++frame)
            for (int ch = 0; ch < f.channels; ++ch)
                ConvertSample(&raw[frame * block + static_cast<size_t>(ch) * bytes],
                              out + frame * block + static_cast<size_t>(m_order[static_cast<size_t>(ch)]) * bytes,
                              bytes, swap, true);
        m_next += count;
        *frames = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        return S_OK;
    }

private:
    AiffDescription m_description;
    uint64_t m_next = 0;
};

// Open writes a head laid out for 0 frames, Write appends converted frames after it, and Close
// adds the pad byte and writes the head again with the final count.
class AiffWriter : public AiffComponent {
public:
    AiffWriter() : AiffComponent(kTagAiffWriter) {}
    HRESULT STDMETHODCALLTYPE Open(const char* path, const StrmFormat* format) override
    {
        if (!path || !format)
            return E_POINTER;
        if (m_file != INVALID_HANDLE_VALUE)
            return E_UNEXPECTED;
        const uint16_t bits = format->bits;
        // Only integer samples are taken; validBits 20 is kept only in a 24-bit container, else it
        // equals the container.
        if (format->isFloat || format->channels == 0 || format->channels > kAiffMaxChannels || format->rate == 0 ||
            (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return kAiffErrNotSupported;
        // Starts from an empty description, so no texts, markers, loop or kept chunks are written.
        m_description = AiffDescription{};
        AiffFormat& f = m_description.format;
        f.channels = format->channels;
        f.rate = format->rate;
        f.containerBits = bits;
        f.validBits = format->validBits == 20 && bits == 24 ? 20 : bits;
        HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(::GetLastError());
        m_file = file;
        m_format = *format;
        m_order = ChannelOrder(m_tag, f.channels);
        m_written = 0;
        // The header's size does not change with the count: it is written again at Close.
        HRESULT hr = WriteHead();
        // On failure the handle is closed, so Open may be called again.
        if (FAILED(hr))
            Abandon();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetLength(uint64_t* frames) override
    {
        if (!frames)
            return E_POINTER;
        *frames = m_written;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, uint32_t frames) override
    {
        // A null buffer is allowed with zero frames.
        if (!buffer && frames)
            return E_POINTER;
        if (m_file == INVALID_HANDLE_VALUE)
            return kErrNotOpen;
        const AiffFormat& f = m_description.format;
        const int bytes = f.containerBits / 8;
        const size_t block = f.BlockAlign();
        // Caps the sound below 4 GB: with 4-byte frames, at most 1073741820 frames.
        if ((m_written + frames) * block > 0xFFFFFFF0ull)
            return kAiffErrSizeLimit;
        std::vector<uint8_t> raw(block * frames);
        const auto* in = static_cast<const uint8_t*>(buffer);
        for (uint32_t frame = 0; frame < frames; ++frame)
            for (int ch = 0; ch < f.channels; ++ch)
                ConvertSample(in + frame * block + static_cast<size_t>(m_order[static_cast<size_t>(ch)]) * bytes,
                              &raw[frame * block + static_cast<size_t>(ch) * bytes], bytes, true, true);
        if (!WriteWhole(m_file, raw.data(), static_cast<DWORD>(raw.size())))
            return HRESULT_FROM_WIN32(::GetLastError());
        // Frames count only once their whole write has succeeded.
        m_written += frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        // Close on a closed writer does nothing and returns S_FALSE.
        if (m_file == INVALID_HANDLE_VALUE)
            return S_FALSE;
        // The final count goes into the description before the layout is made, so COMM and the
        // sizes match the sound.
        m_description.frames = m_written;
        HRESULT hr = S_OK;
        try {
            AiffLayout layout = LayoutAiff(m_description);
            // The file is whole only when its tail and its final head are both written.
            if (!layout.tail.empty() && !WriteWhole(m_file, layout.tail.data(), static_cast<DWORD>(layout.tail.size())))
                hr = HRESULT_FROM_WIN32(::GetLastError());
            ::SetFilePointer(m_file, 0, nullptr, FILE_BEGIN);
            // The head is written over the one from Open only when the tail was written. The
            // handle is closed in every case.
            if (SUCCEEDED(hr) && !WriteWhole(m_file, layout.head.data(), static_cast<DWORD>(layout.head.size())))
                hr = HRESULT_FROM_WIN32(::GetLastError());
        } catch (const CKvSSException& e) {
            hr = e.m_hr;
        }
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        return hr;
    }

private:
    // Lays out the head for the current count and writes it at the file pointer, turning an
    // exception into its code.
    HRESULT WriteHead()
    {
        try {
            AiffLayout layout = LayoutAiff(m_description);
            if (!WriteWhole(m_file, layout.head.data(), static_cast<DWORD>(layout.head.size())))
                return HRESULT_FROM_WIN32(::GetLastError());
        } catch (const CKvSSException& e) {
            return e.m_hr;
        }
        return S_OK;
    }
    void Abandon()
    {
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    AiffDescription m_description;
    uint64_t m_written = 0;
};

} // namespace

HRESULT WINAPI CreateAiffReader(DWORD tagLow, DWORD tagHigh, ITaggedObject** component)
{
    // Creates an AiffReader through CreateTagged under the reader's tag.
    return CreateTagged<AiffReader>(tagLow, tagHigh, kTagAiffReader, component);
}

HRESULT WINAPI CreateAiffWriter(DWORD tagLow, DWORD tagHigh, ITaggedObject** component)
{
    return CreateTagged<AiffWriter>(tagLow, tagHigh, kTagAiffWriter, component);
}
