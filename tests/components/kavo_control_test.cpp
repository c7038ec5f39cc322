// The visual control: visibility, geometry, dirty marking, drawing, hit testing, renaming, the tree,
// focus and keys, the motion, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>

#include "components/kavo_control.h"
#include "components/kavo_motion.h"
#include "components/right_click_list.h"
#include "fake_scene.h"

namespace kavo {
namespace {

using test::TClipOnlySurface;
using test::TFakeScene;

// A control with the accessors that its subclasses would keep: flips, zoom, scroll, image, pause.
class TTestControl : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    bool GetFlipH() const override { return flipH; }
    bool GetFlipV() const override { return flipV; }
    int32_t GetZoomX() const override { return zoomX; }
    int32_t GetZoomY() const override { return zoomY; }
    int32_t GetScrollX() const override { return scrollX; }
    TCustomDIBX* GetImage() const override { return image.get(); }
    bool GetPaused() const override { return paused; }
    bool GetAutoScrap() const override { return autoScrap; }
    std::string GetOnPlayEnd() const override { return "end"; }
    // Counts the call and still runs the base version, so the control keeps its normal behaviour
    // while a test watches it.
    void PositionChanged() override {
        ++positionChanges;
        TKavoControl::PositionChanged();
    }
    void Draw() override {
        // The clip is noted during the draw because it is put back afterwards. Without a target
        // surface the last noted clip stays, yet the draw is still counted.
        if (TCustomDIBX* surface = GetTargetSurface()) clipAtDraw = surface->GetClipRect();
        ++draws;
        TKavoControl::Draw();
    }
    // Entering adds one and leaving takes one away, so the field is a balance: 1 while held by a
    // cabinet, 0 again after leaving it.
    void EnterCabinet() override { ++cabinetMoves; }
    void LeaveCabinet() override { --cabinetMoves; }

    bool flipH = false, flipV = false, paused = false, autoScrap = false;
    // A zoom of 256 is full size; 512 doubles an offset of 10 to 512 * 10 / 256 = 20.
    int32_t zoomX = 256, zoomY = 256, scrollX = 0;
    std::unique_ptr<TClipOnlySurface> image;
    int positionChanges = 0, draws = 0, cabinetMoves = 0;
    TRect clipAtDraw;
};

// The least a cabinet needs here: its component type, and never being visible, which hides
// everything below it.
class TCabinetStub : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    uint8_t GetCompoType() const override { return LT_CABINET; }
    bool GetVisible() const override { return false; }
};

// What a fake motion leaves behind. It is kept outside the motion because some of it is written in
// the motion's destructor and read after that. The motion holds a reference, so a test has to get
// the motion freed before its log goes out of scope.
struct MotionLog {
    int restarts = 0, applies = 0, unbinds = 0;
    bool destroyedBound = false;
};

// A motion that ends on demand. A test sets endsNow, and the control's next Update learns of the
// end through Advance; the other calls are only counted in the log.
class TFakeMotion : public TKavoMotion {
public:
    explicit TFakeMotion(MotionLog& log) : log_(log) {}
    // A control pointer still set here means that nobody called SetControl(nullptr) before freeing
    // the motion. Each destruction overwrites the flag, so it tells of the last motion freed.
    ~TFakeMotion() override { log_.destroyedBound = control_ != nullptr; }
    bool Advance() override {
        if (endsNow) finished = true;
        // Hands out the flag and clears it in one step, so each setting of endsNow reports exactly
        // one end, while finished stays true from then on.
        return std::exchange(endsNow, false);
    }
    bool IsFinished() const override { return finished; }
    void Restart() override { ++log_.restarts; }
    void ApplyCurrentFrame() override { ++log_.applies; }
    void SetControl(TKavoControl* control) override {
        if (!control) ++log_.unbinds;
        control_ = control;
    }
    bool endsNow = false;
    bool finished = false;

private:
    MotionLog& log_;
    TKavoControl* control_ = nullptr;
};

class ControlTest : public ::testing::Test {
protected:
    // The parent is set before the bounds, so placing the control may already mark areas of the
    // screen dirty; tests that look at the dirty list clear it first. Among siblings of equal name
    // and priority, the one made later lies in front.
    TTestControl& Make(TKavoControl* parent, int32_t left, int32_t top, int32_t width, int32_t height) {
        TTestControl& c = CreateComponent<TTestControl>(scene);
        c.SetParent(parent);
        c.SetBounds(left, top, width, height);
        return c;
    }
    TFakeScene scene;
    // Bound to a screen inside the scene, so it has to be declared after it: members are
    // initialised in the order of their declaration.
    test::TFakeScreen& screen = scene.Screen(0);
};

