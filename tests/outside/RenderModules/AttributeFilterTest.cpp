/*
 * Tests the filter in KvSEAttr.dll, which changes the sample rate, depth and channel count of PCM
 * or float audio, and its Sample Type property page. Most tests build a graph of a test source,
 * the filter and a test renderer, run it to the end, and compare the renderer's bytes and format
 * with a reference computed in the test: the module's own SampleConverter, an ideal sine, or
 * hand-worked averages. The page tests show the page in a hidden or visible parent window, send
 * the change notifications a user's typing would send, and read the filter's settings back after
 * Apply.
 */
#include "FilterConformance.h"
#include "GraphRunner.h"
#include "IAttributeSettings.h"
#include "ModuleObject.h"
#include "SampleConverter.h"
#include "TestFilters.h"
#include "WaveFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace kvtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the raw bytes of typed samples, such as floats or int16_t values, so they can be handed
// to the test source.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& v)
{
    std::vector<uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Each test gets a new filter and its settings interface; Convert stores the source and sink it
// makes, so TearDown releases them even when a step fails.
class AttributeFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so the body can use filter and
        // settings without checking them.
        ASSERT_TRUE(module.Loaded());
        filter = module.Create<IBaseFilter>(CLSID_KvSEAttr);
        ASSERT_NE(nullptr, filter);
        ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IAttributeSettings), reinterpret_cast<void**>(&settings)));
    }
    // Releases only what was obtained. The graph, module and COM members are destroyed after this,
    // in reverse order of declaration.
    void TearDown() override
    {
        if (settings)
            settings->Release();
        if (source)
            source->Release();
        if (sink)
            sink->Release();
        if (filter)
            filter->Release();
    }
    // The class of the one page the filter offers.
    CLSID PageClass()
    {
        // Stays the zero CLSID when the filter offers no pages or the query fails.
        CLSID id{};
        ISpecifyPropertyPages* specify = nullptr;
        if (filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)) != S_OK)
            return id;
        CAUUID pages{};
        if (specify->GetPages(&pages) == S_OK && pages.cElems > 0)
            id = pages.pElems[0];
        // Runs on both paths; pages starts zeroed, so a failed GetPages leaves a null pointer,
        // which CoTaskMemFree ignores.
        CoTaskMemFree(pages.pElems);
        specify->Release();
        return id;
    }
    // The page on the filter, shown in parent: the page's dialog, or null.
    HWND ShowPage(IPropertyPage* page, HWND parent)
    {
        // Activate creates the page's dialog as a child of parent. GW_CHILD then returns parent's
        // first child, which is taken to be that dialog, so parent must have no other children.
        IUnknown* objects[] = {filter};
        RECT r{0, 0, 300, 150};
        if (page->SetObjects(1, objects) != S_OK || page->Activate(parent, &r, FALSE) != S_OK)
            return nullptr;
        return GetWindow(parent, GW_CHILD);
    }
    // source -> attribute filter -> renderer, run to the end.
    long Convert(const WAVEFORMATEX& wf, std::vector<uint8_t> data)
    {
        source = TestPcmSource::New(wf, std::move(data), 4000);
        sink = TestRenderer::New();
        // Any failing step returns -1, which is no event code, so a caller's
        // ASSERT_EQ(EC_COMPLETE, ...) fails there.
        if (graph.Add(source, L"source") != S_OK || graph.Add(filter, L"attr") != S_OK ||
            graph.Add(sink, L"sink") != S_OK || graph.Connect(source, filter) != S_OK ||
            graph.Connect(filter, sink) != S_OK)
            return -1;
        return graph.RunToEnd(30000);
    }

    ComScope com;
    ModuleObjects module{"KvSEAttr.dll"};
    TestGraph graph;
    IBaseFilter* filter = nullptr;
    IAttributeSettings* settings = nullptr;
    TestPcmSource* source = nullptr;
    TestRenderer* sink = nullptr;
};

} // namespace

