// The component object model: creation and naming, deletion, priority order, identities, events.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "components/kavo_control.h"
#include "components/kavo_handle.h"
#include "components/kavo_object.h"
#include "fake_scene.h"

namespace kavo {
namespace {

using test::TFakeEvent;
using test::TFakeScene;

// A non-visual component (like a timer) that keeps a paused flag and a button-down handler.
class TPlainComponent : public TKavoComponent {
public:
    using TKavoComponent::TKavoComponent;
    bool GetPaused() const override { return paused; }
    bool paused = false;
};

// A control that can be paused or closing.
class TProbeControl : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    bool GetPaused() const override { return paused; }
    bool IsClosing() const override { return closing; }
    bool paused = false;
    bool closing = false;
};

// A component without a default name.
class TNamelessComponent : public TKavoComponent {
public:
    using TKavoComponent::TKavoComponent;
    bool HasDefaultName() const override { return false; }
};

// Naming takes the lowest number not held by a live object, so each step here frees or occupies a
// number before the next object is created.
TEST(KavoObjectTest, DefaultNamesCountFromZeroAndAFreedNumberIsTakenAgain) {
    TFakeScene scene;
    TKavoObject& a = CreateComponent<TPlainComponent>(scene);
    TKavoObject& b = CreateComponent<TPlainComponent>(scene);
    EXPECT_EQ(a.GetName(), "object0");
    EXPECT_EQ(b.GetName(), "object1");
    EXPECT_EQ(CreateComponent<TNamelessComponent>(scene).GetName(), "");
    // Delete gives up the name at once: object0 is free for the next component although
    // FreeScrapped has not run yet.
    a.Delete();
    EXPECT_EQ(CreateComponent<TPlainComponent>(scene).GetName(), "object0");
    // Names that only look like numbered ones do not take a number.
    b.SetName("object01");
    EXPECT_EQ(CreateComponent<TPlainComponent>(scene).GetName(), "object1");
    // The two live components now hold object0 and object1, while object01 has a leading zero and
    // blocks nothing, so the next free number is 2.
    EXPECT_EQ(scene.MakeUniqueName("object"), "object2");
}

TEST(KavoObjectTest, TakingANameInUseDeletesTheOlderHolder) {
    TFakeScene scene;
    TKavoObject& older = CreateComponent<TPlainComponent>(scene);
    TKavoObject& newer = CreateComponent<TPlainComponent>(scene);
    older.SetName("t");
    // The newer object wins: taking the name empties the older holder's name and schedules that
    // object for deletion, so a lookup of "t" can find only one object.
    newer.SetName("t");
    EXPECT_EQ(older.GetName(), "");
    EXPECT_TRUE(older.IsScrapped());
    EXPECT_FALSE(newer.IsScrapped());
    EXPECT_EQ(scene.GetObjectAt(scene.IndexOfName("t")), &newer);
    // Deleting again schedules once.
    older.Delete();
    // The count stays at one because the older object was already scheduled when SetName took its
    // name; a second entry would make FreeScrapped handle the same object twice.
    EXPECT_EQ(scene.ScrapCount(), 1);
    // Scrapped objects stay readable until this call, which is why older can still be queried
    // above; after it the reference must not be used.
    scene.FreeScrapped();
    EXPECT_EQ(scene.GetObjectCount(), 1);
}

// The empty name is taken like any other, from the first live object without a name: a deleted object,
// nameless too, is passed over.
TEST(KavoObjectTest, AnEmptyNameDeletesTheFirstLiveNamelessObject) {
    TFakeScene scene;
    TKavoObject& deleted = CreateComponent<TNamelessComponent>(scene);
    deleted.Delete();
    TKavoObject& nameless = CreateComponent<TNamelessComponent>(scene);
    TKavoObject& later = CreateComponent<TNamelessComponent>(scene);
    TKavoObject& named = CreateComponent<TPlainComponent>(scene);
    // Three nameless objects exist at this point: one already scrapped, then nameless, then later.
    // The search skips the first, scraps the second and stops, leaving the third alone.
    named.SetName("");
    EXPECT_EQ(named.GetName(), "");
    EXPECT_FALSE(named.IsScrapped());
    EXPECT_TRUE(nameless.IsScrapped());
    EXPECT_FALSE(later.IsScrapped());
    // One entry is from the explicit Delete and one from the name being taken.
    EXPECT_EQ(scene.ScrapCount(), 2);
}

TEST(KavoObjectTest, SerialsAreNeverReused) {
    TFakeScene scene;
    TKavoObject* first = &CreateComponent<TPlainComponent>(scene);
    const TKavoHandle handle(first);
    // The serial is copied while the object still exists, since first dangles once FreeScrapped
    // has run.
    const uint64_t serial = first->Serial();
    EXPECT_EQ(handle.Get(scene), first);
    first->Delete();
    scene.FreeScrapped();
    // The allocator may well hand the same address to the next object: the handle still refuses it.
    TKavoObject& second = CreateComponent<TPlainComponent>(scene);
    EXPECT_GT(second.Serial(), serial);
    EXPECT_EQ(handle.Get(scene), nullptr);
    EXPECT_FALSE(handle.Refers(second));
}

TEST(KavoObjectTest, PriorityClearsTheBiasOnlyWhenItChanges) {
    TFakeScene scene;
    TKavoControl& c = CreateComponent<TKavoControl>(scene);
    c.SetPriority(3);
    c.SetPriorityBias(7);
    // Setting the value it already has leaves the bias of 7 in place; only the change from 3 to 4
    // below resets it to 0.
    c.SetPriority(3);
    EXPECT_EQ(c.GetPriorityBias(), 7);
    c.SetPriority(4);
    EXPECT_EQ(c.GetPriorityBias(), 0);
}

struct Sibling {
    const char* name;
    int32_t priority;
    int32_t bias;
};

// Siblings listed bottom first, as CompareChildren must order them.
TEST(KavoObjectTest, ChildOrderIsATotalOrder) {
    // The sort key is priority plus bias, then the name's bytes. The entry "biased" has -5 + 10 =
    // 5 and so stands above the entries at 0. In 32 bits "low" would wrap to 0 and "high" to -2,
    // which would put both in the wrong place. The bytes must compare as unsigned, or 0x82 would
    // sort below the ASCII names.
    const std::vector<Sibling> expected = {
        {"\x01"
         "BASE1",
         INT_MAX, 0},               // internal names below all others, whatever the priority
        {"low", INT_MIN, INT_MIN},  // sums beyond 32 bits still order
        {"min", INT_MIN, 0},
        {"B", 0, 0},  // equal priority: byte-wise, so upper case first
        {"a", 0, 0},
        {"\x82\xa0", 0, 0},  // a double-byte name sorts by its bytes, above ASCII
        {"biased", -5, 10},
        {"max", INT_MAX, 0},
        {"high", INT_MAX, INT_MAX},
        {"\x01\x01", INT_MIN, 0},  // the flip snapshot above everything
    };
    TFakeScene scene;
    TKavoControl& parent = CreateComponent<TKavoControl>(scene);
    parent.SetParent(&scene.Screen(0));
    std::vector<TKavoControl*> children;
    for (const Sibling& s : expected) {
        TKavoControl& c = CreateComponent<TKavoControl>(scene);
        c.SetNameField(s.name);
        c.SetPriority(s.priority);
        // The bias has to be set after the priority, because a changed priority resets it to 0; in
        // the other order "biased" would end up at -5.
        c.SetPriorityBias(s.bias);
        children.push_back(&c);
    }
    for (size_t i = 0; i < children.size(); ++i)
        for (size_t j = 0; j < children.size(); ++j) {
            // Every pair is compared in both directions, and each child with itself, so the
            // answers must be antisymmetric and 0 only for the same entry.
            const int order = CompareChildren(*children[i], *children[j]);
            EXPECT_EQ(order, i < j ? -1 : (i > j ? 1 : 0)) << expected[i].name << " vs " << expected[j].name;
        }
    std::mt19937 random(5);
    // The children are attached in a shuffled order, so the final order has to come from the
    // comparison and not from the order of the SetParent calls.
    std::shuffle(children.begin(), children.end(), random);
    for (TKavoControl* c : children)
        c->SetParent(&parent);
    // This stops the test on a wrong count, since the loop below uses the child index to read from
    // expected.
    ASSERT_EQ(parent.GetChildCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < parent.GetChildCount(); ++i)
        EXPECT_EQ(parent.GetChild(i)->GetName(), expected[i].name);
}

TEST(KavoObjectTest, IntersectRectInPlaceRefusesEmptyAndTouchingRectangles) {
    struct Case {
        TRect a, b;
        bool overlaps;
        TRect result;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 10, 10}},  // touching edges
        {{0, 0, 10, 10}, {2, 2, 2, 8}, false, {0, 0, 10, 10}},     // empty other
        {{5, 5, 5, 5}, {0, 0, 10, 10}, false, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        // The function writes its result into its first argument, so it gets a copy. When there is
        // no overlap the copy must come back unchanged. In the first case the larger left and top,
        // 5 and 5, and the smaller right and bottom, 10 and 10, give {5, 5, 10, 10}.
        TRect r = c.a;
        EXPECT_EQ(IntersectRectInPlace(r, c.b), c.overlaps);
        EXPECT_EQ(r, c.result);
    }
}

