// The equaliser module as a program other than ours drives it: files read by the platform's
// file source and WAVE parser, seeks, pauses and flushes through the graph, parameters set
// from other threads, two graphs at once, every interface asked for, registration tried.
#include "EqModule.h"

#include "EngineReference.h"
#include "EqEngine.h"
#include "GraphicEqParams.h"
#include "GraphRunner.h"
#include "TestFilters.h"

#include <control.h>
#include <mmreg.h>
#include <tlhelp32.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

using geqtest::EngineOutput;
using geqtest::Wave;

// The CLSID that FileGraph passes to CoCreateInstance to create the platform's WAVE parser.
const CLSID kClsidWaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// A WAV file of the format (its whole record in the fmt chunk) holding the bytes.
bool WriteWav(const std::string& path, const WAVEFORMATEXTENSIBLE& w, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Plain PCM gets the 16-byte record without cbSize. Any other tag writes the 18-byte
    // WAVEFORMATEX plus its cbSize extra bytes, so an extensible format keeps its sub-format.
    const uint32_t fmtSize = w.Format.wFormatTag == WAVE_FORMAT_PCM ? 16 : 18 + w.Format.cbSize;
    const uint32_t dataSize = uint32_t(data.size());
    // "WAVE" (4), the fmt header (8), the fmt record, and the data header (8), plus the data. For
    // 16-bit stereo PCM with 30000 frames: 4 + 8 + 16 + 8 + 120000 = 120036.
    const uint32_t riffSize = 4 + 8 + fmtSize + 8 + dataSize;
    std::fwrite("RIFF", 1, 4, f);
    std::fwrite(&riffSize, 4, 1, f);
    std::fwrite("WAVEfmt ", 1, 8, f);
    std::fwrite(&fmtSize, 4, 1, f);
    // The fmt record is written straight from the structure in memory, so its fields keep the
    // platform's little-endian order, as WAV expects.
    std::fwrite(&w, 1, fmtSize, f);
    std::fwrite("data", 1, 4, f);
    std::fwrite(&dataSize, 4, 1, f);
    std::fwrite(data.data(), 1, data.size(), f);
    return std::fclose(f) == 0;
}

// Noise of the format's sample type, a quarter of full scale.
std::vector<uint8_t> Noise(const WAVEFORMATEXTENSIBLE& w, size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.25, 0.25);
    // Bytes per sample. Every loop step below writes one sample of this width.
    const size_t bytes = w.Format.wBitsPerSample / 8;
    const bool isFloat = w.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                         (w.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && w.SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
    std::vector<uint8_t> out(frames * w.Format.nChannels * bytes);
    for (size_t i = 0; i < out.size() / bytes; ++i) {
        const double v = d(rng);
        uint8_t* p = out.data() + i * bytes;
        // 32-bit float is written as float. The other float width accepted here is written as a
        // double.
        if (isFloat && bytes == 4) {
            const float x = float(v);
            std::memcpy(p, &x, 4);
        } else if (isFloat) {
            std::memcpy(p, &v, 8);
        } else if (bytes == 1) {
            *p = uint8_t(128 + int(v * 127));
        } else {
            // Scales to the signed range of the width: for 24-bit, 0.1 × 2^23 = 838860. Only the
            // first `bytes` bytes of the int64 are copied, which on this little-endian platform
            // are its low bytes.
            const int64_t x = int64_t(v * double(1LL << (bytes * 8 - 1)));
            std::memcpy(p, &x, bytes);
        }
    }
    return out;
}

// Index of the first differing byte, or -1.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    // If one buffer is a prefix of the other, the shorter length is returned, so a size mismatch
    // never reads as -1.
    return a.size() == b.size() ? -1 : long(n);
}

