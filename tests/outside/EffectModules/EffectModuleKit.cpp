/*
 * Test helpers for the effect filter DLLs and their reference kernels. Modules() holds one row per
 * DLL with its class id, a kernel factory, the parameter settings to apply and an optional hook
 * that sets a measuring mode. GetClassObject loads each DLL once and keeps its DllGetClassObject
 * entry point, and CreateFilter and ApplySettings build and configure a filter from a row. Test
 * signals come from Sine or Noise and are packed with ToBytes as 16-bit PCM or 32-bit float.
 * RunGraph plays them through a real graph, KernelOutput feeds the same samples straight to a
 * kernel, and ToneAmplitude and Peak measure what comes out.
 */
#include "EffectModuleKit.h"

#include "GraphRunner.h"
#include "MediaType.h"
#include "IEffectParameters.h"
#include "TestFilters.h"
#include "TestWaveFormat.h"
#include "TestSupport.h"

#include "DcOffsetKernel.h"
#include "FilterKernel.h"
#include "CompressorKernel.h"
#include "GainKernel.h"
#include "GraphicEq20Kernel.h"
#include "KvSEGEQ2.h"
#include "KvSEVoCl.h"
#include "VocalRemoverKernel.h"
#include "KvSEComp.h"
#include "KvSELoFi.h"
#include "KvSEModu.h"
#include "KvSENsGt.h"
#include "LoFiKernel.h"
#include "ModulatorKernel.h"
#include "NoiseGateKernel.h"
#include "KvSEAveg.h"
#include "KvSEFltr.h"
#include "KvSEPrEQ.h"
#include "FftEqKernel.h"
#include "KvSEFFEQ.h"
#include "DelayKernel.h"
#include "HumKernel.h"
#include "KvSEDely.h"
#include "KvSERevb.h"
#include "KvSETime.h"
#include "KvSEPtch.h"
#include "HissKernel.h"
#include "KvSEHsNR.h"
#include "PitchShiftKernel.h"
#include "TimeStretchKernel.h"
#include "ReverbKernel.h"
#include "KvSEHmNR.h"
#include "CrackleKernel.h"
#include "KvSECrNR.h"
#include "ParametricEqKernel.h"
#include "SmoothingKernel.h"
#include "IEffectEnvironment.h"
#include "KvSELevl.h"
#include "KvSEM2St.h"
#include "KvSENorm.h"
#include "KvSENrmC.h"
#include "KvSEOfst.h"
#include "KvSEPhIv.h"
#include "KvSESt2M.h"
#include "MonoToStereoKernel.h"
#include "PeakNormalize.h"
#include "PhaseKernel.h"
#include "StereoToMonoKernel.h"

#include <cstring>
#include <map>
#include <random>