TEST_F(AttributeFilterTest, PassesTheFilterConformanceSequence)
{
    // The targets differ from the upstream format (44100 Hz, 16 bits), so the conformance checks
    // see a filter that actually converts.
    settings->SetSamplesPerSec(48000);
    settings->SetBitsPerSample(24);
    TestPcmSource* up = TestPcmSource::New(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2), MakeRamp16(30000, 2));
    TestRenderer* down = TestRenderer::New();
    ConformanceSetup setup{CLSID_KvSEAttr, 1, 1};
    setup.upstream = up;
    setup.downstream = down;
    CheckFilterConformance(filter, setup);
    // up and down are locals, not fixture members, so they are released here rather than in
    // TearDown.
    up->Release();
    down->Release();
}

TEST_F(AttributeFilterTest, SameFormatPassesByteForByte)
{
    settings->SetSamplesPerSec(44100);
    settings->SetBitsPerSample(16);
    settings->SetChannels(2);
    std::vector<uint8_t> data = MakeRamp16(123457, 2);
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2), data));
    // Every setting matches the input, so the renderer must receive exactly the input bytes.
    EXPECT_TRUE(sink->received == data);
}

// Only the depth changes: every sample comes out as the sample converter makes it, whatever
// the input's chunks and the output buffers.
TEST(AttributeFilterDepth, ConvertsEachSampleAsTheConverterDoesWhenOnlyTheDepthChanges)
{
    // One depth change: the input's kind and bits, the output bits, and a channel count kept on
    // both sides.
    struct Case {
        SampleKind inKind;
        WORD inBits, outBits, channels;
    };
    const Case cases[] = {
        {SampleKind::Float, 32, 16, 2}, {SampleKind::Float, 32, 24, 1}, {SampleKind::Float, 32, 8, 6},
        {SampleKind::Pcm, 16, 24, 2},   {SampleKind::Pcm, 24, 16, 2},   {SampleKind::Pcm, 16, 32, 2},
        {SampleKind::Pcm, 8, 16, 1},
    };
    // Not a fixture test, so it loads the module itself and makes a new filter for every case.
    ComScope com;
    ModuleObjects module{"KvSEAttr.dll"};
    ASSERT_TRUE(module.Loaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inBits << " to " << c.outBits << " bits, " << c.channels << " channels");
        // One second plus 77 frames, so the length is not a multiple of the source's 3001: 16 ×
        // 3001 = 48016, leaving 61.
        const size_t frames = 48000 + 77;
        const WAVEFORMATEX inFormat = MakeWaveFormat(c.inKind, 48000, c.inBits, c.channels);
        std::vector<uint8_t> in(frames * inFormat.nBlockAlign);
        // A linear congruential generator with a fixed seed, so each case gets the same bytes on
        // every run; each byte is the top 8 bits of the state.
        uint32_t seed = 12345;
        for (uint8_t& b : in) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        // Random bytes read as floats could be NaN or infinite. Instead, i × 2654435761 truncated
        // to 32 bits and shifted right 8 lies within about ±2^23, and dividing by 6,000,000 gives
        // up to about ±1.4.
        if (c.inKind == SampleKind::Float) { // finite values past full scale as well
            auto* f = reinterpret_cast<float*>(in.data());
            for (size_t i = 0; i < frames * c.channels; ++i)
                f[i] = float(int32_t(i * 2654435761u) >> 8) / 6000000.0f;
        }

        IBaseFilter* filter = module.Create<IBaseFilter>(CLSID_KvSEAttr);
        ASSERT_NE(nullptr, filter);
        IAttributeSettings* settings = nullptr;
        ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IAttributeSettings), reinterpret_cast<void**>(&settings)));
        // Only the depth is set; rate and channels stay at the filter's defaults, and the checks
        // below expect the input's channel count.
        settings->SetBitsPerSample(c.outBits);
        TestPcmSource* source = TestPcmSource::New(inFormat, in, 3001);
        TestRenderer* sink = TestRenderer::New();
        // Declared outside the block so the output format outlives the graph, which is destroyed
        // at the closing brace before the releases below.
        WAVEFORMATEX out{};
        {
            TestGraph graph;
            ASSERT_EQ(S_OK, graph.Add(source, L"source"));
            ASSERT_EQ(S_OK, graph.Add(filter, L"attr"));
            ASSERT_EQ(S_OK, graph.Add(sink, L"sink"));
            ASSERT_EQ(S_OK, graph.Connect(source, filter));
            ASSERT_EQ(S_OK, graph.Connect(filter, sink));
            ASSERT_EQ(EC_COMPLETE, graph.RunToEnd(30000));
            out = sink->Format();
        }
        EXPECT_EQ(c.outBits, out.wBitsPerSample);
        EXPECT_EQ(c.channels, out.nChannels);
        // The expected bytes take the converter's path, input to float32 and float32 to output; a
        // side that is already float32 is copied instead of converted.
        WaveFormat from, to, mid;
        // WaveFormat is filled by a raw copy of the WAVEFORMATEX header; the cast to void* lets
        // memcpy write into it.
        std::memcpy(static_cast<void*>(&from), &inFormat, sizeof inFormat);
        std::memcpy(static_cast<void*>(&to), &out, sizeof out);
        // Only the header is copied, with no extension bytes after it, so the extension size is
        // set to zero on both.
        from.extensionSize = to.extensionSize = 0;
        mid.InitFloat32(48000, c.channels);
        std::vector<float> floats(frames * c.channels);
        SampleConverter toFloat, fromFloat;
        toFloat.SetSourceFormat(&from);
        toFloat.SetDestinationFormat(&mid);
        fromFloat.SetSourceFormat(&mid);
        fromFloat.SetDestinationFormat(&to);
        if (c.inKind == SampleKind::Float)
            std::memcpy(floats.data(), in.data(), in.size());
        else
            toFloat.Convert(in.data(), frames, floats.data());
        std::vector<uint8_t> want(frames * out.nBlockAlign);
        if (to.IsFloat())
            std::memcpy(want.data(), floats.data(), want.size());
        else
            fromFloat.Convert(floats.data(), frames, want.data());
        // The filter's output must match the converter byte for byte, whatever size of buffers it
        // passed on.
        EXPECT_TRUE(sink->received == want);
        settings->Release();
        source->Release();
        sink->Release();
        filter->Release();
    }
}

