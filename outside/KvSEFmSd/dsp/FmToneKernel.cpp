/*
 * Generates a frequency-modulated sine and writes the same value to every channel. Prepare turns
 * the carrier and modulator frequencies into phase steps per sample, capped at 0.45 of the rate,
 * turns the dBFS level into a linear gain and zeroes both phases, and Generate then advances them
 * sample by sample.
 */
#include "FmToneKernel.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
} // namespace

const fxkit::ParamInfo kFmParams[kFmParamCount] = {
    {L"&Carrier", L"Hz", 20, 20000, 440, 2, nullptr, true, false, true},
    {L"&Modulator", L"Hz", 0.1, 20000, 110, 2, nullptr, true, false, true},
    {L"&Index", L"", 0, 20, 1, 2, nullptr},
    {L"Le&vel", L"dBFS", -60, 0, -6, 2, nullptr},
};

void FmToneKernel::Prepare(const fxkit::GeneratorShape& shape, const double* values)
{
    const double top = 0.45 * shape.rate;
    // For example, 440 Hz at 48000 Hz gives a step of 2π·440/48000, about 0.0576 radians.
    m_carrierStep = kTwoPi * std::min(values[kFmCarrier], top) / shape.rate;
    m_modulatorStep = kTwoPi * std::min(values[kFmModulator], top) / shape.rate;
    m_index = values[kFmIndex];
    m_gain = fxkit::DbToGain(values[kFmLevel]);
    m_channels = shape.channels;
    m_carrier = m_modulator = 0;
}

void FmToneKernel::Generate(float* out, size_t frames)
{
    const size_t channels = size_t(m_channels);
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(m_gain * fxkit::FastSin(m_carrier + m_index * fxkit::FastSin(m_modulator)));
        std::fill(out + i * channels, out + (i + 1) * channels, v);
        m_carrier += m_carrierStep;
        m_modulator += m_modulatorStep;
        // The cap keeps each step under 0.9π, so one subtraction brings the phase back below 2π.
        if (m_carrier >= kTwoPi)
            m_carrier -= kTwoPi;
        if (m_modulator >= kTwoPi)
            m_modulator -= kTwoPi;
    }
}

} // namespace fx