// file -> WAVE parser -> equaliser -> collecting renderer, in the platform's graph manager,
// every pin connected directly so that nothing converts the format for the equaliser.
struct FileGraph {
    // toEq stays E_FAIL if an earlier step returns early. Otherwise it holds the result of the
    // direct parser-to-equaliser connection, then of the equaliser-to-renderer connection.
    kvtest::TestGraph graph;
    ComRef<IBaseFilter> parser;
    ComRef<kvtest::TestRenderer> renderer{kvtest::TestRenderer::New()};
    HRESULT toEq = E_FAIL;

    FileGraph(const std::string& path, IBaseFilter* eq)
    {
        const std::wstring wide(path.begin(), path.end());
        IBaseFilter* reader = nullptr;
        if (!graph.Ok() || FAILED(graph.Graph()->AddSourceFilter(wide.c_str(), L"file", &reader)))
            return;
        ComRef<IBaseFilter> source(reader);
        if (FAILED(CoCreateInstance(kClsidWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(parser.Out()))))
            return;
        graph.Add(parser.Get(), L"parser");
        graph.Add(eq, L"eq");
        graph.Add(renderer.Get(), L"renderer");
        if (FAILED(graph.Connect(source.Get(), parser.Get())))
            return;
        ComRef<IPin> parserOut(kvtest::FirstPin(parser.Get(), PINDIR_OUTPUT));
        ComRef<IPin> eqIn(kvtest::FirstPin(eq, PINDIR_INPUT));
        // A null media type lets the pins agree on the parser's offered types only, with no
        // converter inserted. A format the equaliser refuses then fails here.
        toEq = graph.Graph()->ConnectDirect(parserOut.Get(), eqIn.Get(), nullptr);
        if (SUCCEEDED(toEq))
            toEq = graph.Connect(eq, renderer.Get());
        // Reached after either connection result, including a failed one. Tests check toEq before
        // running.
        graph.RunWithoutClock();
    }
    ~FileGraph() { graph.Stop(); }
};

int ThreadCount()
{
    // Takes a snapshot of every thread in the system and counts those owned by this process.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

// Alternating ±6 dB bands, −3 dB master, mode 0. It is used with an FIR copy that differs only in
// the last entry.
const int kShaped[geq::kParamCount] = {60, -60, 60, -60, 60, -60, 60, -60, 60, -60, -30, 0};

} // namespace

class HostedEqualiser : public EqModule {
protected:
    // Looks up the module's DllCanUnloadNow in the loaded module. Returns E_FAIL if that export is
    // missing.
    HRESULT CanUnloadNow()
    {
        using Fn = HRESULT(STDAPICALLTYPE*)();
        auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
        return fn ? fn() : E_FAIL;
    }
    kvtest::ScratchFolder m_folder;
};

