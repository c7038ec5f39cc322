// The scene root and its screens: lookups, the object list under the update step, the scrap list, keys,
// focus, the mouse step, dirty rectangles and drawing, transitions and the reset; the box drawn on a
// private scene, whose image is its own surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/scene_wipe.h"
#include "files/error.h"
#include "graphics/custom_dibx.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// The name is built from two literals because a hex escape takes in all the hex digits that follow
// it: written as one, "\x01BASE0" would swallow the B and the A into the escape.
const std::string kBase0 = std::string("\x01") + "BASE0";
const std::string kBase1 = std::string("\x01") + "BASE1";

// A control that counts its updates and answers what the test asks.
class TCountingControl : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    // The pointer is cleared before the free, so one setting of freeOnUpdate frees one object,
    // however many updates follow. Returning true asks the scene to free this control as well.
    bool Update() override {
        ++updates;
        if (TKavoObject* other = freeOnUpdate) {
            freeOnUpdate = nullptr;
            FreeObject(*other);
        }
        return destroyOnUpdate;
    }
    bool GetPaused() const override { return paused; }
    std::string GetOnIdle() const override { return onIdle; }
    bool GetRClickScrap() const override { return closesOnRightClick; }
    // True tells the scene that the click was used up, so nothing under the pointer gets a
    // right-button event for it.
    bool RightClickClose() override {
        ++closes;
        return true;
    }

    int updates = 0;
    int closes = 0;
    bool destroyOnUpdate = false;
    // Not owned; it must name an object still alive when this control is next updated.
    TKavoObject* freeOnUpdate = nullptr;
    bool paused = false;
    bool closesOnRightClick = false;
    std::string onIdle;
};

// Each test gets a scene of its own, 64 by 48 pixels, with screen 0 active. The helpers create
// objects inside that scene, which owns them: the references they return dangle once the object is
// freed or the scene is replaced.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        // The frame time is a global, so it is set here; otherwise a test would start with
        // whatever gap the one before it left behind.
        TickGap = 16;
        scene = std::make_unique<TKavoBaseList>();
        scene->SetWidth(64);
        scene->SetHeight(48);
    }
    ~SceneTest() override { scene.reset(); }

    // One frame as the tick runs it, with the dirty lists cleared after the draw.
    void Frame(int32_t gap = 16) {
        // The gap stays set after the call, and it is what the key repeat counts with. Input runs
        // before the update and the update before the draw, so one call shows the whole effect of
        // a key, a click or a deletion.
        TickGap = gap;
        scene->ProcessInput();
        scene->Update();
        scene->Draw();
        // Both screens are cleared, not just the active one, so marks found after a frame come
        // from what the test did since.
        for (int i = 0; i < 2; ++i)
            scene->Base(i)->DirtyRects().Clear();
    }
    // The place in the object list follows the order of these calls, and several tests count on
    // it. SetName takes the name from an older holder, which gets a numbered one instead. Without
    // a parent the control goes on the screen active at the time of the call.
    TCountingControl& Control(const std::string& name, TKavoControl* parent = nullptr) {
        auto& control = CreateComponent<TCountingControl>(*scene);
        control.SetName(name);
        control.SetParent(parent ? parent : scene->ActiveBase());
        return control;
    }
    // The box keeps its default name. The bounds are given as left, top, width and height, so the
    // last column covered is left + width - 1.
    TKavoBox& Box(int32_t left, int32_t top, int32_t width, int32_t height, int32_t color,
                  int32_t alpha = 255) {
        auto& box = CreateComponent<TKavoBox>(*scene);
        box.SetParent(scene->ActiveBase());
        box.SetBounds(left, top, width, height);
        box.SetColor(color);
        box.SetAlpha(alpha);
        return box;
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return scene->GetImage()->GetPixel(x, y); }
    // Expected colours go through the same conversion as the drawn ones, so the comparisons don't
    // depend on how the surface stores its pixels.
    uint32_t Native(int32_t colour) const {
        return static_cast<uint32_t>(scene->GetImage()->ColorToPixel(colour));
    }
    // The ids come in queue order, and the events stay queued: a test has to clear the queue
    // itself before it looks at the next step.
    std::vector<uint8_t> EventIds() const {
        std::vector<uint8_t> ids;
        for (int i = 0; i < scene->Events().Count(); ++i)
            ids.push_back(scene->Events().GetItem(i)->eventId);
        return ids;
    }

    std::unique_ptr<TKavoBaseList> scene;
};

