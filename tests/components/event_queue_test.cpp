/*
 * Exercises the component event queue, where level 0 marks an entry as waiting and any other level
 * marks it as running. The first test walks the search for the next waiting entry. The second
 * thins one queue through the different removals, so each count depends on the steps before it.
 */
#include <gtest/gtest.h>

#include "components/event_queue.h"

namespace kavo {
namespace {

constexpr uint8_t kLBtnDown = 36;
constexpr uint8_t kIdle = 113;

TEST(EventQueueTest, WaitingEntriesInQueueOrder) {
    TTimerList queue;
    TArrayString args;
    args.Add("1");
    // The references a1 and b are used after further adds, so entries must keep their addresses
    // while the queue grows.
    TTimerData& a1 = queue.AddEvent(1, "a.ksb:click", kLBtnDown, &args);
    args.Add("2");
    TTimerData& b = queue.AddEvent(2, "b.ksb", kLBtnDown);
    queue.AddEvent(1, "a.ksb:click", kLBtnDown);
    EXPECT_EQ(a1.level, 0);
    EXPECT_EQ(a1.arguments.Items(), (std::vector<std::string>{"1"})) << "arguments are copied";
    EXPECT_EQ(b.arguments.GetCount(), 0);
    EXPECT_EQ(&a1.Owner(), &queue);
    EXPECT_EQ(queue.NextWaiting(), &a1);
    a1.level = 1;
    EXPECT_EQ(queue.NextWaiting(), &b);
    b.level = 2;
    EXPECT_EQ(queue.NextWaiting(), queue.GetItem(2));
}

// A running entry keeps its component from queuing the same event again until its level ends.
TEST(EventQueueTest, RepeatsAndRemovals) {
    TTimerList queue;
    queue.AddEvent(1, "h", kLBtnDown).level = 1;
    EXPECT_EQ(queue.IndexOfEvent(1, kLBtnDown), 0);
    EXPECT_EQ(queue.IndexOfEvent(1, kIdle), -1);
    EXPECT_EQ(queue.IndexOfEvent(2, kLBtnDown), -1);
    queue.AddEvent(1, "idle", kIdle);
    queue.AddEvent(2, "h", kLBtnDown).level = 2;
    queue.AddEvent(2, "h", kLBtnDown);
    queue.AddEvent(3, "h", kLBtnDown).level = 2;

    // The five entries here have levels 1, 0, 2, 0, 2; removing level 2 leaves those of components
    // 1, 1 and 2.
    queue.RemoveByLevel(2);
    ASSERT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.GetItem(2)->sender, 2u);
    EXPECT_EQ(queue.GetItem(2)->level, 0) << "waiting entries stay";

    queue.RemoveWaitingOf(1);
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.GetItem(0)->level, 1) << "a running entry of a destroyed component stays";

    queue.RemoveRunning();
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.GetItem(0)->sender, 2u);
    queue.Remove(queue.GetItem(0));
    EXPECT_EQ(queue.Count(), 0);
    queue.AddEvent(1, "h", kLBtnDown);
    queue.Clear();
    EXPECT_EQ(queue.NextWaiting(), nullptr);
}

}  // namespace
}  // namespace kavo
