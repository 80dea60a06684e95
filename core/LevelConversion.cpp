/*
 * Converts between linear levels and hundredths of a decibel, turns float levels into steps, and
 * reads typed hundredths.
 */
#include "LevelConversion.h"

#include "NumberText.h"

#include <cmath>

int32_t LevelStep(float value)
{
    return static_cast<int32_t>(std::floor(value * 10000.0 + 0.5));
}

int32_t LevelToMillibel(int32_t level)
{
    if (level <= 0)
        return kMillibelFloor;
    // Level 5000 gives 2000 × log10(0.5) = -602.06, which truncates to -602.
    return static_cast<int32_t>(2000.0 * std::log10(level * 0.0001));
}

int32_t MillibelToLevel(int32_t millibel)
{
    if (millibel >= 350)
        return 15000;
    return static_cast<int32_t>(10000.0 * std::pow(10.0, millibel * 0.0005));
}

bool ParseHundredths(const char* text, int64_t& value)
{
    double typed = 0;
    if (!ParseWholeNumber(text, typed))
        return false;
    const double v = typed * 100.0;
    if (!(std::fabs(v) < 1e15))
        return false;
    value = static_cast<int64_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
    return true;
}
