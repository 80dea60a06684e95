#include "ToneKernel.h"

#include "FastMath.h"
#include "Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace fx {

namespace {
const wchar_t* const kWaves[] = {L"Sine", L"Square", L"Triangle", L"Sawtooth", nullptr};
const wchar_t* const kSweeps[] = {L"None", L"Linear", L"Logarithmic", nullptr};
constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 0.5 * kPi;

// Below this many harmonics a sweep sums its series; from here the closed form's terms in
// 1 / count are exact to 2e-9.
constexpr int kClosedFormFrom = 64;

int HarmonicsBelowHalfRate(double rate, double f)
{
    const double below = 0.5 * rate / f; // k f < rate / 2
    return int(below) - (double(int(below)) == below ? 1 : 0);
}

// Si(z) = integral of sin t / t from 0 to z at steps of 1/64 up to 64 (and one step either side
// for the four-point reading), by five-point Gauss-Legendre on each step; made once.
constexpr double kSiSteps = 64, kSiTableEnd = 64;
const std::vector<double>& SineIntegralTable()
{
    static const std::vector<double> table = [] {
        static const double node[] = {-0.90617984593866399, -0.53846931010568309, 0.0, 0.53846931010568309,
                                      0.90617984593866399};
        static const double weight[] = {0.23692688505618909, 0.47862867049936647, 0.56888888888888889,
                                        0.47862867049936647, 0.23692688505618909};
        std::vector<double> v(size_t(kSiSteps * kSiTableEnd) + 4);
        const double half = 0.5 / kSiSteps;
        double sum = 0;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            const double mid = double(i - 1) / kSiSteps + half;
            double step = 0;
            for (int j = 0; j < 5; ++j) {
                const double t = mid + half * node[j];
                step += weight[j] * std::sin(t) / t;
            }
            sum += step * half;
            v[i + 1] = sum;
        }
        v[0] = -v[2]; // Si is odd
        return v;
    }();
    return table;
}

// Si(z) for z >= 0, given sin z and cos z: the table below 64 (four-point Lagrange, within
// 4e-10), above it the asymptotic series of its auxiliary functions (within 1e-15).
double SineIntegral(const double* table, double z, double sz, double cz)
{
    if (z < kSiTableEnd) {
        const double at = z * kSiSteps;
        const size_t n = size_t(at);
        const double f = at - double(n);
        const double* t = table + n + 1;
        const double fm1 = f - 1.0, fm2 = f - 2.0, fp1 = f + 1.0;
        return -f * fm1 * fm2 / 6.0 * t[-1] + fp1 * fm1 * fm2 / 2.0 * t[0] - fp1 * f * fm2 / 2.0 * t[1] +
               fp1 * f * fm1 / 6.0 * t[2];
    }
    const double w = 1.0 / (z * z);
    const double f = (1.0 - w * (2.0 - w * (24.0 - w * (720.0 - w * (40320.0 - w * 3628800.0))))) / z;
    const double g = w * (1.0 - w * (6.0 - w * (120.0 - w * (5040.0 - w * (362880.0 - w * 39916800.0)))));
    return kHalfPi - f * cz - g * sz;
}