// Each format runs in both modes. Refused formats must fail at the direct connection. Accepted
// ones must come out byte for byte as the engine makes them, with exactly the input's size.
TEST_F(HostedEqualiser, TakesOnlyItsFormatsFromAFileAndFiltersThemAsTheEngineDoes)
{
    struct Case {
        WORD tag, bits, channels;
        DWORD rate;
        bool extensible, taken;
    } cases[] = {
        {WAVE_FORMAT_PCM, 16, 1, 8000, false, true},         {WAVE_FORMAT_PCM, 16, 2, 11025, false, true},
        {WAVE_FORMAT_PCM, 16, 6, 22050, false, true},        {WAVE_FORMAT_PCM, 16, 2, 48000, true, true},
        {WAVE_FORMAT_PCM, 16, 1, 96000, true, true},         {WAVE_FORMAT_PCM, 16, 2, 192000, false, true},
        {WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100, false, true}, {WAVE_FORMAT_IEEE_FLOAT, 32, 6, 192000, true, true},
        {WAVE_FORMAT_IEEE_FLOAT, 32, 1, 8000, true, true},   {WAVE_FORMAT_PCM, 8, 2, 44100, false, false},
        {WAVE_FORMAT_PCM, 24, 2, 44100, false, false},       {WAVE_FORMAT_PCM, 24, 2, 96000, true, false},
        {WAVE_FORMAT_PCM, 32, 2, 44100, true, false},        {WAVE_FORMAT_IEEE_FLOAT, 64, 2, 44100, false, false},
        {WAVE_FORMAT_PCM, 16, 4, 44100, true, false},        {WAVE_FORMAT_PCM, 16, 3, 44100, false, false},
    };
    const int fir[geq::kParamCount] = {60, -60, 60, -60, 60, -60, 60, -60, 60, -60, -30, 1};
    int n = 0;
    for (const auto& c : cases) {
        for (const int* block : {kShaped, fir}) {
            const auto w = Wave(c.tag, c.bits, c.channels, c.rate, c.extensible);
            SCOPED_TRACE(testing::Message() << c.bits << "-bit tag " << c.tag << (c.extensible ? " ext " : " ")
                                            << c.channels << " ch " << c.rate << " Hz mode " << block[11]);
            // n gives each run its own seed and file name, and is incremented only once both have
            // been taken.
            const auto in = Noise(w, 30000, unsigned(n));
            const std::string path = m_folder.File("in" + std::to_string(n++) + ".wav");
            ASSERT_TRUE(WriteWav(path, w, in));
            ComRef<IBaseFilter> filter(CreateFilter());
            ComRef<IGraphicEq> eq(Query<IGraphicEq>(filter.Get()));
            eq->SetAll(block);
            FileGraph g(path, filter.Get());
            if (!c.taken) {
                EXPECT_TRUE(FAILED(g.toEq));
                continue;
            }
            ASSERT_EQ(g.toEq, S_OK);
            ASSERT_EQ(g.graph.RunToEnd(30000), EC_COMPLETE);
            g.graph.Stop();
            const auto expected = EngineOutput(w, in, block);
            EXPECT_EQ(g.renderer->received.size(), in.size());
            // Byte-exact comparison, stricter than the 1-per-sample tolerance used elsewhere.
            EXPECT_EQ(FirstDifference(g.renderer->received, expected), -1);
        }
    }
}

TEST_F(HostedEqualiser, TwoGraphsStreamAtOnceWhileOtherThreadsChangeTheirSettingsThenNothingIsLeft)
{
    // Taken before any filter exists, so threads the graphs or filters start can be seen to end
    // again afterwards.
    const int threadsBefore = ThreadCount();
    const auto w = Wave(WAVE_FORMAT_PCM, 16, 2, 44100, false);
    const auto in = Noise(w, 300000, 3);
    const std::string path = m_folder.File("two.wav");
    ASSERT_TRUE(WriteWav(path, w, in));
    {
        ComRef<IBaseFilter> a(CreateFilter()), b(CreateFilter());
        FileGraph ga(path, a.Get()), gb(path, b.Get());
        ASSERT_EQ(ga.toEq, S_OK);
        ASSERT_EQ(gb.toEq, S_OK);
        std::atomic<bool> done{false};
        // Each worker joins the multithreaded apartment and, once a millisecond, changes band 5,
        // mode, preset or master at random until done is set. Band and master values range from
        // −600 to 199.
        auto twiddle = [&done](IBaseFilter* f, unsigned seed) {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            IGraphicEq* eq = nullptr;
            IEffectPresets* presets = nullptr;
            f->QueryInterface(__uuidof(IGraphicEq), reinterpret_cast<void**>(&eq));
            f->QueryInterface(__uuidof(IEffectPresets), reinterpret_cast<void**>(&presets));
            std::mt19937 rng(seed);
            while (!done) {
                switch (rng() % 4) {
                case 0:
                    eq->SetBand5(int(rng() % 800) - 600);
                    break;
                case 1:
                    eq->SetMode(int(rng() % 2));
                    break;
                case 2:
                    presets->SelectPreset(rng() % 12);
                    break;
                default:
                    eq->SetMaster(int(rng() % 800) - 600);
                    break;
                }
                Sleep(1);
            }
            presets->Release();
            eq->Release();
            CoUninitialize();
        };
        std::thread ta(twiddle, a.Get(), 1u), tb(twiddle, b.Get(), 2u);
        EXPECT_EQ(ga.graph.Control()->Run(), S_OK); // no return while the threads run
        // gb runs to completion first, then ga is waited on. ga has been running since the line
        // above.
        const long codeB = gb.graph.RunToEnd(60000);
        const long codeA = ga.graph.RunToEnd(60000);
        done = true;
        ta.join();
        tb.join();
        EXPECT_EQ(codeA, EC_COMPLETE);
        EXPECT_EQ(codeB, EC_COMPLETE);
        // Mode changes restart the FIR delay; every input frame still comes out once.
        EXPECT_EQ(ga.renderer->received.size(), in.size());
        EXPECT_EQ(gb.renderer->received.size(), in.size());
    }
    // Every filter and graph from the block above has been released, so the module must report
    // that it can unload.
    EXPECT_EQ(CanUnloadNow(), S_OK);
    // Waits up to 100 × 20 ms = 2 s for threads to exit before comparing counts.
    for (int i = 0; i < 100 && ThreadCount() > threadsBefore; ++i)
        Sleep(20);
    EXPECT_LE(ThreadCount(), threadsBefore);
}

