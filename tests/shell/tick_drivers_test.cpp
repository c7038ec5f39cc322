#include <gtest/gtest.h>

#include <vector>

#include "script/run_state.h"
#include "shell/tick_drivers.h"

namespace kavo {
namespace {

class TickDriversTest : public ::testing::Test {
protected:
    TickDriversTest() {
        GlobalClock = 0;
        TickGap = 0;
    }
    ~TickDriversTest() override {
        GlobalClock = 0;
        TickGap = 0;
    }

    TTickDrivers Make(bool saver, bool preview) {
        return TTickDrivers([this] { return now; }, saver, preview);
    }

    // Runs the event loop of the drivers for span ms of the fake time: waits as the loop would, then
    // runs what is due; each tick costs cost ms.
    void Drive(TTickDrivers& drivers, uint32_t span, uint32_t cost) {
        const uint32_t end = now + span;
        while (static_cast<int32_t>(end - now) > 0) {
            const uint32_t wait = drivers.TimeUntilDue();
            now += wait == 0 ? 1 : std::min(wait, end - now);
            drivers.RunDue([&] {
                tickTimes.push_back(now);
                gaps.push_back(TickGap.load());
                now += cost;
            });
        }
    }

    uint32_t now = 1000;
    std::vector<uint32_t> tickTimes;
    std::vector<int32_t> gaps;
};

TEST_F(TickDriversTest, TheClockRunsAtRealTimeWhateverDriversTick) {
    struct Case {
        bool saver, preview;
        uint32_t cost;
    };
    for (const Case c : {Case{true, false, 0}, Case{true, false, 3}, Case{false, true, 0}, Case{false, true, 20},
                         Case{false, false, 2}}) {
        GlobalClock = 0;
        now = 5000;
        TTickDrivers drivers = Make(c.saver, c.preview);
        tickTimes.clear();
        gaps.clear();
        Drive(drivers, 1000, c.cost);
        ASSERT_FALSE(tickTimes.empty());
        // The clock holds the time from the start to the latest tick, every interval counted once.
        EXPECT_EQ(GlobalClock.load(), tickTimes.back() - 5000) << c.saver << c.preview << c.cost;
        EXPECT_GE(GlobalClock.load(), 1000u - 25u - c.cost);
        int64_t sum = 0;
        for (int32_t gap : gaps) sum += gap;
        EXPECT_EQ(sum, int64_t{GlobalClock.load()});
    }
}

TEST_F(TickDriversTest, TheLoopDriverTicksEveryFifteenMilliseconds) {
    TTickDrivers drivers = Make(false, false);
    Drive(drivers, 301, 4);
    ASSERT_GE(tickTimes.size(), 3u);
    EXPECT_EQ(tickTimes[0], 1001u);  // the first wait is 1 ms
    for (size_t i = 1; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 15u) << i;
    EXPECT_EQ(gaps[1], 15);
}

TEST_F(TickDriversTest, ASlowTickLeavesOneMillisecondToTheNext) {
    TTickDrivers drivers = Make(false, false);
    Drive(drivers, 200, 40);
    ASSERT_GE(tickTimes.size(), 3u);
    for (size_t i = 1; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 41u) << i;
}

TEST_F(TickDriversTest, AStallOfTheLoopDriverRunsNoTickThenItGoesOn) {
    TTickDrivers drivers = Make(false, false);
    Drive(drivers, 50, 0);
    const size_t before = tickTimes.size();
    now += 400;  // the main thread was held up
    drivers.RunDue([&] { tickTimes.push_back(now); });
    EXPECT_EQ(tickTimes.size(), before) << "a wake-up 300 ms after the previous one runs no tick";
    EXPECT_EQ(drivers.TimeUntilDue(), 1u);
    Drive(drivers, 30, 0);
    ASSERT_GT(tickTimes.size(), before);
    EXPECT_EQ(gaps[before], 0) << "the first tick after the stall moves no component on";
    EXPECT_EQ(gaps[before + 1], 15);
}

// After a suspension or a long stall the clock still counts real time, but the gap handed to the
// components is 0 (a gap past 2^31 ms must not turn negative either).
TEST_F(TickDriversTest, TheGapAfterALongStallIsZero) {
    for (const bool saver : {true, false}) {
        for (const uint32_t stall : {300u, 5000u, 600000u, 0x80000000u}) {
            GlobalClock = 0;
            now = 5000;
            TTickDrivers drivers = Make(saver, !saver);
            gaps.clear();
            Drive(drivers, 200, 0);
            const uint32_t before = GlobalClock.load();
            now += stall;
            drivers.RunDue([&] { gaps.push_back(TickGap.load()); });
            ASSERT_FALSE(gaps.empty());
            EXPECT_EQ(gaps.back(), 0) << saver << " " << stall;
            EXPECT_GE(GlobalClock.load() - before, stall) << "the clock counts the whole stall";
            EXPECT_LE(GlobalClock.load() - before, stall + 100);
            gaps.clear();
            Drive(drivers, 200, 0);
            for (int32_t gap : gaps)
                EXPECT_LT(gap, 300);
        }
    }
}

// Ticks that all take long (a heavy scene, a slow machine) still move the components on: after the
// first slow gap, which may be a stall and hands 0, each hands its own gap, at most a second.
TEST_F(TickDriversTest, SteadySlowTicksHandTheirOwnGap) {
    struct Case {
        bool saver, preview;
        uint32_t cost;
        int32_t handed;
    };
    for (const Case c : {Case{true, false, 350, 350}, Case{false, true, 350, 350},
                         Case{true, false, 2500, 1000}, Case{false, true, 1200, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.saver << c.preview << " " << c.cost);
        GlobalClock = 0;
        now = 5000;
        TTickDrivers drivers = Make(c.saver, c.preview);
        tickTimes.clear();
        gaps.clear();
        Drive(drivers, 20 * c.cost, c.cost);
        ASSERT_GE(gaps.size(), 12u);
        EXPECT_EQ(gaps[1], 0) << "the first slow gap may be a stall";
        for (size_t i = 2; i < gaps.size(); ++i) {
            EXPECT_GE(gaps[i], c.handed) << i;
            EXPECT_LE(gaps[i], std::min<int32_t>(c.handed + 5, 1000)) << i;
        }
        EXPECT_EQ(GlobalClock.load(), tickTimes.back() - 5000) << "the clock keeps real time";
    }
}

TEST_F(TickDriversTest, SuspensionStopsTheLoopDriverButNotTheOthers) {
    TTickDrivers loopOnly = Make(false, false);
    loopOnly.SuspendLoop();
    EXPECT_EQ(loopOnly.TimeUntilDue(), UINT32_MAX);
    now += 50;
    loopOnly.RunDue([&] { tickTimes.push_back(now); });
    EXPECT_TRUE(tickTimes.empty());
    loopOnly.ResumeLoop();
    EXPECT_EQ(loopOnly.TimeUntilDue(), 0u);

    TTickDrivers preview = Make(false, true);
    preview.SuspendLoop();
    EXPECT_EQ(preview.TimeUntilDue(), 100u);
    Drive(preview, 1000, 0);
    EXPECT_GE(tickTimes.size(), 9u);
    for (size_t i = 1; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 100u);
}

// The screen-saver driver alone (the loop driver suspended on deactivation) ticks at most once per
// display refresh, however cheap the tick; a present that waits for the refresh paces it itself.
TEST_F(TickDriversTest, TheSaverDriverTicksAtMostOncePerRefresh) {
    const struct Case {
        int32_t rate;
        bool presentWaits;
        uint32_t cost;
        uint32_t minGap;
        size_t maxTicks;  // in one second
    } cases[] = {
        {60, false, 0, 17, 60},  {60, false, 5, 17, 60},   {75, false, 0, 14, 75},
        {144, false, 0, 7, 144}, {60, true, 16, 17, 60},   // the present's wait is the pace
        {60, true, 0, 13, 77},                               // a present that does not wait cannot spin
        {0, false, 0, 1000, 1},                              // a rate below 1 Hz counts as 1 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, waits " << c.presentWaits << ", cost " << c.cost);
        TTickDrivers drivers = Make(true, false);
        drivers.SetSaverPace(c.rate, c.presentWaits);
        drivers.SuspendLoop();
        tickTimes.clear();
        Drive(drivers, 1000, c.cost);
        EXPECT_LE(tickTimes.size(), c.maxTicks);
        EXPECT_GE(tickTimes.size(), c.maxTicks * 9 / 10);
        for (size_t i = 1; i < tickTimes.size(); ++i)
            EXPECT_GE(tickTimes[i] - tickTimes[i - 1], c.minGap) << i;
    }
}

// Beside the loop driver's 15 ms the saver driver of a 60 Hz display finds no refresh left to fill; once
// the saver stops, the loop driver goes on alone.
TEST_F(TickDriversTest, AFullRunAtSixtyHertzTicksAtTheLoopDriversPace) {
    TTickDrivers drivers = Make(true, false);
    Drive(drivers, 1000, 2);
    EXPECT_LE(tickTimes.size(), 67u);
    for (size_t i = 1; i < tickTimes.size(); ++i) EXPECT_EQ(tickTimes[i] - tickTimes[i - 1], 15u) << i;
    drivers.StopSaver();
    EXPECT_LE(drivers.TimeUntilDue(), 15u);
}

TEST_F(TickDriversTest, ActivationRecordsTheLastWakeTime) {
    TTickDrivers drivers = Make(false, false);
    Drive(drivers, 20, 0);
    EXPECT_EQ(drivers.LastWakeTime(), tickTimes.back());
    drivers.SetLastWakeTime(77);
    EXPECT_EQ(drivers.LastWakeTime(), 77u);
}

}  // namespace
}  // namespace kavo
