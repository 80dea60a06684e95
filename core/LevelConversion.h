// Levels: linear 0..10000 (10000 = unity) and hundredths of a decibel (floor -8000).
// Both directions truncate toward zero, so a round trip need not return the same level.
#pragma once
#include <cstdint>

constexpr int32_t kLevelUnity = 10000;
constexpr int32_t kMillibelFloor = -8000;

// A level or pan kept as a float (1.0 = unity or full right) as the step it was set at, x 10000
// rounded: the float of a step lies just below it about as often as above, and cut down it
// read back a step low.
int32_t LevelStep(float value);

// 0 or below -> -8000; otherwise 2000 x log10(level / 10000).
int32_t LevelToMillibel(int32_t level);
// 350 and above -> 15000; otherwise 10000 x 10^(millibel / 2000).
int32_t MillibelToLevel(int32_t millibel);

// A typed level or pan: the text's decimal value times 100, rounded half away from zero
// ("-3.256" gives -326). False unless the whole text is the number (ParseWholeNumber): "loud",
// an empty box, "12dB" or "3,5" typed with a decimal comma are refused by the dialogs rather
// than read as 0 dB, centre or 3 dB.
bool ParseHundredths(const char* text, int64_t& value);
