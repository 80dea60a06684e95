/*
 * Helpers for the file module's tests: Bytes appends little- and big-endian fields and padded RIFF
 * chunks, which BuildWav uses to assemble a WAV from a WavSpec. Fio loads the module and creates
 * its interface through the class factory. Convert calls ConvertToTrackFiles, then
 * GetCompletionResult, and copies the global-memory outputs into a Converted before freeing them.
 * Engine loads the multitrack library and turns each track file into a clip on its own track, so
 * that WriteEngine can write the set back through the module. RunOnHost and HostReading start sox
 * or ffmpeg on the host under Wine and read back their 32-bit float output.
 */
#include "FioKit.h"

#include "GlobalMemory.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace fiotest {

using kvtest::BinFolder;

Bytes& Bytes::u8(uint8_t v)
{
    b.push_back(v);
    return *this;
}
Bytes& Bytes::u16(uint16_t v)
{
    // Low byte first: 0x1234 becomes 34 12.
    return u8(uint8_t(v)).u8(uint8_t(v >> 8));
}
Bytes& Bytes::u32(uint32_t v)
{
    return u16(uint16_t(v)).u16(uint16_t(v >> 16));
}
Bytes& Bytes::be16(uint16_t v)
{
    // High byte first: 0x1234 becomes 12 34.
    return u8(uint8_t(v >> 8)).u8(uint8_t(v));
}
Bytes& Bytes::be32(uint32_t v)
{
    // 0x01020304 becomes 01 02 03 04.
    return be16(uint16_t(v >> 16)).be16(uint16_t(v));
}
Bytes& Bytes::id(const char* f)
{
    // Copies exactly four bytes and no terminator, so the id must have at least four characters.
    b.insert(b.end(), f, f + 4);
    return *this;
}
Bytes& Bytes::text(const std::string& s, bool zero)
{
    b.insert(b.end(), s.begin(), s.end());
    // The terminating NUL, when added, is part of the bytes and so counts in an enclosing chunk's
    // size.
    if (zero)
        b.push_back(0);
    return *this;
}
Bytes& Bytes::raw(const std::vector<uint8_t>& v)
{
    b.insert(b.end(), v.begin(), v.end());
    return *this;
}
Bytes& Bytes::chunk(const char* f, const Bytes& body, bool bigEndian)
{
    id(f);
    // The size field holds the body's length without the pad byte.
    if (bigEndian)
        be32(uint32_t(body.b.size()));
    else
        u32(uint32_t(body.b.size()));
    raw(body.b);
    // An odd body gets one pad byte so the next chunk starts on an even offset: text "ab" plus its
    // NUL gives size 3 and then a pad byte.
    if (body.b.size() & 1)
        u8(0);
    return *this;
}

std::vector<uint8_t> TestFrames(const WavForm& form, uint16_t channels, size_t frames, unsigned seed)
{
    // Seeded generator, so the same seed always yields the same frames.
    std::mt19937 rng(seed);
    Bytes o;
    // One value per sample, frames * channels in all, in interleaved order.
    for (size_t i = 0; i < frames * channels; ++i) {
        const uint32_t r = rng();
        if (form.tag == 3) {
            // k / 2^23 with |k| < 2^23: exact in a float and in every 24-bit path.
            const int32_t k = int32_t(r % 16777215u) - 8388607;
            const float v = static_cast<float>(k / 8388608.0);
            uint32_t u;
            std::memcpy(&u, &v, 4);
            o.u32(u);
        } else if (form.container == 8) {
            // 8-bit samples keep the low byte of r.
            o.u8(uint8_t(r));
        } else if (form.container == 16) {
            o.u16(uint16_t(r));
        } else if (form.container == 24) {
            uint32_t v = r & 0xFFFFFF;
            // A 20-bit form clears the low four bits, so only 20 bits carry data.
            if (form.valid == 20)
                v &= 0xFFFFF0;
            // Three bytes, low first.
            o.u8(uint8_t(v)).u8(uint8_t(v >> 8)).u8(uint8_t(v >> 16));
        } else {
            // A 32-bit integer container.
            o.u32(r & 0xFFFFFF00u); // 24 significant bits, as a float holds them
        }
    }
    return o.b;
}

