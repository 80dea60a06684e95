/*
 * Designs and runs a Butterworth filter of one of four kinds over interleaved channels. Prepare
 * records the rate and channel count and builds the cascades from scratch, while Update redesigns
 * them in place. Design fills two cascades: low and high pass use only m_a, band pass chains a
 * high pass then a low pass in m_a, and band stop runs a low pass in m_a and a high pass in m_b
 * side by side, which Process adds together.
 */
#include "FilterKernel.h"

#include <algorithm>
#include <cstring>

namespace fx {

namespace {
const wchar_t* const kTypes[] = {L"Low pass", L"High pass", L"Band pass", L"Band stop", nullptr};
}

const fxkit::ParamInfo kFilterParams[kFltParamCount] = {
    {L"&Type", L"", 0, 3, 0, 0, kTypes},
    {L"&Cutoff / low edge", L"Hz", 20, 20000, 1000, 0, nullptr, true, false, true},
    {L"Hi&gh edge", L"Hz", 20, 20000, 4000, 0, nullptr, true, false, true},
    {L"Or&der", L"", 2, 8, 4, 0, nullptr},
};

void FilterKernel::Prepare(const fxkit::StreamShape& shape, const double* values)
{
    m_rate = shape.rate;
    m_channels = shape.inChannels;
    Design(values, false);
}

void FilterKernel::Update(const double* values)
{
    Design(values, true);
}

void FilterKernel::Design(const double* values, bool keepState)
{
    using fxkit::FilterKind;
    const int type = int(values[kFltType]);
    const int order = int(values[kFltOrder]);
    // Both edges are capped at 0.45 of the rate, so at 44100 Hz a 20000 Hz edge is designed at
    // 19845 Hz.
    const double top = 0.45 * m_rate;
    double low = std::min(values[kFltLow], top), high = std::min(values[kFltHigh], top);
    // For band pass and band stop the edges are put in order, so a low edge of 5000 and a high
    // edge of 1000 give the band 1000 to 5000 Hz.
    if (type >= 2 && low > high)
        std::swap(low, high);
    std::vector<fxkit::BiquadCoefficients> a, b;
    switch (type) {
    case 0:
        a = fxkit::Butterworth(FilterKind::LowPass, order, low, m_rate);
        break;
    case 1:
        a = fxkit::Butterworth(FilterKind::HighPass, order, low, m_rate);
        break;
    case 2:
        a = fxkit::Butterworth(FilterKind::HighPass, order, low, m_rate);
        b = fxkit::Butterworth(FilterKind::LowPass, order, high, m_rate);
        a.insert(a.end(), b.begin(), b.end());
        b.clear();
        break;
    default:
        a = fxkit::Butterworth(FilterKind::LowPass, order, low, m_rate);
        b = fxkit::Butterworth(FilterKind::HighPass, order, high, m_rate);
        break;
    }
    // With an unchanged type only the coefficients change and the running state is kept; a new
    // type reconfigures both cascades for the channel count.
    if (keepState && type == m_type) {
        m_a.SetCoefficients(a);
        m_b.SetCoefficients(b);
    } else {
        m_a.Configure(a, m_channels);
        m_b.Configure(b, m_channels);
    }
    m_type = type;
}

void FilterKernel::Reset()
{
    m_a.Reset();
    m_b.Reset();
}

double FilterKernel::MagnitudeAt(double f) const
{
    if (m_type != 3)
        return m_a.MagnitudeAt(f, m_rate);
    return m_a.MagnitudeAt(f, m_rate) + m_b.MagnitudeAt(f, m_rate); // approximate: branches add
}

void FilterKernel::Process(const float* in, float* out, size_t frames)
{
    const size_t samples = frames * size_t(m_channels);
    // The output starts as a copy of the input, and the band stop's second branch filters its own
    // copy, which is summed in after m_a has run.
    std::memcpy(out, in, samples * sizeof(float));
    if (m_type == 3) {
        m_branch.assign(in, in + samples);
        m_b.ProcessInPlace(m_branch.data(), frames);
    }
    m_a.ProcessInPlace(out, frames);
    if (m_type == 3)
        for (size_t i = 0; i < samples; ++i)
            out[i] += m_branch[i];
}

} // namespace fx