// The filter answers the interfaces it names and refuses all others. Each answer shares one
// IUnknown identity, and every refusal writes null.
TEST_F(HostedEqualiser, AnswersTheInterfacesItNamesAndRefusesOthersWithANullPointer)
{
    ComRef<IBaseFilter> filter(CreateFilter());
    ASSERT_TRUE(filter);
    const IID named[] = {IID_IUnknown,         IID_IPersist,
                         IID_IMediaFilter,     IID_IBaseFilter,
                         IID_IPersistStream,   IID_ISpecifyPropertyPages,
                         __uuidof(IGraphicEq), __uuidof(IEffectPresets)};
    const IID others[] = {IID_IDispatch,
                          IID_IMarshal,
                          IID_IPersistPropertyBag,
                          IID_IAMovieSetup,
                          IID_IMediaSeeking,
                          IID_IReferenceClock,
                          IID_IPin,
                          IID_IPropertyPage,
                          IID_IClassFactory,
                          IID_IAMFilterMiscFlags,
                          IID_IPersistStreamInit,
                          {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}}};
    ComRef<IUnknown> identity(Query<IUnknown>(filter.Get()));
    for (const IID& iid : named) {
        IUnknown* p = nullptr;
        EXPECT_EQ(filter->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        ASSERT_NE(p, nullptr);
        // COM identity: IUnknown taken from any interface of the object must be the same pointer.
        EXPECT_EQ(ComRef<IUnknown>(Query<IUnknown>(p)).Get(), identity.Get());
        p->Release();
    }
    for (const IID& iid : others) {
        // Seeded with 1 so the check below shows the refusal actually wrote null.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(filter->QueryInterface(iid, &p), E_NOINTERFACE) << iid.Data1;
        EXPECT_EQ(p, nullptr);
    }
    // The pins and pages, likewise.
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        ComRef<IPin> pin(kvtest::FirstPin(filter.Get(), dir));
        ASSERT_TRUE(pin);
        // The input pin must answer IMemInputPin and the output pin IMediaSeeking.
        const IID pinNamed = dir == PINDIR_INPUT ? IID_IMemInputPin : IID_IMediaSeeking;
        IUnknown* p = nullptr;
        EXPECT_EQ(pin->QueryInterface(pinNamed, reinterpret_cast<void**>(&p)), S_OK);
        if (p)
            p->Release();
        for (const IID& iid : {IID_IBaseFilter, __uuidof(IGraphicEq), IID_IDispatch, IID_IPersistStream}) {
            void* q = reinterpret_cast<void*>(1);
            EXPECT_EQ(pin->QueryInterface(iid, &q), E_NOINTERFACE) << iid.Data1;
            EXPECT_EQ(q, nullptr);
        }
    }
    for (const CLSID& page : {kClsidEqPropertyPage, kClsidFirEqPropertyPage}) {
        ComRef<IPropertyPage> p(Create<IPropertyPage>(page));
        ASSERT_TRUE(p);
        for (const IID& iid : {IID_IBaseFilter, __uuidof(IGraphicEq), IID_IDispatch, IID_IPersistStream}) {
            void* q = reinterpret_cast<void*>(1);
            EXPECT_EQ(p->QueryInterface(iid, &q), E_NOINTERFACE) << iid.Data1;
            EXPECT_EQ(q, nullptr);
        }
    }
}