// g(t) = 1 / sin t - 1 / t and its first three derivatives, 0 <= t <= pi/2; near 0 from the
// series of the cosecant (the difference would cancel).
void CosecantRest(double t, double* g)
{
    if (t < 0.25) {
        // csc t - 1/t = sum c[n] t^(2n+1); the first term left out is below 3e-15 at 0.25.
        static const double c[] = {1.0 / 6,        7.0 / 360,      31.0 / 15120,
                                   127.0 / 604800, 73.0 / 3421440, 1414477.0 / 653837184000.0};
        const double z = t * t;
        double g0 = 0, g1 = 0, g2 = 0, g3 = 0;
        for (int n = 5; n >= 0; --n) {
            const double e = 2 * n + 1;
            g0 = g0 * z + c[n];
            g1 = g1 * z + c[n] * e;
            if (n > 0) {
                g2 = g2 * z + c[n] * e * (e - 1);
                g3 = g3 * z + c[n] * e * (e - 1) * (e - 2);
            }
        }
        g[0] = g0 * t;
        g[1] = g1;
        g[2] = g2 * t;
        g[3] = g3;
        return;
    }
    double s, c;
    fxkit::FastSinCos(t, &s, &c);
    const double q = 1.0 / s, r = 1.0 / t, r2 = r * r, q2 = q * q;
    g[0] = q - r;
    g[1] = -c * q2 + r2;
    g[2] = q + 2.0 * c * c * q2 * q - 2.0 * r2 * r;
    g[3] = -5.0 * c * q2 - 6.0 * c * c * c * q2 * q2 + 6.0 * r2 * r2;
}

// Integral of sin(w s) / sin s from 0 to x, 0 <= x <= pi/2, w >= 64: Si(w x) plus the integral
// of sin(w s) g(s) by parts, four terms (the rest is below 8 / w^4; g's even derivatives
// vanish at 0).
double DirichletIntegral(const double* si, double x, double w)
{
    double sw, cw, g[4];
    fxkit::FastSinCos(w * x, &sw, &cw);
    CosecantRest(x, g);
    const double iw = 1.0 / w;
    return SineIntegral(si, w * x, sw, cw) + iw * (-cw * g[0] + iw * (sw * g[1] + iw * (cw * g[2] - iw * sw * g[3])));
}
} // namespace

const fxkit::ParamInfo kToneParams[kToneParamCount] = {
    {L"&Waveform", L"", 0, 3, 0, 0, kWaves},
    {L"&Frequency", L"Hz", 1, 20000, 1000, 2, nullptr, true, false, true},
    {L"Le&vel", L"dBFS", -60, 0, -6, 2, nullptr},
    {L"&Sweep", L"", 0, 2, 0, 0, kSweeps},
    {L"&End frequency", L"Hz", 1, 20000, 10000, 2, nullptr, true, false, true},
};

void ToneKernel::Prepare(const fxkit::GeneratorShape& shape, const double* values)
{
    m_rate = shape.rate;
    m_channels = shape.channels;
    m_length = std::max<int64_t>(shape.frames, 1);
    m_wave = int(values[kToneWave]);
    m_sweep = int(values[kToneSweep]);
    // Limited again here: the rate may have changed after the values were set.
    const double top = 0.45 * m_rate;
    m_f0 = std::min(values[kToneFrequency], top);
    m_f1 = std::min(values[kToneEndFrequency], top);
    m_gain = fxkit::DbToGain(values[kToneLevel]);
    m_logStep = std::pow(m_f1 / m_f0, 1.0 / double(m_length));
    m_pos = 0;
    m_phase = 0;
    m_table.clear();
    m_cubic = false;
    m_sineIntegral = m_wave != kSine && m_sweep != kNoSweep ? SineIntegralTable().data() : nullptr;
    if (m_wave != kSine && m_sweep == kNoSweep) {
        const size_t harmonics = size_t(std::max(1.0, std::ceil(0.5 * m_rate / m_f0) - 1));
        size_t size = 1024;
        while (size < 128 * harmonics)
            size *= 2;
        if (size * harmonics <= (size_t(1) << 24))
            SumTable(size);
        else
            TransformTable(harmonics);
    }
}

void ToneKernel::SumTable(size_t size)
{
    m_table.resize(size + 1);
    for (size_t n = 0; n < size; ++n)
        m_table[n] = float(Wave(kTwoPi * double(n) / double(size), m_f0));
    m_table[size] = m_table[0];
}