TEST_F(SceneTest, LookupsByName) {
    TCountingControl& a = Control("a");
    // With screen 1 active the two lookups part ways: FindControl goes by the screen's own name,
    // while FindComponent gives screen 1 for kBase0 and screen 0 for kBase1.
    scene->SetActiveIndex(1);
    TKavoBase* s0 = scene->Base(0);
    TKavoBase* s1 = scene->Base(1);
    EXPECT_EQ(s0->GetName(), kBase0);
    EXPECT_EQ(s1->GetName(), kBase1);
    struct Case {
        std::string name;
        TKavoObject* component;
        TKavoObject* control;
    };
    const Case cases[] = {
        {"", s1, s1},
        {kBase0, s1, s0},
        {kBase1, s0, s1},
        {"\x01", s0, s0},
        {"a", &a, &a},
        {"A", nullptr, nullptr},
        {"missing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene->FindComponent(c.name), c.component);
        EXPECT_EQ(scene->FindControl(c.name), c.control);
    }
    EXPECT_EQ(scene->MakeUniqueName("object"), "object0");
    // The screens resolve by name but are not in the object list, so the index returned for one
    // lies outside the valid range, at the count or above.
    EXPECT_GE(scene->IndexOfObject(s0), scene->GetObjectCount()) << "the screens exist";
}

// The scene finds objects by name and stored references by serial through maps that follow every
// creation, rename and removal: the first listed holder of a name wins, a freed object is gone, and a
// freed default name is handed out again.
TEST_F(SceneTest, LookupsFollowCreationRenameAndRemoval) {
    TCountingControl& first = Control("same");
    TCountingControl& second = Control("other");
    // A handle keeps the serial and looks the object up in the scene on each Get. It can therefore
    // be asked after the object is gone, which the plain references here can't.
    const TKavoHandle firstHandle(&first), secondHandle(&second), screenHandle(scene->Base(1));
    EXPECT_EQ(scene->FindControl("same"), &first);
    EXPECT_EQ(firstHandle.Get(*scene), &first);
    EXPECT_EQ(screenHandle.Get(*scene), scene->Base(1)) << "the screens resolve too";
    // SetNameField stores the name as it is and leaves the other holder alone, unlike SetName,
    // which would rename it. That is how two objects come to share a name.
    second.SetNameField("same");  // two holders: the first listed wins, whoever took the name last
    EXPECT_EQ(scene->FindComponent("same"), &first);
    EXPECT_EQ(scene->FindControl("other"), nullptr);
    // The name must pass to the remaining holder: a map that kept one object per name and dropped
    // the entry here would lose second.
    first.SetNameField("moved");
    EXPECT_EQ(scene->FindComponent("same"), &second);
    EXPECT_EQ(scene->FindByName("moved"), &first);
    // From here on the reference first is dangling; only its handle and its old name may be used.
    FreeObject(first);
    EXPECT_EQ(firstHandle.Get(*scene), nullptr);
    EXPECT_EQ(scene->FindByName("moved"), nullptr);
    EXPECT_EQ(secondHandle.Get(*scene), &second);

    std::vector<TKavoBox*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(&CreateComponent<TKavoBox>(*scene));
    EXPECT_EQ(boxes[3]->GetName(), "object3");
    FreeObject(*boxes[1]);
    EXPECT_EQ(scene->MakeUniqueName("object"), "object1") << "the smallest free number";
    // The rename gives up object2 while object3 is still held by boxes[3], so the next three boxes
    // get object1, object2 and object4.
    boxes[2]->SetNameField("renamed");
    EXPECT_EQ(CreateComponent<TKavoBox>(*scene).GetName(), "object1");
    EXPECT_EQ(CreateComponent<TKavoBox>(*scene).GetName(), "object2");
    EXPECT_EQ(CreateComponent<TKavoBox>(*scene).GetName(), "object4");
    FreeObject(*boxes[0]);
    EXPECT_EQ(scene->MakeUniqueName("object"), "object0");
}

// The scene remembers how far each search for an older holder's name got; the names it gives stay those
// of the rule worked out the plain way, every object's name looked at for each number in turn, while
// names are taken, given up and freed in any order.
TEST_F(SceneTest, OlderHoldersTakeTheNamesOfTheRuleWhateverCameBefore) {
    // The pool's names are ASCII: the last "_" followed by digits of a number above 1 is the cut.
    const auto byTheRule = [&](const std::string& name) {
        // The set is collected anew on each call, so the expected name can't depend on anything
        // remembered from earlier searches, which is the very thing under test.
        std::set<std::string> held;
        for (int i = 0; i < scene->GetObjectCount(); ++i)
            held.insert(scene->GetObjectAt(i)->GetName());
        std::string base = name;
        int64_t number = 2;
        // Examples: box_5 is cut into box and 5, and as box_5 is held the search ends at box_6 or
        // later. box_1 is not cut, since 1 is not above 1, and gives box_1_2. box_02 counts as 2
        // and may become box_2, and a_2_7 is cut at its last underscore only.
        const size_t cut = name.rfind('_');
        if (cut != std::string::npos && cut > 0 && cut + 1 < name.size() &&
            name.find_first_not_of("0123456789", cut + 1) == std::string::npos && std::stoll(name.substr(cut + 1)) > 1) {
            base = name.substr(0, cut);
            number = std::stoll(name.substr(cut + 1));
        }
        while (held.contains(base + "_" + std::to_string(number)))
            ++number;
        return base + "_" + std::to_string(number);
    };
    std::vector<TKavoObject*> given;
    // Each new control takes "box" and the one before it moves to the lowest free number: given[0]
    // becomes box_2 when given[1] arrives, and so on up to box_12 for given[10]. The last one has
    // nobody after it and keeps the plain name.
    for (int i = 0; i < 12; ++i)
        given.push_back(&Control("box"));
    EXPECT_EQ(given[0]->GetName(), "box_2");
    EXPECT_EQ(given[10]->GetName(), "box_12");
    EXPECT_EQ(given[11]->GetName(), "box");
    FreeObject(*given[4]);  // box_6
    // By now the search for "box" has got as far as 12, so a scene that only counted on from there
    // would give box_13 and miss the gap at 6.
    Control("box");
    EXPECT_EQ(given[11]->GetName(), "box_6") << "a number freed below is given again";

    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // steps on every platform, so a failing step number can be reproduced.
    std::mt19937 random(11);
    // "box" is listed three times to make clashes over it more frequent; the others probe the
    // places where a name is or isn't cut.
    const std::vector<std::string> names = {"box", "box", "box", "box_2", "box_5", "box_1",
                                            "box_02", "box_10", "a_2", "a_2_7", "a", "box_13"};
    for (int step = 0; step < 2000; ++step) {
        const int count = scene->GetObjectCount();
        const std::string name = names[random() % names.size()];
        TKavoObject* holder = scene->FindByName(name);
        // Worked out before anything changes, while the taker still holds its old name. If box_2
        // is about to take "box", the older holder can't be given box_2 and must go on to the next
        // free number.
        const std::string expected = holder ? byTheRule(name) : std::string();
        const unsigned choice = random() % 8;
        TKavoObject* taker = nullptr;
        // Of eight choices four create, two rename and two free, so the list grows over the run.
        // Below four objects a control is created whatever the choice, which also keeps the
        // remainders below from dividing by zero.
        if (choice < 4 || count < 4) {
            taker = &Control(name);
        } else if (choice < 6) {
            taker = scene->GetObjectAt(static_cast<int>(random() % static_cast<unsigned>(count)));
            // An object that already has the name pushes nobody out, so there is no older holder
            // to check.
            if (taker == holder) continue;
            taker->SetName(name);
        } else {
            FreeObject(*scene->GetObjectAt(static_cast<int>(random() % static_cast<unsigned>(count))));
            continue;
        }
        EXPECT_EQ(taker->GetName(), name);
        if (holder) {
            // An assertion rather than an expectation: after one wrong name the later steps would
            // only pile up failures that follow from it.
            ASSERT_EQ(holder->GetName(), expected) << "step " << step << ": " << name;
        }
    }
}

// Many objects going at once (a reset, the scrap list) leave the list closed up and every index right,
// also when an object's destructor asks the scene about the list half-way; they still go from the head,
// each control taking its children with it.
class TRecordingControl : public TKavoControl {
public:
    // The extra arguments are why the test makes these with make_unique and hands them to
    // AddObject instead of going through CreateComponent.
    TRecordingControl(TKavoScene* owner, std::vector<std::string>* gone, bool askScene)
        : TKavoControl(owner), gone_(gone), askScene_(askScene) {}
    // The name is still readable here because the base class is destroyed after this body. For the
    // same reason a parent is recorded before any children its base destructor frees. The question
    // to the scene is asked while the list is being emptied, and what counts is that the list
    // survives it.
    ~TRecordingControl() override {
        gone_->push_back(GetName());
        if (askScene_ && GetOwner()) count = GetOwner()->GetObjectCount();
    }
    int count = -1;

private:
    // Not owned, and written to in the destructor, so the vector must outlive the control. In the
    // test it is a local while the scene belongs to the fixture; the Reset in each round frees the
    // controls before the vector goes.
    std::vector<std::string>* gone_;
    bool askScene_;
};

TEST_F(SceneTest, ManyGoingAtOnceKeepTheListAndItsIndexes) {
    std::vector<std::string> gone;
    // parent nullptr: on the active screen; unparented: on none, so only the list frees it.
    TKavoControl* const unparented = reinterpret_cast<TKavoControl*>(1);
    auto make = [&](const std::string& name, TKavoControl* parent, bool ask = false) -> TRecordingControl& {
        auto owned = std::make_unique<TRecordingControl>(scene.get(), &gone, ask);
        // Taken before the pointer is moved into the scene. The object itself stays where it is on
        // the heap, so the reference holds until the scene frees it.
        TRecordingControl& control = *owned;
        scene->AddObject(std::move(owned));
        control.SetName(name);
        if (parent != unparented) control.SetParent(parent ? parent : scene->ActiveBase());
        return control;
    };
    // The second round fills a list that has been reset once, so anything left over from the first
    // would show in the indexes or in the order.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gone.clear();
        TRecordingControl& a = make("a", nullptr);
        make("a1", &a);
        make("a2", &a, true);
        TRecordingControl& d1 = make("d1", unparented, true);
        make("b", nullptr, true);
        TRecordingControl& d = make("d", unparented);
        make("e", unparented);
        // d1 is listed at 3 and its new parent d at 5. Going from the head, d1 is therefore freed
        // before d and has to leave its parent's children, or d would free it a second time.
        d1.SetParent(&d);
        EXPECT_EQ(scene->IndexOfObject(&d), 5);
        scene->Reset();
        EXPECT_EQ(scene->GetObjectCount(), 0);
        // The screens take theirs first; the rest go from the head of the list.
        EXPECT_EQ(gone, (std::vector<std::string>{"a", "a1", "a2", "b", "d1", "d", "e"}));
    }

    // The scrap list: every other one of many goes in one update; the rest keep their order.
    std::vector<TKavoBox*> boxes;
    for (int i = 0; i < 200; ++i)
        boxes.push_back(&Box(0, 0, 1, 1, 0));
    for (int i = 0; i < 200; i += 2)
        scene->AddToScrapList(*boxes[static_cast<size_t>(i)]);
    // The update step empties the scrap list, taking boxes 0, 2, 4 and so on up to 198.
    Frame();
    ASSERT_EQ(scene->GetObjectCount(), 100);
    // With the even ones gone, box 1 is at index 0, box 3 at 1 and box 199 at 99, which is i / 2
    // in whole numbers. The index is checked in both directions.
    for (int i = 1; i < 200; i += 2) {
        EXPECT_EQ(scene->IndexOfObject(boxes[static_cast<size_t>(i)]), i / 2);
        EXPECT_EQ(scene->GetObjectAt(i / 2), boxes[static_cast<size_t>(i)]);
    }
    // Removing the head moves the rest down by one: box 3 goes from 1 to 0 and box 199 from 99 to
    // 98.
    FreeObject(*boxes[1]);
    EXPECT_EQ(scene->IndexOfObject(boxes[3]), 0);
    EXPECT_EQ(scene->IndexOfObject(boxes[199]), 98);
}

