/*
 * Normalizes audio so that its loudest sample reaches a target level. Prepare and Update set the
 * channel count and target gain, and the caller brackets a measuring pass with BeginMeasure,
 * Measure and EndMeasure. That pass records each channel's largest finite absolute sample. Gains
 * turns the peaks into per-channel factors, and Process applies them to interleaved frames.
 */
#include "PeakNormalize.h"

#include "Finite.h"
#include "ParamInfo.h"

#include <algorithm>
#include <cmath>

namespace fxkit {

void PeakNormalizeKernel::Prepare(const StreamShape& shape, const double* values)
{
    m_channels = shape.inChannels;
    Update(values);
}

void PeakNormalizeKernel::Update(const double* values)
{
    // values[0] is a level in dB; for example, -6 dB gives a linear target of about 0.501.
    m_target = DbToGain(values[0]);
    Gains();
}

void PeakNormalizeKernel::BeginMeasure()
{
    m_peak.assign(size_t(m_channels), 0.0);
}

void PeakNormalizeKernel::Measure(const float* in, size_t frames)
{
    // A sample that is no number or infinite counts as silence: as the peak it would scale the
    // whole stream to nothing.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < m_channels; ++c) {
            const double x = std::fabs(double(in[i * size_t(m_channels) + size_t(c)]));
            if (x <= kLargestFloat && x > m_peak[size_t(c)])
                m_peak[size_t(c)] = x;
        }
}

void PeakNormalizeKernel::EndMeasure()
{
    m_measured = m_peak;
    const double all = m_measured.empty() ? 0.0 : *std::max_element(m_measured.begin(), m_measured.end());
    m_peakOfAll.store(all);
    // Without per-channel mode, every channel takes the loudest channel's peak, so all channels
    // share one gain and keep their balance.
    if (!m_perChannel)
        std::fill(m_measured.begin(), m_measured.end(), all);
    Gains();
}

void PeakNormalizeKernel::Gains()
{
    m_gain.assign(size_t(m_channels), 1.0);
    if (m_measured.size() != m_gain.size())
        return; // unmeasured, or measured in another shape: unity
    // For example, a target of 0.5 and a peak of 0.25 give a gain of 2; a silent channel with peak
    // 0 keeps unity.
    for (size_t c = 0; c < m_gain.size(); ++c)
        if (m_measured[c] > 0)
            m_gain[c] = m_target / m_measured[c];
}

void PeakNormalizeKernel::Process(const float* in, float* out, size_t frames)
{
    const size_t n = size_t(m_channels);
    for (size_t c = 0; c < n; ++c) {
        const double g = m_gain[c];
        for (size_t i = 0; i < frames; ++i)
            out[i * n + c] = ToFloat(Finite(double(in[i * n + c])) * g);
    }
}

} // namespace fxkit
