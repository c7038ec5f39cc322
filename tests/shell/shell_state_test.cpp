/*
 * Pins down how GetClockDateTime follows GlobalClock: while the clock keeps its value, a repeated
 * call returns the same snapshot even though real time moves on, and a new value makes the next
 * call read the system time again. The test resets the clock state before and after itself.
 */
#include "script/shell_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "script/run_state.h"

namespace kavo {
namespace {

TEST(ClockDateTime, OneTickReadsOneInstant) {
    ResetClockDateTime();
    GlobalClock = 500;
    const platform::TLocalDateTime first = GetClockDateTime();
    // Lets the real millisecond change, so that an equal result can come from the kept snapshot
    // alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(GetClockDateTime(), first) << "the clock has not moved, so neither has the snapshot";
    EXPECT_GE(first.year, 2020);
    EXPECT_GE(first.month, 1);
    EXPECT_LE(first.month, 12);
    GlobalClock = 516;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const platform::TLocalDateTime second = GetClockDateTime();
    const auto ms = [](const platform::TLocalDateTime& t) {
        return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    };
    EXPECT_NE(ms(second), ms(first)) << "a new tick reads the system again";
    GlobalClock = 0;
    ResetClockDateTime();
}

}  // namespace
}  // namespace kavo