TEST_F(AttributeFilterTest, ResamplesFloatToTheTargetRateWithinTheResamplerError)
{
    settings->SetSamplesPerSec(48000);
    settings->SetBitsPerSample(32);
    const size_t frames = 44100;
    std::vector<float> in(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        in[2 * i] = in[2 * i + 1] = float(0.5 * std::sin(2 * kPi * 997 * i / 44100));
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Float, 44100, 32, 2), Bytes(in)));
    WAVEFORMATEX wf = sink->Format();
    EXPECT_EQ(48000u, wf.nSamplesPerSec);
    EXPECT_EQ(WAVE_FORMAT_IEEE_FLOAT, wf.wFormatTag);
    // 48000 frames × 2 channels × 4 bytes = 384000.
    ASSERT_EQ(48000u * 2 * 4, sink->received.size()) << "one second in, one second out";
    auto* out = reinterpret_cast<const float*>(sink->received.data());
    double worst = 0;
    // Only 0.1 s to 0.9 s of the left channel is compared, which leaves out the edges where the
    // resampler's filter has no input on one side. The peak error must be more than 100 dB below
    // the 0.5 amplitude.
    for (size_t i = 4800; i < 43200; ++i)
        worst = std::max(worst, std::fabs(out[2 * i] - 0.5 * std::sin(2 * kPi * 997 * i / 48000)));
    EXPECT_LT(20 * std::log10(worst / 0.5), -100.0);
}

