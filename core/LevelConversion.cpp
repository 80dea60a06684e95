#include "LevelConversion.h"

#include <cmath>
#include <cstdlib>

int32_t LevelToMillibel(int32_t level)
{
    if (level <= 0)
        return kMillibelFloor;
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
    if (!text)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end) * 100.0;
    if (end == text || !(std::fabs(v) < 1e15))
        return false;
    value = static_cast<int64_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
    return true;
}
