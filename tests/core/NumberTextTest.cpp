/*
 * Checks that ParseWholeNumber accepts a text only when all of it, blanks aside, is one finite
 * decimal number, and refuses commas, suffixes, hex, nan, inf, overflow and bytes above 0x7F.
 */
#include <gtest/gtest.h>

#include "NumberText.h"

TEST(NumberText, OnlyAWholeNumberIsRead)
{
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {{"3.5", true, 3.5},  {" -2.25\t", true, -2.25}, {"+4", true, 4},     {".5", true, 0.5},
                 {"1e3", true, 1000}, {"7.", true, 7},           {"3,5", false, 9},   {"3x", false, 9},
                 {"12dB", false, 9},  {"3 5", false, 9},         {"", false, 9},      {"   ", false, 9},
                 {"-", false, 9},     {".", false, 9},           {"1e", false, 9},    {"nan", false, 9},
                 {"inf", false, 9},   {"0x10", false, 9},        {"1e999", false, 9}, {"1.2.3", false, 9},
                 {"1\xa0", false, 9}};
    for (const auto& c : cases) {
        // Preset to 9 so a refusal shows the value is left untouched; a null text is refused too.
        double value = 9;
        EXPECT_EQ(c.read, ParseWholeNumber(c.text, value)) << '"' << c.text << '"';
        EXPECT_EQ(c.value, value) << '"' << c.text << '"';
    }
    double value = 9;
    EXPECT_FALSE(ParseWholeNumber(nullptr, value));
}
