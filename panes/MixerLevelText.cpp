/*
 * Converts between the mixer's integer levels, millibels (hundredths of a dB) and the dB texts the
 * strip labels show and accept. Levels go through LevelToMillibel and MillibelToLevel. 16-bit
 * sample peaks are measured against full scale for the peak-hold labels. NextMeterValue gives the
 * falling meter bar one tick at a time.
 */
#include "MixerLevelText.h"

#include "LevelConversion.h"
#include "NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kTypedDbMax = 3.521825;
constexpr double kTypedDbMin = -80.0;
constexpr int32_t kFullScale = 32767;

} // namespace

std::string LevelText(int32_t level)
{
    const int32_t millibel = LevelToMillibel(level);
    // Anything at or below the floor reads as "-inf." rather than a number.
    if (millibel <= kMillibelFloor)
        return "-inf.";
    char text[32];
    // For example, level 5000 gives -602 millibels, shown as "-6.0"; unity gives " 0.0", with the
    // leading blank.
    std::snprintf(text, sizeof text, millibel >= 0 ? " %.1f" : "%.1f", millibel / 100.0);
    return text;
}

bool ClampTypedDb(double& db)
{
    if (db > kTypedDbMax) {
        db = kTypedDbMax;
        return true;
    }
    if (db < kTypedDbMin) {
        db = kTypedDbMin;
        return true;
    }
    return false;
}

bool ReadTypedDb(const char* text, double& db)
{
    if (!text)
        return false;
    // The whole text is the level, a unit aside: "-3,5" typed with a decimal comma is no -3 dB.
    std::string typed(text);
    // Trailing blanks go first so that a "dB" suffix in any case can be found: "-6 dB " becomes
    // "-6 " before the number is read.
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back())))
        typed.pop_back();
    if (typed.size() >= 2 && _stricmp(typed.c_str() + typed.size() - 2, "dB") == 0)
        typed.resize(typed.size() - 2);
    const size_t first = typed.find_first_not_of(" \t");
    // The floor as the label shows it.
    if (first != std::string::npos &&
        (_stricmp(typed.c_str() + first, "-inf.") == 0 || _stricmp(typed.c_str() + first, "-inf") == 0)) {
        db = -HUGE_VAL;
        return true;
    }
    return ParseWholeNumber(typed.c_str(), db);
}

int32_t LevelFromDbText(const char* text)
{
    // Unlike ReadTypedDb, atof takes any leading number, so "-6abc" reads as -6; the value is then
    // clamped.
    double db = std::atof(text ? text : "");
    ClampTypedDb(db);
    return MillibelToLevel(static_cast<int32_t>(db * 100.0));
}

int32_t PeakMillibel(int32_t peak)
{
    if (peak == 0)
        return kMillibelFloor;
    const double magnitude = std::fabs(double(peak));
    // Measured against 32768, with the sign dropped: a peak of 16384 gives 20·log10(0.5) ≈ -6.02
    // dB, so -602.
    return static_cast<int32_t>(100.0 * (20.0 * std::log10(magnitude) - 20.0 * std::log10(32768.0)));
}

bool RaisePeakText(std::string& text, int32_t peak)
{
    // The held value is read back from the label's own text, so the comparison is against what is
    // shown, to a tenth of a dB.
    const int32_t current = text == "-inf." ? kMillibelFloor : static_cast<int32_t>(std::atof(text.c_str()) * 100.0);
    const int32_t next = PeakMillibel(peak);
    if (next <= current)
        return false;
    // Above -0.1 dB the label shows "0.0". Otherwise, for -602 the magnitude is 602: 602/100 = 6
    // and (602%100)/10 = 0, which gives "-6.0".
    if (next > -10) {
        text = "0.0";
    } else if (next <= kMillibelFloor) {
        text = "-inf.";
    } else {
        const int32_t magnitude = std::abs(next);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "-%d.%1d", magnitude / 100, (magnitude % 100) / 10);
        text = buffer;
    }
    return true;
}

int32_t NextMeterValue(int32_t previous, int32_t peak)
{
    // INT32_MIN is caught before std::abs, whose result for it cannot be represented. For example,
    // previous 30000 with peak 1000 gives max(28000, 1000) = 28000.
    const int32_t magnitude = std::min(peak == INT32_MIN ? kFullScale : std::abs(peak), kFullScale);
    return std::max(std::max(previous - 2000, magnitude), 0);
}