void ToneKernel::TransformTable(size_t harmonics)
{
    size_t size = 1024;
    while (size < 16 * harmonics)
        size *= 2;
    // The inverse divides by the size: b sin(kx) is bin k = -i b size / 2.
    std::vector<std::complex<double>> bins(size / 2 + 1);
    const double half = 0.5 * double(size);
    for (size_t k = 1; k <= harmonics; ++k) {
        double b = 0;
        switch (m_wave) {
        case kSquare:
            b = k & 1 ? 4.0 / (kPi * double(k)) : 0.0;
            break;
        case kTriangle:
            b = k & 1 ? ((k >> 1) & 1 ? -8.0 : 8.0) / (kPi * kPi * double(k) * double(k)) : 0.0;
            break;
        default:
            b = (k & 1 ? 2.0 : -2.0) / (kPi * double(k));
            break;
        }
        bins[k] = std::complex<double>(0.0, -b * half);
    }
    std::vector<double> wave(size);
    fxkit::RealFft(size).Inverse(bins.data(), wave.data());
    m_table.assign(wave.begin(), wave.end());
    m_cubic = true;
}

double ToneKernel::Frequency() const
{
    if (m_sweep == kNoSweep)
        return m_f0;
    const double t = double(m_pos) / double(m_length);
    return m_sweep == kLinearSweep ? m_f0 + (m_f1 - m_f0) * t : m_f0 * std::pow(m_f1 / m_f0, t);
}

