// Simple tone: a sine, or a square, triangle or sawtooth summed from its harmonics below half
// the rate (band-limited, so nothing folds back), at a steady or swept frequency. The phase
// is kept in double and starts at 0 each run; the level is the ideal wave's peak.
// Harmonics sin(kx) come from the recurrence sin((k+1)x) = 2 cos x sin(kx) - sin((k-1)x). A
// steady wave of harmonics is summed once into a table of one period, fine enough (128 points
// to the top harmonic's cycle) that reading it between points adds nothing near -80 dB. A low
// tone has thousands of harmonics, too many to sum point by point: its table comes from one
// inverse transform of its harmonics, with 16 points to the top harmonic's cycle, read with
// four-point interpolation to the same accuracy.
// A sweep's harmonic count changes as it goes, often every sample of a low start, so no table
// serves it: from 64 harmonics up each sample comes from the series' closed form instead (its
// sum as an integral of the Dirichlet kernel: the sine integral plus four terms in 1 / count),
// within 2e-9 of the series.
#pragma once
#include "GeneratorKernel.h"
#include "ParamInfo.h"

#include <vector>

namespace fx {

enum ToneParam { kToneWave, kToneFrequency, kToneLevel, kToneSweep, kToneEndFrequency, kToneParamCount };
enum ToneWave { kSine, kSquare, kTriangle, kSawtooth };
enum ToneSweep { kNoSweep, kLinearSweep, kLogSweep };
extern const fxkit::ParamInfo kToneParams[kToneParamCount];

class ToneKernel : public fxkit::GeneratorKernel {
public:
    void Prepare(const fxkit::GeneratorShape& shape, const double* values) override;
    void Generate(float* out, size_t frames) override;

private:
    double Frequency() const;
    double Wave(double phase, double frequency) const;
    double SweptWave(double phase, double frequency) const;
    double PartialSum(double phase, int harmonics) const;

    double m_rate = 44100, m_f0 = 1000, m_f1 = 1000, m_gain = 1;
    double m_logStep = 1; // a logarithmic sweep's frequency ratio from one frame to the next
    int m_wave = kSine, m_sweep = kNoSweep, m_channels = 2;
    int64_t m_length = 1, m_pos = 0;
    double m_phase = 0;
    // Prepare's tables of a steady wave of harmonics.
    void SumTable(size_t size);
    void TransformTable(size_t harmonics);

    // One period (and its first point again when read linearly); empty: summed per sample.
    std::vector<float> m_table;
    bool m_cubic = false; // the table is read with four points, its size a power of two
    const double* m_sineIntegral = nullptr; // a sweep's closed form: the shared table, made in Prepare
};

} // namespace fx