// The Sample Type dialog offers 1000 to 768000 Hz: the widest step down, 768:1, goes in stages
// (the resampler takes less than 256:1 at once) and keeps the length that the time holds.
TEST_F(AttributeFilterTest, ResamplesTheWidestStepDownTheSampleTypeOffers)
{
    settings->SetSamplesPerSec(1000);
    settings->SetBitsPerSample(32);
    // 768001 frames is one frame over a second; 768001 / 768 ≈ 1000.0013, which rounds up to 1001
    // output frames.
    const size_t frames = 768001;
    std::vector<float> in(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        in[2 * i] = in[2 * i + 1] = float(0.5 * std::sin(2 * kPi * 100 * i / 768000));
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Float, 768000, 32, 2), Bytes(in)));
    EXPECT_EQ(1000u, sink->Format().nSamplesPerSec);
    ASSERT_EQ(1001u * 2 * 4, sink->received.size()) << "a frame more than a second, rounded up";
    auto* out = reinterpret_cast<const float*>(sink->received.data());
    double worst = 0;
    // Frames 100 to 899 of both channels are compared against a 100 Hz sine at the new rate.
    for (size_t i = 100; i < 900; ++i)
        worst = std::max({worst, std::fabs(out[2 * i] - 0.5 * std::sin(2 * kPi * 100 * i / 1000)),
                          std::fabs(out[2 * i + 1] - 0.5 * std::sin(2 * kPi * 100 * i / 1000))});
    EXPECT_LT(20 * std::log10(worst / 0.5), -100.0);
}

TEST_F(AttributeFilterTest, ConvertsSixteenBitsToTwentyFourAtAnotherRate)
{
    settings->SetSamplesPerSec(48000);
    settings->SetBitsPerSample(24);
    // Half a second of mono at 44100 Hz; at 48000 Hz that is 22050 × 48000 / 44100 = 24000 frames
    // of 3 bytes each.
    const size_t frames = 22050;
    std::vector<int16_t> in(frames);
    for (size_t i = 0; i < frames; ++i)
        in[i] = int16_t(std::lround(16000 * std::sin(2 * kPi * 440 * i / 44100)));
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 1), Bytes(in)));
    WAVEFORMATEX wf = sink->Format();
    EXPECT_EQ(24, wf.wBitsPerSample);
    EXPECT_EQ(1, wf.nChannels);
    ASSERT_EQ(24000u * 3, sink->received.size());
    const uint8_t* p = sink->received.data();
    double worst = 0;
    for (size_t i = 2400; i < 21600; ++i) {
        // Places the little-endian 24-bit sample in the top three bytes of a 32-bit word, then
        // shifts it right 8 so the sign is extended.
        int32_t v = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24) >> 8;
        // The input's amplitude of 16000 as a fraction of 16-bit full scale, compared with the
        // output divided by 24-bit full scale, 8388607.
        double want = 16000.0 / 32768 * std::sin(2 * kPi * 440 * i / 48000);
        worst = std::max(worst, std::fabs(v / 8388607.0 - want));
    }
    // Two 16-bit steps of error are allowed.
    EXPECT_LT(worst, 2.0 / 32768) << "no more than the 16-bit input's own rounding";
}

TEST_F(AttributeFilterTest, MixesChannelsUpAndDown)
{
    settings->SetChannels(1);
    std::vector<int16_t> stereo = {1000, 3000, -2000, -4000, 0, 100};
    // Three stereo frames down to one channel. Each result is the mean of its pair: (1000 + 3000)
    // / 2 = 2000, (−2000 − 4000) / 2 = −3000, (0 + 100) / 2 = 50, giving 3 frames × 2 bytes.
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2), Bytes(stereo)));
    ASSERT_EQ(6u, sink->received.size());
    auto* mono = reinterpret_cast<const int16_t*>(sink->received.data());
    EXPECT_NEAR(2000, mono[0], 1);
    EXPECT_NEAR(-3000, mono[1], 1);
    EXPECT_NEAR(50, mono[2], 1);
}

