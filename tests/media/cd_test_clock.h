#pragma once
// The posted calls' time for CD tests: one clock for the whole test program that only moves on, so a
// timer set in one test is never due behind the time another test left.
#include <cstdint>

#include "platform/posted_calls.h"

namespace kavo::test {

inline uint32_t& PostedCallsClock() {
    static uint32_t now = 0;
    return now;
}

// Runs the posted calls now, then every 10 ms for `ms` milliseconds (a timer set since the last run
// counts from now, as the shell's loop, which runs them all the time, would have it).
inline void RunPostedCalls(uint32_t ms) {
    platform::PostedCalls().RunDue(PostedCallsClock());
    for (uint32_t t = 0; t < ms; t += 10)
        platform::PostedCalls().RunDue(PostedCallsClock() += 10);
}

}  // namespace kavo::test
