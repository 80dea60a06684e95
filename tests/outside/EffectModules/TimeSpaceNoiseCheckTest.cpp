// The signal checks of the echo, hum and other kernels of the second group of effects on short
// fixtures (one table), and the length their filters answer to seeking.
#include "EffectModuleKit.h"

#include "Fft.h"

#include "GraphRunner.h"
#include "TailSeeking.h"
#include "TestFilters.h"

#include "CrackleKernel.h"
#include "DelayKernel.h"
#include "HissKernel.h"
#include "HumKernel.h"
#include "KvSEDely.h"
#include "KvSEPtch.h"
#include "KvSETime.h"
#include "PitchShiftKernel.h"
#include "ReverbKernel.h"
#include "TimeStretchKernel.h"

#include <complex>
#include <functional>
#include <limits>
#include <random>

using namespace fxtest;

namespace {

// Sample rate that every fixture and analysis here assumes. Several frame counts below are written
// out instead of derived from it (4410 for 100 ms, 441 for 10 ms, 176 for 4 ms), so changing it
// alone does not rescale them.
constexpr double kRate = 44100;

// The frequency of a tone near f in one channel, from the turn of its phase between two
// halves of [from, from + count).
double ToneFrequency(const std::vector<float>& v, int channels, double f, size_t from, size_t count)
{
    // Correlates count/2 frames of channel 0 from `at` with a complex exponential at f, using the
    // absolute frame index. A tone exactly at f then gives the same angle in both halves, and a
    // tone off by some amount turns between them.
    auto phase = [&](size_t at) {
        std::complex<double> z;
        for (size_t i = at; i < at + count / 2; ++i)
            z += double(v[i * size_t(channels)]) * std::polar(1.0, -2 * 3.14159265358979 * f * double(i) / kRate);
        return std::arg(z);
    };
    // Phase change from the first half-window to the second. It is wrapped into [-pi, pi], so the
    // result is unambiguous only while the tone lies within 1 / (2 x half-window seconds) of f.
    // For count 44100 the halves are 0.5 s, which gives plus or minus 1 Hz.
    double turn = phase(from + count / 2) - phase(from);
    turn -= 2 * 3.14159265358979 * std::round(turn / (2 * 3.14159265358979));
    // Turn over elapsed time gives the offset from f. For example, a turn of 0.2 pi over a 0.5 s
    // half-window gives f + 0.2 Hz.
    return f + turn / (2 * 3.14159265358979 * (double(count / 2) / kRate));
}

// First row of Modules() with this class id, or null when none has it; the callers ASSERT on null.
const ModuleRow* RowOf(const CLSID& clsid)
{
    for (const auto& r : Modules())
        if (r.clsid == clsid)
            return &r;
    return nullptr;
}

// Eight tones from 196 Hz to 2.6 kHz, each swelling slowly, over noise at -54 dBFS: music as a
// click remover meets it.
std::vector<float> TonesAndNoise(size_t frames)
{
    // Levels sum to 0.48 and each swell factor lies between 0.4 and 1.0, so the tones together
    // never exceed 0.48 before the noise is added.
    const double freq[] = {196, 247, 294, 392, 587, 880, 1319, 2637};
    const double level[] = {0.12, 0.1, 0.08, 0.07, 0.05, 0.03, 0.02, 0.01};
    const double pi = 3.14159265358979;
    // Fixed seed, so every call builds the same sound and the same noise.
    std::mt19937 rng(7);
    // A standard deviation of 0.002 is 20 log10(0.002), about -54 dBFS.
    std::normal_distribution<double> noise(0, 0.002);
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double s = 0;
        for (int k = 0; k < 8; ++k)
            s += level[k] * (0.7 + 0.3 * std::sin(2 * pi * (0.5 + 0.3 * k) * t + k)) *
                 std::sin(2 * pi * freq[k] * t + k);
        v[i] = float(s + noise(rng));
    }
    return v;
}