TEST_F(ControlTest, VisibilityIsTheOwnFlagOfAControlWithVisibleAncestors) {
    TTestControl& parent = Make(&screen, 0, 0, 10, 10);
    TTestControl& child = Make(&parent, 0, 0, 5, 5);
    TTestControl& loose = Make(nullptr, 0, 0, 5, 5);
    EXPECT_TRUE(child.GetVisible());
    // The loose control was never hidden, but without a parent it has no chain of visible
    // ancestors.
    EXPECT_FALSE(loose.GetVisible());
    parent.SetVisible(false);
    // Only the answer changes, not the child's own flag, which is why showing the parent again is
    // enough to bring the child back.
    EXPECT_FALSE(child.GetVisible());
    parent.SetVisible(true);
    EXPECT_TRUE(child.GetVisible());
}

TEST_F(ControlTest, SettingLeftAlwaysTellsTheChildrenAndAChangeClearsTheMotionPosition) {
    TTestControl& parent = Make(&screen, 10, 10, 10, 10);
    TTestControl& child = Make(&parent, 0, 0, 5, 5);
    parent.SetMotionLeft(33);
    // The same value as before: the child is told all the same, but the motion position of 33
    // survives because nothing moved.
    parent.SetLeft(10);
    EXPECT_EQ(child.positionChanges, 1);
    EXPECT_EQ(parent.GetMotionLeft(), 33);
    parent.SetLeft(11);
    EXPECT_EQ(child.positionChanges, 2);
    EXPECT_EQ(parent.GetMotionLeft(), 0);
    // A new width is no move, so the child's count stays at 2.
    parent.SetWidth(12);
    EXPECT_EQ(child.positionChanges, 2);
}

TEST_F(ControlTest, ChangesMarkTheOldAndTheNewAreaClippedToTheParent) {
    TTestControl& parent = Make(&screen, 100, 100, 50, 50);
    TTestControl& child = Make(&parent, 40, 0, 20, 20);
    screen.dirty.clear();
    child.SetTop(10);
    // The child covers 140 to 160 across, and the parent ends at 150, so the right half is cut
    // off. The old place comes first, then the new one ten pixels lower.
    EXPECT_EQ(screen.dirty, (std::vector<TRect>{{140, 100, 150, 120}, {140, 110, 150, 130}}));
    screen.dirty.clear();
    child.SetTop(10);
    child.SetLeft(60);  // wholly outside the parent now
    // Setting the same top adds nothing. The new place starts at 100 + 60 = 160, past the parent's
    // right edge at 150, so only the area left behind is marked.
    EXPECT_EQ(screen.dirty, (std::vector<TRect>{{140, 110, 150, 130}}));
    screen.dirty.clear();
    parent.SetClipLeft(5);
    parent.SetClipTop(5);
    parent.SetClipWidth(10);  // the clip rectangle counts once both sides are positive
    parent.SetClipHeight(10);
    // The clip is relative to the control: 100 + 5 gives 105, and a side of 10 ends at 115. Only
    // the last entry is compared, as the earlier setters may mark areas of their own.
    EXPECT_EQ(screen.dirty.back(), (TRect{105, 105, 115, 115}));
    screen.dirty.clear();
    parent.SetVisible(false);
    parent.SetLeft(0);
    EXPECT_EQ(screen.dirty, (std::vector<TRect>{{105, 105, 115, 115}}));  // only the hiding itself
}

TEST_F(ControlTest, ChildrenDrawClippedToTheParentAndToTheirOwnClipRectangle) {
    TTestControl& parent = Make(&screen, 100, 100, 50, 50);
    TTestControl& spilling = Make(&parent, -10, -10, 30, 30);
    TTestControl& clipped = Make(&parent, 0, 0, 40, 40);
    clipped.SetClipLeft(30);
    clipped.SetClipTop(30);
    clipped.SetClipWidth(100);
    clipped.SetClipHeight(100);
    TTestControl& outsideClip = Make(&parent, 0, 0, 10, 10);
    // On the screen this clip starts at 100 + 200 = 300, beyond the parent's edge at 150. Nothing
    // is left to draw in, so Draw is not called at all.
    outsideClip.SetClipLeft(200);
    outsideClip.SetClipWidth(5);
    outsideClip.SetClipHeight(5);
    TTestControl& hidden = Make(&parent, 0, 0, 10, 10);
    hidden.SetVisible(false);
    TTestControl& elsewhere = Make(&screen, 300, 300, 10, 10);

    screen.surface->SetClipRect({0, 0, 320, 320});
    screen.Draw();
    EXPECT_EQ(parent.clipAtDraw, (TRect{0, 0, 320, 320}));
    // The control itself starts at 90 and ends at 120, but the clip it gets is the parent's whole
    // rectangle, not the overlap of the two.
    EXPECT_EQ(spilling.clipAtDraw, (TRect{100, 100, 150, 150}));
    // The clip starts at 100 + 30 = 130 and would run to 230; the parent's edge cuts it at 150.
    EXPECT_EQ(clipped.clipAtDraw, (TRect{130, 130, 150, 150}));
    EXPECT_EQ(outsideClip.draws, 0);
    EXPECT_EQ(hidden.draws, 0);
    EXPECT_EQ(elsewhere.clipAtDraw, (TRect{0, 0, 320, 320}));
    // Each narrowing is undone after the child's draw; otherwise a later sibling such as elsewhere
    // would be drawn within a leftover clip.
    EXPECT_EQ(screen.surface->GetClipRect(), (TRect{0, 0, 320, 320}));
}