// Mouse events of a control standing at (100, 50) on the active screen.
class MouseEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.SetParent(&scene.Screen(0));
        control.SetBounds(100, 50, 40, 40);
        control.SetOnLBtnDown("down");
        control.SetOnLBtnUp("up");
        control.SetOnMouseMove("move");
        // With the control at (100, 50), a mouse at (130, 70) is at (30, 20) relative to it, which
        // is what the button-down handler receives as string arguments.
        scene.Screen(0).mouse = {130, 70};
    }
    // The scene must be declared before the control, because members are initialized in
    // declaration order and the control is created in this scene.
    TFakeScene scene;
    TKavoControl& control = CreateComponent<TKavoControl>(scene);
};

TEST_F(MouseEventTest, APressIsQueuedOnceWithTheRelativePositionAndCapturesTheButton) {
    scene.Screen(0).clicked[0] = true;
    control.DoLBtnDown();
    // The second press adds nothing because an equal event is still waiting in the queue.
    control.DoLBtnDown();
    const std::vector<TFakeEvent> downs = scene.EventsWithId(PR_ONLBTNDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].handler, "down");
    EXPECT_EQ(downs[0].args, (std::vector<std::string>{"30", "20"}));
    EXPECT_TRUE(scene.Screen(0).captured[0]);
    EXPECT_FALSE(scene.Screen(0).clicked[0]);
    control.DoLBtnUp();
    // Releases are not merged as presses are: both calls queue an event.
    control.DoLBtnUp();
    EXPECT_EQ(scene.EventsWithId(PR_ONLBTNUP).size(), 2u);
    EXPECT_FALSE(scene.Screen(0).captured[0]);
}