// Every method that writes through a pointer argument must fail when given null, on the filter,
// its interfaces, both pins and both property pages.
TEST_F(HostedEqualiser, NullPointersGiveAnErrorFromEveryMethodThatWritesThrough)
{
    ComRef<IBaseFilter> filter(CreateFilter());
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->GetState(0, nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(filter->GetSyncSource(nullptr)));
    EXPECT_TRUE(FAILED(filter->FindPin(nullptr, nullptr)));
    EXPECT_TRUE(FAILED(filter->FindPin(L"Input", nullptr)));
    EXPECT_TRUE(FAILED(filter->QueryFilterInfo(nullptr)));
    EXPECT_TRUE(FAILED(filter->EnumPins(nullptr)));
    EXPECT_TRUE(FAILED(filter->QueryVendorInfo(nullptr)));
    EXPECT_TRUE(FAILED(filter->GetClassID(nullptr)));
    ComRef<IGraphicEq> eq(Query<IGraphicEq>(filter.Get()));
    for (auto get : {&IGraphicEq::GetBand1, &IGraphicEq::GetBand10, &IGraphicEq::GetMaster, &IGraphicEq::GetMode})
        EXPECT_EQ((eq.Get()->*get)(nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(eq->GetAll(nullptr)));
    EXPECT_TRUE(FAILED(eq->SetAll(nullptr)));
    EXPECT_TRUE(FAILED(eq->GetConnectionFormat(nullptr, 0)));
    ComRef<IEffectPresets> presets(Query<IEffectPresets>(filter.Get()));
    EXPECT_TRUE(FAILED(presets->GetPresetCount(nullptr)));
    EXPECT_TRUE(FAILED(presets->GetPresetName(0, nullptr, 128)));
    ComRef<IPersistStream> persist(Query<IPersistStream>(filter.Get()));
    EXPECT_TRUE(FAILED(persist->Load(nullptr)));
    EXPECT_TRUE(FAILED(persist->Save(nullptr, TRUE)));
    EXPECT_TRUE(FAILED(persist->GetSizeMax(nullptr)));
    EXPECT_TRUE(FAILED(ComRef<ISpecifyPropertyPages>(Query<ISpecifyPropertyPages>(filter.Get()))->GetPages(nullptr)));
    for (PIN_DIRECTION dir : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        SCOPED_TRACE(dir);
        ComRef<IPin> pin(kvtest::FirstPin(filter.Get(), dir));
        EXPECT_TRUE(FAILED(pin->ConnectedTo(nullptr)));
        EXPECT_TRUE(FAILED(pin->ConnectionMediaType(nullptr)));
        EXPECT_TRUE(FAILED(pin->QueryPinInfo(nullptr)));
        EXPECT_TRUE(FAILED(pin->QueryDirection(nullptr)));
        EXPECT_TRUE(FAILED(pin->QueryId(nullptr)));
        EXPECT_NE(pin->QueryAccept(nullptr), S_OK);
        EXPECT_TRUE(FAILED(pin->EnumMediaTypes(nullptr)));
        ULONG n = 5;
        // Both results are allowed: a failure, or success with n set to 0. n starts at 5 so a call
        // that leaves it alone does not pass.
        EXPECT_TRUE(FAILED(pin->QueryInternalConnections(nullptr, &n)) || n == 0);
        EXPECT_TRUE(FAILED(pin->Connect(nullptr, nullptr)));
        EXPECT_TRUE(FAILED(pin->ReceiveConnection(nullptr, nullptr)));
        if (ComRef<IMemInputPin> mem{Query<IMemInputPin>(pin.Get())}) {
            EXPECT_TRUE(FAILED(mem->GetAllocator(nullptr)));
            EXPECT_TRUE(FAILED(mem->NotifyAllocator(nullptr, FALSE)));
            EXPECT_TRUE(FAILED(mem->GetAllocatorRequirements(nullptr)));
            EXPECT_TRUE(FAILED(mem->Receive(nullptr)));
            LONG done = 0;
            EXPECT_TRUE(FAILED(mem->ReceiveMultiple(nullptr, 1, &done)));
        }
        if (ComRef<IMediaSeeking> seek{Query<IMediaSeeking>(pin.Get())}) {
            EXPECT_TRUE(FAILED(seek->GetCapabilities(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetDuration(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetCurrentPosition(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetTimeFormat(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetRate(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetStopPosition(nullptr)));
            EXPECT_TRUE(FAILED(seek->QueryPreferredFormat(nullptr)));
            EXPECT_TRUE(FAILED(seek->GetPreroll(nullptr)));
            EXPECT_TRUE(FAILED(seek->CheckCapabilities(nullptr)));
            EXPECT_TRUE(FAILED(seek->ConvertTimeFormat(nullptr, nullptr, 0, nullptr)));
            EXPECT_TRUE(FAILED(
                seek->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_AbsolutePositioning)));
        }
    }
    for (const CLSID& clsid : {kClsidEqPropertyPage, kClsidFirEqPropertyPage}) {
        ComRef<IPropertyPage> page(Create<IPropertyPage>(clsid));
        EXPECT_TRUE(FAILED(page->GetPageInfo(nullptr)));
        EXPECT_TRUE(FAILED(page->SetObjects(1, nullptr)));
        EXPECT_TRUE(FAILED(page->Activate(nullptr, nullptr, FALSE)));
        EXPECT_TRUE(FAILED(page->Move(nullptr)));
        EXPECT_TRUE(FAILED(page->TranslateAccelerator(nullptr)));
        // The page has not been given objects or activated, so Show and Deactivate must fail.
        EXPECT_TRUE(FAILED(page->Show(SW_SHOW)));
        EXPECT_TRUE(FAILED(page->Deactivate()));
    }
}

TEST(ModuleHost, RegistrationIsRefusedAndLeavesNoKeys)
{
    // The modules register nothing: a host's regsvr32 finds no entry point, either way, every time.
    const std::string bin = kvtest::BinFolder();
    // Counts the subkeys under HKEY_CLASSES_ROOT\CLSID. It returns 0 if the key cannot be opened.
    auto countClasses = [] {
        HKEY key = nullptr;
        DWORD n = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
            RegCloseKey(key);
        }
        return n;
    };
    const DWORD before = countClasses();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((bin + "KvSEGEQ1.dll").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int modules = 0;
    do {
        ++modules;
        // Registers twice and unregisters twice, silently. Each run of regsvr32 must end with a
        // nonzero exit code.
        for (const char* flags : {"/s", "/s", "/s /u", "/s /u"}) {
            std::string cmd = std::string("regsvr32.exe ") + flags + " \"" + bin + found.cFileName + "\"";
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
            WaitForSingleObject(pi.hProcess, 30000);
            DWORD code = 0;
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            EXPECT_NE(code, 0u) << cmd;
        }
        // The module must still load, so the refusals above are not caused by a load failure.
        HMODULE m = LoadLibraryA((bin + found.cFileName).c_str());
        EXPECT_NE(m, nullptr) << found.cFileName;
        if (m)
            FreeLibrary(m);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // Exactly one file may match the pattern.
    EXPECT_EQ(modules, 1);
    // No class keys were added or removed, and the key checked below does not exist.
    EXPECT_EQ(countClasses(), before);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{C0EDEEC3-43AE-49F9-B3D8-B95AB9DB4720}", 0, KEY_READ, &key),
              ERROR_SUCCESS);
}

// Two hundred random runs, pauses, stops, seeks and waits. A final seek to the start while paused
// must then give the whole file, filtered byte for byte as the engine does, with nothing from
// before the seek.
TEST_F(HostedEqualiser, AfterRunsPausesStopsAndSeeksInAnyOrderASeekToTheStartGivesTheWholeFileFilteredAfresh)
{
    const auto w = Wave(WAVE_FORMAT_PCM, 16, 2, 44100, false);
    // 400000 frames at 44100 Hz is about 9.07 s, so every random seek below lands inside the file.
    const auto in = Noise(w, 400000, 9);
    const std::string path = m_folder.File("churn.wav");
    ASSERT_TRUE(WriteWav(path, w, in));
    const int fir[geq::kParamCount] = {60, -60, 60, -60, 60, -60, 60, -60, 60, -60, -30, 1};
    for (const int* block : {kShaped, fir}) {
        SCOPED_TRACE(testing::Message() << "mode " << block[geq::kModeIndex]);
        ComRef<IBaseFilter> filter(CreateFilter());
        ComRef<IGraphicEq>(Query<IGraphicEq>(filter.Get()))->SetAll(block);
        FileGraph g(path, filter.Get());
        ASSERT_EQ(g.toEq, S_OK);
        ComRef<IMediaSeeking> seeking;
        ASSERT_EQ(g.graph.Graph()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.Out())), S_OK);
        // Kicked with the step index on each loop pass, which bounds how long the sequence may
        // hang.
        kvtest::Watchdog dog(20000, "state changes and seeks");
        // A fixed seed, so each run replays the same sequence of operations.
        std::mt19937 rng(4);
        for (int i = 0; i < 200; ++i) {
            dog.Kick(i);
            switch (rng() % 5) {
            case 0:
                g.graph.Control()->Run();
                break;
            case 1:
                g.graph.Control()->Pause();
                break;
            case 2:
                g.graph.Control()->Stop();
                break;
            case 3: {
                // Positions are in 100 ns units, so 0 to 89 × 1000000 covers 0 to 8.9 s.
                LONGLONG pos = LONGLONG(rng() % 90) * 1000000;
                seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
                break;
            }
            default:
                Sleep(rng() % 20);
                break;
            }
        }
        // Run from the start until samples come, pause and seek back to the start: the flush
        // must leave nothing of the earlier audio in the equaliser. The platform's parser
        // honours seeks made while paused only.
        auto pauseAndSeekToStart = [&] {
            g.graph.Control()->Pause();
            OAFilterState state;
            // Waits up to 5 s for the pause to complete before the seek. The parser acts on seeks
            // made while paused only.
            g.graph.Control()->GetState(5000, &state);
            LONGLONG zero = 0;
            return seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        };
        g.graph.Control()->Stop();
        ASSERT_EQ(pauseAndSeekToStart(), S_OK);
        const int samples = g.renderer->samples;
        ASSERT_EQ(g.graph.Control()->Run(), S_OK);
        // At least three new samples must reach the renderer within 10 s, so the equaliser holds
        // audio when it is flushed.
        ASSERT_TRUE(g.renderer->WaitForSamples(samples + 3, 10000));
        ASSERT_EQ(pauseAndSeekToStart(), S_OK);
        // Bytes received up to the seek are excluded; only what follows must equal the whole file
        // filtered.
        const size_t before = g.renderer->received.size();
        ASSERT_EQ(g.graph.RunToEnd(30000), EC_COMPLETE);
        g.graph.Stop();
        const std::vector<uint8_t> after(g.renderer->received.begin() + long(before), g.renderer->received.end());
        EXPECT_EQ(after.size(), in.size());
        EXPECT_EQ(FirstDifference(after, EngineOutput(w, in, block)), -1);
    }
}