TEST_F(ControlTest, HitTestPrefersTheTopMostChildThatTakesTheMouse) {
    TTestControl& parent = Make(&screen, 0, 0, 100, 100);
    TTestControl& lower = Make(&parent, 0, 0, 50, 50);
    TTestControl& upper = Make(&parent, 0, 0, 50, 50);
    // Sets of bits, numbered by the IgnoreMouse value, as the ~(1u << IM_ALL) below shows. 17 has
    // bits 0 and 4, 29 has bits 0, 2, 3 and 4.
    constexpr uint32_t kLeftPress = 17, kHover = 29;
    EXPECT_EQ(screen.HitTest({10, 10}, kLeftPress), &upper);
    upper.SetIgnoreMouse(IM_ALL);
    EXPECT_EQ(screen.HitTest({10, 10}, kHover), &lower);
    lower.SetIgnoreMouse(IM_ALL);
    EXPECT_EQ(screen.HitTest({10, 10}, kHover), &parent);
    parent.SetIgnoreMouse(IM_LCLICK);
    // Asked of the parent directly, because the screen would answer with itself when no child
    // takes the mouse.
    EXPECT_EQ(parent.HitTest({10, 10}, kLeftPress), nullptr);
    parent.SetIgnoreMouse(200);  // any byte a script stores; never hit
    // The value has to be checked against the mask's range before it is used as a shift count:
    // shifting 32 bits by 200 is undefined in C++, and a processor that counts modulo 32 would
    // test bit 8 instead.
    EXPECT_EQ(parent.HitTest({10, 10}, ~(1u << IM_ALL)), nullptr);
    EXPECT_EQ(parent.HitTest({100, 10}, kHover), nullptr);
    lower.SetIgnoreMouse(IM_NONE);
    parent.SetVisible(false);
    // The lower child takes the mouse again, but it is hidden along with its parent, so the hit
    // falls through to the screen.
    EXPECT_EQ(screen.HitTest({10, 10}, kHover), &screen);
}

TEST_F(ControlTest, TakingANameRenamesTheOlderHolder) {
    struct Case {
        std::vector<std::string> existing;  // names held before, the first is the one taken
        std::string renamedTo;
    };
    // A number of 2 or more after the last underscore is counted up, so "a_2_7" gives "a_2_8";
    // otherwise "_2" is appended. A result already in use is counted on: "btn" tries "btn_2",
    // finds it held and ends at "btn_3". The number may pass the 32-bit signed range.
    const Case cases[] = {
        {{"btn"}, "btn_2"},         {{"btn", "btn_2"}, "btn_3"},
        {{"a_1"}, "a_1_2"},  // a suffix of 1 is not counted on from
        {{"a_5"}, "a_6"},           {{"a_x"}, "a_x_2"},
        {{"a_2_7"}, "a_2_8"},       {{"a_2147483647"}, "a_2147483648"},
        {{"x\x81_3"}, "x\x81_3_2"},  // 0x5F as the trail byte of a double-byte character
        {{"_9"}, "_9_2"},            // the first byte is never the cut
        {{""}, "_2"},
        {{"", "_2"}, "_3"},
    };
    // Each case gets its own scene, since names left from an earlier case would be taken into
    // account when a free one is sought.
    for (const Case& c : cases) {
        TFakeScene fresh;
        TKavoObject* holder = nullptr;
        for (const std::string& name : c.existing) {
            TKavoControl& o = CreateComponent<TKavoControl>(fresh);
            o.SetName(name);
            if (!holder) holder = &o;
        }
        TKavoControl& taker = CreateComponent<TKavoControl>(fresh);
        taker.SetName(c.existing[0]);
        EXPECT_EQ(taker.GetName(), c.existing[0]);
        EXPECT_EQ(holder->GetName(), c.renamedTo) << c.existing[0];
        // The older holder is only renamed; taking its name must not put it on the list of
        // controls to be freed.
        EXPECT_EQ(fresh.ScrapCount(), 0);
    }
    // A deleted control keeps the empty name it was left with; the live one behind it is renamed.
    TFakeScene fresh;
    TKavoControl& deleted = CreateComponent<TKavoControl>(fresh);
    deleted.Delete();
    TKavoControl& holder = CreateComponent<TKavoControl>(fresh);
    holder.SetName("");
    CreateComponent<TKavoControl>(fresh).SetName("");
    EXPECT_EQ(deleted.GetName(), "");
    EXPECT_EQ(holder.GetName(), "_2");
}

