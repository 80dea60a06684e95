/*
 * Checks the conversion between linear levels, with 10000 as unity, and hundredths of a decibel in
 * both directions. It also checks the reader of typed hundredths and the global-memory helpers
 * that lock on allocation and unlock on free.
 */
#include <gtest/gtest.h>

#include "GlobalMemory.h"
#include "LevelConversion.h"

#include <cstring>

TEST(LevelConversion, LinearLevelToHundredthsOfADecibel)
{
    // Hundredths are 2000·log10(level/10000), truncated: 5000 gives -602, 7000 gives -309 from
    // -309.8, and 15000 gives 352. Levels of 1 and below stop at -8000.
    const struct {
        int32_t level, millibel;
    } cases[] = {{10000, 0},  {5000, -602}, {1, -8000},   {0, -8000},
                 {-5, -8000}, {15000, 352}, {7000, -309}, {20000, 602}};
    for (const auto& c : cases)
        EXPECT_EQ(c.millibel, LevelToMillibel(c.level)) << c.level;
}

TEST(LevelConversion, HundredthsOfADecibelToLinearLevel)
{
    // 349 gives about 14945, but 350 and 5000 both give 15000, where the result stops; -20000
    // gives 0.
    const struct {
        int32_t millibel, level;
    } cases[] = {{0, 10000}, {-602, 5000}, {-8000, 1}, {349, 14945}, {350, 15000}, {5000, 15000}, {-20000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.level, MillibelToLevel(c.millibel)) << c.millibel;
}

TEST(LevelConversion, RoundTripTruncatesBothWays)
{
    // 7000 -> -309.8 -> -309 -> 7006.9 -> 7006.
    EXPECT_EQ(7006, MillibelToLevel(LevelToMillibel(7000)));
    // Never more than about one truncation step (a hundredth of a decibel) away.
    for (int32_t level = 1; level <= 15000; level += 7) {
        const int32_t back = MillibelToLevel(LevelToMillibel(level));
        // A hundredth of a decibel moves the level by about 0.12 percent, so level/400 plus one
        // covers both truncations; at 15000 that allows 38.
        EXPECT_LE(std::abs(back - level), level / 400 + 1) << level;
    }
}

TEST(LevelConversion, TypedHundredthsRoundHalfAwayFromZeroAndNeedANumber)
{
    // Halves round away from zero: 3.255 gives 326 and -0.005 gives -1. Blanks around the number
    // are allowed, but suffixes, commas, nan and 1e300 are not.
    const struct {
        const char* text;
        bool read;
        int64_t value;
    } cases[] = {{"-3.256", true, -326}, {"3.255", true, 326}, {"-0.005", true, -1}, {"12dB", false, 0},
                 {" 5", true, 500},      {"", false, 0},       {"x1", false, 0},     {"-", false, 0},
                 {"nan", false, 0},      {"1e300", false, 0},  {"3,5", false, 0},    {"3.5 ", true, 350}};
    for (const auto& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(c.read, ParseHundredths(c.text, value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
}

TEST(GlobalMemory, LockedBlockIsUsableAndFreedByItsPointer)
{
    auto* p = static_cast<unsigned char*>(GlobalAllocLock(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, p[0]);
    std::memset(p, 0x5A, 4096);
    // The handle comes back from the locked pointer, and its size is exactly the size asked for.
    HGLOBAL handle = GlobalHandle(p);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(4096u, GlobalSize(handle));
    GlobalUnlockFree(p);
    GlobalUnlockFree(nullptr);

    HGLOBAL h = GlobalAllocHandle(GMEM_MOVEABLE, 100);
    ASSERT_NE(nullptr, h);
    // Only a lower bound, as the block may be larger than asked.
    EXPECT_GE(GlobalSize(h), 100u);
    GlobalFreeHandle(h);
    GlobalFreeHandle(nullptr);
}