double ToneKernel::Wave(double x, double f) const
{
    double s1, c1;
    fxkit::FastSinCos(x, &s1, &c1);
    if (m_wave == kSine)
        return s1;
    const int harmonics = HarmonicsBelowHalfRate(m_rate, f);
    const double c2 = 2.0 * c1;
    double prev = 0.0, cur = s1, sum = 0.0;
    for (int k = 1; k <= harmonics; ++k) {
        switch (m_wave) {
        case kSquare:
            if (k & 1)
                sum += cur / k;
            break;
        case kTriangle:
            if (k & 1)
                sum += ((k >> 1) & 1 ? -cur : cur) / (double(k) * k);
            break;
        default:
            sum += (k & 1 ? cur : -cur) / k;
            break;
        }
        const double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    switch (m_wave) {
    case kSquare:
        return 4.0 / kPi * sum;
    case kTriangle:
        return 8.0 / (kPi * kPi) * sum;
    default:
        return 2.0 / kPi * sum;
    }
}

double ToneKernel::SweptWave(double x, double f) const
{
    if (m_wave != kSine) {
        const int harmonics = HarmonicsBelowHalfRate(m_rate, f);
        if (harmonics >= kClosedFormFrom)
            return PartialSum(x, harmonics);
    }
    return Wave(x, f);
}

// The series of `harmonics` terms at x in [0, 2 pi), by the symmetries of each wave reduced to
// the Dirichlet integral over [0, pi/2].
double ToneKernel::PartialSum(double x, int harmonics) const
{
    const double* si = m_sineIntegral;
    if (m_wave == kSawtooth) {
        // The sawtooth's series is -sum sin(k y) / k at y = x + pi, whose derivative is the
        // Dirichlet kernel: -y/2 + the integral of sin((2n+1) s) / sin s to y/2.
        double y = x + kPi, sign = -2.0 / kPi;
        if (y >= kTwoPi)
            y -= kTwoPi;
        if (y > kPi) {
            y = kTwoPi - y;
            sign = -sign;
        }
        return sign * (-0.5 * y + DirichletIntegral(si, 0.5 * y, 2.0 * harmonics + 1.0));
    }
    // Odd harmonics only: the wave is odd and symmetric about pi/2.
    double sign = 1;
    if (x > kPi) {
        x = kTwoPi - x;
        sign = -1;
    }
    if (x > kHalfPi)
        x = kPi - x;
    const int odd = (harmonics + 1) / 2;
    const double w = 2.0 * odd;
    if (m_wave == kSquare) // sum of sin(k x) / k over odd k = half the integral of sin(w s) / sin s
        return sign * 2.0 / kPi * DirichletIntegral(si, x, w);
    // Triangle: sum cos(k u) / k^2 over odd k at u = pi/2 - x, its value at 0 less the twice
    // integrated square: u Si(w u) - (1 - cos w u) / w and the by-parts terms of (u - s) g(s).
    const double u = kHalfPi - x;
    double sw, cw, g[4];
    fxkit::FastSinCos(w * u, &sw, &cw);
    CosecantRest(u, g);
    const double iw = 1.0 / w;
    const double twice = u * SineIntegral(si, w * u, sw, cw) - (1.0 - cw) * iw +
                         iw * iw * (-sw * g[0] + iw * (1.0 / 3.0 - 2.0 * cw * g[1] + iw * 3.0 * sw * g[2]));
    // At u = 0: pi^2/8 less the odd terms from 2 odd + 1 on, a quarter of the trigamma function
    // at odd + 1/2 (its asymptotic series, within 1e-15 here).
    const double iz = 1.0 / (odd + 0.5), iz2 = iz * iz;
    const double trigamma = iz + iz2 * (0.5 + iz * (1.0 / 6.0 + iz2 * (-1.0 / 30.0 + iz2 * (1.0 / 42.0 - iz2 / 30.0))));
    return sign * 8.0 / (kPi * kPi) * (kPi * kPi / 8.0 - 0.25 * trigamma - 0.5 * twice);
}

void ToneKernel::Generate(float* out, size_t frames)
{
    const size_t channels = size_t(m_channels);
    if (m_cubic) {
        const size_t size = m_table.size(), mask = size - 1;
        const float* t = m_table.data();
        const double toIndex = double(size) / kTwoPi, step = kTwoPi * m_f0 / m_rate;
        for (size_t i = 0; i < frames; ++i, ++m_pos) {
            const double at = m_phase * toIndex;
            const size_t n = std::min(size - 1, size_t(at));
            const double f = at - double(n);
            // Lagrange through the points before, at and the two after.
            const double fm1 = f - 1.0, fm2 = f - 2.0, fp1 = f + 1.0;
            const double v = -f * fm1 * fm2 / 6.0 * t[(n - 1) & mask] + fp1 * fm1 * fm2 / 2.0 * t[n] -
                             fp1 * f * fm2 / 2.0 * t[(n + 1) & mask] + fp1 * f * fm1 / 6.0 * t[(n + 2) & mask];
            std::fill(out + i * channels, out + (i + 1) * channels, float(m_gain * v));
            m_phase += step;
            if (m_phase >= kTwoPi)
                m_phase -= kTwoPi;
        }
        return;
    }
    if (!m_table.empty()) {
        const size_t size = m_table.size() - 1;
        const double toIndex = double(size) / kTwoPi, step = kTwoPi * m_f0 / m_rate;
        for (size_t i = 0; i < frames; ++i, ++m_pos) {
            const double at = m_phase * toIndex;
            const size_t n = std::min(size - 1, size_t(at));
            const double frac = at - double(n);
            const float v = float(m_gain * (m_table[n] + frac * (m_table[n + 1] - m_table[n])));
            std::fill(out + i * channels, out + (i + 1) * channels, v);
            m_phase += step;
            if (m_phase >= kTwoPi)
                m_phase -= kTwoPi;
        }
        return;
    }
    // A logarithmic sweep steps by a constant ratio from the block's first frequency.
    double logF = Frequency();
    for (size_t i = 0; i < frames; ++i, ++m_pos) {
        const double f = m_sweep == kLogSweep ? logF : Frequency();
        const float v = float(m_gain * SweptWave(m_phase, f));
        std::fill(out + i * channels, out + (i + 1) * channels, v);
        m_phase += kTwoPi * f / m_rate;
        if (m_phase >= kTwoPi)
            m_phase -= kTwoPi;
        logF *= m_logStep;
    }
}

} // namespace fx