// A child joins its siblings where appending and a stable sort put it; a new priority sorts them again;
// a new name leaves the order as it stands until the next child joins or a priority changes; a child
// that leaves takes only itself out, among siblings of the same name and priority too. Random
// priorities, names and internal names, held to a list kept the plain way, among a few siblings and
// among enough to fill many of the list's blocks.
TEST_F(ControlTest, ChildrenJoinInTheOrderOfAStableSort) {
    // A fixed seed gives the same sequence on every run, so the step named in a failure can be
    // reached again.
    std::mt19937 random(5);
    const std::vector<std::string> names = {"", "a", "b", "\x01x", "\x01\x01", "c"};
    for (const int initial : {0, 3000}) {
        TTestControl& parent = Make(&screen, 0, 0, 10, 10);
        TTestControl& elsewhere = Make(&screen, 0, 0, 10, 10);
        std::vector<TKavoControl*> expected;
        auto sort = [&] {
            std::stable_sort(expected.begin(), expected.end(), [](const TKavoControl* a, const TKavoControl* b) {
                return CompareChildren(*a, *b) < 0;
            });
        };
        auto join = [&](bool inOrder) {
            TTestControl& child = CreateComponent<TTestControl>(scene);
            // SetName would rename the older holders, and this test needs names that repeat. Name
            // and priority are given before the parent, so the child joins with its final sort
            // keys.
            child.SetNameField(names[random() % names.size()]);
            child.SetPriority(static_cast<int32_t>(random() % 5) - 2);
            child.SetParent(&parent);
            if (inOrder) {  // what appending and a stable sort give, quicker
                // upper_bound puts the child behind all that compare equal, just as a stable sort
                // would. It needs a list that is already sorted, which holds only for the first
                // children, before any renaming.
                expected.insert(std::upper_bound(expected.begin(), expected.end(), &child,
                                                 [](const TKavoControl* a, const TKavoControl* b) {
                                                     return CompareChildren(*a, *b) < 0;
                                                 }),
                                &child);
                return;
            }
            // A renaming step may have left the list out of order, where a binary search would go
            // wrong, so the child is appended and the whole list sorted.
            expected.push_back(&child);
            sort();
        };
        for (int i = 0; i < initial; ++i)
            join(true);
        for (int step = 0; step < 400; ++step) {
            // The first rule that fits wins: step 20 changes a priority, as 20 % 7 is 6, although
            // 20 % 3 is 2 as well. Steps 0 and 1 both join, so an initially empty list holds two
            // children before step 2 takes one out; the random picks divide by its size.
            if (step % 7 == 6) {
                TKavoControl* child = expected[random() % expected.size()];
                const auto priority = static_cast<int32_t>(random() % 5);
                const bool bias = random() % 2 == 0;
                // The control does not sort its siblings for an unchanged value. Sorting the
                // expected list here would mend an order that a renaming had left as it stands,
                // and the two would part.
                if (priority == (bias ? child->GetPriorityBias() : child->GetPriority())) continue;  // no sort
                if (bias)
                    child->SetPriorityBias(priority);
                else
                    child->SetPriority(priority);
                sort();
            } else if (step % 5 == 4) {
                expected[random() % expected.size()]->SetNameField(names[random() % names.size()]);
            } else if (step % 3 == 2) {
                // The child is taken out by its place, not by comparing keys, since siblings with
                // the same name and priority compare equal.
                const auto leaving = expected.begin() + static_cast<std::ptrdiff_t>(random() % expected.size());
                (*leaving)->SetParent(&elsewhere);
                expected.erase(leaving);
            } else {
                join(false);
            }
            std::vector<TKavoControl*> children;
            for (int i = 0; i < parent.GetChildCount(); ++i)
                children.push_back(static_cast<TKavoControl*>(parent.GetChild(i)));
            // Pointers are compared, so two siblings with equal keys that changed places are
            // noticed too. A first difference would carry into the later steps, hence the assert.
            ASSERT_EQ(children, expected) << initial << " at first, step " << step;
        }
    }
}