TEST_F(SceneTest, ListComponentNamesByKindAndParent) {
    TCountingControl& panel = Control("panel");
    Control("inner", &panel);
    auto& box = CreateComponent<TKavoBox>(*scene);
    box.SetName("box");
    box.SetParent(&panel);
    std::vector<std::string> names;
    // Without a parent to look under, nothing is added and the count is 0.
    EXPECT_EQ(scene->ListComponentNames(names, 0, nullptr), 0);
    // Kind 0 lets all kinds through, and the scene as parent takes in nested objects too: panel,
    // inner and box.
    EXPECT_EQ(scene->ListComponentNames(names, 0, scene.get()), 3);
    // The call appends to the vector instead of clearing it, so "box" is there twice afterwards,
    // while the returned 1 counts just this call's names.
    EXPECT_EQ(scene->ListComponentNames(names, LT_BOX, &panel), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"panel", "inner", "box", "box"}));
}

TEST_F(SceneTest, FactoryByKind) {
    // The top bit set on the kind doesn't matter to the factory: the object made reports plain
    // LT_BOX.
    TKavoObject* box = scene->CreateComponent(LT_BOX | 0x80);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCompoType(), LT_BOX);
    EXPECT_EQ(box->GetName(), "object0");
    for (uint8_t kind : {uint8_t{LT_IMAGES}, uint8_t{LT_LABEL}, uint8_t{LT_MES}}) {
        TKavoObject* made = scene->CreateComponent(kind);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetCompoType(), kind);
    }
    // A kind with no class behind it gives nullptr and doesn't throw, so callers have to check the
    // result.
    for (int kind : {0, 1, 10, 28, 127})
        EXPECT_EQ(scene->CreateComponent(static_cast<uint8_t>(kind)), nullptr) << kind;
}

