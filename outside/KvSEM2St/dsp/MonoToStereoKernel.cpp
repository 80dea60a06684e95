/*
 * Turns one mono input into interleaved stereo in one of three ways: the same signal on both
 * sides, a constant-power pan, or a widening comb that adds a 12 ms delayed copy to the left and
 * subtracts it from the right. Update turns the parameters into the gains and comb amount that
 * Process reads.
 */
#include "MonoToStereoKernel.h"

#include "Finite.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {
const wchar_t* const kMethods[] = {L"Copy to both", L"Pan", L"Wide", nullptr};
}

const fxkit::ParamInfo kMonoToStereoParams[kM2sParamCount] = {
    {L"&Method", L"", 0, 2, 0, 0, kMethods},
    {L"P&an", L"%", -100, 100, 0, 0, nullptr},
    {L"&Width", L"%", 0, 100, 50, 0, nullptr},
};

void MonoToStereoKernel::Prepare(const fxkit::StreamShape& shape, const double* values)
{
    m_delay.assign(std::max<size_t>(1, size_t(shape.rate * 0.012)), 0.0f);
    m_pos = 0;
    Update(values);
}

void MonoToStereoKernel::Update(const double* values)
{
    m_method = int(values[kM2sMethod]);
    // Pan -100..100 maps theta to 0..pi/2; at 0 both gains are cos(pi/4) = sin(pi/4) ≈ 0.707,
    // which keeps left² + right² at one.
    const double theta = (values[kM2sPan] / 100.0 + 1.0) * 3.14159265358979323846 / 4.0;
    m_left = m_method == 1 ? float(std::cos(theta)) : 1.0f;
    m_right = m_method == 1 ? float(std::sin(theta)) : 1.0f;
    // Width 100% gives a comb gain of 0.7; the other methods leave it at zero.
    m_comb = m_method == 2 ? float(0.7 * values[kM2sWidth] / 100.0) : 0.0f;
}

void MonoToStereoKernel::Reset()
{
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    m_pos = 0;
}

void MonoToStereoKernel::Process(const float* in, float* out, size_t frames)
{
    if (m_method != 2) {
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = in[i] * m_left;
            out[2 * i + 1] = in[i] * m_right;
        }
        return;
    }
    const size_t n = m_delay.size();
    for (size_t i = 0; i < frames; ++i) {
        const float past = m_comb * m_delay[m_pos];
        // The delay keeps what it heard finite (no number as silence), and the sums stop at
        // the float range.
        m_delay[m_pos] = float(fxkit::Finite(in[i]));
        m_pos = m_pos + 1 == n ? 0 : m_pos + 1;
        out[2 * i] = fxkit::ToFloat(double(in[i]) + past);
        out[2 * i + 1] = fxkit::ToFloat(double(in[i]) - past);
    }
}

} // namespace fx