TEST_F(ControlTest, AControlNeverBecomesItsOwnAncestor) {
    TTestControl& a = Make(&screen, 0, 0, 10, 10);
    TTestControl& b = Make(&a, 0, 0, 10, 10);
    TTestControl& c = Make(&b, 0, 0, 10, 10);
    // Both calls would close a loop in the tree, on which any walk up the parents would never end.
    // They are refused without an error, and the old parent stays.
    a.SetParent(&c);
    a.SetParent(&a);
    EXPECT_EQ(a.GetParent(), &screen);
    EXPECT_TRUE(a.HasDescendant(&c));
    EXPECT_FALSE(c.HasDescendant(&a));
    EXPECT_FALSE(a.HasDescendant(nullptr));
    c.SetParent(&screen);
    EXPECT_EQ(b.GetChildCount(), 0);
    EXPECT_EQ(screen.GetChild(screen.GetChildCount() - 1), &c);
}

TEST_F(ControlTest, CabinetsAreToldAndHideWhatTheyHold) {
    TCabinetStub& cabinet = CreateComponent<TCabinetStub>(scene);
    cabinet.SetParent(&screen);
    TTestControl& c = Make(&screen, 0, 0, 10, 10);
    TTestControl& inner = Make(&c, 0, 0, 10, 10);
    c.SetParent(&cabinet);
    EXPECT_EQ(c.cabinetMoves, 1);
    // The inner control's own parent did not change; it is in the cabinet through c, so the answer
    // has to come from the whole chain of parents.
    EXPECT_TRUE(inner.IsInCabinet());
    EXPECT_FALSE(inner.GetVisible());
    c.SetParent(&screen);
    EXPECT_EQ(c.cabinetMoves, 0);
    EXPECT_FALSE(inner.IsInCabinet());
    EXPECT_TRUE(inner.GetVisible());
}

TEST_F(ControlTest, ScreenPositionsFollowZoomFlipsMotionAndParent) {
    TTestControl& c = Make(&screen, 200, 40, 100, 60);
    c.SetOffsetX(10);
    c.flipH = true;
    EXPECT_EQ(c.GetScreenLeft(), 111);  // 200 - (100 - 10 - 1)
    // One less than the screen position under the same flip, so the two cannot stand in for each
    // other.
    EXPECT_EQ(c.GetLocalLeft(), 110);
    c.flipH = false;
    c.zoomX = 512;
    EXPECT_EQ(c.GetScreenLeft(), 180);  // 200 - 512 * 10 / 256
    c.SetPosZoomed(true);
    // The position is now zoomed as well: 200 * 512 / 256 = 400, less the zoomed offset of 20. The
    // pivot is the point before the offset is taken off, hence 400 below.
    EXPECT_EQ(c.GetScreenLeft(), 380);
    EXPECT_EQ(c.GetScreenPivot(), (TPoint{400, 40}));
    c.SetPlusX(3);
    MotionLog log;
    c.SetMotion(std::make_unique<TFakeMotion>(log));
    c.SetMotionLeft(7);
    // With a motion set, its position replaces the control's own left and is not zoomed, while the
    // offset still counts as 20: 7 - 20 + 3 = -10.
    EXPECT_EQ(c.GetScreenLeft(), 7 - 20 + 3);
    c.SetMotion(nullptr);
    c.zoomX = 3;
    c.SetPosZoomed(false);
    c.SetLeft(-7);
    c.SetOffsetX(-100);
    // 3 * -100 / 256 is -1 in C++, which gives -7 + 1 + 3 = -3; rounding down to -2 would end one
    // pixel further right.
    EXPECT_EQ(c.GetScreenLeft(), -7 - (3 * -100 / 256) + 3);  // division truncates toward zero

    TTestControl& parent = Make(&screen, 30, 20, 50, 50);
    parent.scrollX = 5;
    TTestControl& child = Make(&parent, 4, 6, 10, 10);
    // The parent's scroll moves its children the other way: 30 + 4 - 5 = 29. The client point (1,
    // 1) below is therefore at 30 across.
    EXPECT_EQ(child.GetScreenLeft(), 30 + 4 - 5);
    EXPECT_EQ(child.GetScreenTop(), 26);
    EXPECT_EQ(child.ClientToScreen({1, 1}), (TPoint{30, 27}));
    EXPECT_EQ(child.ScreenToClient({30, 27}), (TPoint{1, 1}));
}