// An object whose update asks to be freed goes at once, and the one after it is still updated in the
// same step, also when a child listed before it goes with it.
TEST_F(SceneTest, ObjectFreedDuringUpdateDoesNotCostTheNextItsUpdate) {
    TCountingControl& child = Control("child");
    TCountingControl& parent = Control("parent");
    TCountingControl& after = Control("after");
    // The child is listed at 0, the parent at 1 and after at 2. Freeing the parent takes two
    // entries out at or before the current position, so after drops to 0; a loop that just stepped
    // its index on would pass it by.
    child.SetParent(&parent);
    parent.destroyOnUpdate = true;
    Frame();
    EXPECT_EQ(scene->FindControl("parent"), nullptr);
    EXPECT_EQ(scene->FindControl("child"), nullptr);
    EXPECT_EQ(after.updates, 1);
    EXPECT_EQ(scene->GetObjectCount(), 1);

    // An update that frees an object listed before it does not skip the next one either.
    TCountingControl& first = Control("first");
    TCountingControl& freeing = Control("freeing");
    TCountingControl& last = Control("last");
    // Here the list is after, first, freeing, last. When freeing, at 2, frees first, at 1, last
    // moves from 3 to 2, the place just handled. The single update of freeing shows that it isn't
    // run twice either.
    freeing.freeOnUpdate = &first;
    Frame();
    EXPECT_EQ(scene->FindControl("first"), nullptr);
    EXPECT_EQ(freeing.updates, 1);
    EXPECT_EQ(last.updates, 1);
    EXPECT_EQ(after.updates, 2);
}

TEST_F(SceneTest, PausedScrappedAndCabinetObjectsAreNotUpdated) {
    TCountingControl& paused = Control("p");
    paused.paused = true;
    TCountingControl& deleted = Control("d");
    deleted.Delete();
    // A second Delete must not put the object on the scrap list again, or the update step would
    // free it twice.
    deleted.Delete();
    // Asked before the frame because Delete only marks the object; the frame frees it, and the
    // reference must not be used after that.
    EXPECT_TRUE(deleted.IsScrapped());
    TCountingControl& plain = Control("x");
    Frame();
    EXPECT_EQ(paused.updates, 0);
    EXPECT_EQ(plain.updates, 1);
    EXPECT_EQ(scene->GetObjectCount(), 2) << "the deleted object was freed after the update";
    Frame();
    EXPECT_EQ(plain.updates, 2);
}

TEST_F(SceneTest, IdleEventQueuedOncePerWaitingEntry) {
    TCountingControl& a = Control("a");
    a.onIdle = "idle.ksb";
    Frame();
    // The first event is still waiting, so this frame adds none. Without that check an idle
    // control would fill the queue by one entry a frame.
    Frame();
    ASSERT_EQ(scene->Events().Count(), 1);
    EXPECT_EQ(scene->Events().GetItem(0)->eventId, PR_ONIDLE);
    // Events carry the sender's serial and not a pointer, so one can wait in the queue longer than
    // its sender lives.
    EXPECT_EQ(scene->Events().GetItem(0)->sender, a.Serial());
    scene->Events().Clear();
    Frame();
    EXPECT_EQ(scene->Events().Count(), 1);
}

// A key held for a second, at 10 ms a frame: a repeat with the press, 300 ms later, then every 50 ms.
TEST_F(SceneTest, HeldKeyRepeatsAfter300MsThenEvery50) {
    std::vector<int> repeatFrames;
    scene->SetKeyState(0x41, true);
    // The click is set apart from the held state and lasts for one frame, while the held state
    // stays until it is taken back.
    scene->SetKeyClicked(0x41, true);
    for (int frame = 1; frame <= 100; ++frame) {
        Frame(10);
        if (scene->WasKeyRepeated(0x41)) repeatFrames.push_back(frame);
        EXPECT_EQ(scene->WasKeyClicked(0x41), frame == 1);
        EXPECT_TRUE(scene->IsKeyDown(0x41));
    }
    std::vector<int> expected{1};
    // The press repeats in frame 1, and 300 ms are 30 frames of 10 ms, hence 31; 50 ms are 5
    // frames, hence 36, 41 and so on up to 96.
    for (int frame = 31; frame <= 100; frame += 5)
        expected.push_back(frame);
    EXPECT_EQ(repeatFrames, expected);
    scene->SetKeyState(0x41, false);
    Frame(10);
    EXPECT_FALSE(scene->IsKeyDown(0x41));
    EXPECT_FALSE(scene->WasKeyRepeated(0x41));
    // Key codes run from 0 to 255. The values just outside, -1 and 256, answer false instead of
    // reading past the table.
    EXPECT_FALSE(scene->IsKeyDown(-1));
    EXPECT_FALSE(scene->WasKeyRepeated(256));
}