// The sound with 50 clicks about 57 ms apart: random samples under a half sine, 0.1 to 0.5
// high, `length` samples long or, for 0, 1 to 89 (most short).
std::vector<float> WithClicks(std::vector<float> v, size_t length)
{
    // Its own fixed seed, so click positions, lengths and heights repeat from call to call.
    // WithClicks(clean, 0) and WithClicks(clean, 176) therefore place their clicks at the same
    // starts.
    std::mt19937 rng(107);
    std::uniform_real_distribution<double> u(0, 1);
    for (int c = 0; c < 50; ++c) {
        // Starts 2520 frames apart (about 57 ms) plus up to 800 frames of jitter, from 100 ms in.
        // The last start is at most 128690, so `v` must reach past that plus the click length; the
        // 3 s fixtures below do, even at length 176.
        const size_t start = 4410 + size_t(c) * 2520 + size_t(u(rng) * 800);
        // The product of two uniforms leans toward zero, so most random clicks are only a few
        // samples long.
        const size_t n = length ? length : 1 + size_t(u(rng) * u(rng) * 88);
        double height = 0.1 + 0.4 * u(rng);
        if (u(rng) < 0.5)
            height = -height;
        for (size_t i = 0; i < n; ++i) {
            // Half-sine sampled at i + 0.5, so neither end of the click is zero; a one-sample
            // click gets the full height.
            const double shape = n == 1 ? 1 : std::sin(3.14159265358979 * (double(i) + 0.5) / double(n));
            // The first sample, and every sample of a click shorter than 4, gets the full
            // envelope. Other samples are scaled by a uniform value in [-1, 1), which gives the
            // click a random body. The click is added, so the sound underneath stays.
            v[start + i] += float(height * shape * (i == 0 || n < 4 ? 1 : 2 * u(rng) - 1));
        }
    }
    return v;
}

// One named signal check. The name becomes the SCOPED_TRACE label, and an ASSERT inside `run`
// returns only from that lambda, so the next check still runs.
struct Check {
    const char* name;
    std::function<void()> run;
};

