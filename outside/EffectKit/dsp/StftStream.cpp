#include "StftStream.h"

#include "FftWide.h"
#include "StftStreamWide.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace fxkit {

void StftStream::Configure(size_t size, size_t hop, int channels)
{
    m_size = size;
    m_hop = hop;
    m_channels = size_t(std::max(channels, 1));
    Reset();
}

void StftStream::Reset()
{
    m_history.assign(m_size * m_channels, 0.0f);
    m_write = 0;
    m_sinceFrame = 0;
    m_sinceLoud = m_size;
    m_sharesOf = nullptr;
    m_sum.assign(m_size * m_channels, 0.0f);
    m_sumStart = 0;
    // A hop of silence (sums not yet reached) goes out before the first frame is done: the
    // latency is one frame.
    m_handOut = 0;
}

namespace {

// Frames whose samples reach beyond 2^40 are scaled to a peak near 2^20 before a float
// transform: its sums, and the squares of its bins, stay within the float range. The factor, or
// 1.
constexpr float kLoudest = 0x1p40f;

float FactorFor(float peak)
{
    if (!(peak > kLoudest))
        return 1.0f;
    int exponent = 0;
    std::frexp(peak, &exponent);
    return std::ldexp(1.0f, 20 - exponent);
}

void ScaleBy(float factor, float* part, size_t size)
{
    if (factor != 1.0f)
        for (size_t i = 0; i < size; ++i)
            part[i] *= factor;
}

constexpr float kLargest = float(kLargestFloat);

// x within the float range; a NaN passes. The operands' order is the one the vector min and max
// need for that: they give their second operand when either is a NaN.
inline __m128 Clip(__m128 x)
{
    return _mm_min_ps(_mm_set1_ps(kLargest), _mm_max_ps(_mm_set1_ps(-kLargest), x));
}

// A sample coming in: NaN as silence, an infinity as the largest float of its sign.
inline __m128 Clean(__m128 x)
{
    return Clip(_mm_and_ps(x, _mm_cmpord_ps(x, x)));
}

// The largest of peak and the four lanes.
float Largest(__m128 lanes, float peak)
{
    alignas(16) float each[4];
    _mm_store_ps(each, lanes);
    for (float lane : each)
        peak = std::max(peak, lane);
    return peak;
}

// A run of frames into the channels' rings (`first` the first channel's place, each next one a
// ring further on), from frame `from`, four at a time where there are one or two channels: each
// vector of samples as take(vector) gives it. The frames done.
template <class TakeFour>
size_t TakeFours(const float* in, size_t frames, float* first, size_t ring, size_t channels, size_t from,
                 TakeFour&& take)
{
    size_t j = from;
    if (channels == 2) {
        // Taken apart into the channels.
        float* second = first + ring;
        for (; j + 4 <= frames; j += 4) {
            const __m128 a = take(_mm_loadu_ps(in + 2 * j)), b = take(_mm_loadu_ps(in + 2 * j + 4));
            _mm_storeu_ps(first + j, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(second + j, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    } else if (channels == 1)
        for (; j + 4 <= frames; j += 4)
            _mm_storeu_ps(first + j, take(_mm_loadu_ps(in + j)));
    return j;
}

} // namespace

float StftStream::Window(size_t channel, const float* window, float* out) const
{
    const float* history = History(channel);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks = _mm_setzero_ps();
    float peak = 0;
    const bool byEight = wide::Enabled();
    ForHistory([&](size_t i, size_t at, size_t count) {
        size_t j = byEight ? wide::Windowed(history + at, window + i, out + i, count, &peak) : 0;
        for (; j + 4 <= count; j += 4) {
            const __m128 x = _mm_mul_ps(_mm_loadu_ps(history + at + j), _mm_loadu_ps(window + i + j));
            _mm_storeu_ps(out + i + j, x);
            peaks = _mm_max_ps(peaks, _mm_and_ps(x, magnitude));
        }
        for (; j < count; ++j) {
            out[i + j] = history[at + j] * window[i + j];
            peak = std::max(peak, std::fabs(out[i + j]));
        }
    });
    return Largest(peaks, peak);
}

float StftStream::Gather(size_t channel, const float* window, float* out) const
{
    const float factor = FactorFor(Window(channel, window, out));
    ScaleBy(factor, out, m_size);
    return factor;
}

void StftStream::Add(size_t channel, const float* frame, const float* window, double scale)
{
    // Each frame's share (times the window's shares, the window times the scale) within the
    // float range, so the sums meet no NaN (an infinity's opposite): a sum beyond the range
    // stops at the largest float on the way out.
    const float by = ToFloat(scale);
    float* sum = Sum(channel);
    const bool byEight = wide::Enabled();
    ForSumRuns([&](size_t from, size_t at, size_t count) {
        const float *f = frame + from, *w = window + from;
        float* s = sum + at;
        size_t i = byEight ? wide::AddWindowed(s, f, w, by, count, kLargest) : 0;
        for (; i + 4 <= count; i += 4) {
            const __m128 share =
                Clip(_mm_mul_ps(_mm_loadu_ps(f + i), _mm_mul_ps(_mm_loadu_ps(w + i), _mm_set1_ps(by))));
            _mm_storeu_ps(s + i, _mm_add_ps(_mm_loadu_ps(s + i), share));
        }
        for (; i < count; ++i)
            s[i] += ToFloat(f[i] * (w[i] * by));
    });
}

StftStream::PairScale StftStream::GatherPair(size_t first, const float* window, float* re, float* im,
                                              bool apart) const
{
    const float peaks[2] = {Window(first, window, re), Window(first + 1, window, im)};
    const PairScale scale =
        apart ? PairScale{FactorFor(peaks[0]), FactorFor(peaks[1])}
              : PairScale{FactorFor(std::max(peaks[0], peaks[1])), FactorFor(std::max(peaks[0], peaks[1]))};
    ScaleBy(scale.first, re, m_size);
    ScaleBy(scale.second, im, m_size);
    return scale;
}

void StftStream::AddPair(size_t first, const float* re, const float* im, const float* window, double firstScale,
                         double secondScale)
{
    Add(first, re, window, firstScale);
    Add(first + 1, im, window, secondScale);
}

const float* StftStream::Shares(const float* window, float by)
{
    if (window != m_sharesOf || by != m_sharesBy) {
        m_shares.resize(m_size);
        for (size_t i = 0; i < m_size; ++i)
            m_shares[i] = window[i] * by;
        m_sharesOf = window;
        m_sharesBy = by;
    }
    return m_shares.data();
}

void StftStream::ScalePairFrame(size_t first, const FloatFft& fft, const float* window, BasicPairScaler<float> scaler,
                                void* context, double scale, float* re, float* im)
{
    // A frame of the history with no sample beyond 2^40 is not scaled (its window within +-1).
    // Each quarter of it is one run of the rings where the ring positions are whole quarters (the
    // transform's size, a power of two, tested with masks: no division on each frame).
    const size_t q = m_size / 4;
    const bool quarters = m_size >= 4 && (m_size & (m_size - 1)) == 0 && ((m_write | m_sumStart) & (q - 1)) == 0;
    if (m_sinceLoud >= m_size && quarters) {
        const auto wrap = [this](size_t at) { return at >= m_size ? at - m_size : at; };
        FloatFft::Quarters frame{};
        for (size_t m = 0; m < 4; ++m) {
            const size_t from = wrap(m_write + m * q), to = wrap(m_sumStart + m * q);
            frame.from[m] = History(first) + from;
            frame.from[4 + m] = History(first + 1) + from;
            frame.to[m] = Sum(first) + to;
            frame.to[4 + m] = Sum(first + 1) + to;
        }
        frame.window = window;
        frame.shares[0] = frame.shares[1] = Shares(window, ToFloat(scale));
        frame.largest = kLargest;
        if (fft.ScalePairsQuarters(frame, re, im, scaler, context))
            return;
    }
    const float factor = GatherPair(first, window, re, im, false).first;
    fft.ScalePairsSplit(re, im, scaler, context);
    AddPair(first, re, im, window, scale / factor, scale / factor);
}

namespace {

// Times 2^88, a sample of 2^40 or more (or an infinity) overflows, and x - x is a NaN for it
// and for a NaN: OR-ed together, the sign of a sample a frame would take scaled, or clean.
constexpr float kOverflowsAtLoud = 0x1p88f;
static_assert(double(kLoudest) * double(kOverflowsAtLoud) > kLargestFloat, "2^40 times it passes the float range");

inline __m128 Unquiet(__m128 x)
{
    const __m128 y = _mm_mul_ps(x, _mm_set1_ps(kOverflowsAtLoud));
    return _mm_sub_ps(y, y);
}

} // namespace

bool StftStream::TakeQuiet(const float* in, size_t frames, float* first)
{
    size_t j = 0;
    __m128 unquiet = _mm_setzero_ps();
    if (m_channels == 2 && wide::Enabled())
        j = wide::TakeStereoQuiet(in, first, first + m_size, frames, kOverflowsAtLoud, &unquiet);
    j = TakeFours(in, frames, first, m_size, m_channels, j, [&](__m128 x) {
        unquiet = _mm_or_ps(unquiet, Unquiet(x));
        return x;
    });
    if (_mm_movemask_ps(_mm_cmpunord_ps(unquiet, unquiet)) != 0)
        return false;
    for (; j < frames; ++j)
        for (size_t c = 0; c < m_channels; ++c) {
            const float x = in[j * m_channels + c];
            if (!(std::fabs(x) < kLoudest))
                return false;
            first[c * m_size + j] = x;
        }
    return true;
}

float StftStream::TakeCleaned(const float* in, size_t frames, float* first)
{
    const size_t ch = m_channels;
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    float peak = 0;
    __m128 peaks = _mm_setzero_ps();
    size_t j = TakeFours(in, frames, first, m_size, ch, 0, [&](__m128 x) {
        x = Clean(x);
        peaks = _mm_max_ps(peaks, _mm_and_ps(x, magnitude));
        return x;
    });
    for (; j < frames; ++j)
        for (size_t c = 0; c < ch; ++c) {
            const float x = float(Finite(in[j * ch + c]));
            first[c * m_size + j] = x;
            peak = std::max(peak, std::fabs(x));
        }
    return Largest(peaks, peak);
}

void StftStream::Take(const float* in, size_t frames)
{
    while (frames > 0) {
        const size_t run = std::min(frames, m_size - m_write);
        float* first = &m_history[m_write];
        // Most runs hold only finite samples below 2^40: taken as they are. Any other run again,
        // each sample made finite, its peak telling whether a frame takes it scaled.
        if (TakeQuiet(in, run, first))
            m_sinceLoud = std::min(m_size, m_sinceLoud + run);
        else
            m_sinceLoud = TakeCleaned(in, run, first) > kLoudest ? 0 : std::min(m_size, m_sinceLoud + run);
        in += run * m_channels;
        frames -= run;
        m_write = m_write + run == m_size ? 0 : m_write + run;
    }
}

void StftStream::HandOut(float* out, size_t frames)
{
    const size_t ch = m_channels;
    // Clipped to the float range (a NaN passes, as ToFloat lets it), put together into frames,
    // and cleared.
    const bool byEight = wide::Enabled();
    const __m128 zero = _mm_setzero_ps();
    while (frames > 0) {
        const size_t run = std::min(frames, m_size - m_handOut);
        float* first = Sum(0) + m_handOut;
        size_t i = 0;
        if (ch == 2) {
            float* second = first + m_size;
            i = byEight ? wide::FinishStereo(first, second, out, run, kLargest) : 0;
            for (; i + 4 <= run; i += 4) {
                const __m128 a = Clip(_mm_loadu_ps(first + i)), b = Clip(_mm_loadu_ps(second + i));
                _mm_storeu_ps(first + i, zero);
                _mm_storeu_ps(second + i, zero);
                _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(a, b));
                _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(a, b));
            }
        } else if (ch == 1)
            for (; i + 4 <= run; i += 4) {
                _mm_storeu_ps(out + i, Clip(_mm_loadu_ps(first + i)));
                _mm_storeu_ps(first + i, zero);
            }
        for (; i < run; ++i)
            for (size_t c = 0; c < ch; ++c) {
                float& sum = first[c * m_size + i];
                out[i * ch + c] = ToFloat(sum);
                sum = 0;
            }
        out += run * ch;
        frames -= run;
        m_handOut = m_handOut + run == m_size ? 0 : m_handOut + run;
    }
}

} // namespace fxkit