TEST_F(SceneTest, KeysReachTheFocusedControlAsEvents) {
    TCountingControl& a = Control("a");
    a.SetHandleKey(true);
    a.SetOnKeyDown("down.ksb");
    a.SetOnKeyUp("up.ksb");
    a.SetOnKeyRepeat("repeat.ksb");
    // The focus search runs as part of a frame, so the control has to be given one before the keys
    // are pressed.
    Frame();
    EXPECT_EQ(scene->GetFocusedControl(), &a) << "the focus search found it";
    scene->SetKeyState(0x0D, true);
    scene->SetKeyState(0x20, true);
    // Pressing a key that is already down adds nothing: 32 appears once in the arguments.
    scene->SetKeyState(0x20, true);
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONKEYDOWN, PR_ONKEYREPEAT}));
    // The keys of one frame share one event, with their codes as decimal text: 0x0D is "13" and
    // 0x20 is "32".
    EXPECT_EQ(scene->Events().GetItem(0)->arguments.Items(), (std::vector<std::string>{"13", "32"}));
    scene->Events().Clear();
    scene->SetKeyState(0x20, false);
    // The key 0x0D is still held, but 16 ms are far from the 300 ms its next repeat needs, so the
    // key-up event comes alone.
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONKEYUP}));
    EXPECT_EQ(scene->Events().GetItem(0)->arguments.Items(), (std::vector<std::string>{"32"}));
    scene->ResetKeys();
    EXPECT_FALSE(scene->IsKeyDown(0x0D));
}

TEST_F(SceneTest, FocusChangeQueuesFocusEvents) {
    TCountingControl& a = Control("a");
    TCountingControl& b = Control("b");
    for (TCountingControl* c : {&a, &b}) {
        c->SetOnFocusIn("in.ksb");
        c->SetOnFocusOut("out.ksb");
    }
    scene->SetFocusedControl(&a);
    // Focusing the control that already has the focus queues nothing; the three events come from
    // the first and the third call.
    scene->SetFocusedControl(&a);
    scene->SetFocusedControl(&b);
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONFOCUSIN, PR_ONFOCUSOUT, PR_ONFOCUSIN}));
    scene->Events().Clear();
    // A deleted control has no name any more: it leaves without a focus-out event.
    b.Delete();
    scene->SetFocusedControl(&a);
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONFOCUSIN}));
    EXPECT_FALSE(scene->FocusSearchPending());
}

TEST_F(SceneTest, DirtyRectanglesAreClampedToTheScreen) {
    TKavoBaseList big;
    big.SetWidth(640);
    big.SetHeight(480);
    TKavoBase& screen = *big.Base(0);
    // Cleared so that the count below is made up of the three rectangles added here and not of
    // marks left by the sizing.
    screen.DirtyRects().Clear();
    screen.AddDirtyRect({-10, -10, 5, 5});
    // This one lies wholly to the right of the 640 columns, so nothing is left of it after
    // clamping. The next has no width to begin with. Neither is stored, so the draw isn't handed
    // empty areas.
    screen.AddDirtyRect({700, 0, 800, 10});
    screen.AddDirtyRect({600, 470, 600, 490});
    ASSERT_EQ(screen.DirtyRects().Count(), 1);
    EXPECT_EQ(screen.DirtyRects().GetRect(0), (TRect{0, 0, 5, 5}));
}

TEST_F(SceneTest, ScreenColourFillsUnderTheDirtyRectanglesOnly) {
    scene->SetColor(0x00FF00);
    Frame();
    EXPECT_EQ(Pixel(0, 0), Native(0x00FF00));
    EXPECT_EQ(Pixel(63, 47), Native(0x00FF00));
    // Without a colour the pixels under areas no control covers stay as they were.
    scene->SetColor(-1);
    // Painted straight onto the image, past the screens, so these pixels can only survive if the
    // draw leaves them alone.
    scene->GetImage()->FillRect({0, 0, 64, 48}, Native(0x123456));
    scene->ActiveBase()->AddDirtyRect({0, 0, 64, 48});
    Frame();
    EXPECT_EQ(Pixel(10, 10), Native(0x123456));
    // A clip rectangle on the screen limits the fill.
    scene->SetColor(0x0000FF);
    // The clip covers columns 8 to 15, so 7 and 16 are the nearest columns that must keep the old
    // picture. The whole screen is marked dirty below, which leaves the clip as the only limit.
    scene->ActiveBase()->SetClipLeft(8);
    scene->ActiveBase()->SetClipTop(0);
    scene->ActiveBase()->SetClipWidth(8);
    scene->ActiveBase()->SetClipHeight(48);
    scene->ActiveBase()->AddDirtyRect({0, 0, 64, 48});
    Frame();
    EXPECT_EQ(Pixel(7, 5), Native(0x123456));
    EXPECT_EQ(Pixel(8, 5), Native(0x0000FF));
    EXPECT_EQ(Pixel(16, 5), Native(0x123456));
}

TEST_F(SceneTest, InactiveScreenDrawsIntoItsBackBuffer) {
    scene->Base(1)->SetColor(0xFF0000);
    scene->Base(0)->SetColor(0x000000);
    Frame();
    EXPECT_EQ(scene->Base(0)->GetImage(), scene->GetImage());
    EXPECT_EQ(scene->Base(1)->GetImage(), &scene->Base(1)->BackBuffer());
    EXPECT_EQ(scene->Base(1)->BackBuffer().GetPixel(3, 3), Native(0xFF0000));
    EXPECT_EQ(Pixel(3, 3), Native(0));
}