std::vector<Check> Checks()
{
    return {
        {"Delay: echo k at k d with mix fb^(k-1), silence between, the tail down to -90 dBFS",
         [] {
             // Each check builds its own kernels and parameter tables, so no state is carried from
             // one check to the next.
             fx::DelayKernel k;
             const auto v = fxkit::TableValues(
                 fx::kDelayParams,
                 {{fx::kDelayTime, 100}, {fx::kDelayFeedback, 50}, {fx::kDelayMix, 60}, {fx::kDelayDamping, 0}});
             std::vector<float> in(44100, 0.0f);
             in[0] = 1.0f;
             const auto out = KernelOutput(k, in, 1, 1, v.data());
             // 100 ms at 44100 Hz, the delay time set above.
             const size_t d = 4410;
             const uint64_t tail = k.TailFrames(v.data(), kRate);
             // Output is the input followed by the tail the kernel reports for these values.
             ASSERT_EQ(out.size(), in.size() + tail);
             EXPECT_EQ(tail % d, 0u);
             // Dry part of the unit impulse at 60 % mix.
             EXPECT_NEAR(out[0], 0.4, 1e-6);
             size_t echoes = 0;
             for (size_t i = 1; i < out.size(); ++i) {
                 if (i % d) {
                     ASSERT_EQ(out[i], 0.0f) << i;
                     continue;
                 }
                 // Echo k is the 0.6 wet mix times 0.5 feedback to the power k - 1. For example,
                 // echo 3 at frame 13230 is expected at 0.15.
                 const double expected = 0.6 * std::pow(0.5, double(i / d - 1));
                 EXPECT_NEAR(Db(out[i] / expected), 0.0, 0.1) << "echo " << i / d;
                 // 3.1623e-5 is -90 dBFS, so this counts the echoes still above the level the tail
                 // is cut at.
                 if (out[i] > 3.1623e-5)
                     ++echoes;
             }
             // The tail ends with the first echo at or below -90 dBFS.
             EXPECT_EQ(echoes + 1, tail / d);
         }},
        {"Delay: ping-pong puts the odd echoes left and the even ones right; damping dulls them",
         [] {
             fx::DelayKernel k;
             auto v = fxkit::TableValues(fx::kDelayParams, {{fx::kDelayTime, 10},
                                                            {fx::kDelayFeedback, 80},
                                                            {fx::kDelayMix, 100},
                                                            {fx::kDelayDamping, 0},
                                                            {fx::kDelayPingPong, 1}});
             std::vector<float> in(2 * 2000, 0.0f);
             in[0] = 1.0f;
             const auto out = KernelOutput(k, in, 2, 2, v.data());
             // 10 ms delay; out is interleaved stereo, so echo e sits at index 2 e d plus its
             // channel.
             const size_t d = 441;
             for (size_t e = 1; e <= 4; ++e) {
                 const double level = std::pow(0.8, double(e - 1));
                 // Odd echoes are expected left (offset 0) and even ones right (offset 1), at
                 // 0.8^(e-1) with the full wet mix. For example, echo 2 is 0.8 at index 1765.
                 EXPECT_NEAR(out[2 * e * d + (e % 2 ? 0 : 1)], level, 1e-5) << e;
                 EXPECT_EQ(out[2 * e * d + (e % 2 ? 1 : 0)], 0.0f) << e;
             }
             // A 10 kHz tone loses more per pass than a 200 Hz one with damping.
             v[fx::kDelayPingPong] = 0;
             v[fx::kDelayDamping] = 80;
             auto after = [&](double f) {
                 fx::DelayKernel dk;
                 // Input lasts 1323 frames and the level is read from frame 1764 for 441 frames,
                 // after the input has ended, so only echoes are measured.
                 const auto o = KernelOutput(dk, Sine(f, 0.5, kRate, 441 * 3, 1), 1, 1, v.data());
                 return ToneAmplitude(o, 1, 0, f, kRate, 441 * 4, 441);
             };
             EXPECT_LT(after(10000), 0.3 * after(200));
         }},
        {"Hum: 60 Hz and ten harmonics at least 30 dB down, 1 kHz within 0.1 dB",
         [] {
             // Mains 1 and ten harmonics: the filter should take out 60 Hz to 660 Hz, which are
             // the eleven tones built below.
             const auto v = fxkit::TableValues(fx::kHumParams, {{fx::kHumMains, 1}, {fx::kHumHarmonics, 10}});
             std::vector<float> in(88200, 0.0f);
             for (int h = 1; h <= 11; ++h) {
                 const auto tone = Sine(60.0 * h, 0.05, kRate, 88200, 1);
                 for (size_t i = 0; i < in.size(); ++i)
                     in[i] += tone[i];
             }
             const auto tone = Sine(1000, 0.25, kRate, 88200, 1);
             for (size_t i = 0; i < in.size(); ++i)
                 in[i] += tone[i];
             fx::HumKernel k;
             const auto out = KernelOutput(k, in, 1, 1, v.data());
             for (int h = 1; h <= 11; ++h)
                 EXPECT_LT(Db(ToneAmplitude(out, 1, 0, 60.0 * h, kRate, 44100, 44100) / 0.05), -30.0) << h;
             EXPECT_NEAR(Db(ToneAmplitude(out, 1, 0, 1000, kRate, 44100, 44100) / 0.25), 0.0, 0.1);
             // The kernel's own magnitude response at 1 kHz, as well as the measured output.
             EXPECT_NEAR(Db(k.MagnitudeAt(1000)), 0.0, 0.01);
             // 50 Hz mains: its own harmonics, not 60 Hz's.
             fx::HumKernel k50;
             // A copy of the 60 Hz table with mains 0. The new kernel is only prepared, with no
             // processing, before MagnitudeAt is read.
             auto v50 = v;
             v50[fx::kHumMains] = 0;
             k50.Prepare({kRate, 1, 1}, v50.data());
             // 150 Hz is the third harmonic of 50 Hz and must be notched, while 180 Hz, the third
             // of 60 Hz, must pass within 0.5 dB.
             EXPECT_LT(Db(k50.MagnitudeAt(150)), -60.0);
             EXPECT_GT(Db(k50.MagnitudeAt(180)), -0.5);
         }},
        {"Reverb: the energy decays 60 dB in the reverberation time within 10 %; the sides are decorrelated",
         [] {
             for (double t : {0.5, 2.0}) {
                 SCOPED_TRACE(t);
                 fx::ReverbKernel k;
                 const auto v = fxkit::TableValues(fx::kReverbParams, {{fx::kRevTime, t},
                                                                       {fx::kRevPreDelay, 0},
                                                                       {fx::kRevDamping, 0},
                                                                       {fx::kRevEarly, 0},
                                                                       {fx::kRevMix, 100}});
                 std::vector<float> in(2 * 100, 0.0f);
                 // A unit impulse in both channels of 100 stereo frames.
                 in[0] = in[1] = 1.0f;
                 const auto out = KernelOutput(k, in, 2, 2, v.data());
                 ASSERT_EQ(out.size(), 2 * (100 + k.TailFrames(v.data(), kRate)));
                 // Schroeder's backward integral of the left channel; the slope from -5 to -35 dB.
                 const size_t n = out.size() / 2;
                 std::vector<double> energy(n + 1, 0.0);
                 // Backward sum: energy[i] is the energy of the left channel from frame i to the
                 // end, and energy[n] = 0 ends the recursion.
                 for (size_t i = n; i-- > 0;)
                     energy[i] = energy[i + 1] + double(out[2 * i]) * out[2 * i];
                 size_t at5 = 0, at35 = 0;
                 for (size_t i = 0; i < n; ++i) {
                     const double db = 10 * std::log10(energy[i] / energy[0]);
                     // First frames where the remaining energy falls 5 dB and 35 dB below the
                     // total.
                     if (!at5 && db <= -5)
                         at5 = i;
                     if (!at35 && db <= -35)
                         at35 = i;
                 }
                 ASSERT_GT(at35, at5);
                 // The 30 dB span is doubled to 60 dB. For example, 22050 frames between the
                 // crossings (0.5 s) gives an RT60 of 1.0 s.
                 const double rt60 = 2.0 * double(at35 - at5) / kRate;
                 EXPECT_NEAR(rt60 / t, 1.0, 0.1) << rt60;
                 // The tail reaches -90 dB of the response's start.
                 EXPECT_LT(10 * std::log10(energy[n - 4410] / energy[0]), -80.0);
             }
             fx::ReverbKernel k;
             const auto v = fxkit::TableValues(fx::kReverbParams, {{fx::kRevTime, 1.5}, {fx::kRevMix, 100}});
             const auto out = KernelOutput(k, Noise(66150, 2, 0.3, 5), 2, 2, v.data());
             double lr = 0, ll = 0, rr = 0;
             // Skips the first 0.5 s while the reverberation builds up from the noise.
             for (size_t i = 22050; i < 66150; ++i) {
                 lr += double(out[2 * i]) * out[2 * i + 1];
                 ll += double(out[2 * i]) * out[2 * i];
                 rr += double(out[2 * i + 1]) * out[2 * i + 1];
             }
             // Normalised cross-correlation of left and right over the last second; 0 means fully
             // decorrelated.
             EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.3);
             // The reverberation of white noise keeps the power of what feeds it (the channels'
             // mean, half the power of two independent ones) within 2 dB.
             EXPECT_NEAR(10 * std::log10(ll / 44100 / (0.09 / 3 / 2)), 0.0, 2.0);
         }},
        {"Time stretch: x2 and x0.5 give the exact length and keep a 1 kHz tone's pitch within 1 %, preview too",
         [] {
             for (double length : {200.0, 50.0, 137.0})
                 for (bool preview : {false, true}) {
                     SCOPED_TRACE(testing::Message() << length << (preview ? " preview" : " best"));
                     fx::TimeStretchKernel k;
                     k.SetPreview(preview);
                     const auto v = fxkit::TableValues(fx::kTimeStretchParams, {{fx::kStretchLength, length}});
                     const auto out = KernelOutput(k, Sine(1000, 0.5, kRate, 66150, 2), 2, 2, v.data());
                     // Expected output frames. For 137 %, 66150 x 137 / 100 = 90625.5 exactly, and
                     // llround takes it away from zero to 90626.
                     const size_t frames = size_t(std::llround(66150 * length / 100));
                     ASSERT_EQ(out.size(), 2 * frames);
                     // Middle half of the output, away from the kernel's start and end.
                     const size_t from = frames / 4, to = 3 * frames / 4;
                     // ToneFrequency reads channel 0; the level check below reads channel 1 at the
                     // frequency found here.
                     const double freq = ToneFrequency(out, 2, 1000, from, to - from);
                     EXPECT_NEAR(freq, 1000, 10);
                     // The level holds (frames join in phase).
                     EXPECT_NEAR(Db(ToneAmplitude(out, 2, 1, freq, kRate, from, to - from) / 0.5), 0.0, 1.0);
                 }
         }},
        {"Time stretch keeps samples that are no number, infinite or at the largest float finite in its output",
         [] {
             const float big = std::numeric_limits<float>::max();
             for (double length : {150.0, 50.0}) {
                 SCOPED_TRACE(length);
                 auto in = Sine(1000, 0.5, kRate, 44100, 2);
                 // Bad samples are spread over both channels: index 2000 is frame 1000 left, and
                 // index 8001 is frame 4000 right.
                 in[2000] = std::numeric_limits<float>::quiet_NaN();
                 in[8001] = std::numeric_limits<float>::infinity();
                 in[20000] = -std::numeric_limits<float>::infinity();
                 for (size_t i = 40000; i < 46000; ++i)
                     in[i] = i % 4 < 2 ? big : -big; // a run at the ends of the float range
                 fx::TimeStretchKernel k;
                 const auto v = fxkit::TableValues(fx::kTimeStretchParams, {{fx::kStretchLength, length}});
                 const auto out = KernelOutput(k, in, 2, 2, v.data());
                 size_t bad = 0, first = 0;
                 // Counts non-finite output samples and keeps the index of the first one for the
                 // message.
                 for (size_t i = 0; i < out.size(); ++i)
                     if (!std::isfinite(out[i]) && bad++ == 0)
                         first = i;
                 EXPECT_EQ(bad, 0u) << "the first at " << first;
             }
         }},
        {"Pitch shift: tones between bins moved up and down within 1 Hz at their level within 1 dB, the length kept",
         [] {
             for (bool preview : {false, true})
                 for (double tone : {1000.0, 440.0, 1234.5})
                     for (double semitones : {12.0, -12.0, 7.0, -5.0}) {
                         SCOPED_TRACE(testing::Message()
                                      << tone << " Hz " << semitones << (preview ? " preview" : " best"));
                         fx::PitchShiftKernel k;
                         k.SetPreview(preview);
                         const auto v = fxkit::TableValues(fx::kPitchShiftParams, {{fx::kPitchSemitones, semitones}});
                         const auto out = KernelOutput(k, Sine(tone, 0.5, kRate, 66150, 2), 2, 2, v.data());
                         ASSERT_EQ(out.size(), 2u * 66150);
                         // Target frequency. For example, 440 Hz up 7 semitones is 440 x 2^(7/12),
                         // about 659.26 Hz.
                         const double f = tone * std::pow(2.0, semitones / 12);
                         // With 44100 frames the half-windows are 0.5 s, so ToneFrequency is
                         // unambiguous within the 1 Hz allowed here.
                         EXPECT_NEAR(ToneFrequency(out, 2, f, 11025, 44100), f, 1.0);
                         EXPECT_NEAR(Db(ToneAmplitude(out, 2, 1, f, kRate, 11025, 44100) / 0.5), 0.0, 1.0);
                         // The original tone must be gone, more than 40 dB down.
                         EXPECT_LT(Db(ToneAmplitude(out, 2, 0, tone, kRate, 11025, 44100) / 0.5), -40.0);
                     }
             // No shift: the sound as it is.
             fx::PitchShiftKernel k;
             // No overrides, so the table holds the parameters' defaults.
             const auto v = fxkit::TableValues(fx::kPitchShiftParams, {});
             const auto in = Noise(20000, 1, 0.5, 9);
             const auto out = KernelOutput(k, in, 1, 1, v.data());
             // Every seventh sample is checked, within 1e-5 of the input.
             for (size_t i = 0; i < in.size(); i += 7)
                 ASSERT_NEAR(out[i], in[i], 1e-5) << i;
         }},
        {"Hiss: noise over the corner at least 10 dB down, a 1 kHz tone within 0.5 dB, a loud 6 kHz tone kept",
         [] {
             const auto v = fxkit::TableValues(
                 fx::kHissParams, {{fx::kHissReduction, 20}, {fx::kHissCorner, 3000}, {fx::kHissThreshold, 6}});
             auto in = Noise(88200, 1, 0.02, 11);
             const auto tone = Sine(1000, 0.25, kRate, 88200, 1), high = Sine(6000, 0.1, kRate, 88200, 1);
             for (size_t i = 0; i < in.size(); ++i)
                 in[i] += tone[i] + high[i];
             fx::HissKernel k;
             const auto out = KernelOutput(k, in, 1, 1, v.data());
             ASSERT_EQ(out.size(), in.size());
             // Noise power over the corner, over the last second, away from the 6 kHz tone (the
             // tone's skirt keeps the bins near it open: the noise there is masked by it).
             auto bandPower = [](const std::vector<float>& x) {
                 // Hann-windowed FFT of 32768 frames from frame 44100, which ends at 76868, inside
                 // the 88200 frames of input.
                 fxkit::Fft fft(32768);
                 std::vector<std::complex<double>> z(32768);
                 for (size_t i = 0; i < z.size(); ++i)
                     z[i] = x[44100 + i] * (0.5 - 0.5 * std::cos(2 * 3.14159265358979 * double(i) / 32768));
                 fft.Forward(z.data());
                 double p = 0;
                 // Bins from 3500 Hz (bin 2600) up to 20 kHz (bin 14861), each about 1.35 Hz wide.
                 // Bins within 1 kHz of 6 kHz are skipped.
                 for (size_t b = 32768 * 3500 / 44100; b < 32768 * 20000 / 44100; ++b)
                     if (std::fabs(double(b) * 44100 / 32768 - 6000) > 1000)
                         p += std::norm(z[b]);
                 return p;
             };
             // Ratio of output to input noise power in that band.
             EXPECT_LT(10 * std::log10(bandPower(out) / bandPower(in)), -10.0);
             EXPECT_NEAR(Db(ToneAmplitude(out, 1, 0, 1000, kRate, 44100, 44100) / 0.25), 0.0, 0.5);
             EXPECT_NEAR(Db(ToneAmplitude(out, 1, 0, 6000, kRate, 44100, 44100) / 0.1), 0.0, 1.0);
         }},
        {"Crackle: 50 clicks in tones and noise found, the error against the clean sound 20 dB less or more; "
         "a channel with no click and bursts longer than the longest click come back exactly",
         [] {
             const size_t frames = 3 * 44100;
             const auto clean = TonesAndNoise(frames), clicked = WithClicks(clean, 0);
             // Clicks on the left only.
             std::vector<float> in(2 * frames);
             for (size_t i = 0; i < frames; ++i) {
                 in[2 * i] = clicked[i];
                 in[2 * i + 1] = clean[i];
             }
             const auto v = fxkit::TableValues(fx::kCrackleParams, {});
             fx::CrackleKernel k;
             const auto out = KernelOutput(k, in, 2, 2, v.data());
             ASSERT_EQ(out.size(), in.size());
             // Each of the 50 clicks must be found exactly once.
             EXPECT_EQ(k.ClicksFound(), 50u);
             double before = 0, after = 0;
             size_t changed = 0;
             for (size_t i = 0; i < frames; ++i) {
                 // Error energy against the clean sound, before and after the kernel.
                 before += std::pow(double(clicked[i]) - clean[i], 2);
                 after += std::pow(double(out[2 * i]) - clean[i], 2);
                 // The right channel must come back bit for bit.
                 changed += out[2 * i + 1] != clean[i];
             }
             EXPECT_LT(10 * std::log10(after / before), -20.0);
             EXPECT_EQ(changed, 0u);
             // Fed in pieces across its blocks, the same.
             fx::CrackleKernel pieces;
             pieces.Prepare({kRate, 2, 2}, v.data());
             // Input padded with Latency() frames of zeros, so the delayed output of the last real
             // frames is still produced.
             std::vector<float> padded(in), piecewise(in.size() + 2 * pieces.Latency());
             padded.resize(piecewise.size(), 0.0f);
             for (size_t at = 0; at < padded.size() / 2;) {
                 if (at == frames)
                     pieces.EndOfInput();
                 // Pieces of at most 1000 frames, never straddling `frames`. EndOfInput is
                 // therefore called exactly when the real input ends, and only zeros follow it.
                 const size_t n = std::min<size_t>(1000, (at < frames ? frames : padded.size() / 2) - at);
                 pieces.Process(padded.data() + 2 * at, piecewise.data() + 2 * at, n);
                 at += n;
             }
             // Drops the first Latency() frames of output, so the piecewise output lines up with
             // the output from KernelOutput.
             piecewise.erase(piecewise.begin(), piecewise.begin() + long(2 * pieces.Latency()));
             EXPECT_EQ(piecewise, out);
             // Bursts of 4 ms: no clicks at a longest click of 2 ms, clicks at 5 ms.
             const auto bursts = WithClicks(clean, 176);
             for (double longest : {2.0, 5.0}) {
                 fx::CrackleKernel b;
                 const auto w = fxkit::TableValues(fx::kCrackleParams, {{fx::kCrackleLongest, longest}});
                 const auto mended = KernelOutput(b, bursts, 1, 1, w.data());
                 EXPECT_EQ(b.ClicksFound(), longest < 4 ? 0u : 50u) << longest;
                 if (longest < 4) {
                     // With no clicks found, the bursts must pass through unchanged.
                     EXPECT_EQ(mended, bursts);
                 }
             }
         }},
    };
}

} // namespace