TEST_F(ControlTest, AZoomedChildGivenInThePixelsOfItsParentsPictureLandsOnThePictureAsShown) {
    TTestControl& parent = Make(&screen, 10, 0, 100, 100);
    parent.image = std::make_unique<TClipOnlySurface>(200, 200);  // shown at half size
    TTestControl& child = Make(&parent, 51, 0, 20, 20);
    child.image = std::make_unique<TClipOnlySurface>(20, 20);
    child.SetPosZoomed(true);
    // The picture is 200 wide and shown on 100, so 51 becomes 25.5 and then 26.
    EXPECT_EQ(child.GetScreenLeft(), 10 + 26);  // 51 / 2 rounded half up
    child.flipH = true;
    // Flipped, the distance is taken from the picture's other edge: 200 - 51 - 20 = 129, halved to
    // 64.5 and rounded to 65.
    EXPECT_EQ(child.GetScreenLeft(), 10 + 65);  // (200 - 51 - 20) / 2 rounded
    parent.SetWidth(0);                         // no scale: the plain placement
    EXPECT_EQ(child.GetScreenLeft(), 10 + 51 - 19);
    child.flipH = false;
    child.zoomX = 128;  // a zoom other than the parent's: the plain placement too
    parent.SetWidth(100);
    // The plain placement truncates 51 * 128 / 256 = 25.5 to 25, where the scaled one gave 26, so
    // the result shows which way was taken.
    EXPECT_EQ(child.GetScreenLeft(), 10 + 25);
}

TEST_F(ControlTest, FarOffGeometryIsClampedInsteadOfWrapping) {
    TTestControl& c = Make(&screen, INT_MAX, INT_MIN, INT_MAX, INT_MAX);
    c.SetPlusX(INT_MAX);
    c.SetOffsetY(INT_MAX);
    c.SetPosZoomed(true);
    c.zoomX = INT_MAX;
    c.zoomY = INT_MAX;
    // The right edge would pass INT_MAX and is held there. The bottom needs no clamp: INT_MIN +
    // INT_MAX is -1.
    EXPECT_EQ(c.GetScreenRect(), (TRect{INT_MAX, INT_MIN, INT_MAX, -1}));
    EXPECT_EQ(c.ClientToScreen({INT_MAX, INT_MIN}), (TPoint{INT_MAX, INT_MIN}));
}

TEST_F(ControlTest, KeyEventsAreQueuedOncePerIdWithTheFramesCodes) {
    TTestControl& c = Make(&screen, 0, 0, 10, 10);
    c.SetOnKeyDown("down");
    c.SetOnKeyUp("up");
    scene.keyDown = {13, 65};
    scene.keyUp = {32};
    c.DoKeyDown();
    // The second call finds an event of the same id already waiting and adds none. The one event
    // carries both key codes of the frame, as decimal text.
    c.DoKeyDown();
    c.DoKeyUp();
    const auto downs = scene.EventsWithId(PR_ONKEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].args, (std::vector<std::string>{"13", "65"}));
    EXPECT_EQ(scene.EventsWithId(PR_ONKEYUP).size(), 1u);
    c.paused = true;
    c.DoKeyUp();
    screen.SetOnKeyUp("screen");
    screen.DoKeyUp();
    EXPECT_EQ(scene.EventsWithId(PR_ONKEYUP).size(), 1u);
}

TEST_F(ControlTest, FocusIsDroppedWhenTheFocusedControlLeavesTheActiveScreenOrHides) {
    TTestControl& panel = Make(&screen, 0, 0, 10, 10);
    TTestControl& field = Make(&panel, 0, 0, 10, 10);
    scene.SetFocusedControl(&field);
    // Building the tree and setting the focus may already have raised the flag, so it is cleared
    // to show that the next step raises it.
    scene.focusSearchPending = false;
    // The focused field is not moved itself; it leaves the active screen inside its panel, so the
    // check has to cover the descendants of the moved control.
    panel.SetParent(&scene.Screen(1));
    EXPECT_EQ(scene.GetFocusedControl(), nullptr);
    EXPECT_TRUE(scene.focusSearchPending);

    panel.SetParent(&screen);
    scene.SetFocusedControl(&field);
    scene.focusSearchPending = false;
    panel.SetVisible(false);
    EXPECT_EQ(scene.GetFocusedControl(), nullptr);
    EXPECT_TRUE(scene.focusSearchPending);

    scene.focusSearchPending = false;
    field.SetHandleKey(true);  // nothing focused: look for a control
    EXPECT_TRUE(scene.focusSearchPending);
}