// The box's three opacity ranges and its border; the background is the screen colour.
TEST_F(SceneTest, BoxFillsBlendsAddsAndFrames) {
    struct Case {
        const char* what;
        int32_t background, color, alpha, borderWidth, borderColor;
        TPoint at;
        int32_t expected;
    };
    // The box covers 4 to 27 both ways, so a border of 4 takes 4 to 7 and the inside starts at 8;
    // a border of 12 from each side leaves no inside. A colour of -1 means no fill. Up to 255 the
    // alpha blends: 0xFF * 128 / 256 gives 0x7F. Above 256 the excess is the share added: 384 -
    // 256 = 128, half of 0x80 is 0x40, and 0x30 + 0x40 = 0x70, stopping at 0xFF. For 288 the share
    // is 32, so 0xFF adds 0x1F to 0x10.
    const Case cases[] = {
        {"plain", 0x000000, 0x0000FF, 255, 0, 0, {10, 10}, 0x0000FF},
        {"half red", 0x000000, 0x0000FF, 128, 0, 0, {10, 10}, 0x00007F},
        {"additive", 0x303030, 0x808080, 384, 0, 0, {10, 10}, 0x707070},
        {"additive saturates", 0xF0F0F0, 0x808080, 384, 0, 0, {10, 10}, 0xFFFFFF},
        {"frame only, edge", 0xFFFFFF, -1, 255, 4, 0, {4, 6}, 0x000000},
        {"frame only, inside", 0xFFFFFF, -1, 255, 4, 0, {8, 8}, 0xFFFFFF},
        {"frame and fill, inside", 0xFFFFFF, 0x00FF00, 255, 4, 0xFF0000, {8, 8}, 0x00FF00},
        {"frame and fill, edge", 0xFFFFFF, 0x00FF00, 255, 4, 0xFF0000, {7, 4}, 0xFF0000},
        {"wide frame covers all", 0xFFFFFF, 0x00FF00, 255, 12, 0xFF0000, {14, 14}, 0xFF0000},
        {"blended frame", 0x000000, -1, 128, 4, 0x0000FF, {4, 4}, 0x00007F},
        {"additive frame", 0x101010, -1, 288, 4, 0xFFFFFF, {4, 4}, 0x2F2F2F},
        {"alpha 0 draws nothing", 0x123456, 0xFFFFFF, 0, 0, 0, {10, 10}, 0x123456},
        {"alpha 512 draws nothing", 0x123456, 0xFFFFFF, 512, 0, 0, {10, 10}, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, so a box or a pixel from the case before can't pass for a
        // result, least of all in the two cases that draw nothing.
        scene = std::make_unique<TKavoBaseList>();
        scene->SetWidth(64);
        scene->SetHeight(48);
        scene->SetColor(c.background);
        TKavoBox& box = Box(4, 4, 24, 24, c.color, c.alpha);
        box.SetBorderWidth(c.borderWidth);
        box.SetBorderColor(c.borderColor);
        Frame();
        EXPECT_EQ(Pixel(c.at.x, c.at.y), Native(c.expected));
        EXPECT_EQ(Pixel(30, 30), Native(c.background)) << "outside the box";
    }
}

TEST_F(SceneTest, BoxChildrenDrawWhateverItsAlpha) {
    scene->SetColor(0);
    TKavoBox& parent = Box(0, 0, 32, 32, 0xFFFFFF, 0);
    TKavoBox& child = Box(0, 0, 8, 8, 0x0000FF);
    // The child leaves the screen for the box. An alpha of 0 stops the parent's own fill, but the
    // draw must still go down to its children.
    child.SetParent(&parent);
    Frame();
    EXPECT_EQ(Pixel(4, 4), Native(0x0000FF));
    EXPECT_EQ(Pixel(20, 20), Native(0));
}

TEST_F(SceneTest, BoxOrderFollowsPriorityAndDeletionRestoresTheBackground) {
    scene->SetColor(0);
    TKavoBox& low = Box(0, 0, 20, 20, 0x0000FF);
    TKavoBox& high = Box(10, 10, 20, 20, 0x00FF00);
    Frame();
    // The boxes overlap from 10 to 19 both ways, and (15, 15) lies in that square; at equal
    // priority the later one wins there.
    EXPECT_EQ(Pixel(15, 15), Native(0x00FF00)) << "created later, drawn on top";
    low.SetPriority(5);
    Frame();
    EXPECT_EQ(Pixel(15, 15), Native(0x0000FF));
    low.Delete();
    // This frame both frees the box and repairs the picture: the area is marked when the box goes
    // in the update, in time for the draw. (5, 5) belonged to low alone and falls back to the
    // screen colour.
    Frame();
    EXPECT_EQ(Pixel(5, 5), Native(0)) << "the freed box's area was redrawn";
    EXPECT_EQ(Pixel(15, 15), Native(0x00FF00));
    // The last frame cleared the lists, so any rectangle found now comes from this call.
    high.SetAlpha(300);
    EXPECT_GT(scene->ActiveBase()->DirtyRects().Count(), 0) << "a new alpha marks the box";
}

TEST_F(SceneTest, BoxSourceOtherThanAFilmOnlyStopsTheMotion) {
    TKavoBox& box = Box(0, 0, 8, 8, 0);
    box.SetSource("picture.png");
    EXPECT_EQ(box.GetSource(), "picture.png");
    // The source name is kept even though no motion comes of it, and the repeat flag can be set
    // without one.
    EXPECT_EQ(box.GetMotion(), nullptr);
    box.SetRepeat(true);
    EXPECT_TRUE(box.GetRepeat());
}

// The mouse step: enter, move and leave as the pointer crosses controls; wheel events once.
TEST_F(SceneTest, MouseEnterLeaveAndWheel) {
    TKavoBox& a = Box(0, 0, 20, 20, 0);
    TKavoBox& b = Box(30, 0, 20, 20, 0);
    for (TKavoBox* box : {&a, &b}) {
        box->SetOnMouseIn("in.ksb");
        box->SetOnMouseOut("out.ksb");
        box->SetOnMouseMove("move.ksb");
        box->SetOnWheelDown("wheel.ksb");
    }
    TKavoBase& screen = *scene->ActiveBase();
    // Setting the position queues nothing by itself; the next frame does the hit test and sends
    // the events.
    screen.SetMousePos({5, 5});
    Frame();
    EXPECT_EQ(screen.HoverObject(), &a);
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONMOUSEIN, PR_ONMOUSEMOVE}));
    scene->Events().Clear();
    screen.SetMousePos({35, 5});
    Frame();
    // The control left is told before the one entered, and the move goes to the new one. The
    // pointer went from a, columns 0 to 19, to b, columns 30 to 49.
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONMOUSEOUT, PR_ONMOUSEIN, PR_ONMOUSEMOVE}));
    EXPECT_EQ(scene->Events().GetItem(0)->sender, a.Serial());
    scene->Events().Clear();
    for (int i = 0; i < 2; ++i) {
        // The pending flag is what input sets; the frame turns it into WheelDown, which lasts
        // until the next one. Both frames see the wheel, yet the second finds its event still
        // waiting and adds no other.
        screen.WheelDownPending = true;
        Frame();
        EXPECT_TRUE(screen.WheelDown);
    }
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONWHEELDOWN})) << "not queued again while it waits";
    Frame();
    EXPECT_FALSE(screen.WheelDown) << "one frame only";
    // A hover object freed by others gets no leave event.
    scene->Events().Clear();
    // The pointer is over b at this time, so b is the hover object when it is freed. The scene has
    // to forget it, or the move to a would send a leave event from a freed control.
    b.Delete();
    Frame();
    screen.SetMousePos({5, 5});
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONMOUSEIN, PR_ONMOUSEMOVE}));
}