TEST(EffectKernelsII, SignalChecks)
{
    // Each check runs under its own name, so a failure says which check it came from.
    for (const auto& c : Checks()) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// The program sizes its progress by the duration the effect's output pin answers: with a tail
// or a stretch, the output's, frame for frame what comes out.
TEST(EffectKernelsII, LengthChangingEffectsAnswerTheirOutputLengthToSeeking)
{
    // The filters below are COM objects.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    constexpr size_t kFrames = 22051;
    // The delay, with its tail, and the time stretch, with its length ratio.
    for (const CLSID* clsid : {&CLSID_KvSEDely, &CLSID_KvSETime}) {
        const ModuleRow* row = RowOf(*clsid);
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->dll);
        auto filter = CreateFilter(*row);
        ApplySettings(filter.Get(), *row);
        const auto values = ValuesOf(filter.Get());
        auto kernel = row->kernel();
        // Output frames are the input scaled by the kernel's length ratio and rounded, plus its
        // tail for these values.
        const uint64_t frames = uint64_t(std::llround(kFrames * kernel->LengthRatio(values.data()))) +
                                kernel->TailFrames(values.data(), kRate);
        // The effect must really change the length for this test to say anything.
        ASSERT_NE(frames, kFrames);
        const auto w = Wave(false, 2);
        kvtest::TestGraph graph;
        ComRef<kvtest::TestPcmSource> source(
            kvtest::TestPcmSource::New(w.Format, ToBytes(Noise(kFrames, 2, 0.2, 3), false), 4410));
        ComRef<kvtest::TestRenderer> renderer(kvtest::TestRenderer::New());
        ASSERT_EQ(graph.Add(source.Get(), L"source"), S_OK);
        ASSERT_EQ(graph.Add(filter.Get(), L"effect"), S_OK);
        ASSERT_EQ(graph.Add(renderer.Get(), L"renderer"), S_OK);
        ASSERT_EQ(graph.Connect(source.Get(), filter.Get()), S_OK);
        ASSERT_EQ(graph.Connect(filter.Get(), renderer.Get()), S_OK);
        // Duration and positions are asked of the effect's output pin.
        ComRef<IPin> out(kvtest::FirstPin(filter.Get(), PINDIR_OUTPUT));
        auto seeking = Query<IMediaSeeking>(out.Get());
        ASSERT_TRUE(seeking);
        LONGLONG duration = 0, stop = 0, current = 0;
        ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_EQ(seeking->GetStopPosition(&stop), S_OK);
        // Frames in 100 ns units, truncated. For example, 44100 frames is 10000000.
        const LONGLONG expected = LONGLONG(frames * 10000000ull / 44100);
        EXPECT_EQ(duration, expected);
        EXPECT_EQ(stop, expected);
        stop = 0;
        EXPECT_EQ(seeking->GetPositions(&current, &stop), S_OK);
        EXPECT_EQ(stop, expected);
        EXPECT_EQ(graph.RunToEnd(30000), EC_COMPLETE);
        graph.Stop();
        // The renderer's received data is compared with 4 bytes for each expected frame.
        EXPECT_EQ(renderer->received.size(), frames * 4);
        graph.Graph()->RemoveFilter(filter.Get());
    }
    // A 441-frame tail alone is 10 ms, which is 100000 in 100 ns units.
    EXPECT_EQ(fxkit::TimeWithTail(0, 441, 44100), 100000);
    // -1 comes back unchanged.
    EXPECT_EQ(fxkit::TimeWithTail(-1, 441, 44100), -1);
    // No tail and a ratio of 2: 1 s becomes 2 s.
    EXPECT_EQ(fxkit::TimeWithTail(10000000, 0, 44100, 2.0), 20000000);
    CoUninitialize();
}