TEST_F(ControlTest, TheFocusCandidateIsTheTopMostVisibleControlTakingKeys) {
    TTestControl& a = Make(&screen, 0, 0, 10, 10);
    TTestControl& b = Make(&screen, 0, 0, 10, 10);
    TTestControl& inner = Make(&a, 0, 0, 10, 10);
    a.SetHandleKey(true);
    inner.SetHandleKey(true);
    // Children lie in front of their parent, so the inner control is found before a, although both
    // take keys.
    EXPECT_EQ(screen.FindFocusCandidate(), &inner);
    inner.paused = true;
    EXPECT_EQ(screen.FindFocusCandidate(), &a);
    b.SetHandleKey(true);
    // Made after a, b lies in front of a and of everything within a.
    EXPECT_EQ(screen.FindFocusCandidate(), &b);
    b.SetVisible(false);
    a.SetVisible(false);
    EXPECT_EQ(screen.FindFocusCandidate(), nullptr);
}

TEST_F(ControlTest, AMotionsEndFreesTheControlOrQueuesItsPlayEndEachTime) {
    TTestControl& c = Make(&screen, 0, 0, 10, 10);
    MotionLog log;
    auto owned = std::make_unique<TFakeMotion>(log);
    // Taken before the ownership moves into the control, so the test can still set endsNow. It is
    // valid only until the motion is replaced.
    TFakeMotion& motion = *owned;
    c.SetMotion(std::move(owned));
    EXPECT_TRUE(c.GetPlaying());
    EXPECT_FALSE(c.Update());
    motion.endsNow = true;
    EXPECT_FALSE(c.Update());
    EXPECT_FALSE(c.GetPlaying());
    motion.endsNow = true;
    EXPECT_FALSE(c.Update());
    // Unlike the key events, the ends are not merged: each one queues an event, even while an
    // earlier one is still waiting.
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 2u);
    motion.endsNow = true;
    c.autoScrap = true;
    // True tells the caller of Update that the control is to be freed; Update does not free it
    // itself.
    EXPECT_TRUE(c.Update());
    c.RestartMotion();
    c.RecreateSurfaces();
    EXPECT_EQ(log.restarts, 1);
    EXPECT_EQ(log.applies, 1);
    c.SetMotion(nullptr);  // a replaced motion is freed while still bound
    EXPECT_TRUE(log.destroyedBound);
    c.SetMotion(std::make_unique<TFakeMotion>(log));
    c.Delete();
    // Delete only marks the control; the destruction happens here. The single unbinding counted
    // below is this one, since replacing the first motion made none.
    scene.FreeScrapped();  // the control unbinds its motion before freeing it
    EXPECT_FALSE(log.destroyedBound);
    EXPECT_EQ(log.unbinds, 1);
}

TEST_F(ControlTest, AnInternalControlFollowsItsParentsAnimationPause) {
    TTestControl& parent = Make(&screen, 0, 0, 10, 10);
    TTestControl& internal = Make(&parent, 0, 0, 10, 10);
    // The leading byte 1 makes the name internal. A hex escape takes in every hex digit that
    // follows, so the literal is split to keep it at one byte.
    internal.SetNameField(
        "\x01"
        "part");
    parent.SetAniPaused(true);
    EXPECT_TRUE(internal.GetAniPaused());
    internal.SetNameField("part");
    // The pause was read from the parent all along, not copied, so it is gone as soon as the name
    // is an ordinary one.
    EXPECT_FALSE(internal.GetAniPaused());
}

TEST_F(ControlTest, DestroyingAControlFreesItsTreeAndForgetsItEverywhere) {
    TTestControl& parent = Make(&screen, 0, 0, 10, 10);
    TTestControl& child = Make(&parent, 0, 0, 10, 10);
    Make(&child, 0, 0, 10, 10);
    TTestControl& other = Make(&screen, 0, 0, 10, 10);
    child.SetOnMouseIn("in");
    child.DoMouseIn(nullptr);
    scene.SetFocusedControl(&child);
    screen.hover = &child;
    // It lives on the stack, so the parent's destruction may only detach it; freeing it as a child
    // would destroy it twice.
    TKavoControl loose(nullptr);  // made by hand, listed nowhere
    loose.SetParent(&parent);
    // The parent, its child, the grandchild and the other control; the loose one has no owner and
    // is not counted.
    ASSERT_EQ(scene.GetObjectCount(), 4);

    parent.Delete();
    scene.FreeScrapped();
    EXPECT_EQ(scene.GetObjectCount(), 1);
    EXPECT_EQ(scene.GetObjectAt(0), &other);
    EXPECT_EQ(scene.GetFocusedControl(), nullptr);
    EXPECT_EQ(screen.hover, nullptr);
    EXPECT_TRUE(scene.events.empty());
    EXPECT_EQ(loose.GetParent(), nullptr);
    EXPECT_EQ(screen.GetChildCount(), 1);
}

