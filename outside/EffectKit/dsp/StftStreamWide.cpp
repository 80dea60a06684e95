/*
 * Eight-wide AVX versions of the short-time stream's inner loops: windowing a run of history while
 * tracking its peak, adding a windowed and scaled frame onto the sums, splitting quiet interleaved
 * stereo into two channel rings, and interleaving and clearing finished stereo sums. Each loop
 * handles only whole groups of eight and returns the index it stopped at, so the caller's
 * four-wide and single-sample loops go on from there.
 */
#include "StftStreamWide.h"

#include <algorithm>
#include <immintrin.h>

namespace fxkit::wide {

namespace {

// x within +-largest; a NaN passes (min and max give their second operand for a NaN).
inline __m256 Clip(__m256 x, __m256 largest, __m256 lowest)
{
    return _mm256_min_ps(largest, _mm256_max_ps(lowest, x));
}

// Four floats from each address, as the register's halves.
inline __m256 Halves(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

} // namespace

size_t Windowed(const float* from, const float* window, float* to, size_t count, float* peak)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 peaks = _mm256_setzero_ps();
    size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256 x = _mm256_mul_ps(_mm256_loadu_ps(from + j), _mm256_loadu_ps(window + j));
        _mm256_storeu_ps(to + j, x);
        // The magnitude comes from clearing the sign bit; peaks stays per lane through the loop.
        peaks = _mm256_max_ps(peaks, _mm256_and_ps(x, magnitude));
    }
    // The eight lane peaks are folded into *peak once, after the loop; when count is below 8,
    // peaks stays zero and *peak is unchanged.
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peaks);
    for (float lane : lanes)
        *peak = std::max(*peak, lane);
    return j;
}

size_t AddWindowed(float* sum, const float* frame, const float* window, float scale, size_t count, float largest)
{
    const __m256 by = _mm256_set1_ps(scale), high = _mm256_set1_ps(largest), low = _mm256_set1_ps(-largest);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The window is scaled first and then multiplied by the frame, the same grouping as the
        // four-wide loop, so the rounding matches.
        const __m256 share = _mm256_mul_ps(_mm256_loadu_ps(frame + i), _mm256_mul_ps(_mm256_loadu_ps(window + i), by));
        // The share is clipped before the add, so an overflowing product reaches the sum as the
        // largest float rather than an infinity; a NaN share passes Clip.
        _mm256_storeu_ps(sum + i, _mm256_add_ps(_mm256_loadu_ps(sum + i), Clip(share, high, low)));
    }
    return i;
}

size_t TakeStereoQuiet(const float* in, float* first, float* second, size_t count, float overflow, __m128* unquiet)
{
    const __m256 by = _mm256_set1_ps(overflow);
    const auto unquietOf = [&](__m256 x) {
        // For a finite product y - y is 0; when the product overflowed to infinity, or x was a
        // NaN, it is a NaN, whose bits the OR below keeps in found.
        const __m256 y = _mm256_mul_ps(x, by);
        return _mm256_sub_ps(y, y);
    };
    __m256 found = _mm256_setzero_ps();
    size_t j = 0;
    for (; j + 8 <= count; j += 8) {
        // Frames (0, 1, 4, 5) and (2, 3, 6, 7) as loaded (no lane-crossing permute), then each
        // channel in order.
        const float* at = in + 2 * j;
        const __m256 a = Halves(at, at + 8), b = Halves(at + 4, at + 12);
        found = _mm256_or_ps(found, _mm256_or_ps(unquietOf(a), unquietOf(b)));
        _mm256_storeu_ps(first + j, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm256_storeu_ps(second + j, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    *unquiet = _mm_or_ps(*unquiet, _mm_or_ps(_mm256_castps256_ps128(found), _mm256_extractf128_ps(found, 1)));
    return j;
}

size_t FinishStereo(float* first, float* second, float* to, size_t count, float largest)
{
    const __m256 high = _mm256_set1_ps(largest), low = _mm256_set1_ps(-largest), zero = _mm256_setzero_ps();
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 a = Clip(_mm256_loadu_ps(first + i), high, low), b = Clip(_mm256_loadu_ps(second + i), high, low);
        // Each sum place is zeroed once read, ready for the overlap-add of later frames.
        _mm256_storeu_ps(first + i, zero);
        _mm256_storeu_ps(second + i, zero);
        // (a0 b0 a1 b1 | a4 b4 a5 b5) and (a2 b2 a3 b3 | a6 b6 a7 b7), stored by halves.
        const __m256 lowPairs = _mm256_unpacklo_ps(a, b), highPairs = _mm256_unpackhi_ps(a, b);
        float* at = to + 2 * i;
        _mm_storeu_ps(at, _mm256_castps256_ps128(lowPairs));
        _mm_storeu_ps(at + 4, _mm256_castps256_ps128(highPairs));
        _mm_storeu_ps(at + 8, _mm256_extractf128_ps(lowPairs, 1));
        _mm_storeu_ps(at + 12, _mm256_extractf128_ps(highPairs, 1));
    }
    return i;
}

} // namespace fxkit::wide
