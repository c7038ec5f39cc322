/*
 * Drives a queue of posted calls and repeating timers with clock values the tests pass in, so no
 * test waits for real time. Each call or timer belongs to an owner, here just the address of a
 * local int, and runs inside RunDue. The tests pin down order, deadlines, cancelling from within a
 * call and posting from other threads.
 */
#include "platform/posted_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kavo::platform {
namespace {

TEST(PostedCalls, PostsRunInOrderOnceAndRepostsWaitForTheNextRun) {
    TPostedCalls calls;
    std::vector<int> seen;
    int owner = 0;
    calls.Post(&owner, [&] { seen.push_back(1); });
    calls.Post(&owner, [&] {
        seen.push_back(2);
        calls.Post(&owner, [&] { seen.push_back(3); });
    });
    EXPECT_EQ(calls.TimeUntilDue(0), 0u);
    calls.RunDue(0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    calls.RunDue(0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    calls.RunDue(0);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(calls.Empty());
}

TEST(PostedCalls, TimersRepeatFromTheirFirstRunAndAcrossTheCountersWrap) {
    TPostedCalls calls;
    int owner = 0, fired = 0;
    // The second deadline, start + 200, wraps round to 49, so a plain comparison of counter values
    // would find it due at once.
    const uint32_t start = UINT32_MAX - 150;
    calls.SetTimer(&owner, 100, [&] { ++fired; });
    calls.RunDue(start);  // fixes the first deadline
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(calls.TimeUntilDue(start + 40), 60u);
    calls.RunDue(start + 99);
    EXPECT_EQ(fired, 0);
    calls.RunDue(start + 100);
    EXPECT_EQ(fired, 1);
    // Far behind (a suspended machine): one call, then due an interval after now.
    calls.RunDue(start + 5000);
    EXPECT_EQ(fired, 2);
    calls.RunDue(start + 5099);
    EXPECT_EQ(fired, 2);
    calls.RunDue(start + 5100);
    EXPECT_EQ(fired, 3);
}

TEST(PostedCalls, CancelAndKillStopEverythingOfTheirOwnerEvenFromInsideACall) {
    TPostedCalls calls;
    int a = 0, b = 0;
    std::string seen;
    uint64_t timer = 0;
    timer = calls.SetTimer(&a, 10, [&] {
        seen += "t";
        calls.KillTimer(timer);
    });
    calls.SetTimer(&b, 10, [&] { seen += "b"; });
    calls.Post(&a, [&] {
        seen += "1";
        calls.Cancel(&a);  // the owner goes inside its own call
    });
    calls.Post(&a, [&] { seen += "2"; });
    calls.Post(&b, [&] { seen += "3"; });
    // The first call drops the queued 2 and the timer of a, although both were there before the
    // run began; what b owns stays.
    calls.RunDue(0);
    EXPECT_EQ(seen, "13");
    calls.RunDue(10);
    EXPECT_EQ(seen, "13b");
    uint64_t again = calls.SetTimer(&a, 10, [&] {
        seen += "k";
        calls.KillTimer(again);
    });
    calls.RunDue(10);
    calls.RunDue(20);
    calls.RunDue(30);
    // The run at 10 only fixes the new timer's deadline at 20, where b fires and then k, once; 30
    // adds the last b.
    EXPECT_EQ(seen, "13bbkb");
    calls.Cancel(&b);
    EXPECT_TRUE(calls.Empty());
    EXPECT_EQ(calls.TimeUntilDue(0), UINT32_MAX);
}

TEST(PostedCalls, PostsFromOtherThreadsAllArrive) {
    TPostedCalls calls;
    int owner = 0, count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) calls.Post(&owner, [&] { ++count; });
        });
    for (int round = 0; round < 100; ++round) calls.RunDue(0);
    for (std::thread& thread : threads) thread.join();
    // Must follow the joins, to pick up posts made after the last round. The plain int count is
    // enough because only this thread runs the calls.
    calls.RunDue(0);
    EXPECT_EQ(count, 4000);
}

}  // namespace
}  // namespace kavo::platform