TEST_F(ControlTest, ALooseControlLeavesItsParentWhenDestroyed) {
    TTestControl& parent = Make(&screen, 0, 0, 10, 10);
    {
        TKavoControl loose(nullptr);
        loose.SetParent(&parent);
        EXPECT_EQ(parent.GetChildCount(), 1);
    }
    EXPECT_EQ(parent.GetChildCount(), 0);
}

// A member of a button group.
class TGroupMember : public TKavoControl {
public:
    TGroupMember(TKavoScene* owner, int32_t group, bool selected)
        : TKavoControl(owner), group(group), selected(selected) {}
    int32_t GetGroupIndex() const override { return group; }
    bool GetSelected() const override { return selected; }
    bool GetAllowAllUp() const override { return allowAllUp; }
    // Stores the value and does nothing else, so what the test finds afterwards comes from the
    // parent's group handling alone.
    void SetSelectedInGroup(bool value) override { selected = value; }
    void SetAllowAllUpInGroup(bool value) override { allowAllUp = value; }
    int32_t group;
    bool selected;
    bool allowAllUp = false;
};

TEST_F(ControlTest, NormalizingAGroupLeavesOneMemberSelected) {
    struct Case {
        std::vector<bool> selected;  // members of group 1; member 1 is the button
        bool allowAllUp;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {{true, true, true}, false, {false, true, false}},     // the selected button stays
        {{false, false, true}, false, {false, false, true}},   // else the first selected
        {{false, false, false}, false, {true, false, false}},  // else the first of the group
        {{false, false, false}, true, {false, false, false}},  // unless all may be up
    };
    for (const Case& c : cases) {
        TFakeScene fresh;
        TKavoControl& panel = CreateComponent<TKavoControl>(fresh);
        std::vector<TGroupMember*> members;
        for (bool s : c.selected) {
            members.push_back(&CreateComponent<TGroupMember>(fresh, 1, s));
            members.back()->SetParent(&panel);
        }
        // Selected, but in group 2: it shows that handling group 1 passes over siblings of other
        // groups.
        TGroupMember& stranger = CreateComponent<TGroupMember>(fresh, 2, true);
        stranger.SetParent(&panel);
        // Comes first because the normalising depends on it: with no member selected, one is
        // chosen only if the group may not be all up.
        panel.SetGroupAllowAllUp(1, c.allowAllUp);
        panel.NormalizeGroup(*members[1], 1);
        for (size_t i = 0; i < members.size(); ++i)
            EXPECT_EQ(members[i]->selected, c.after[i]) << i;
        EXPECT_TRUE(stranger.selected);
        EXPECT_FALSE(stranger.allowAllUp);
    }
}

// A menu-like control that offers itself to the right click while it exists.
class TRightClickMenu : public TKavoControl {
public:
    // Enters itself on construction and leaves on destruction, so the list never keeps a pointer
    // to a menu that is gone. The list is held by reference and has to outlive the menu.
    TRightClickMenu(TKavoScene* owner, TKavoList& list) : TKavoControl(owner), list_(list) {
        list_.AddUnique(this);
    }
    ~TRightClickMenu() override { list_.Remove(this); }

private:
    TKavoList& list_;
};

TEST(RightClickListTest, ListsEachControlOnceAndForgetsDestroyedOnes) {
    TKavoList list;  // outlives the scene, whose menus leave it as they go
    TFakeScene scene;
    TRightClickMenu& menu = CreateComponent<TRightClickMenu>(scene, list);
    TRightClickMenu& other = CreateComponent<TRightClickMenu>(scene, list);
    list.AddUnique(&menu);
    EXPECT_EQ(list.Count(), 2);
    TKavoControl& stranger = CreateComponent<TKavoControl>(scene);
    // Removing a control that was never listed changes nothing.
    list.Remove(&stranger);
    EXPECT_EQ(list.Count(), 2);
    menu.Delete();
    scene.FreeScrapped();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), &other);
    // An index past the end gives null, so a caller can ask without checking the count first.
    EXPECT_EQ(list.GetItem(1), nullptr);
}

}  // namespace
}  // namespace kavo