TEST_F(AttributeFilterTest, RefusesSettingsOutOfRangeAndChangesWhileConnected)
{
    struct Case {
        // Each bad setter is a captureless lambda, which converts to this plain function pointer.
        HRESULT (*set)(IAttributeSettings*);
        const char* what;
    } bad[] = {
        {[](IAttributeSettings* s) { return s->SetBitsPerSample(12); }, "12 bits"},
        {[](IAttributeSettings* s) { return s->SetSamplesPerSec(999); }, "999 Hz"},
        {[](IAttributeSettings* s) { return s->SetSamplesPerSec(1000000); }, "1 MHz"},
        {[](IAttributeSettings* s) { return s->SetChannels(9); }, "9 channels"},
        {[](IAttributeSettings* s) { return s->SetCalcPrecision(0); }, "precision 0"},
    };
    for (const Case& c : bad)
        EXPECT_EQ(E_INVALIDARG, c.set(settings)) << c.what;
    // Starts at 1 so that a Get which wrote nothing would fail the check; the refused 12 must
    // leave the depth at 0.
    WORD bits = 1;
    settings->GetBitsPerSample(&bits);
    EXPECT_EQ(0, bits) << "a refused value changes nothing";

    settings->SetSamplesPerSec(48000);
    ASSERT_EQ(EC_COMPLETE, Convert(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2), MakeRamp16(1000, 2)));
    // Stopped, but still connected, so a different rate must be refused, while the same rate and
    // the precision are accepted.
    graph.Stop();
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, settings->SetSamplesPerSec(32000));
    EXPECT_EQ(S_OK, settings->SetSamplesPerSec(48000)) << "the same value is no change";
    EXPECT_EQ(S_OK, settings->SetCalcPrecision(10)) << "precision does not touch the stream";
}

TEST_F(AttributeFilterTest, RefusesInputItCannotRead)
{
    // 64-bit float input; the source is kept in the fixture so TearDown releases it after the
    // refused connection.
    source = TestPcmSource::New(MakeWaveFormat(SampleKind::Float, 44100, 64, 2), std::vector<uint8_t>(1600));
    ASSERT_EQ(S_OK, graph.Add(source, L"source"));
    ASSERT_EQ(S_OK, graph.Add(filter, L"attr"));
    EXPECT_TRUE(FAILED(graph.Connect(source, filter)));
}

TEST_F(AttributeFilterTest, OffersItsSampleTypePage)
{
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)));
    CAUUID pages{};
    ASSERT_EQ(S_OK, specify->GetPages(&pages));
    ASSERT_EQ(1u, pages.cElems);
    IPropertyPage* page = module.Create<IPropertyPage>(pages.pElems[0]);
    CoTaskMemFree(pages.pElems);
    specify->Release();
    ASSERT_NE(nullptr, page);
    PROPPAGEINFO info{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_STREQ(L"Sample Type", info.pszTitle);
    EXPECT_GT(info.size.cx, 0);
    // The strings in PROPPAGEINFO are the caller's to free.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);

    // Edit the page as a user would and apply it.
    settings->SetSamplesPerSec(44100);
    settings->SetBitsPerSample(16);
    IUnknown* objects[] = {filter};
    ASSERT_EQ(S_OK, page->SetObjects(1, objects));
    RECT r{0, 0, 300, 150};
    // Activating fills the controls from the settings just set. That filling must not mark the
    // page dirty.
    ASSERT_EQ(S_OK, page->Activate(GetDesktopWindow(), &r, FALSE));
    EXPECT_EQ(S_FALSE, page->IsPageDirty()) << "filling the controls is no change";
    EXPECT_EQ(S_OK, page->Apply());
    page->Deactivate();
    // The page lets go of the filter through SetObjects(0, nullptr) before its own last Release.
    page->SetObjects(0, nullptr);
    page->Release();
}

