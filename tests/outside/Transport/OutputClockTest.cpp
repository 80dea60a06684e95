// The transport's reading of an output's played count against the wall clock, on a clock of
// one tick per millisecond: a count that keeps time, one whose steps stop on a busy machine,
// a start that has not settled, and a pause.
#include "OutputClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kRate = 48000;
constexpr LONGLONG kMs = kRate / 1000; // frames per ms
constexpr LONGLONG kMost = 95 * kMs;   // what the server holds past the count
constexpr LONGLONG kStep = 15 * kMs;   // the device's step

// Drives a clock with a count that moves in 15-ms steps, on time or late.
struct Device {
    OutputClock clock;
    LONGLONG now = 0; // ms
    LONGLONG count = 0;
    LONGLONG Read() { return clock.ReadAt(count, kRate, kMost, now, 1000); }
    // Plays ms of time with the count on time, reading every ms.
    void Play(LONGLONG ms)
    {
        for (LONGLONG i = 0; i < ms; ++i) {
            ++now;
            if (now % 15 == 0)
                count += kStep;
            Read();
        }
    }
};

TEST(OutputClock, ACountOnTimeIsReadBetweenItsStepsByTheTimePassedAtMostOneStep)
{
    Device d;
    d.clock.ThawAt(0, 0);
    for (LONGLONG settled : {100, 400}) { // before the start settles and after
        SCOPED_TRACE(settled);
        d.Play(settled - d.now + (15 - (settled % 15)));
        ASSERT_EQ(0, d.now % 15);
        EXPECT_EQ(d.count, d.Read()) << "at a step, the count itself";
        d.now += 7;
        EXPECT_EQ(d.count + 7 * kMs, d.Read());
        d.now += 8;
        d.count += kStep;
        EXPECT_EQ(d.count, d.Read());
    }
}

// The device's thread late: its count stops while the server plays on, then moves a step.
TEST(OutputClock, ACountThatStopsIsTakenAlongTheWallClockByAtMostWhatTheServerHolds)
{
    Device d;
    d.clock.ThawAt(0, 0);
    d.Play(600);
    const LONGLONG stopped = d.count;
    d.now += 60;
    EXPECT_EQ(stopped + 60 * kMs, d.Read());
    d.now += 200;
    EXPECT_EQ(stopped + kMost, d.Read()) << "no further than the server can have played";
    // The late thread moves the count one step: still no further than that past it.
    d.count += kStep;
    EXPECT_EQ(stopped + kStep + kMost, d.Read());
}

TEST(OutputClock, BeforeTheStartSettlesAStoppedCountGoesOnOneStepAtMost)
{
    Device d;
    d.clock.ThawAt(0, 0);
    d.Play(90);
    const LONGLONG stopped = d.count;
    d.now += 80;
    EXPECT_EQ(stopped + kStep, d.Read());
}

// A reading older than the window no longer places the line: a device clock slower than the
// wall clock may not run the count ahead of it over a long play.
TEST(OutputClock, TheLineForgetsReadingsOlderThanItsWindow)
{
    Device d;
    d.clock.ThawAt(0, 0);
    d.Play(300);
    // The count now runs 30 ms behind its earlier line and keeps time from there.
    d.now += 30;
    d.Play(1500);
    d.now += 7;
    EXPECT_EQ(d.count + 7 * kMs, d.Read());
}

// At a stop the server stops on a step of the count: a count on time stops where it stands, a
// late one goes on by what it lags beyond a step, but not past what it was given (a writer as
// late as the count leaves the server less than it holds, and fills it up during the pause).
// The position holds until the sound goes on.
TEST(OutputClock, APausedCountHoldsWhereTheSoundStoppedAndGoesOnFromThereAtTheResume)
{
    struct Case {
        LONGLONG lateMs;
        LONGLONG givenMs; // written past the count at the stop
        LONGLONG addedMs;
    } cases[] = {{0, 200, 0}, {7, 200, 0}, {15, 200, 0}, {40, 200, 25}, {400, 200, 95}, {40, 10, 10}, {400, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lateMs) + " ms late, given " + std::to_string(c.givenMs));
        Device d;
        d.clock.ThawAt(0, 0);
        d.Play(600);
        d.now += c.lateMs;
        d.clock.StopAt(d.count, d.count + c.givenMs * kMs, kRate, kMost, d.now, 1000);
        const LONGLONG stoppedAt = d.Read();
        EXPECT_EQ(d.count + c.addedMs * kMs, stoppedAt);
        d.now += 500;
        EXPECT_EQ(stoppedAt, d.Read());
        d.clock.ThawAt(d.count, d.now);
        EXPECT_EQ(stoppedAt, d.Read()) << "the position shown at the pause does not go back";
        d.Play(150);
        EXPECT_GT(d.Read(), stoppedAt) << "the count takes over once past it";
        EXPECT_LE(d.Read(), d.count + kStep);
    }
}

} // namespace