TEST_F(SceneTest, LeftCaptureHoldsTheMouseUntilRelease) {
    TKavoBox& a = Box(0, 0, 20, 20, 0);
    TKavoBox& b = Box(30, 0, 20, 20, 0);
    a.SetOnLBtnDown("down.ksb");
    a.SetOnLBtnUp("up.ksb");
    b.SetOnMouseIn("in.ksb");
    TKavoBase& screen = *scene->ActiveBase();
    screen.SetMousePos({5, 5});
    // The pending flag stands for the press and lasts for one frame; LeftHeld is the state of the
    // button and keeps the capture going.
    screen.LeftPressPending = true;
    screen.LeftHeld = true;
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONLBTNDOWN}));
    EXPECT_TRUE(screen.Capture & TKavoBase::kLeftCaptured);
    EXPECT_FALSE(screen.LeftClick) << "the press was taken";
    EXPECT_FALSE(screen.IsLeftPushed());
    scene->Events().Clear();
    // The pointer is now over b, which has an enter event to give, so the empty queue shows that
    // the capture holds it back.
    screen.SetMousePos({35, 5});
    Frame();
    EXPECT_TRUE(EventIds().empty()) << "no enter or leave while captured";
    // The release goes to a, which took the press, although the pointer is over b. That frame ends
    // the capture without a new hit test, so b gets its enter event one frame later.
    screen.LeftHeld = false;
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONLBTNUP}));
    EXPECT_EQ(screen.Capture, 0);
    scene->Events().Clear();
    Frame();
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONMOUSEIN})) << "hit-tested again";
}

TEST_F(SceneTest, RightClickClosesAPopupFirst) {
    TKavoBox& under = Box(0, 0, 40, 40, 0);
    under.SetOnRBtnDown("r.ksb");
    TCountingControl& popup = Control("popup");
    popup.closesOnRightClick = true;
    // Controls in this list are offered a right click before the hit test is used. The popup takes
    // it, and so the box under the pointer gets no event.
    scene->RightClickList().AddUnique(&popup);
    TKavoBase& screen = *scene->ActiveBase();
    screen.SetMousePos({5, 5});
    screen.RightPressPending = true;
    Frame();
    EXPECT_EQ(popup.closes, 1);
    EXPECT_TRUE(scene->Events().Count() == 0) << "the click was consumed";
    popup.SetIgnoreMouse(IM_ALL);
    screen.RightPressPending = true;
    Frame();
    EXPECT_EQ(popup.closes, 1) << "a popup that ignores the mouse is not offered the click";
    EXPECT_EQ(EventIds(), (std::vector<uint8_t>{PR_ONRBTNDOWN}));
    scene->RightClickList().Remove(&popup);
}

// A transition that records what the scene asks of it.
struct WipeLog {
    int made = 0;
    int steps = 0;
    int32_t type = 0;
    TCustomDIBX* start = nullptr;
};
// The factory is a plain function with no way to be handed the test's log, so it finds it here. It
// points at a local of the running test, which sets it back to nullptr when done.
WipeLog* wipeLog = nullptr;

class TFakeWipe : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    // The rectangle is a fixed pattern, so the test can recognise it when the scene reports it as
    // the transition's area.
    bool Step() override {
        DestRect = {1, 2, 3, 4};
        return ++wipeLog->steps, false;
    }
};

std::unique_ptr<TCustomWipe> MakeFakeWipe(uint8_t type, TCustomDIBX& dest, TCustomDIBX& start,
                                          TCustomDIBX& end) {
    // Counted before the type is looked at, so attempts that fail are in the log as well. Type 9
    // stands in for a construction that throws, and types above 38 for those without a transition.
    ++wipeLog->made;
    wipeLog->type = type;
    wipeLog->start = &start;
    if (type == 9) throw EKavoError("no room");
    if (type > 38) return nullptr;
    return std::make_unique<TFakeWipe>(dest, start, end);
}

TEST_F(SceneTest, TransitionsSwapScreensAndDriveTheWipe) {
    WipeLog log;
    wipeLog = &log;
    WipeFactory = MakeFakeWipe;
    scene->SetColor(0x0000FF);
    Frame();

    // Type 0 makes no transition: the screen given becomes the active one at once, and both are
    // marked for redrawing.
    EXPECT_EQ(scene->StartTransition(1, 0, 0, 0, true, false), nullptr);
    EXPECT_EQ(scene->GetActiveIndex(), 1);
    EXPECT_EQ(scene->Wipe(), nullptr);
    EXPECT_GT(scene->Base(0)->DirtyRects().Count(), 0);
    EXPECT_GT(scene->Base(1)->DirtyRects().Count(), 0);

    // The buffer is emptied first, so the screen colour found in it afterwards must have been
    // copied there from the scene's image when the transition started.
    scene->Base(1)->BackBuffer().Clear(0);
    TCustomWipe* wipe = scene->StartTransition(1, 5, 800, 0, true, true);
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(log.type, 5);
    EXPECT_EQ(log.start, &scene->Base(1)->BackBuffer());
    EXPECT_EQ(scene->Base(1)->BackBuffer().GetPixel(0, 0), Native(0x0000FF))
        << "starts from the picture shown";
    EXPECT_EQ(scene->GetTransitionDuration(), 800);
    EXPECT_TRUE(wipe->Reverse);
    EXPECT_EQ(scene->Base(1)->GetImage(), &scene->Base(1)->BackBuffer()) << "both screens draw into buffers";

    // With the fifth argument false and a wipe running, no new one is made: the factory count
    // stays at 1 and the elapsed time given, 300, is passed to the wipe already there.
    EXPECT_EQ(scene->StartTransition(1, 5, 800, 300, false, false), nullptr)
        << "a running wipe only moves on";
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(wipe->ElapsedTime, 300);
    scene->SetTransitionElapsed(400);
    EXPECT_EQ(wipe->ElapsedTime, 400);
    Frame();
    EXPECT_EQ(log.steps, 1);
    scene->Draw();
    EXPECT_EQ(scene->TransitionRect(), (TRect{1, 2, 3, 4}));

    // Type 0 also ends a running transition: the wipe is dropped, and the screen now active draws
    // into the scene's image again.
    scene->StartTransition(0, 0, 0, 0, true, false);
    EXPECT_EQ(scene->Wipe(), nullptr);
    EXPECT_EQ(scene->GetTransitionDuration(), 0);
    EXPECT_EQ(scene->Base(0)->GetImage(), scene->GetImage());
    // The factory is a global, so it is put back; left in place, a later test's transition would
    // write to a log that no longer exists.
    WipeFactory = nullptr;
    wipeLog = nullptr;
}

