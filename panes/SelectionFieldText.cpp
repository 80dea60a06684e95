/*
 * Converts a sample position to and from the text of one selection field in six units: hours :
 * minutes : seconds, seconds, milliseconds, samples, frames and time code. The unit is a bit set
 * whose lowest bit among bits 0 to 4 picks the unit, and anything else means time code. Positions
 * go through a 100 ns clock for display. Parsing returns a sample position, or -1 for text that
 * does not parse or lies out of range. A zero rate gives empty text and position 0.
 */
#include "SelectionFieldText.h"

#include "PositionText.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Display time counts 10,000,000 ticks per second (100 ns each).
constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr int64_t kUnitsPerHour = 60 * kUnitsPerMinute;

bool IsDropFrame(double frameRate)
{
    // Only this exact rate uses drop-frame numbering.
    return frameRate == 29.97;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    // Output longer than 95 characters is cut by vsnprintf.
    char buffer[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Splits ticks into hours and minutes and prints seconds to three decimals.
std::string Hms(int64_t t)
{
    int64_t hours = t / kUnitsPerHour;
    const int64_t rest = t % kUnitsPerHour;
    int64_t minutes = rest / kUnitsPerMinute;
    double seconds = double(rest % kUnitsPerMinute) * 0.0000001;
    // Seconds that would print as 60.000 (for example 59.9999996) become 0 and carry into the
    // minutes.
    if (std::atof(Printf("%06.3f", seconds).c_str()) >= 60.0) {
        seconds = 0.0;
        ++minutes;
    }
    // 59:59.9996 rounds up to a whole hour: the parser takes no minute 60.
    if (minutes >= 60) {
        minutes -= 60;
        ++hours;
    }
    return Printf("%02d : %02d : %06.3f", int(hours), int(minutes), seconds);
}

std::string Trim(const std::string& text, const char* blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The whole text must be used: "1.5x" fails, as do infinity and NaN.
bool ReadDecimal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

bool ReadInteger(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == 0;
}

// rate x time truncated to a sample; a product that floating point leaves just below a whole
// sample (0.287 s x 48000 = 13775.999...) is that sample, which the typed decimal names exactly.
int64_t SampleAtOrBefore(double samples)
{
    // Example: 13775.999... rounds to 13776 and lies within the tolerance, so 13776 is returned. A
    // value like 13775.4 is truncated to 13775.
    const double whole = std::floor(samples + 0.5);
    if (whole > samples && whole - samples <= 1e-9 + 8 * DBL_EPSILON * whole)
        return int64_t(whole);
    return int64_t(samples);
}

// Rounds a frame's first sample up, so that showing it again gives the same frame.
int64_t FrameStart(double frames, uint32_t rate, double frameRate)
{
    // With rate 48000 at 29.97 fps, frame 1 gives 1601, which maps back to 0.9996 frames, so it
    // becomes 1602. Frame 0 stays 0.
    int64_t position = int64_t(frames * rate / frameRate);
    const double back = double(position) * frameRate / rate;
    if (back != std::floor(back))
        ++position;
    return position;
}

// Needs two colons. "1:02:03.5" at 48000 Hz gives 3720 × 48000 + 168000 = 178728000.
int64_t ParseHms(const std::string& text, uint32_t rate)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return -1;
    const char* blanks = " \t:";
    int64_t hours = 0, minutes = 0;
    double seconds = 0.0;
    if (!ReadInteger(Trim(text.substr(0, first), blanks), hours) ||
        !ReadInteger(Trim(text.substr(first + 1, second - first - 1), blanks), minutes) ||
        !ReadDecimal(Trim(text.substr(second + 1), blanks), seconds))
        return -1;
    // Minutes and seconds must be below 60, and one hour past the given hours must still fit a
    // position.
    if (hours < 0 || minutes < 0 || minutes >= 60 || seconds < 0.0 || seconds >= 60.0 ||
        !FitsPosition((double(hours) + 1.0) * 3600.0 * rate))
        return -1;
    return (hours * 60 + minutes) * 60 * int64_t(rate) + SampleAtOrBefore(double(rate) * seconds);
}

int64_t ParseTimeCode(const std::string& text, uint32_t rate, double frameRate)
{
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    // The frame separator may be ':', ';', '.' or ','.
    const size_t third = second == std::string::npos ? second : text.find_first_of(":;.,", second + 1);
    if (third == std::string::npos)
        return -1;
    const char* blanks = " \t:;.,";
    int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    if (!ReadInteger(Trim(text.substr(0, first), blanks), hours) ||
        !ReadInteger(Trim(text.substr(first + 1, second - first - 1), blanks), minutes) ||
        !ReadInteger(Trim(text.substr(second + 1, third - second - 1), blanks), seconds) ||
        !ReadInteger(Trim(text.substr(third + 1), blanks), frames))
        return -1;
    if (hours < 0 || minutes < 0 || minutes >= 60 || seconds < 0 || seconds >= 60 || frames < 0 ||
        double(frames) >= frameRate || !FitsPosition((double(hours) + 1.0) * 3600.0 * rate))
        return -1;
    if (!IsDropFrame(frameRate))
        return (hours * 3600 + minutes * 60 + seconds) * int64_t(rate) + FrameStart(double(frames), rate, frameRate);
    // Drop-frame numbering skips frame labels 0 and 1 at every minute not divisible by ten, giving
    // 17982 frames per ten minutes and 1798 for the later minutes. For example, 00:01:00;02
    // becomes label 0 plus count 1800, frame 1800. Labels 00 and 01 of such a minute are refused.
    const int64_t m = hours * 60 + minutes;
    if (seconds == 0 && m % 10 != 0) {
        if (frames < 2)
            return -1;
        frames -= 2;
    }
    int64_t count = (m / 10) * 17982;
    if (m % 10 != 0) {
        count += (m % 10) * 1798 + 2;
        if (seconds > 0)
            count += seconds * 30 - 2;
    } else {
        count += seconds * 30;
    }
    return FrameStart(double(frames + count), rate, frameRate);
}

} // namespace

// Example: 0x100 has no bit from 0 to 4 and gives 5, time code.
int SelectionUnitIndex(uint32_t unit)
{
    for (int i = 0; i < 5; ++i)
        if (unit & (1u << i))
            return i;
    return 5;
}

std::string FormatSelectionField(uint32_t unit, uint32_t rate, double frameRate, int64_t position)
{
    if (rate == 0)
        return "";
    // Ticks from samples: position 48000 at 48000 Hz is 10,000,000, shown as "00 : 00 : 01.000".
    const int64_t t = position * kUnitsPerSecond / int64_t(rate);
    switch (SelectionUnitIndex(unit)) {
    case 0:
        return Hms(t);
    case 1:
        return Printf("%.3f", double(t) * 0.0000001);
    case 2:
        return Printf("%.1f", double(t) * 0.0001);
    case 3:
        return Printf("%lld", static_cast<long long>(position));
    case 4:
        // Frames are truncated after adding 0.005, so 1602 samples at 48000 Hz and 29.97 fps shows
        // frame 1, matching FrameStart.
        return Printf("%d", int(double(position) * frameRate / rate + 0.005));
    default:
        return FormatPosition(rate, kTimeUnitTimeCode, frameRate, position);
    }
}

int64_t ParseSelectionField(const char* text, uint32_t unit, uint32_t rate, double frameRate)
{
    // Without a rate, or later without a frame rate, text parses to position 0 rather than -1.
    if (rate == 0)
        return 0;
    const std::string trimmed = Trim(text ? text : "", " \t");
    double value = 0.0;
    int64_t samples = 0;
    switch (SelectionUnitIndex(unit)) {
    case 0:
        return ParseHms(trimmed, rate);
    case 1:
        return ReadDecimal(trimmed, value) && value >= 0.0 && FitsPosition(double(rate) * value)
                   ? SampleAtOrBefore(double(rate) * value)
                   : -1;
    case 2:
        // Shown to a tenth, finer than a sample below 10 kHz: the nearest sample is the one shown.
        return ReadDecimal(trimmed, value) && value >= 0.0 && FitsPosition(double(rate) * value * 0.001)
                   ? NearestSample(double(rate) * value / 1000.0)
                   : -1;
    case 3:
        return ReadInteger(trimmed, samples) && samples >= 0 ? samples : -1;
    case 4:
        if (frameRate == 0.0)
            return 0;
        return ReadDecimal(trimmed, value) && value >= 0.0 && FitsPosition(value * rate / frameRate)
                   ? FrameStart(value, rate, frameRate)
                   : -1;
    default:
        return ParseTimeCode(trimmed, rate, frameRate);
    }
}
