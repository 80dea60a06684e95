/*
 * Exercises the conversion between sample positions and typed text in six time units at given
 * sample and frame rates, then the combo box and edit helpers built on it. FormatPosition and
 * ParsePosition work as a pair: what one shows, the other reads back to a position that shows the
 * same, and ParsePosition answers -1 for refused text. Typed frames and time code map to the
 * frame's first sample. Drop-frame time code skips labels 00 and 01 at each minute except every
 * tenth. ResolveRange fills in a missing start, end or length.
 */
#include <gtest/gtest.h>

#include "PositionText.h"
#include "TimeUnitCombo.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {
// The six units, looped over by the tests that treat every unit alike.
const uint32_t kUnits[] = {kTimeUnitHms,     kTimeUnitSeconds, kTimeUnitMilliseconds,
                           kTimeUnitSamples, kTimeUnitFrames,  kTimeUnitTimeCode};
}

TEST(PositionText, FormatsOneSecondInEveryUnit)
{
    // One second is 44100 samples at 44100 Hz and 30 frames at 30 fps. Units 0 and 0x40 show as
    // time code, and frames with samples together show as samples.
    struct Case {
        uint32_t unit;
        const char* text;
    } cases[] = {
        {kTimeUnitHms, "00 : 00 : 01.000"},
        {kTimeUnitSeconds, "1.000"},
        {kTimeUnitMilliseconds, "1000.0"},
        {kTimeUnitSamples, "44100"},
        {kTimeUnitFrames, "30"},
        {kTimeUnitTimeCode, "00 : 00 : 01, 00"},
        {0, "00 : 00 : 01, 00"},
        {0x40, "00 : 00 : 01, 00"},
        {kTimeUnitFrames | kTimeUnitSamples, "44100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, FormatPosition(44100, c.unit, 30.0, 44100)) << c.unit;
        // Every shown text, in every listed unit, reads back to the exact second.
        EXPECT_EQ(44100, ParsePosition(c.text, 44100, c.unit, 30.0)) << c.unit;
    }
    // 3723 s is 1 h 2 min 3 s, and 24000 samples add half a second at 48000 Hz.
    EXPECT_EQ("01 : 02 : 03.500", FormatPosition(48000, kTimeUnitHms, 30.0, int64_t(48000) * 3723 + 24000));
}

TEST(PositionText, ZeroRateGivesEmptyTextExceptSamples)
{
    for (uint32_t unit : kUnits) {
        // Without a sample rate only samples can be shown; every other unit gives empty text and
        // parses to 0, not to the -1 of refused text.
        if (unit == kTimeUnitSamples) {
            EXPECT_EQ("123", FormatPosition(0, unit, 30.0, 123));
            EXPECT_EQ(123, ParsePosition("123", 0, unit, 30.0));
        } else {
            EXPECT_EQ("", FormatPosition(0, unit, 30.0, 123)) << unit;
            EXPECT_EQ(0, ParsePosition("1", 0, unit, 30.0)) << unit;
        }
    }
}

// Milliseconds round to nearest, so a position less than half a thousandth below a minute or hour
// shows the whole minute or hour, never 60 seconds.
TEST(PositionText, SecondsThatRoundToSixtyCarryIntoMinutesAndHours)
{
    // 0.0004 s short of a minute, and of an hour.
    EXPECT_EQ("00 : 01 : 00.000", FormatPosition(44100, kTimeUnitHms, 30.0, 2645982));
    // One minute is 2646000 samples and one hour 158760000 at 44100 Hz; both positions are 18
    // samples short.
    EXPECT_EQ("01 : 00 : 00.000", FormatPosition(44100, kTimeUnitHms, 30.0, 158759982));
    EXPECT_EQ(int64_t(44100) * 3600, ParsePosition("01 : 00 : 00.000", 44100, kTimeUnitHms, 30.0));
    // One sample short of two hours at 48000 Hz also shows as the whole two hours.
    EXPECT_EQ("02 : 00 : 00.000", FormatPosition(48000, kTimeUnitHms, 30.0, int64_t(48000) * 7200 - 1));
}

TEST(PositionText, RejectsBadAndNegativeInput)
{
    // These are refused: minutes or seconds of 60 and more, too few fields, any minus sign,
    // letters, trailing characters, empty text and two decimal points. So are time code without
    // its frame field or with frame 30 at 30 fps, and a sample count past 64 bits.
    struct Case {
        uint32_t unit;
        const char* text;
    } cases[] = {
        {kTimeUnitHms, "1:75:00"},       {kTimeUnitHms, "0:00:60"},       {kTimeUnitHms, "0:00"},
        {kTimeUnitHms, "-1:00:00"},      {kTimeUnitHms, "a:00:00"},       {kTimeUnitSamples, "-1"},
        {kTimeUnitSamples, "12x"},       {kTimeUnitSamples, ""},          {kTimeUnitSeconds, "-0.5"},
        {kTimeUnitSeconds, "1.2.3"},     {kTimeUnitMilliseconds, "abc"},  {kTimeUnitFrames, "-3"},
        {kTimeUnitTimeCode, "0:0:0"},    {kTimeUnitTimeCode, "0:60:0,0"}, {kTimeUnitTimeCode, "0:0:0,30"},
        {kTimeUnitTimeCode, "0:0:60,0"}, {kTimeUnitTimeCode, "-1:0:0,0"}, {kTimeUnitSamples, "99999999999999999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(-1, ParsePosition(c.text, 48000, c.unit, 30.0)) << c.unit << " '" << c.text << "'";
}

// Values typed beyond what a 64-bit position holds are bad input, not a wrapped or negative
// position; the largest ones that fit still parse.
TEST(PositionText, ValuesPastTheLargestPositionAreRefused)
{
    // Twenty digits, more than any 64-bit position holds in every unit.
    const std::string huge = "99999999999999999999";
    // The hour cases hold 14 and 15 nines, both past 64 bits once turned into samples at 48000 Hz;
    // a 1 with 400 zeros is past even a double.
    struct Case {
        uint32_t unit;
        double frameRate;
        std::string text;
    } cases[] = {
        {kTimeUnitSeconds, 30.0, huge},
        {kTimeUnitSeconds, 30.0, "1" + std::string(400, '0')},
        {kTimeUnitMilliseconds, 30.0, huge},
        {kTimeUnitFrames, 30.0, huge},
        {kTimeUnitHms, 30.0, "999999999999999:00:00"},
        {kTimeUnitHms, 30.0, "99999999999999:00:00"},
        {kTimeUnitTimeCode, 30.0, "999999999999999:00:00,00"},
        {kTimeUnitTimeCode, kDropFrameRate, "999999999999999:00:00;02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(-1, ParsePosition(c.text.c_str(), 48000, c.unit, c.frameRate)) << c.unit << " '" << c.text << "'";

    // Large values that do fit: a billion seconds is 4.8e13 samples, and a million hours 1.728e14.
    EXPECT_EQ(int64_t(48000) * 1000000000, ParsePosition("1000000000", 48000, kTimeUnitSeconds, 30.0));
    EXPECT_EQ(int64_t(48000) * 3600 * 1000000, ParsePosition("1000000:00:00", 48000, kTimeUnitHms, 30.0));
    EXPECT_EQ(int64_t(48000) * 3600 * 1000000, ParsePosition("1000000:00:00,00", 48000, kTimeUnitTimeCode, 30.0));
}

// Every position that parses also formats: large ones give their plain text rather than
// an overflowed one.
TEST(PositionText, LargePositionsFormatWithoutOverflow)
{
    // A billion seconds at 48000 Hz is 277777 h 46 min 40 s, 30e9 frames at 30 fps and 1e12
    // milliseconds.
    const int64_t billionSeconds = int64_t(48000) * 1000000000;
    struct Case {
        uint32_t unit;
        const char* text;
    } cases[] = {
        {kTimeUnitSeconds, "1000000000.000"},   {kTimeUnitMilliseconds, "1000000000000.0"},
        {kTimeUnitFrames, "30000000000"},       {kTimeUnitSamples, "48000000000000"},
        {kTimeUnitHms, "277777 : 46 : 40.000"}, {kTimeUnitTimeCode, "277777 : 46 : 40, 00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, FormatPosition(48000, c.unit, 30.0, billionSeconds)) << c.unit;
        EXPECT_EQ(billionSeconds, ParsePosition(c.text, 48000, c.unit, 30.0)) << c.unit;
    }
    // At 1 Hz a position equals its seconds, so 4e18 samples must come out as 4e18 seconds with
    // three decimals.
    EXPECT_EQ("4000000000000000000.000", FormatPosition(1, kTimeUnitSeconds, 30.0, 4000000000000000000))
        << "past the range of 100-ns units";
}

TEST(PositionText, ParsesTypedValues)
{
    // Seconds round to the nearest sample, so 0.00001 s, which is 0.48 samples, gives 0. Thirty
    // frames at 30 fps are one second, and a frame rate of 0 gives 0. At 25 fps a frame is 1920
    // samples, so 2 s and 5 frames are 96000 + 9600, with '.', ',' or ';' and blanks accepted
    // before the frame.
    struct Case {
        uint32_t unit;
        double frameRate;
        const char* text;
        int64_t position;
    } cases[] = {
        {kTimeUnitSeconds, 30.0, "2.5", 120000},
        {kTimeUnitSeconds, 30.0, "0.00001", 0},
        {kTimeUnitSeconds, 30.0, "0.00002", 1}, // 0.96 samples: the nearest sample
        {kTimeUnitSeconds, 30.0, "  2.5  ", 120000},
        {kTimeUnitMilliseconds, 30.0, "2500", 120000},
        {kTimeUnitHms, 30.0, "1:02:03.5", int64_t(48000) * 3723 + 24000},
        {kTimeUnitHms, 30.0, "0 : 0 : 0", 0},
        {kTimeUnitFrames, 30.0, "30", 48000},
        {kTimeUnitFrames, 0.0, "30", 0},
        // 48000 / 29.97 samples per frame: typed frames round up to the frame's first sample.
        {kTimeUnitFrames, 24.0, "1", 2000},
        {kTimeUnitTimeCode, 25.0, "00:00:02.05", 96000 + 9600},
        {kTimeUnitTimeCode, 25.0, "00 : 00 : 02, 05", 96000 + 9600},
        {kTimeUnitTimeCode, 25.0, "00:00:02 ;05", 96000 + 9600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.position, ParsePosition(c.text, 48000, c.unit, c.frameRate)) << c.unit << " '" << c.text << "'";
}

TEST(PositionText, TimeCodeFrameThatIsNotWholeSamplesStartsOnItsFirstSample)
{
    // 24 fps at 44100 Hz: 1837.5 samples per frame. Frame 1 of second 1 starts at sample
    // 44100 + 1838, which shows as that frame again.
    const int64_t p = ParsePosition("00:00:01,01", 44100, kTimeUnitTimeCode, 24.0);
    // 1837.5 rounds up to 1838, the first whole sample inside frame 1.
    EXPECT_EQ(44100 + 1838, p);
    EXPECT_EQ("00 : 00 : 01, 01", FormatPosition(44100, kTimeUnitTimeCode, 24.0, p));
    // One sample earlier still belongs to frame 0 of that second.
    EXPECT_EQ("00 : 00 : 01, 00", FormatPosition(44100, kTimeUnitTimeCode, 24.0, p - 1));
}

TEST(PositionText, DropFrameTimeCodeSkipsFramesZeroAndOneOutsideTenthMinutes)
{
    const double f = kDropFrameRate;
    const uint32_t r = 44100;
    // The first minute holds 60 × 30 = 1800 frames labelled 0 to 29 each second. The next minute's
    // labels start at 02 because 00 and 01 are skipped.
    const int64_t first1800 = ParsePosition("00:01:00;02", r, kTimeUnitTimeCode, f);
    EXPECT_EQ(2648649, first1800); // first sample of frame 1800
    EXPECT_EQ("00 : 01 : 00, 02", FormatPosition(r, kTimeUnitTimeCode, f, first1800));
    // Formatting rounds up by 0.005 frame (7 samples at 44100 Hz).
    EXPECT_EQ("00 : 01 : 00, 02", FormatPosition(r, kTimeUnitTimeCode, f, first1800 - 7));
    EXPECT_EQ("00 : 00 : 59, 29", FormatPosition(r, kTimeUnitTimeCode, f, first1800 - 8));
    // Skipped labels, and a frame of 30, are refused rather than moved to a valid frame.
    EXPECT_EQ(-1, ParsePosition("00:01:00;00", r, kTimeUnitTimeCode, f));
    EXPECT_EQ(-1, ParsePosition("00:01:00;01", r, kTimeUnitTimeCode, f));
    EXPECT_EQ(-1, ParsePosition("00:00:00;30", r, kTimeUnitTimeCode, f));
    // Tenth minutes keep frames 0 and 1.
    const int64_t tenMinutes = ParsePosition("00:10:00;00", r, kTimeUnitTimeCode, f);
    // A tenth minute keeps label 00, so the text is valid and shows back unchanged.
    EXPECT_NE(-1, tenMinutes);
    EXPECT_EQ("00 : 10 : 00, 00", FormatPosition(r, kTimeUnitTimeCode, f, tenMinutes));
    // Eight samples back crosses into the last frame of the previous minute, as it does before
    // frame 1800 above.
    EXPECT_EQ("00 : 09 : 59, 29", FormatPosition(r, kTimeUnitTimeCode, f, tenMinutes - 8));
    // An hour is a tenth minute too, so its frame 00 exists.
    EXPECT_EQ("01 : 00 : 00, 00",
              FormatPosition(r, kTimeUnitTimeCode, f, ParsePosition("01:00:00;00", r, kTimeUnitTimeCode, f)));
}

// Every frame of the first twelve minutes, at two rates: the first sample of a frame shows
// that frame, parses back to the same sample, and no skipped label ever appears.
TEST(PositionText, DropFrameTimeCodeRoundTripsEveryFrame)
{
    for (uint32_t r : {44100u, 48000u}) {
        std::string previous;
        // 17982 frames make ten drop-frame minutes (18000 less 9 × 2 skipped labels), and each
        // later minute holds 1798. The loop therefore runs just past twelve minutes.
        for (int64_t n = 0; n < 17982 + 1798 * 2 + 40; ++n) {
            // The first sample of frame n is the truncated sample, moved up by one unless it lands
            // exactly on the frame's start.
            int64_t p = static_cast<int64_t>(r * static_cast<double>(n) / kDropFrameRate);
            if (static_cast<double>(p) * kDropFrameRate / r != static_cast<double>(n))
                ++p;
            const std::string text = FormatPosition(r, kTimeUnitTimeCode, kDropFrameRate, p);
            // Consecutive frames never share a label, and parsing must return the same first
            // sample, so any skipped label shown would fail as -1.
            ASSERT_NE(previous, text) << n;
            ASSERT_EQ(p, ParsePosition(text.c_str(), r, kTimeUnitTimeCode, kDropFrameRate)) << n << " " << text;
            previous = text;
        }
    }
}

// A second at 23.976 or 59.94 fps holds frames 0 to 23 or 0 to 59: its last samples showed
// frame 24 or 60, which the parser refuses when the shown time code is typed back.
TEST(PositionText, TimeCodeFramesStayBelowTheFrameRateAndReadBackAsShown)
{
    // At 23.976 fps and 48000 Hz the last sample of second 1 is frame 23, and the next sample
    // starts second 2 at 00. At 8000 Hz, 8000 + 4000 is 1.5 s; its half second is 11.988 frames,
    // so frame 11.
    const struct {
        uint32_t rate;
        double frameRate;
        int64_t position;
        const char* text;
    } cases[] = {
        {48000, 23.976, 2 * 48000 - 1, "00 : 00 : 01, 23"},
        {48000, 23.976, 2 * 48000, "00 : 00 : 02, 00"},
        {44100, 59.94, 2 * 44100 - 1, "00 : 00 : 01, 59"},
        {44100, 59.94, int64_t(3600) * 44100 - 1, "00 : 59 : 59, 59"},
        {8000, 23.976, 8000 + 8000 / 2, "00 : 00 : 01, 11"},
        {48000, 24.0, 3 * 48000 - 1, "00 : 00 : 02, 23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatPosition(c.rate, kTimeUnitTimeCode, c.frameRate, c.position))
            << c.position << " at " << c.rate << " Hz, " << c.frameRate << " fps";
    // Every frame's first and last samples, and the last samples of each second, of a few
    // seconds at each rate: the frame is below the frame rate, and the text parses to the first
    // sample of that frame, which shows the same text.
    for (uint32_t r : {8000u, 11025u, 44100u, 48000u, 96000u}) {
        for (double f : {23.976, 24.0, 25.0, 30.0, 50.0, 59.94, 60.0}) {
            for (int64_t second : {0, 1, 2, 59, 3599}) {
                std::vector<int64_t> offsets;
                for (int64_t k = 0; k < 64; ++k) {
                    // The first sample of frame k within a second, rounded up; 64 values of k
                    // cover the 60 frames of the fastest rate.
                    const int64_t start = static_cast<int64_t>(std::ceil(static_cast<double>(k) * r / f));
                    // Only frames that start inside the second are used; the samples just before
                    // and after each start are checked as well.
                    if (start < r)
                        offsets.insert(offsets.end(), {start, start + 1, start - 1});
                }
                // The last 40 samples of the second, where a frame label could reach the frame
                // rate.
                for (int64_t back = 1; back <= 40; ++back)
                    offsets.push_back(r - back);
                for (int64_t offset : offsets) {
                    // One sample before frame 0 is -1 and is skipped.
                    if (offset < 0)
                        continue;
                    const int64_t p = second * r + offset;
                    const std::string text = FormatPosition(r, kTimeUnitTimeCode, f, p);
                    // The frame number is the digits after the last comma of the shown text.
                    const int frame = std::atoi(text.c_str() + text.rfind(',') + 1);
                    ASSERT_LT(frame, f) << text << " at " << r << " Hz, " << f << " fps";
                    const int64_t parsed = ParsePosition(text.c_str(), r, kTimeUnitTimeCode, f);
                    ASSERT_NE(-1, parsed) << text << " at " << r << " Hz, " << f << " fps";
                    // Parsing gives the frame's first sample, never later than the sample shown.
                    ASSERT_LE(parsed, p) << text << " at " << r << " Hz, " << f << " fps";
                    ASSERT_EQ(text, FormatPosition(r, kTimeUnitTimeCode, f, parsed))
                        << p << " at " << r << " Hz, " << f << " fps";
                }
            }
        }
    }
}

// What a unit shows for a position parses to a position that shows the same again, so that
// UpdatePositionEdit sees no change when the user leaves the text alone.
TEST(PositionText, FormattedTextParsesBackToTheSameTextInEveryUnit)
{
    // A fixed seed keeps the random positions the same from run to run. Positions 0 to 19 are
    // tried first, then random ones within three hours.
    std::mt19937_64 rng(42);
    for (uint32_t r : {8000u, 22050u, 44100u, 48000u, 96000u}) {
        for (double f : {24.0, 25.0, 30.0, kDropFrameRate}) {
            for (uint32_t unit : kUnits) {
                for (int i = 0; i < 300; ++i) {
                    const int64_t p = i < 20 ? i : static_cast<int64_t>(rng() % (int64_t(r) * 3 * 3600));
                    const std::string text = FormatPosition(r, unit, f, p);
                    const int64_t parsed = ParsePosition(text.c_str(), r, unit, f);
                    ASSERT_NE(-1, parsed) << unit << " " << text;
                    ASSERT_EQ(text, FormatPosition(r, unit, f, parsed))
                        << "rate " << r << " fps " << f << " unit " << unit;
                    // Only samples are exact; other units may land on another position that shows
                    // the same text.
                    if (unit == kTimeUnitSamples) {
                        ASSERT_EQ(p, parsed);
                    }
                }
            }
        }
    }
}

TEST(PositionText, ResolveRangeCompletesTriples)
{
    // -1 marks an unknown member. Two known members fill in the third and put start before end. A
    // triple that is complete, empty (start equals end) or has two unknowns returns false.
    struct Case {
        int64_t start, end, length;
        bool result;
        int64_t outStart, outEnd, outLength;
    } cases[] = {
        {100, 50, -1, true, 50, 100, 50},  {50, 100, -1, true, 50, 100, 50},  {50, 50, -1, false, 50, 50, 0},
        {50, 100, 10, false, 50, 100, 10}, {100, -1, 25, true, 100, 125, 25}, {-1, 100, 25, true, 75, 100, 25},
        {100, -1, -1, false, 100, 99, -1}, {-1, -1, 25, false, -1, -1, 25},
    };
    for (const Case& c : cases) {
        int64_t s = c.start, e = c.end, l = c.length;
        EXPECT_EQ(c.result, ResolveRange(s, e, l)) << c.start << " " << c.end << " " << c.length;
        EXPECT_EQ(c.outStart, s);
        EXPECT_EQ(c.outEnd, e);
        EXPECT_EQ(c.outLength, l);
    }
}

namespace {
struct Window {
    // A popup window of the given class, 200 by 200, destroyed when the test leaves its scope.
    explicit Window(const char* cls, DWORD style = 0)
        : hwnd(CreateWindowExA(0, cls, "", WS_POPUP | style, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr))
    {
    }
    ~Window() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// Up to 255 characters of the window's text.
std::string TextOf(HWND hwnd)
{
    char buffer[256] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}
} // namespace

TEST(TimeUnitCombo, FillsSixUnitsAndSelectsByFirstSharedBit)
{
    Window combo("COMBOBOX", CBS_DROPDOWNLIST);
    ASSERT_NE(nullptr, combo.hwnd);
    // With no items, the selected unit reads as 0 and selecting returns -1.
    EXPECT_EQ(0u, GetSelectedTimeUnit(combo.hwnd));
    EXPECT_EQ(-1, SelectTimeUnit(combo.hwnd, kTimeUnitSeconds)) << "empty combo";
    // Six names in the order shown, with the unit given as the second argument selected.
    FillTimeUnitCombo(combo.hwnd, kTimeUnitSamples);
    ASSERT_EQ(6, SendMessageA(combo.hwnd, CB_GETCOUNT, 0, 0));
    const char* names[] = {"hh:mm:ss", "Seconds", "Milliseconds", "Samples", "Frames", "Time Code"};
    for (int i = 0; i < 6; ++i) {
        char name[64] = {};
        SendMessageA(combo.hwnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
        EXPECT_STREQ(names[i], name);
    }
    EXPECT_EQ(kTimeUnitSamples, GetSelectedTimeUnit(combo.hwnd));
    // 0x80101, the table default of the Unit setting, selects item 0, hh:mm:ss. 0x80 matches no
    // item, returns -1 and keeps the selection.
    EXPECT_EQ(0, SelectTimeUnit(combo.hwnd, 0x80101));
    EXPECT_EQ(kTimeUnitHms, GetSelectedTimeUnit(combo.hwnd));
    EXPECT_EQ(-1, SelectTimeUnit(combo.hwnd, 0x80));
    EXPECT_EQ(kTimeUnitHms, GetSelectedTimeUnit(combo.hwnd));
    FillTimeUnitCombo(combo.hwnd, kTimeUnitTimeCode);
    EXPECT_EQ(6, SendMessageA(combo.hwnd, CB_GETCOUNT, 0, 0)) << "refilling empties first";
    EXPECT_EQ(kTimeUnitTimeCode, GetSelectedTimeUnit(combo.hwnd));
}

TEST(TimeUnitCombo, UpdatePositionEditKeepsCurrentWhenTextMeansTheSame)
{
    Window edit("EDIT");
    ASSERT_NE(nullptr, edit.hwnd);
    // Empty: filled with the current position.
    EXPECT_EQ(48000, UpdatePositionEdit(edit.hwnd, 48000, kTimeUnitSeconds, 30.0, 48000));
    EXPECT_EQ("1.000", TextOf(edit.hwnd));
    SetWindowTextA(edit.hwnd, "   ");
    EXPECT_EQ(48000, UpdatePositionEdit(edit.hwnd, 48000, kTimeUnitSeconds, 30.0, 48000));
    EXPECT_EQ("1.000", TextOf(edit.hwnd));
    // The same value typed in another form: current position kept (48001 shows as 1.000).
    SetWindowTextA(edit.hwnd, "1");
    // "1" parses to 48000, which shows as 1.000 just as 48001 does, so the current 48001 stands
    // and its exact sample is not lost.
    EXPECT_EQ(48001, UpdatePositionEdit(edit.hwnd, 48000, kTimeUnitSeconds, 30.0, 48001));
    SetWindowTextA(edit.hwnd, "2.5");
    // Text that means another position returns that position.
    EXPECT_EQ(120000, UpdatePositionEdit(edit.hwnd, 48000, kTimeUnitSeconds, 30.0, 48001));
    SetWindowTextA(edit.hwnd, "x");
    // Refused text, a null edit, a zero rate and unit 0 all return -1; unit 0 is refused here
    // though FormatPosition shows it as time code.
    EXPECT_EQ(-1, UpdatePositionEdit(edit.hwnd, 48000, kTimeUnitSeconds, 30.0, 48001));
    EXPECT_EQ(-1, UpdatePositionEdit(nullptr, 48000, kTimeUnitSeconds, 30.0, 48001));
    EXPECT_EQ(-1, UpdatePositionEdit(edit.hwnd, 0, kTimeUnitSeconds, 30.0, 48001));
    EXPECT_EQ(-1, UpdatePositionEdit(edit.hwnd, 48000, 0, 30.0, 48001));
}