// The screens go by the transition object, not by the recorded type: a type no transition was made
// for, a kind that failed to be made, and a display change that freed the running one all leave the
// active screen drawing into the scene's image, where it is seen.
TEST_F(SceneTest, AScreenDrawsIntoItsBufferOnlyWhileATransitionExists) {
    WipeLog log;
    wipeLog = &log;
    WipeFactory = MakeFakeWipe;
    struct Case {
        const char* what;
        uint8_t type;
        bool displayChange;
    };
    for (const Case& c : {Case{"a type without a kind", 200, false}, Case{"a failed construction", 9, false},
                          Case{"a display change mid-transition", 5, true}}) {
        SCOPED_TRACE(c.what);
        // Puts each case back on screen 0 with no transition, whatever the one before left behind.
        scene->StartTransition(0, 0, 0, 0, true, false);
        // For type 9 the factory throws, and the scene has to catch it: nothing here does, and the
        // checks below expect to be reached.
        scene->StartTransition(1, c.type, 500, 0, true, false);
        if (c.displayChange) {
            // Makes sure there was a transition to lose; without it the check for none afterwards
            // would prove nothing.
            ASSERT_NE(scene->Wipe(), nullptr);
            scene->ReleaseSurfaces();
            scene->RecreateSurfaces();
        }
        EXPECT_EQ(scene->Wipe(), nullptr);
        // The recorded type outlives the transition, which is why it can't be used to tell whether
        // one is running.
        EXPECT_EQ(scene->TransitionType(), c.type);
        EXPECT_EQ(scene->GetTransitionDuration(), 0);
        EXPECT_EQ(scene->Base(1)->GetImage(), scene->GetImage());
    }
    WipeFactory = nullptr;
    wipeLog = nullptr;
}

TEST_F(SceneTest, ResetKeepsTheSizeAndEmptiesEverything) {
    TKavoBaseList big;
    big.SetWidth(640);
    big.SetHeight(480);
    auto& box = CreateComponent<TKavoBox>(big);
    box.SetParent(big.Base(0));
    // Deleted without a frame, so this box is still on the scrap list when the reset comes.
    CreateComponent<TKavoBox>(big).Delete();
    big.Events().AddEvent(box.Serial(), "x.ksb", PR_ONIDLE);
    const uint64_t oldScreen = big.Base(0)->Serial();
    big.SetActiveIndex(1);
    big.Reset();
    EXPECT_EQ(big.GetWidth(), 640);
    EXPECT_EQ(big.GetHeight(), 480);
    EXPECT_EQ(big.GetObjectCount(), 0);
    EXPECT_EQ(big.Events().Count(), 0);
    EXPECT_EQ(big.GetActiveIndex(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(big.Base(i)->GetWidth(), 640);
        EXPECT_EQ(big.Base(i)->GetHeight(), 480);
        EXPECT_EQ(big.Base(i)->GetChildCount(), 0);
        EXPECT_EQ(big.Base(i)->BackBuffer().GetWidth(), 640);
    }
    EXPECT_EQ(big.Base(0)->GetName(), kBase0);
    // The reset builds new screens under the old names. A reference stored by serial to the old
    // screen therefore finds nothing, while a lookup by name still works.
    EXPECT_NE(big.Base(0)->Serial(), oldScreen);
    big.Update();  // the old scrap list is gone: nothing is freed twice
}

// A scene 8 pixels high would lose its screens' size if the reset went through 8 x 8; a reset in the
// middle of a transition leaves the active screen drawing into the scene's image again.
TEST_F(SceneTest, ResetOfAnEightPixelSceneAndOfATransition) {
    TKavoBaseList small;
    small.SetWidth(16);
    small.SetHeight(8);
    // The reset has to undo both what the transition recorded and the buffer its screen was
    // drawing into, as the type and the image checked below show.
    small.StartTransition(0, 7, 500, 0, true, false);
    small.Reset();
    EXPECT_EQ(small.Base(0)->GetWidth(), 16);
    EXPECT_EQ(small.Base(0)->GetHeight(), 8);
    EXPECT_EQ(small.Base(1)->GetHeight(), 8);
    EXPECT_EQ(small.TransitionType(), 0);
    EXPECT_EQ(small.Base(0)->GetImage(), small.GetImage());
}

TEST_F(SceneTest, ReleaseAndRecreateSurfacesMarkTheScreens) {
    scene->ReleaseSurfaces();
    // Cleared between the two calls, so a mark found at the end could only come from recreating
    // the surfaces.
    scene->Base(0)->DirtyRects().Clear();
    scene->RecreateSurfaces();
    EXPECT_EQ(scene->GetImage()->GetWidth(), 64);
    EXPECT_EQ(scene->Base(0)->DirtyRects().Count(), 0) << "a private scene's screens are left alone";
}

}  // namespace
}  // namespace kavo