WavSpec Pcm16Spec(uint16_t channels, std::vector<uint8_t> data)
{
    WavSpec wav;
    wav.form = {"pcm16", 1, 16, 16, false};
    wav.channels = channels;
    wav.data = std::move(data);
    return wav;
}

Bytes BuildWav(const WavSpec& s)
{
    // Bytes per frame: 16-bit stereo gives 2 * 2 = 4, and the byte rate at 44100 Hz is then
    // 176400.
    const uint16_t align = uint16_t(s.form.container / 8 * s.channels);
    Bytes fmt;
    // An extensible form writes 0xFFFE here; its real tag goes into the extension below.
    fmt.u16(s.form.extensible ? 0xFFFE : s.form.tag).u16(s.channels).u32(s.rate).u32(s.rate * align).u16(align);
    fmt.u16(s.form.container);
    if (s.form.extensible) {
        const uint32_t mask = s.channels == 1 ? 4 : s.channels == 2 ? 3 : 0x3F;
        // Extension size 22 = 2 (valid bits) + 4 (mask) + 16 (the subformat: the tag's two bytes
        // and the 14 that follow).
        fmt.u16(22).u16(s.form.valid).u32(mask).u16(s.form.tag);
        // The remaining 14 bytes of the 16-byte subformat after the tag.
        const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.raw(std::vector<uint8_t>(tail, tail + 14));
    }
    Bytes body;
    // Chunk order: fmt, then optional LIST INFO, DISP, other programs' chunks, cue with adtl,
    // smpl, and data last.
    body.id("WAVE").chunk("fmt ", fmt);
    if (!s.info.empty()) {
        Bytes list;
        list.id("INFO");
        for (const auto& e : s.info)
            list.chunk(e.first.c_str(), Bytes().text(e.second));
        body.chunk("LIST", list);
    }
    if (!s.disp.empty())
        body.chunk("DISP", Bytes().u32(1).text(s.disp));
    for (const auto& e : s.extra)
        body.chunk(e.first.c_str(), Bytes().raw(e.second));
    if (!s.marks.empty()) {
        Bytes cue, adtl;
        cue.u32(uint32_t(s.marks.size()));
        adtl.id("adtl");
        for (size_t i = 0; i < s.marks.size(); ++i) {
            // Cue ids start at 1 and link each cue point with its labl and ltxt.
            const uint32_t id = uint32_t(i + 1);
            // Cue point: id, position, the "data" chunk id, chunk start 0, block start 0, sample
            // offset.
            cue.u32(id).u32(s.marks[i].start).id("data").u32(0).u32(0).u32(s.marks[i].start);
            adtl.chunk("labl", Bytes().u32(id).text(s.marks[i].name));
            if (s.marks[i].length)
                adtl.chunk("ltxt", Bytes().u32(id).u32(s.marks[i].length).id("rgn ").u32(0).u32(0));
        }
        body.chunk("cue ", cue).chunk("LIST", adtl);
    }
    if (s.loop) {
        Bytes smpl;
        // The third field is the sample period in nanoseconds: 1000000000 / 44100 = 22675; the
        // eighth, 1, is the number of loops that follow.
        smpl.u32(0).u32(0).u32(1000000000u / s.rate).u32(60).u32(0).u32(0).u32(0).u32(1).u32(0);
        // The one loop: cue id 0, type 0, start, end, fraction 0, play count 0.
        smpl.u32(0).u32(0).u32(s.loopStart).u32(s.loopEnd).u32(0).u32(0);
        body.chunk("smpl", smpl);
    }
    body.chunk("data", Bytes().raw(s.data));
    // The RIFF size counts the "WAVE" id and every chunk with its pads.
    return Bytes().chunk("RIFF", body);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Success needs every byte written and fclose to succeed, because fclose flushes what is still
    // buffered.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A missing file gives the same empty result as an empty file.
    if (!f)
        return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

std::vector<float> StorageFloats(const std::vector<uint8_t>& data, WORD bits)
{
    std::vector<float> out;
    if (bits == 8) {
        for (uint8_t v : data)
            out.push_back((int(v) - 128) / 128.0f);
    } else if (bits == 16) {
        // A trailing odd byte is ignored.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            out.push_back(int16_t(data[i] | data[i + 1] << 8) / 32768.0f);
    } else {
        // Any other width is read as 32-bit floats in native byte order; a tail shorter than 4
        // bytes is dropped.
        out.resize(data.size() / 4);
        std::memcpy(out.data(), data.data(), out.size() * 4);
    }
    return out;
}

std::vector<uint8_t> RiffChunk(const std::vector<uint8_t>& f, const char* fourcc)
{
    // Skips the RIFF header: id, size and form type, 12 bytes.
    size_t pos = 12;
    while (pos + 8 <= f.size()) {
        uint32_t size;
        std::memcpy(&size, &f[pos + 4], 4);
        if (std::memcmp(&f[pos], fourcc, 4) == 0)
            return std::vector<uint8_t>(f.begin() + pos + 8, f.begin() + std::min(f.size(), pos + 8 + size));
        // Steps over header, body and the pad byte of an odd size.
        pos += 8 + size + (size & 1);
    }
    return {};
}

Fio::Fio()
{
    // When the module does not load, m_fio stays null; the tests check Get() first.
    m_module = LoadLibraryA((BinFolder() + "KvSKsFIO.dll").c_str());
    if (!m_module)
        return;
    using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    // The class object comes straight from the module's export, without any registration.
    if (get && SUCCEEDED(get(CLSID_KvSKsFIO, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        // The result is not checked; m_fio stays null if no instance is made.
        factory->CreateInstance(nullptr, __uuidof(IKvSKsFIO), reinterpret_cast<void**>(&m_fio));
        factory->Release();
    }
}

Fio::~Fio()
{
    if (m_fio)
        m_fio->Release();
}

LRESULT CALLBACK ProgressWindow::Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Only WM_USER + 10 with a nonzero lParam counts as progress; the lParam is the ProgressRecord
    // passed to onStep.
    if (m == WM_USER + 10 && lp) {
        // The pointer stored by the constructor.
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        self->codes.push_back(static_cast<int>(wp));
        // onStep runs only for code 2; the test expects 1, one 2 per block, then 4, so two blocks
        // give 1, 2, 2, 4.
        if (wp == 2 && self->onStep)
            self->onStep(reinterpret_cast<ProgressRecord*>(lp));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

ProgressWindow::ProgressWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FioProgressTest";
    // The result is unchecked: a later window finds the class already registered and still creates
    // its window.
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window that is never shown.
    hwnd = CreateWindowA("FioProgressTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Set after creation; messages sent during creation are not progress codes, so Proc never
    // reads the pointer before this.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ProgressWindow::~ProgressWindow()
{
    DestroyWindow(hwnd);
}

Converted::~Converted()
{
    if (attributes)
        attributes->Release();
}

Converted Convert(IKvSKsFIO* fio, const std::string& path, LONG split, LONG channelLimit, HWND owner)
{
    Converted c;
    char* names = nullptr;
    WORD count = 0;
    void* markers = nullptr;
    void* loop = nullptr;
    c.record.fileType = -1;
    c.hr = fio->ConvertToTrackFiles(owner, path.c_str(), &c.record, &c.attributes, &names, 0, &c.files,
                                    &c.channelsPerFile, &count, &markers, &loop, split, channelLimit);
    // The completion result replaces hr only when the call itself succeeded.
    if (SUCCEEDED(c.hr))
        c.hr = fio->GetCompletionResult();
    if (names) {
        // The block holds 2 * files fixed-width, NUL-terminated names, track file then peaks file:
        // two files give four names.
        for (LONG i = 0; i < 2 * c.files; ++i)
            c.names.push_back(names + i * kFioNameLength);
        // Each global block is freed once its contents are copied.
        GlobalUnlockFree(names);
    }
    if (markers) {
        const FioMarkerRecord* m = static_cast<const FioMarkerRecord*>(markers);
        c.markers.assign(m, m + count);
        GlobalUnlockFree(markers);
    }
    if (loop) {
        c.hasLoop = true;
        // Copies sizeof c.loop bytes from the block.
        std::memcpy(&c.loop, loop, sizeof c.loop);
        GlobalUnlockFree(loop);
    }
    return c;
}

namespace {

template <class Fn>
Fn Export(HMODULE m, WORD ordinal)
{
    // Exports are found by ordinal, not by name.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
}

} // namespace

Engine::Engine(WORD bits, DWORD rate) : m_bits(bits), m_rate(rate)
{
    m_module = LoadLibraryA((BinFolder() + "KsMultiTrack.dll").c_str());
    // With no module or no export, m_set stays null and later calls through it have nothing to
    // use.
    auto create = m_module ? Export<PFN_MtCreateTrackSet>(m_module, kMtOrdCreateTrackSet) : nullptr;
    if (create && SUCCEEDED(create(&m_set))) {
        m_set->SetFormat(bits, rate);
        m_set->SetChannelLimit(6);
    }
}

Engine::~Engine()
{
    if (m_set)
        m_set->Release();
}

HRESULT Engine::AddItemTrack(const MtFileItemRecord& record, const char* data, const char* peaks, LONGLONG start)
{
    IMtItemList* list = nullptr;
    // The export is called without a null check, so the module must have loaded.
    HRESULT hr = Export<PFN_MtCreateItemList>(m_module, kMtOrdCreateItemList)(&list);
    if (FAILED(hr))
        return hr;
    hr = list->AddFileItem(&record, data, peaks, 0);
    IUnknown* item = nullptr;
    if (SUCCEEDED(hr)) {
        // The one item just added is taken back as an IUnknown for the clip's source.
        list->ResetItems(0);
        hr = list->NextItem(&item, nullptr);
    }
    list->Release();
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    IMtClip* clip = nullptr;
    IMtTrack* track = nullptr;
    hr = Export<PFN_MtCreateClip>(m_module, kMtOrdCreateClip)(&clip);
    if (SUCCEEDED(hr)) {
        MtClipFormat format{record.samplesPerSec, record.bitsPerSample, record.channels};
        hr = clip->SetFormat(&format);
        if (SUCCEEDED(hr))
            hr = clip->SetSource(item, 0, -1);
        if (SUCCEEDED(hr))
            hr = m_set->InsertTrack(0, record.channels, &track, -1);
        if (SUCCEEDED(hr))
            hr = track->InsertClip(clip, start, 0, 0);
    }
    if (track)
        track->Release();
    if (clip)
        clip->Release();
    item->Release();
    return hr;
}

HRESULT Engine::AddTracks(const Converted& c)
{
    for (LONG i = 0; i < c.files; ++i) {
        MtFileItemRecord record{};
        // lstrcpynA cuts to the field's size and always ends with a NUL.
        lstrcpynA(record.path, c.names[2 * i].c_str(), sizeof record.path);
        record.channels = static_cast<WORD>(c.channelsPerFile);
        record.bitsPerSample = c.record.bitsPerSample;
        record.samplesPerSec = c.record.samplesPerSec;
        // Names 2i and 2i+1 are the track file and its peaks file.
        HRESULT hr = AddItemTrack(record, c.names[2 * i].c_str(), c.names[2 * i + 1].c_str(), 0);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Engine::AddRawTrack(const std::vector<uint8_t>& storage, WORD channels, LONGLONG start)
{
    // m_files gives each raw file its own name: raw0.raw, raw1.raw and so on.
    const std::string path = m_scratch.File("raw" + std::to_string(m_files++) + ".raw");
    if (!WriteBytes(path, storage))
        return E_FAIL;
    MtFileItemRecord record{};
    lstrcpynA(record.path, path.c_str(), sizeof record.path);
    record.channels = channels;
    record.bitsPerSample = m_bits;
    record.samplesPerSec = m_rate;
    // No peaks file for raw storage.
    return AddItemTrack(record, path.c_str(), nullptr, start);
}

HRESULT WriteEngine(IKvSKsFIO* fio, IMtTrackSet* set, const std::string& path, FileInfoRecord record,
                    const std::vector<FioMarkerRecord>& markers, const FioLoopBlock* loop, IUnknown* attributes,
                    HWND owner)
{
    // The module is set up in this order before writing; the track set and attributes are cleared
    // afterwards so the module holds neither beyond this call.
    fio->SetDocumentPath(path.c_str());
    fio->SetVideoPath(nullptr);
    fio->SetTrackSet(set);
    fio->SetWriteChannels(0, record.writeValue);
    fio->SetWriteAttributes(attributes);
    // With no markers the count is 0.
    HRESULT hr = fio->WriteSoundFile(owner, path.c_str(), nullptr, &record, markers.data(), LONG(markers.size()), 0,
                                     nullptr, loop);
    if (SUCCEEDED(hr))
        hr = fio->GetCompletionResult();
    fio->SetTrackSet(nullptr);
    fio->SetWriteAttributes(nullptr);
    return hr;
}

std::string TestData(const std::string& name)
{
    return BinFolder() + "testdata\\" + name;
}

std::string HostPath(const std::string& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    // Looked up once; only Wine provides this export, so elsewhere every call returns an empty
    // string.
    static const UnixName convert = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return std::string();
    // Widened byte by byte, so only ASCII paths come out right.
    std::wstring wide(path.begin(), path.end());
    char* name = convert(wide.c_str());
    if (!name)
        return std::string();
    std::string out(name);
    // The name comes from the process heap and is freed here after copying.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

int RunOnHost(const std::string& shellCommand)
{
    // Wine gives a host program's process no exit code and no end to wait for: the shell
    // writes its code to a file and then gives that file its final name.
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempFileNameA creates a unique empty file; deleting it lets its reappearance mean the
    // command has finished.
    if (!GetTempFileNameA(folder, "rc", 0, name))
        return -1;
    DeleteFileA(name);
    // The code is written to ".part" and renamed, so the poll below never reads a half-written
    // file.
    const std::string done = name, writing = done + ".part";
    // The command goes inside double quotes and the paths inside single quotes.
    const std::string command = "/bin/sh -c \"" + shellCommand + "; echo $? > '" + HostPath(writing) + "'; mv '" +
                                HostPath(writing) + "' '" + HostPath(done) + "'\"";
    // CreateProcessA needs a writable command line.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    int code = -1;
    // Polls every 5 ms for up to 120000 ms; a timeout returns -1.
    for (int waited = 0; waited < 120000; waited += 5) {
        if (FILE* f = std::fopen(done.c_str(), "r")) {
            // Contents that are not a number give -1.
            if (std::fscanf(f, "%d", &code) != 1)
                code = -1;
            std::fclose(f);
            break;
        }
        Sleep(5);
    }
    DeleteFileA(done.c_str());
    return code;
}

std::vector<std::string> TempFileNames()
{
    std::vector<std::string> names;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    WIN32_FIND_DATAA d;
    // "*" lists every entry; directories are skipped below.
    HANDLE h = FindFirstFileA((std::string(folder) + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(d.cFileName);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return names;
}

bool HostReading(HostTool tool, const std::string& path, const kvtest::ScratchFolder& folder,
                 std::vector<float>* samples)
{
    const std::string out = folder.File("reference.raw"), errors = folder.File("reference.txt");
    // Removes an earlier output so a failed run cannot leave stale samples to read.
    DeleteFileA(out.c_str());
    const std::string in = "'" + HostPath(path) + "'", raw = "'" + HostPath(out) + "'";
    const std::string ffmpeg =
        "ffmpeg -nostdin -v error -i " + in + " -f f32le -acodec pcm_f32le " + raw + " 2> '" + HostPath(errors) + "'";
    if (tool == HostTool::Sox && RunOnHost("sox -V1 -D " + in + " -t raw -e floating-point -b 32 " + raw) != 0)
        return false;
    if (tool != HostTool::Sox && RunOnHost(ffmpeg) != 0)
        return false;
    // For MP3 any message on ffmpeg's error output counts as failure; for the other tools it is
    // ignored.
    if (tool == HostTool::FfmpegMpeg && !ReadBytes(errors).empty())
        return false;
    const std::vector<uint8_t> bytes = ReadBytes(out);
    // The output is read as 32-bit floats in native order; trailing bytes short of 4 are dropped.
    samples->resize(bytes.size() / 4);
    std::memcpy(samples->data(), bytes.data(), samples->size() * 4);
    return true;
}

} // namespace fiotest
