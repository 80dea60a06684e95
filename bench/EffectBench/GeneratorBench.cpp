// Times every generator kernel making ten minutes of 44.1 kHz stereo float sound in
// 4096-frame blocks, as the generator's stream asks. Lines "FPS <name> <frames per second>"
// are for run.sh, which sets sox's synth beside them. Then ten seconds of each of the sweeps
// that start low (their harmonic count changing as they go), at their own rates.
#include "FmToneKernel.h"
#include "NoiseKernel.h"
#include "SilenceKernel.h"
#include "ToneKernel.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Times each generator kernel and prints a human-readable line plus a machine-readable "FPS" line
// per case, then times five ToneKernel sweeps at their own sample rates. Each Case carries a
// factory and a parameter vector. Each kernel is built fresh, given Prepare once with rate,
// channel count and total length, then called through Generate block by block into one shared
// buffer.
constexpr double kRate = 44100;
// 600 s at 44.1 kHz is 26,460,000 frames, not a multiple of 4096: after 6,459 full blocks the last
// call gets 3,936 frames.
constexpr size_t kFrames = 44100 * 600;
constexpr size_t kBlock = 4096;

struct Case {
    const char* name;
    // A factory rather than an instance, so each case times a kernel with fresh state.
    std::function<std::unique_ptr<fxkit::GeneratorKernel>()> make;
    // Passed to Prepare by pointer. Silence sets no parameters and passes kMaxParams zeros.
    std::vector<double> values;
};

template <class K>
std::function<std::unique_ptr<fxkit::GeneratorKernel>()> Make()
{
    return [] { return std::make_unique<K>(); };
}

} // namespace

int main()
{
    using namespace fx;
    const std::vector<Case> cases = {
        {"Sine", Make<ToneKernel>(), fxkit::TableValues(kToneParams, {{kToneFrequency, 1000}})},
        {"Square", Make<ToneKernel>(), fxkit::TableValues(kToneParams, {{kToneWave, kSquare}, {kToneFrequency, 1000}})},
        {"Fmod", Make<FmToneKernel>(), fxkit::TableValues(kFmParams, {{kFmCarrier, 1000}, {kFmModulator, 200}})},
        {"WhiteNoise", Make<NoiseKernel>(), fxkit::TableValues(kNoiseParams, {{kNoiseColour, kWhite}})},
        {"PinkNoise", Make<NoiseKernel>(), fxkit::TableValues(kNoiseParams, {{kNoiseColour, kPink}})},
        {"BrownNoise", Make<NoiseKernel>(), fxkit::TableValues(kNoiseParams, {{kNoiseColour, kBrown}})},
        {"Silence", Make<SilenceKernel>(), std::vector<double>(fxkit::kMaxParams, 0.0)},
    };
    // Sized for one block of two channels and reused by every case and sweep. Only its first
    // sample is ever read.
    std::vector<float> out(kBlock * 2);
    std::printf("GeneratorBench: %zu frames (600 s of 44.1 kHz stereo float), %zu-frame blocks\n", kFrames, kBlock);
    for (const Case& c : cases) {
        auto k = c.make();
        const auto start = std::chrono::steady_clock::now();
        // Prepare runs inside the timed span, so its setup cost counts toward the figure.
        k->Prepare({kRate, 2, int64_t(kFrames)}, c.values.data());
        float sink = 0;
        for (size_t pos = 0; pos < kFrames; pos += kBlock) {
            k->Generate(out.data(), std::min(kBlock, kFrames - pos));
            // Summing a sample each block makes the output used, and the comparison at the print
            // keeps the sum live. "!" appears only on that exact value.
            sink += out[0];
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-18s %8.3f s %14.0f frames/s (%.0fx real time)%s\n", c.name, s, kFrames / s, 600.0 / s,
                    sink == 12345.f ? "!" : "");
        std::printf("FPS %s %.0f\n", c.name, kFrames / s);
    }
    struct Sweep {
        const char* name;
        int wave, kind;
        double from, to, rate;
    };
    const Sweep sweeps[] = {
        {"SquareLog1Hz192k", kSquare, kLogSweep, 1, 1000, 192000},
        {"SquareLin1Hz192k", kSquare, kLinearSweep, 1, 1000, 192000},
        {"SawLog20Hz44k", kSawtooth, kLogSweep, 20, 20000, 44100},
        {"SawLin20Hz44k", kSawtooth, kLinearSweep, 20, 20000, 44100},
        {"TriLog1Hz44k", kTriangle, kLogSweep, 1, 1000, 44100},
    };
    for (const Sweep& w : sweeps) {
        const auto values = fxkit::TableValues(
            kToneParams,
            {{kToneWave, w.wave}, {kToneSweep, w.kind}, {kToneFrequency, w.from}, {kToneEndFrequency, w.to}});
        // For example, 192 kHz gives 1,920,000 frames: 468 full blocks and a last one of 3,072.
        // 44.1 kHz gives 441,000 frames, ending with a block of 2,728.
        const size_t frames = size_t(10 * w.rate);
        ToneKernel k;
        const auto start = std::chrono::steady_clock::now();
        k.Prepare({w.rate, 2, int64_t(frames)}, values.data());
        float sink = 0;
        for (size_t pos = 0; pos < frames; pos += kBlock) {
            k.Generate(out.data(), std::min(kBlock, frames - pos));
            sink += out[0];
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The real-time factor is 10 s over the elapsed time, whatever the sweep's rate.
        std::printf("%-18s %8.3f s %14.0f frames/s (%.1fx real time, 10 s sweep)%s\n", w.name, s, double(frames) / s,
                    10.0 / s, sink == 12345.f ? "!" : "");
    }
    return 0;
}
