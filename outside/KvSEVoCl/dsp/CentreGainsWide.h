// CentreGainsWide: Remove Vocals' band gains eight pairs of bins at a time (AVX), for the
// processors that have it (fxkit::wide::Enabled()), as the scaling of FloatFft::ScalePairsSplit.
// Built apart (its own instruction set), a plain function only. Same operations as the kernel's
// four-wide loop: the results are equal bit for bit.
#pragma once
#include "BinPairs.h"

namespace fx::wide {

struct CentreBand {
    float lowBin, highBin; // pairs whose lower bin lies within these take the gain; the rest pass
    float strength;
};

// Each pair takes the gain 1 - strength s^8 from its channels' similarity s. context: a CentreBand.
void ScaleCentre(const fxkit::BasicBinPairs<float>& pairs, void* context);

} // namespace fx::wide
