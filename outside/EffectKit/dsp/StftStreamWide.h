// StftStreamWide: the short-time stream's runs eight samples at a time (AVX), for the
// processors that have it (wide::Enabled(), FftWide.h); StftStream takes them then. Built apart
// (its own instruction set), plain functions only. Same operations in the same order as the
// stream's four-wide loops: the results are equal bit for bit. Each returns the samples (or
// frames) done, `count` rounded down to a multiple of 8; the caller does the rest.
#pragma once
#include <cstddef>
#include <xmmintrin.h>

namespace fxkit::wide {

// `count` samples times the window into `to`; their largest magnitude raised into *peak.
size_t Windowed(const float* from, const float* window, float* to, size_t count, float* peak);
// Onto `count` sums: each frame sample times (the window times `scale`), within +-largest.
size_t AddWindowed(float* sum, const float* frame, const float* window, float scale, size_t count, float largest);
// `count` interleaved stereo frames apart into the two channels as they are; each sample times
// `overflow`, less itself, OR-ed into *unquiet (a NaN there: a sample not finite, or beyond what
// overflow lets through).
size_t TakeStereoQuiet(const float* in, float* first, float* second, size_t count, float overflow, __m128* unquiet);
// `count` sums of each channel within +-largest (a NaN passes), put together as stereo frames,
// and cleared.
size_t FinishStereo(float* first, float* second, float* to, size_t count, float largest);

} // namespace fxkit::wide