// A user who changes only the rate must not change the depth of the document behind it.
TEST_F(AttributeFilterTest, PageKeepsEveryDocumentDepthWhenOnlyTheRateChanges)
{
    // The rate control is a combo box, which is why its change notification is CBN_EDITCHANGE.
    constexpr int kRateControl = 1001;
    const CLSID pageId = PageClass();
    // A hidden popup parent with no other children, so ShowPage finds the page's dialog as its
    // first child.
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    // 20 bits is among the depths, so a depth that is not a whole number of bytes must survive the
    // apply as well.
    for (WORD bits : {8, 16, 20, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        ASSERT_EQ(S_OK, settings->SetSamplesPerSec(44100));
        ASSERT_EQ(S_OK, settings->SetBitsPerSample(bits));
        IPropertyPage* page = module.Create<IPropertyPage>(pageId);
        ASSERT_NE(nullptr, page);
        HWND dlg = ShowPage(page, parent);
        ASSERT_NE(nullptr, dlg);
        SetDlgItemTextA(dlg, kRateControl, "48000");
        // Setting the text does not make the combo box send CBN_EDITCHANGE, so the test sends the
        // notification a user's typing would cause.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kRateControl, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, kRateControl)));
        EXPECT_EQ(S_OK, page->IsPageDirty());
        EXPECT_EQ(S_OK, page->Apply());
        DWORD rate = 0;
        WORD applied = 0;
        settings->GetSamplesPerSec(&rate);
        settings->GetBitsPerSample(&applied);
        EXPECT_EQ(48000u, rate);
        // Only the rate was edited, so the depth must come back as it went in.
        EXPECT_EQ(bits, applied);
        page->Deactivate();
        page->SetObjects(0, nullptr);
        page->Release();
    }
    DestroyWindow(parent);
}

namespace {

// The text of the first message box that comes up while the page applies, closed with OK.
std::string g_boxText;
// A thread timer callback. It looks for a dialog-class window titled "Sample Type" and reads its
// text from control 0xFFFF, the message box's static text. It then stops its own timer, so only
// the first box is recorded, and posts OK to close the box. If no box is up yet, it runs again on
// the next tick.
void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindWindowA("#32770", "Sample Type");
    if (!box)
        return;
    char text[256] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    g_boxText = text;
    KillTimer(nullptr, timer);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// A page site that applies the page at every change, as the program's dialogs do.
class ApplyingSite : public IPropertyPageSite {
public:
    // Set by the test before SetPageSite, since every status change calls Apply on it.
    IPropertyPage* page = nullptr;
    int applied = 0;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IPropertyPageSite) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    // Fixed counts, because the site lives on the test's stack and is never deleted through
    // Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD) override
    {
        ++applied;
        page->Apply();
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID* locale) override
    {
        *locale = GetThreadLocale();
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

} // namespace

// A value the filter would refuse is named to the user when the page is applied for OK, with the
// keys back in its field, and the refused apply changes nothing; while it is typed, nothing is said.
TEST_F(AttributeFilterTest, PageNamesAWrongRateOrPrecisionAndKeepsTheFilterAsItWas)
{
    constexpr int kRateControl = 1001, kPrecisionControl = 1003;
    const CLSID pageId = PageClass();
    HWND parent =
        CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    // Each case gives the field typed into, the text typed, and a phrase the message box must
    // contain. The empty precision and "44.1k" test inputs that are not whole numbers.
    const struct {
        int control;
        const char* typed;
        const char* named;
    } cases[] = {
        {kPrecisionControl, "99", "from 1 to 64"},      {kPrecisionControl, "0", "from 1 to 64"},
        {kPrecisionControl, "", "from 1 to 64"},        {kRateControl, "500", "from 1000 to 768000"},
        {kRateControl, "44.1k", "from 1000 to 768000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Rate and precision are reset for every case, so the values read before Apply are known.
        ASSERT_EQ(S_OK, settings->SetSamplesPerSec(44100));
        ASSERT_EQ(S_OK, settings->SetCalcPrecision(8));
        IPropertyPage* page = module.Create<IPropertyPage>(pageId);
        ASSERT_NE(nullptr, page);
        ApplyingSite site;
        site.page = page;
        ASSERT_EQ(S_OK, page->SetPageSite(&site));
        HWND dlg = ShowPage(page, parent);
        ASSERT_NE(nullptr, dlg);
        // The rate is given a valid new value without a notification, so only the typed field
        // holds a wrong value.
        SetDlgItemTextA(dlg, kRateControl, "48000");
        // Typed a key at a time, each change applied by the site: nothing is said meanwhile.
        g_boxText.clear();
        // Started before the typing, so any box shown while typing is closed and recorded; a null
        // window with id 0 creates a new thread timer.
        SetTimer(nullptr, 0, 20, CloseMessageBox);
        const std::string typed = c.typed;
        // Every prefix is typed, from empty to the whole text, each with the change notification
        // of its control's kind, and each applied by the site.
        for (size_t n = 0; n <= typed.size(); ++n) {
            SetDlgItemTextA(dlg, c.control, typed.substr(0, n).c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(c.control, c.control == kRateControl ? CBN_EDITCHANGE : EN_CHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, c.control)));
        }
        MSG msg;
        // Dispatches the thread's messages for 100 ms so that work queued by the typing runs, and
        // the timer can fire, before the checks.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 100;)
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        EXPECT_GT(site.applied, 0);
        EXPECT_EQ("", g_boxText);
        // The apply of OK names the value and changes nothing.
        DWORD rateBefore = 0, precisionBefore = 0;
        settings->GetSamplesPerSec(&rateBefore);
        settings->GetCalcPrecision(&precisionBefore);
        // Apply shows the box modally. The timer, still running because no box came up during
        // typing, fires inside the box's message loop, records its text and presses OK, and then
        // Apply returns its refusal.
        EXPECT_EQ(E_INVALIDARG, page->Apply());
        EXPECT_NE(std::string::npos, g_boxText.find(c.named)) << g_boxText;
        HWND focus = GetFocus();
        // For the combo box the focus may be on its edit child, hence the parent check.
        EXPECT_TRUE(focus && (focus == GetDlgItem(dlg, c.control) || GetParent(focus) == GetDlgItem(dlg, c.control)));
        DWORD rate = 0, precision = 0;
        settings->GetSamplesPerSec(&rate);
        settings->GetCalcPrecision(&precision);
        EXPECT_EQ(rateBefore, rate);
        EXPECT_EQ(precisionBefore, precision);
        page->Deactivate();
        page->SetObjects(0, nullptr);
        // The site is a local of this iteration, so the page is told to drop it before the site
        // goes out of scope.
        page->SetPageSite(nullptr);
        page->Release();
    }
    DestroyWindow(parent);
}

TEST(AttributeModule, CanUnloadOnceEveryObjectIsReleased)
{
    ComScope com;
    ModuleObjects module("KvSEAttr.dll");
    {
        // The graph is scoped to the block, so it and every object it holds are gone before the
        // final CanUnloadNow.
        TestGraph graph;
        IBaseFilter* filter = module.Create<IBaseFilter>(CLSID_KvSEAttr);
        ASSERT_NE(nullptr, filter);
        EXPECT_EQ(S_FALSE, module.CanUnloadNow());
        TestPcmSource* source = TestPcmSource::New(MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2), MakeRamp16(5000, 2));
        TestRenderer* sink = TestRenderer::New();
        graph.Add(source, L"source");
        graph.Add(filter, L"attr");
        graph.Add(sink, L"sink");
        graph.Connect(source, filter);
        graph.Connect(filter, sink);
        EXPECT_EQ(EC_COMPLETE, graph.RunToEnd(20000));
        source->Release();
        sink->Release();
        filter->Release();
    }
    // S_OK only when no object from the module is still alive after the graph has ended and
    // everything has been released.
    EXPECT_EQ(S_OK, module.CanUnloadNow()) << "no pin, enumerator or filter is left alive";
}
