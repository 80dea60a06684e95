// BinPairs: pairs of bins k and size - k of a split transform, handed to a function that
// scales each pair by one real gain taken from both (FloatFft::ScalePairsSplit): the spectra of
// two real signals in one complex transform keep their symmetry under such a gain.
#pragma once
#include <cstddef>

namespace fxkit {

template <class T>
struct BasicBinPairs {
    // `count` of each (a multiple of eight): bin k's parts and its mirror's, to be scaled in
    // place. A bin that is its own mirror comes as both.
    T *pr, *pi, *qr, *qi;
    const T* bins; // the lower of each pair's bins, min(k, size - k)
    size_t count;
};

template <class T>
using BasicPairScaler = void (*)(const BasicBinPairs<T>& pairs, void* context);

} // namespace fxkit