namespace fxtest {

namespace {

const double kPi = 3.14159265358979323846;

// Default-constructs kernel K, so every row can hold its factory as the same plain function
// pointer.
template <class K>
std::unique_ptr<fxkit::EffectKernel> Make()
{
    return std::make_unique<K>();
}

// CommonPeak and EachPeak differ only in the flag given to PeakNormalizeKernel; the KvSENorm row
// uses the first, the KvSENrmC row the second.
std::unique_ptr<fxkit::EffectKernel> CommonPeak()
{
    return std::make_unique<fxkit::PeakNormalizeKernel>(false);
}
std::unique_ptr<fxkit::EffectKernel> EachPeak()
{
    return std::make_unique<fxkit::PeakNormalizeKernel>(true);
}

// Each of these three hooks returns E_NOINTERFACE when the filter lacks the interface, and
// otherwise passes the mode through and returns that call's result.
HRESULT DcMeasuring(IUnknown* filter, int mode)
{
    auto dc = Query<IDcOffsetSettings>(filter);
    return dc ? dc->SetMeasuringMode(mode) : E_NOINTERFACE;
}
HRESULT NormalizeMeasuring(IUnknown* filter, int mode)
{
    auto n = Query<INormalizeSettings>(filter);
    return n ? n->SetMeasuringMode(mode) : E_NOINTERFACE;
}
HRESULT LayoutMeasuring(IUnknown* filter, int mode)
{
    auto l = Query<IEffectChannelLayout2>(filter);
    return l ? l->SetMeasuringMode(mode) : E_NOINTERFACE;
}

// Union of the three channel-layout flags, used by rows that take mono, stereo and six-channel
// input alike.
constexpr unsigned kAll = kMono | kStereo | kSix;

} // namespace

// Built once, on the first call, as a function-local static, and the same vector is returned every
// time. Each settings pair is a parameter index and a value, applied in listed order by
// ApplySettings.
const std::vector<ModuleRow>& Modules()
{
    // clang-format off
    static const std::vector<ModuleRow> rows = {
        {"KvSELevl.dll", CLSID_KvSELevl, 1, 6, 4, kAll, 0, 0, false, Make<fx::GainKernel>,
         {{0, 6}, {1, -3}, {2, 1}, {3, 2}, {4, -1}, {5, -20}}, nullptr},
        {"KvSEOfst.dll", CLSID_KvSEOfst, 1, 3, 2, kAll, 0, 0, true, Make<fx::DcOffsetKernel>, {}, DcMeasuring},
        {"KvSENorm.dll", CLSID_KvSENorm, 1, 1, 3, kAll, 0, 0, true, CommonPeak, {{0, -3}}, NormalizeMeasuring},
        {"KvSEM2St.dll", CLSID_KvSEM2St, 1, 3, 3, kMono, 2, 0, false, Make<fx::MonoToStereoKernel>,
         {{0, 2}, {2, 80}}, nullptr},
        {"KvSESt2M.dll", CLSID_KvSESt2M, 1, 2, 3, kStereo, 1, 2, false, Make<fx::StereoToMonoKernel>,
         {{0, 3}, {1, 40}}, nullptr},
        {"KvSEAveg.dll", CLSID_KvSEAveg, 1, 2, 3, kAll, 0, 0, false, Make<fx::SmoothingKernel>, {{0, 4}, {1, 2}},
         nullptr},
        {"KvSEPrEQ.dll", CLSID_KvSEPrEQ, 6, 24, 3, kAll, 0, 0, false, Make<fx::ParametricEqKernel>,
         {{0, 2}, {2, 3}, {10, 6}, {20, 4}, {21, 9000}}, nullptr},
        {"KvSEFFEQ.dll", CLSID_KvSEFFEQ, 1, fx::kFeqParamCount, 2, kAll, 0, 0, false, Make<fx::FftEqKernel>,
         {{7, 4}, {8, 1900}, {9, 0}, {10, 2000}, {11, -20}, {12, 4000}, {13, -20}, {14, 4200}, {15, 0}}, nullptr},
        {"KvSEFltr.dll", CLSID_KvSEFltr, 1, 4, 3, kAll, 0, 0, false, Make<fx::FilterKernel>,
         {{0, 2}, {1, 300}, {2, 3400}}, nullptr},
        {"KvSEDely.dll", CLSID_KvSEDely, 1, 5, 2, kAll, 0, 0, false, Make<fx::DelayKernel>,
         {{0, 30}, {1, 50}, {2, 50}, {4, 1}}, nullptr},
        {"KvSERevb.dll", CLSID_KvSERevb, 1, 6, 2, kAll, 0, 0, false, Make<fx::ReverbKernel>,
         {{0, 0.3}, {1, 10}, {5, 40}}, nullptr},
        {"KvSEPtch.dll", CLSID_KvSEPtch, 1, 1, 2, kAll, 0, 0, false, Make<fx::PitchShiftKernel>, {{0, 5}}, nullptr},
        {"KvSETime.dll", CLSID_KvSETime, 1, 1, 2, kAll, 0, 0, false, Make<fx::TimeStretchKernel>, {{0, 150}},
         nullptr},
        {"KvSEModu.dll", CLSID_KvSEModu, 1, 4, 3, kAll, 0, 0, false, Make<fx::ModulatorKernel>,
         {{0, 2}, {1, 3}, {2, 40}}, nullptr},
        {"KvSELoFi.dll", CLSID_KvSELoFi, 1, 4, 2, kAll, 0, 0, false, Make<fx::LoFiKernel>,
         {{0, 6}, {1, 11025}, {2, 5000}, {3, 80}}, nullptr},
        {"KvSEComp.dll", CLSID_KvSEComp, 2, 8, 3, kAll, 0, 0, false, Make<fx::CompressorKernel>,
         {{0, -30}, {1, 6}, {5, 1}}, nullptr},
        {"KvSENsGt.dll", CLSID_KvSENsGt, 1, 6, 2, kAll, 0, 0, false, Make<fx::NoiseGateKernel>, {{0, -20}}, nullptr},
        {"KvSEHsNR.dll", CLSID_KvSEHsNR, 1, 3, 2, kAll, 0, 0, false, Make<fx::HissKernel>, {{0, 20}, {1, 3000}}, nullptr},
        {"KvSEHmNR.dll", CLSID_KvSEHmNR, 1, 3, 2, kAll, 0, 0, false, Make<fx::HumKernel>, {{0, 1}, {1, 6}}, nullptr},
        {"KvSECrNR.dll", CLSID_KvSECrNR, 1, 2, 2, kAll, 0, 0, false, Make<fx::CrackleKernel>, {{0, 80}, {1, 4}}, nullptr},
        {"KvSEGEQ2.dll", CLSID_KvSEGEQ2, 4, 22, 12, kAll, 0, 0, false, Make<fx::GraphicEq20Kernel>,
         {{3, 6}, {10, -4}, {18, 3}, {20, -1}, {21, 1}}, nullptr},
        {"KvSEVoCl.dll", CLSID_KvSEVoCl, 1, 3, 2, kStereo, 0, 2, false, Make<fx::VocalRemoverKernel>,
         {{0, 300}, {1, 4000}, {2, 90}}, nullptr},
        {"KvSEPhIv.dll", CLSID_KvSEPhIv, 1, 6, 3, kAll, 0, 0, false, Make<fx::PhaseKernel>, {{1, 0}}, nullptr},
        {"KvSENrmC.dll", CLSID_KvSENrmC, 1, 1, 2, kAll, 0, 0, true, EachPeak, {{0, -2}}, LayoutMeasuring},
    };
    // clang-format on
    return rows;
}

// The DLL file name doubles as the row's display name, e.g. "KvSELevl.dll".
std::string RowName(const ModuleRow& row)
{
    return row.dll;
}

// Entry points are cached by DLL name. The map lookup inserts a null entry on first sight, so a
// failed load or lookup leaves it null and the next call tries again. The module handle is never
// freed, which keeps a cached pointer valid for the rest of the process.
HRESULT GetClassObject(const ModuleRow& row, REFCLSID clsid, REFIID iid, void** ppv)
{
    using Fn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    static std::map<std::string, Fn> loaded;
    Fn& fn = loaded[row.dll];
    if (!fn) {
        // The DLL is loaded from the test binary folder, by its file name appended to that path.
        HMODULE module = LoadLibraryA((kvtest::BinFolder() + row.dll).c_str());
        if (!module)
            return HRESULT_FROM_WIN32(GetLastError());
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        if (!fn)
            return E_FAIL;
    }
    return fn(clsid, iid, ppv);
}

ComRef<IBaseFilter> CreateFilter(const ModuleRow& row)
{
    return Create<IBaseFilter>(row, row.clsid);
}

// ASSERT_TRUE returns from this function when the interface is missing. A failed SetParameter is
// reported with its index, and the remaining settings are still applied.
void ApplySettings(IUnknown* filter, const ModuleRow& row)
{
    auto params = Query<IEffectParameters>(filter);
    ASSERT_TRUE(params);
    for (const auto& s : row.settings)
        EXPECT_TRUE(SUCCEEDED(params->SetParameter(s.first, s.second))) << s.first;
}

// With no IEffectParameters, or a failed count call, count stays 0 and the vector comes back
// empty. Otherwise values are read in index order.
std::vector<double> ValuesOf(IUnknown* filter)
{
    auto params = Query<IEffectParameters>(filter);
    int count = 0;
    if (params)
        params->GetParameterCount(&count);
    std::vector<double> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        params->GetParameter(i, &values[size_t(i)]);
    return values;
}

// Writes interleaved, frame-major samples with the same value on every channel; 3 frames of stereo
// give 6 floats.
std::vector<float> Sine(double freq, double amplitude, double rate, size_t frames, int channels)
{
    std::vector<float> v(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * size_t(channels) + size_t(c)] = float(amplitude * std::sin(2 * kPi * freq * double(i) / rate));
    return v;
}

// A fixed seed gives the same sequence on each run. Every sample, channel included, is drawn
// independently from [-amplitude, amplitude].
std::vector<float> Noise(size_t frames, int channels, double amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<float> v(frames * size_t(channels));
    for (float& x : v)
        x = float(d(rng));
    return v;
}

// Float means 32-bit IEEE samples and anything else means 16-bit PCM, matching the byte widths
// used by ToBytes and FromBytes.
WAVEFORMATEXTENSIBLE Wave(bool isFloat, int channels, DWORD rate, bool extensible)
{
    return dshowtest::MakeWave(isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM, isFloat ? 32 : 16, WORD(channels),
                               rate, extensible);
}

std::vector<uint8_t> ToBytes(const std::vector<float>& v, bool isFloat)
{
    std::vector<uint8_t> b(v.size() * (isFloat ? 4 : 2));
    if (isFloat) {
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        const double s = std::nearbyint(std::max(-32768.0, std::min(32767.0, double(v[i]) * 32768.0)));
        const int16_t x = int16_t(s);
        std::memcpy(b.data() + 2 * i, &x, 2);
    }
    return b;
}

// An odd trailing byte in PCM data is dropped by the integer division. Decoding divides by the
// same 32768, so 16384 reads back as 0.5.
std::vector<float> FromBytes(const std::vector<uint8_t>& b, bool isFloat)
{
    std::vector<float> v(b.size() / (isFloat ? 4 : 2));
    if (isFloat) {
        std::memcpy(v.data(), b.data(), v.size() * 4);
        return v;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        int16_t x;
        std::memcpy(&x, b.data() + 2 * i, 2);
        v[i] = float(x / 32768.0);
    }
    return v;
}

// Wires source, filter and renderer in that order. The second connection is tried only after the
// first succeeds, so *connect holds the first failure. The output stays empty when connecting
// fails.
std::vector<uint8_t> RunGraph(IBaseFilter* filter, const WAVEFORMATEXTENSIBLE& w, const std::vector<uint8_t>& in,
                              size_t chunkFrames, HRESULT* connect, WAVEFORMATEX* outFormat)
{
    kvtest::TestGraph graph;
    EXPECT_TRUE(graph.Ok());
    ComRef<kvtest::TestPcmSource> source(kvtest::TestPcmSource::New(w.Format, in, chunkFrames));
    ComRef<kvtest::TestRenderer> renderer(kvtest::TestRenderer::New());
    EXPECT_EQ(graph.Add(source.Get(), L"source"), S_OK);
    EXPECT_EQ(graph.Add(filter, L"effect"), S_OK);
    EXPECT_EQ(graph.Add(renderer.Get(), L"renderer"), S_OK);
    HRESULT hr = graph.Connect(source.Get(), filter);
    if (SUCCEEDED(hr))
        hr = graph.Connect(filter, renderer.Get());
    if (connect)
        *connect = hr;
    std::vector<uint8_t> out;
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(graph.RunToEnd(30000), EC_COMPLETE);
        graph.Stop();
        out = renderer->received;
        if (outFormat)
            *outFormat = renderer->Format();
    }
    // The filter is taken out of the graph whether or not it connected, before the graph goes out
    // of scope.
    graph.Graph()->RemoveFilter(filter);
    return out;
}