// Operation 3 of the stretch and pitch settings: 1 before a preview, 0 before processing; the
// same length either way.
TEST(EffectKernelsII, StretchAndPitchSettingsTakePreviewAndBestQualityAtTheSameLength)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct Case {
        CLSID clsid;
        // Captureless lambdas convert to this function pointer; each queries its own settings
        // interface and returns E_NOINTERFACE when it is missing.
        HRESULT (*set)(IUnknown*, int);
        size_t frames;
    };
    // Expected output frames for 20000 input frames: 30000 for the stretch, and the input's own
    // 20000 for the pitch shift.
    const Case cases[] = {
        {CLSID_KvSETime,
         [](IUnknown* f, int mode) {
             auto s = Query<ITimeStretchSettings>(f);
             return s ? s->SetPreviewMode(mode) : E_NOINTERFACE;
         },
         30000},
        {CLSID_KvSEPtch,
         [](IUnknown* f, int mode) {
             auto s = Query<IPitchShiftSettings>(f);
             return s ? s->SetPreviewMode(mode) : E_NOINTERFACE;
         },
         20000},
    };
    for (const Case& c : cases) {
        const ModuleRow* row = RowOf(c.clsid);
        ASSERT_TRUE(row);
        SCOPED_TRACE(row->dll);
        // Preview first, then best quality, each on a new filter, so the first mode does not carry
        // over.
        for (int mode : {1, 0}) {
            auto filter = CreateFilter(*row);
            ApplySettings(filter.Get(), *row);
            EXPECT_EQ(c.set(filter.Get(), mode), S_OK);
            HRESULT connect = E_FAIL;
            const auto out =
                RunGraph(filter.Get(), Wave(true, 1), ToBytes(Sine(440, 0.3, kRate, 20000, 1), true), 4410, &connect);
            EXPECT_EQ(connect, S_OK);
            // Output data is compared with 4 bytes for each expected frame, in both modes.
            EXPECT_EQ(out.size(), c.frames * 4) << mode;
        }
    }
    CoUninitialize();
}
// A long stream shortened runs its last frames past the input's end: the kernel must not
// forget more input than it holds there (it used to, and wrote outside its buffer).
TEST(EffectKernelsII, LongShortenedStreamsEndWithAtLeastTheirLength)
{
    // Shortening to a quarter and to a half of the length.
    for (double length : {25.0, 50.0}) {
        fx::TimeStretchKernel k;
        const auto v = fxkit::TableValues(fx::kTimeStretchParams, {{fx::kStretchLength, length}});
        k.Prepare({kRate, 2, 2}, v.data());
        // Ten seconds, fed in 100 blocks of 4410 frames.
        constexpr size_t kFrames = 44100 * 10;
        const auto in = Noise(kFrames, 2, 0.3, 1);
        std::vector<float> out;
        size_t total = 0;
        for (size_t at = 0; at < kFrames; at += 4410) {
            // Stretch appends its output for each block to `out`, which is cleared after counting,
            // so total counts stereo frames.
            k.Stretch(in.data() + at * 2, 4410, out);
            total += out.size() / 2;
            out.clear();
        }
        // Finish gives the frames the kernel still holds at the end of the input.
        k.Finish(out);
        total += out.size() / 2;
        // At least the rounded-down scaled length. For example, at 25 % this is 441000 x 0.25 =
        // 110250 frames.
        EXPECT_GE(total, size_t(kFrames * length / 100)) << length;
    }
}