TEST(KavoObjectTest, IgnoreMousePauseAndClosingDecideWhatAPressDoes) {
    struct Case {
        uint8_t ignore;
        bool paused, closing;
        bool queued, captured, clickTaken;
    };
    // An ignored left click leaves the click pending and captures nothing. A paused or closing
    // control does take the click, but neither queues the handler nor captures the button.
    // Ignoring only right clicks does not affect a left press.
    const Case cases[] = {
        {IM_NONE, false, false, true, true, true},      {IM_RCLICK, false, false, true, true, true},
        {IM_LCLICK, false, false, false, false, false}, {IM_CLICK, false, false, false, false, false},
        {IM_NONE, true, false, false, false, true},     {IM_RCLICK, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Each case gets its own scene, so queued events and the mouse state of one case cannot
        // reach the next.
        TFakeScene scene;
        TProbeControl& target = CreateComponent<TProbeControl>(scene);
        target.SetParent(&scene.Screen(0));
        target.SetIgnoreMouse(c.ignore);
        target.SetOnLBtnDown("down");
        target.paused = c.paused;
        target.closing = c.closing;
        scene.Screen(0).clicked[0] = true;
        target.DoLBtnDown();
        // The mask is converted to int because a uint8_t would be streamed as a character.
        const auto label = ::testing::Message() << "ignore " << int(c.ignore) << " paused " << c.paused;
        EXPECT_EQ(scene.EventsWithId(PR_ONLBTNDOWN).size(), c.queued ? 1u : 0u) << label;
        EXPECT_EQ(scene.Screen(0).captured[0], c.captured) << label;
        EXPECT_EQ(!scene.Screen(0).clicked[0], c.clickTaken) << label;
    }
}

TEST_F(MouseEventTest, AScreenQueuesNoPressAndMovesAreQueuedOnce) {
    scene.Screen(0).SetOnLBtnDown("screen");
    // The screen has a handler set, so the empty queue is due to the target being a screen and not
    // to a missing handler.
    scene.Screen(0).DoLBtnDown();
    EXPECT_TRUE(scene.EventsWithId(PR_ONLBTNDOWN).empty());
    control.DoMouseMove();
    control.DoMouseMove();
    EXPECT_EQ(scene.EventsWithId(PR_ONMOUSEMOVE).size(), 1u);
}

TEST_F(MouseEventTest, FreeingAComponentDropsItsWaitingEventsButNotTheRunningOne) {
    control.DoLBtnDown();
    control.DoLBtnUp();
    // The press was queued first, so index 0 is its event; a level above 0 marks it as running,
    // and it must survive while the waiting release is dropped.
    scene.events[0].level = 1;  // the button-down handler runs
    control.Delete();
    scene.FreeScrapped();
    ASSERT_EQ(scene.events.size(), 1u);
    EXPECT_EQ(scene.events[0].eventId, PR_ONLBTNDOWN);
}

TEST(KavoObjectTest, NonVisualComponentQueuesNothingWithoutOwnerOrHandler) {
    TPlainComponent loose(nullptr);
    // Without an owner there is no scene to queue into, so the call has to return without doing
    // anything.
    loose.FireEvent("h", PR_ONNOTIFY);
    TFakeScene scene;
    TKavoObject& c = CreateComponent<TPlainComponent>(scene);
    c.FireEvent("", PR_ONNOTIFY);
    EXPECT_TRUE(scene.events.empty());
    // With the last argument true, an event equal to one still waiting is dropped, so these two
    // calls add one event. The third call leaves the argument out and is queued regardless, which
    // makes two.
    c.FireEvent("h", PR_ONNOTIFY, nullptr, true);
    c.FireEvent("h", PR_ONNOTIFY, nullptr, true);
    c.FireEvent("h", PR_ONNOTIFY);
    EXPECT_EQ(scene.EventsWithId(PR_ONNOTIFY).size(), 2u);
}

}  // namespace
}  // namespace kavo