// Drives the kernel the way the filter does, on one of two paths. If the length ratio differs from
// 1, the input is stretched in blocks of 4410 frames and then the output is cut or zero-padded.
// With 10000 frames and a ratio of 1.5, the blocks are 4410, 4410 and 1180 frames and the result
// is 15000 frames. Otherwise the input is zero-padded by the tail plus the latency.
std::vector<float> KernelOutput(fxkit::EffectKernel& kernel, const std::vector<float>& in, int inChannels,
                                int outChannels, const double* values, double rate)
{
    kernel.Prepare({rate, inChannels, outChannels}, values);
    const size_t frames = in.size() / size_t(inChannels);
    const double ratio = kernel.LengthRatio(values);
    if (ratio != 1.0) {
        // As the filter runs it: blocks in, the rest at the end, cut or padded to the length.
        std::vector<float> out;
        for (size_t at = 0; at < frames; at += 4410)
            kernel.Stretch(in.data() + at * size_t(inChannels), std::min<size_t>(4410, frames - at), out);
        kernel.Finish(out);
        // The output length is rounded from frames times ratio, so whatever Finish leaves past
        // that is cut off and any shortfall is zero-filled.
        out.resize(size_t(std::llround(double(frames) * ratio)) * size_t(outChannels), 0.0f);
        return out;
    }
    const size_t latency = kernel.Latency();
    const size_t all = frames + size_t(kernel.TailFrames(values, rate)) + latency;
    std::vector<float> padded(in);
    padded.resize(all * size_t(inChannels), 0.0f);
    std::vector<float> out(all * size_t(outChannels));
    // As the filter runs it: the sound and its tail, then the end told, then the drain.
    const size_t sound = all - latency;
    // Example: 1000 frames, a tail of 200 and a latency of 64 give 1264 padded frames. The first
    // call runs 1200 of them and the call after EndOfInput runs the last 64.
    kernel.Process(padded.data(), out.data(), sound);
    kernel.EndOfInput();
    kernel.Process(padded.data() + sound * size_t(inChannels), out.data() + sound * size_t(outChannels), latency);
    // Dropping the first latency frames lines the output up with the input; in the example above,
    // 1200 frames remain.
    out.erase(out.begin(), out.begin() + long(latency * size_t(outChannels)));
    return out;
}

double ToneAmplitude(const std::vector<float>& v, int channels, int channel, double freq, double rate, size_t from,
                     size_t count)
{
    double re = 0, im = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double s = v[i * size_t(channels) + size_t(channel)];
        re += s * std::cos(2 * kPi * freq * double(i) / rate);
        im += s * std::sin(2 * kPi * freq * double(i) / rate);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

// Largest absolute sample on one channel, stepping by the channel count; an empty vector gives 0.
double Peak(const std::vector<float>& v, int channels, int channel)
{
    double p = 0;
    for (size_t i = size_t(channel); i < v.size(); i += size_t(channels))
        p = std::max(p, double(std::fabs(v[i])));
    return p;
}

} // namespace fxtest
