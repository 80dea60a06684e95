#include "CentreGainsWide.h"

#include <algorithm>
#include <immintrin.h>

namespace fx::wide {

void ScaleCentre(const fxkit::BasicBinPairs<float>& pairs, void* context)
{
    const CentreBand& band = *static_cast<const CentreBand*>(context);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), by = _mm256_set1_ps(band.strength);
    const __m256 low = _mm256_set1_ps(band.lowBin), high = _mm256_set1_ps(band.highBin);
    // Up to 64 pairs at a time: first each group of eight's correlations, then their gains. Each
    // step's chain of operations is short enough for the processor to run several groups at
    // once, where the whole chain for one group (the division and the eighth power) was not.
    for (size_t from = 0; from < pairs.count; from += 64) {
        const size_t to = std::min(pairs.count, from + 64);
        alignas(32) float correlation[64];
        unsigned inBandGroups = 0;
        for (size_t j = from; j < to; j += 8) {
            // Eight pairs all outside the band keep their values (what a gain of 1 gives).
            const __m256 bin = _mm256_loadu_ps(pairs.bins + j);
            const __m256 inBand =
                _mm256_and_ps(_mm256_cmp_ps(bin, low, _CMP_GE_OQ), _mm256_cmp_ps(bin, high, _CMP_LE_OQ));
            if (_mm256_movemask_ps(inBand) == 0)
                continue;
            inBandGroups |= 1u << (j - from) / 8;
            const __m256 pr = _mm256_loadu_ps(pairs.pr + j), pi = _mm256_loadu_ps(pairs.pi + j);
            const __m256 qr = _mm256_loadu_ps(pairs.qr + j), qi = _mm256_loadu_ps(pairs.qi + j);
            // The channels' correlation from the pair itself, as the four-wide path takes it.
            const __m256 power = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(pr, pr), _mm256_mul_ps(pi, pi)),
                                               _mm256_add_ps(_mm256_mul_ps(qr, qr), _mm256_mul_ps(qi, qi)));
            const __m256 dot = _mm256_add_ps(_mm256_mul_ps(pr, qi), _mm256_mul_ps(qr, pi));
            // Within 0 .. 1 (rounding could pass 1 and turn the gain over); a silent bin (0 / 0, a
            // NaN, which max gives up for its second operand) passes; outside the band 0.
            const __m256 s = _mm256_min_ps(one, _mm256_max_ps(_mm256_div_ps(_mm256_add_ps(dot, dot), power), zero));
            _mm256_store_ps(correlation + (j - from), _mm256_and_ps(inBand, s));
        }
        for (size_t j = from; j < to; j += 8) {
            if (!(inBandGroups >> (j - from) / 8 & 1))
                continue;
            const __m256 s = _mm256_load_ps(correlation + (j - from));
            const __m256 s2 = _mm256_mul_ps(s, s), s4 = _mm256_mul_ps(s2, s2);
            // Outside the band 1 - 0: each part times 1, as it was. (The pair is symmetric in k
            // and size - k: swapping them leaves the power and the dot as they are.)
            const __m256 g = _mm256_sub_ps(one, _mm256_mul_ps(by, _mm256_mul_ps(s4, s4)));
            _mm256_storeu_ps(pairs.pr + j, _mm256_mul_ps(_mm256_loadu_ps(pairs.pr + j), g));
            _mm256_storeu_ps(pairs.pi + j, _mm256_mul_ps(_mm256_loadu_ps(pairs.pi + j), g));
            _mm256_storeu_ps(pairs.qr + j, _mm256_mul_ps(_mm256_loadu_ps(pairs.qr + j), g));
            _mm256_storeu_ps(pairs.qi + j, _mm256_mul_ps(_mm256_loadu_ps(pairs.qi + j), g));
        }
    }
}

} // namespace fx::wide
