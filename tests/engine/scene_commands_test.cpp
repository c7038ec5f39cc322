// The scene commands run by a script on the real scene: the flip through a transition with its move
// modes, snapshot and free-after; GetProp, SetProp and ObjDel; property motion; the cabinets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_mes.h"
#include "engine/commands_component.h"
#include "engine/commands_scene.h"
#include "files/stream_io.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
const std::string kOther = "\x01";

PropertyExprs BoxOn(const std::string& name, const std::string& parent, int32_t left, int32_t top,
                    int32_t width, int32_t height, int32_t color) {
    return {{PR_NAME, Value(Text(name))}, {PR_PARENT, Value(Text(parent))}, {PR_LEFT, Value(Int(left))},
            {PR_TOP, Value(Int(top))},    {PR_WIDTH, Value(Int(width))},    {PR_HEIGHT, Value(Int(height))},
            {PR_COLOR, Value(Int(color))}};
}

FlipRecord FlipOf(int32_t type, int32_t duration) {
    FlipRecord flip;
    flip.transitionType = Value(Int(type));
    flip.duration = Value(Int(duration));
    return flip;
}

class SceneCommandsTest : public SceneScriptTest {
protected:
    // A red box on the shown screen, a blue one on the other, then the flip and a long wait.
    void PlayFlip(FlipRecord flip) {
        PageWriter start;
        start.Component(CommandCode::BoxNew, BoxOn("old", "", 0, 0, 64, 48, 0x0000FF), RT)
            .Component(CommandCode::BoxNew, BoxOn("new", kOther, 0, 0, 64, 48, 0xFF0000), RT)
            .Flip(std::move(flip), RT)
            .Calc(Assign("done", Int(1)), RT)
            .Wait(None(), Value(Int(100000)));
        ClearDone();
        Play(start);
    }
    // A tick as the shell runs it, the clock advancing by the gap.
    void FrameWithGap(int32_t gap) { Frames(1, gap); }
    void ClearDone() {
        if (TParamCollectionItem* done = Find("done"))
            done->SetAsInt(0);
        else
            AddInt("done");
    }
    // Frames until the script has moved past the flip; the count of frames run.
    int FramesUntilDone(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (IntVar("done") == 1) return i;
        }
        return -1;
    }
    uint32_t Blend(int32_t fromColour, int32_t toColour, uint32_t opacity) const {
        const uint32_t f = Native(fromColour), t = Native(toColour);
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((((f >> shift) & 255) * (255 - opacity) + ((t >> shift) & 255) * opacity) >> 8) << shift;
        return out;
    }
};

// Frame 1 enters the flip (nothing moves yet), frame 2 starts its clock, and from then on each frame
// is 16 ms further: the fade shows the blend of its time, the whole screen is presented, and after
// 1000 ms only the new screen is seen.
TEST_F(SceneCommandsTest, AFlipFadesFromOneScreenToTheOther) {
    PlayFlip(FlipOf(WP_FADE, 1000));
    Frames(1);
    EXPECT_EQ(Pixel(5, 5), Native(0x0000FF)) << "elapsed 0: the old screen alone";
    EXPECT_EQ(Bases->GetActiveIndex(), 0);
    Frames(1 + 32);  // elapsed 512
    EXPECT_EQ(Pixel(5, 5), Blend(0x0000FF, 0xFF0000, 512 * 256 / 1000));
    display.copies.clear();
    Frames(1);
    ASSERT_FALSE(display.copies.empty());
    EXPECT_EQ(display.copies.back().source, (platform::TDisplayRect{0, 0, 64, 48})) << "the whole screen";
    EXPECT_EQ(FramesUntilDone(), 30);  // elapsed 1008
    EXPECT_EQ(Bases->GetActiveIndex(), 1);
    EXPECT_EQ(Bases->Wipe(), nullptr);
    Frames(1);
    EXPECT_EQ(Pixel(5, 5), Native(0xFF0000));
    EXPECT_EQ(Pixel(63, 47), Native(0xFF0000));
}

// Each kind of this family, flipped by a script over 1000 ms: at elapsed 512 the screen shows the frame
// the kind draws from the two pictures on its own (a picture of neither screen alone), and at the end
// only the new screen.
TEST_F(SceneCommandsTest, EachKindShowsItsFrameOnTheScreenSurface) {
    TCustomDIBX& screen = *manager->ScreenSurface();
    for (int32_t type : {WP_BLINDH, WP_BLINDV, WP_CURTAINH, WP_CURTAINV, WP_GRID, WP_GRIDH, WP_GRIDV, WP_DITHER,
                         WP_WHITE, WP_BLACK, WP_FLASH, WP_MOSAIC, WP_BLURWHITE, WP_BLURBLACK}) {
        SCOPED_TRACE(type);
        TDIBX from, to, dest;
        for (TDIBX* s : {&from, &to, &dest}) s->SetSize(screen.GetWidth(), screen.GetHeight(), screen.GetBitCount());
        from.Clear(static_cast<uint32_t>(from.ColorToPixel(0x0000FF)));
        to.Clear(static_cast<uint32_t>(to.ColorToPixel(0xFF0000)));
        std::unique_ptr<TCustomWipe> reference = CreateWipe(static_cast<uint8_t>(type), dest, from, to);
        ASSERT_NE(reference, nullptr);
        reference->TotalTime = 1000;
        reference->ElapsedTime = 512;
        reference->Prepare();
        reference->Step();

        PlayFlip(FlipOf(type, 1000));
        Frames(2 + 32);  // elapsed 512
        ASSERT_NE(Bases->Wipe(), nullptr);
        bool differs = false, allOld = true, allNew = true;
        for (int32_t y = 0; y < screen.GetHeight(); ++y)
            for (int32_t x = 0; x < screen.GetWidth(); ++x) {
                const uint32_t shown = Pixel(x, y);
                differs |= shown != (dest.GetPixel(x, y) & 0xFFFFFF);
                allOld &= shown == Native(0x0000FF);
                allNew &= shown == Native(0xFF0000);
            }
        EXPECT_FALSE(differs);
        EXPECT_FALSE(allOld || allNew) << "a frame between the two pictures";
        EXPECT_GT(FramesUntilDone(), 0);
        Frames(1);
        EXPECT_EQ(Pixel(5, 5), Native(0xFF0000));
        EXPECT_EQ(Pixel(63, 47), Native(0xFF0000));
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

// Types outside the table and types without a kind swap at once; the new screen is drawn where it is
// seen (it does not freeze behind a buffer).
TEST_F(SceneCommandsTest, AFlipWithoutATransitionSwapsAtOnce) {
    for (int32_t type : {0, 39, 200}) {
        SCOPED_TRACE(type);
        PlayFlip(FlipOf(type, 1000));
        EXPECT_LE(FramesUntilDone(), 3);
        Frames(1);
        EXPECT_EQ(Bases->GetActiveIndex(), 1);
        EXPECT_EQ(Pixel(5, 5), Native(0xFF0000));
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

// A display change frees the running transition; the flip then ends at its next step.
TEST_F(SceneCommandsTest, ADisplayChangeMidFlipEndsTheTransition) {
    PlayFlip(FlipOf(WP_FADE, 1000));
    Frames(10);
    ASSERT_NE(Bases->Wipe(), nullptr);
    Bases->ReleaseSurfaces();
    Bases->RecreateSurfaces();
    EXPECT_LE(FramesUntilDone(), 2);
    Frames(1);
    EXPECT_EQ(Pixel(5, 5), Native(0xFF0000));
}

// Move mode 1 moves the children named by the list's lines to the other screen, mode 0 the others; the
// snapshot hides the move until the flip ends, and free-after deletes what stayed on the old front.
TEST_F(SceneCommandsTest, MoveModesSnapshotAndFreeAfter) {
    struct Case {
        int32_t mode;
        int32_t duration;
        bool freeAfter;
        bool aMoves, cMoves;
    };
    for (const Case& c : {Case{1, 100, false, true, false}, Case{0, 100, true, false, true},
                          Case{1, 0, false, true, false}, Case{7, 100, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " duration " << c.duration);
        PageWriter start;
        FlipRecord flip = FlipOf(WP_FADE, c.duration);
        flip.moveMode = Value(Int(c.mode));
        flip.names = {Value(Text("a\r\nb")), None()};
        flip.freeAfter = Value(Flag(c.freeAfter));
        start.Component(CommandCode::BoxNew, BoxOn("a", "", 0, 0, 8, 8, 0x0000FF), RT)
            .Component(CommandCode::BoxNew, BoxOn("b", "", 8, 0, 8, 8, 0x00FF00), RT)
            .Component(CommandCode::BoxNew, BoxOn("c", "", 16, 0, 8, 8, 0xFF0000), RT)
            .Flip(std::move(flip), RT)
            .Calc(Assign("done", Int(1)), RT)
            .Wait(None(), Value(Int(100000)));
        ClearDone();
        Play(start);
        Frames(1);
        TKavoBase* front = Bases->Base(0);
        TKavoBase* back = Bases->Base(1);
        auto on = [&](const std::string& name) -> TKavoBase* {
            TKavoControl* box = Bases->FindControl(name);
            EXPECT_NE(box, nullptr) << name;
            return box ? dynamic_cast<TKavoBase*>(box->GetParent()) : nullptr;
        };
        EXPECT_EQ(on("a"), c.aMoves ? back : front);
        EXPECT_EQ(on("b"), c.aMoves ? back : front);
        EXPECT_EQ(on("c"), c.cMoves ? back : front);
        if (c.duration > 0) {
            ASSERT_NE(Bases->FindControl(std::string(kSnapshotName)), nullptr);
            EXPECT_EQ(Pixel(2, 2), Native(0x0000FF)) << "the snapshot still shows the moved box";
        } else {
            EXPECT_EQ(Bases->FindControl(std::string(kSnapshotName)), nullptr);
            EXPECT_EQ(IntVar("done"), 1) << "no transition: the swap happens at the first execution";
        }
        if (c.duration > 0) {
            EXPECT_GT(FramesUntilDone(), 5);
        }
        Frames(1);
        EXPECT_EQ(Bases->GetActiveIndex(), 1);
        EXPECT_EQ(Bases->FindControl(std::string(kSnapshotName)), nullptr);
        if (c.freeAfter) {
            EXPECT_EQ(Bases->FindControl("c") != nullptr, c.cMoves);
            EXPECT_EQ(Bases->FindControl("a") != nullptr, c.aMoves);
        }
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

// GetProp copies a property into an existing variable (an empty name reads the active screen), SetProp
// writes one (a box moves), ObjDel takes a box off the screen; a missing id is an error the script
// passes over.
TEST_F(SceneCommandsTest, PropertiesAreReadWrittenAndComponentsDeleted) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxOn("box", "", 0, 0, 10, 10, 0x0000FF), RT)
        .Component(CommandCode::BoxNew, BoxOn("gone", "", 30, 30, 10, 10, 0x00FF00), RT)
        .GetProp(Value(Text("box")), Value(Int(PR_WIDTH)), "width", RT)
        .GetProp(Value(Text("")), Value(Int(PR_HEIGHT)), "screen", RT)
        .GetProp(Value(Text("nobody")), Value(Int(PR_WIDTH)), "missing", RT)
        .GetProp(Value(Text("box")), None(), "bad", RT)
        .SetProp(Value(Text("box")), Value(Int(PR_LEFT)), Value(Int(20)), RT)
        .SetProp(Value(Text("box")), Value(Int(256 + PR_TOP)), Value(Int(5)), RT)
        .SetProp(Value(Text("box")), Value(Int(PR_WIDTH)), None(), RT)
        .ObjDel(Value(Text("gone")), RT)
        .ObjDel(Value(Text(kOther)), RT)
        .Calc(Assign("done", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    for (const char* name : {"width", "screen", "missing", "bad", "done"})
        AddInt(name, -1);
    Play(start);
    Frames(2);
    EXPECT_EQ(IntVar("width"), 10);
    EXPECT_EQ(IntVar("screen"), 48);
    EXPECT_EQ(IntVar("missing"), -1);
    EXPECT_EQ(IntVar("bad"), -1);
    EXPECT_EQ(IntVar("done"), 1) << "the script went on after the error";
    TKavoBox* box = BoxNamed("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLeft(), 20);
    EXPECT_EQ(box->GetTop(), 5) << "the id's low byte";
    EXPECT_EQ(box->GetWidth(), 10) << "no value, no write";
    EXPECT_EQ(Pixel(25, 7), Native(0x0000FF));
    EXPECT_EQ(Pixel(2, 2), Native(0));
    EXPECT_EQ(Bases->FindComponent("gone"), nullptr);
    EXPECT_EQ(Pixel(35, 35), Native(0));
    EXPECT_NE(Bases->Base(1), nullptr) << "a screen is never deleted";
    EXPECT_EQ(Bases->GetObjectCount(), 1);
}

TEST_F(SceneCommandsTest, SetPropGivesAMessageBoxItsText) {
    PageWriter start;
    start
        .Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("mes"))}, {PR_WIDTH, Value(Int(60))}, {PR_HEIGHT, Value(Int(20))}},
                   RT)
        .SetProp(Value(Text("mes")), Value(Int(PR_TEXT)), Value(Text("hello")), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(60);
    auto* mes = dynamic_cast<TKavoMes*>(Bases->FindComponent("mes"));
    ASSERT_NE(mes, nullptr);
    EXPECT_EQ(mes->GetText(), "hello") << "revealed";
}

// The running state kept while an event interrupts the flip: the two flags.
TEST_F(SceneCommandsTest, AFlipKeepsItsFlagsInItsStateBlob) {
    FlipRecord flip = FlipOf(WP_FADE, 1000);
    flip.freeAfter = True();
    flip.blocksEvents = True();
    PlayFlip(std::move(flip));
    Frames(1);
    auto* command = dynamic_cast<TComFlip*>(project->CallMan()->CurrentPage()->GetCommand(2));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->BlocksEvents());
    EXPECT_TRUE(command->YieldsControl());
    std::unique_ptr<TQrMemoryStream> state;
    command->SaveState(state);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetSize(), 9);
    TQrMemoryStream cleared;
    TCommand::WriteStateHeader(cleared);
    WriteStreamByte(cleared, 0);
    WriteStreamByte(cleared, 0);
    cleared.SetPosition(0);
    command->LoadState(cleared);
    EXPECT_FALSE(command->BlocksEvents());
    state->SetPosition(0);
    command->LoadState(*state);
    EXPECT_TRUE(command->BlocksEvents());
}

// PropMotion from 0 to 100 over 1000 ms, frames at elapsed 0, 250, 500 and 999: the box stands at 0,
// 25, 50 and 100 (999 >= 1000 - 1 ends the motion, which is then freed). A slow start writes 7 at a
// quarter of the time (7.67 truncated for an integer property).
TEST_F(SceneCommandsTest, PropMotionMovesABoxOverTicks) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> lefts;
    };
    for (const Case& c : {Case{0, {0, 25, 50, 100}}, Case{1, {0, 7, 29, 100}}, Case{2, {0, 38, 70, 100}}}) {
        SCOPED_TRACE(c.mode);
        PageWriter start;
        start.Component(CommandCode::BoxNew, BoxOn("box", "", 0, 0, 4, 4, 0x0000FF), RT)
            .PropMotion(Value(Text("mover")), Value(Text("box")), Value(Int(PR_LEFT)), Value(Real(100)),
                        Value(Int(1000)), Value(Int(c.mode)), None(), RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
        std::vector<int32_t> lefts;
        for (int32_t gap : {250, 250, 499, 16}) {
            FrameWithGap(gap);
            lefts.push_back(BoxNamed("box")->GetLeft());
        }
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(Bases->FindComponent("mover"), nullptr) << "freed after its last value";
        Bases->Reset();
    }
}

// The motion ends, without a further write, when its target goes, when its property id is not one, when
// the property refuses a value; a duration near 2^31 still ends; a paused motion waits.
TEST_F(SceneCommandsTest, PropMotionEndsWhenItCannotGoOn) {
    struct Case {
        const char* what;
        int32_t id;
        double to;
        int32_t duration;
        int32_t gap;
        bool deleteTarget, paused;
        int framesAlive;  // frames after which the motion is gone
        int32_t left;     // the box's Left at the end
    };
    const Case cases[] = {
        {"target deleted", PR_LEFT, 100, 1000, 250, true, false, 3, 0},
        {"no such property", 200, 100, 1000, 250, false, false, 1, 0},
        {"a value the property refuses", PR_LEFT, 1e20, 1000, 250, false, false, 2, 0},
        {"a duration near 2^31", PR_LEFT, 100, INT32_MAX, INT32_MAX / 2 + 1, false, false, 3, 100},
        {"paused", PR_LEFT, 100, 10, 250, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageWriter start;
        start.Component(CommandCode::BoxNew, BoxOn("box", "", 0, 0, 4, 4, 0x0000FF), RT)
            .PropMotion(Value(Text("mover")), Value(Text("box")), Value(Int(c.id)), Value(Real(c.to)),
                        Value(Int(c.duration)), None(), Value(Flag(c.paused)), RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
        int gone = -1;
        for (int frame = 1; frame <= 5; ++frame) {
            FrameWithGap(c.gap);
            if (frame == 1 && c.deleteTarget) BoxNamed("box")->Delete();
            if (gone < 0 && Bases->FindComponent("mover") == nullptr) gone = frame;
        }
        EXPECT_EQ(gone, c.framesAlive);
        if (TKavoBox* box = BoxNamed("box")) {
            EXPECT_EQ(box->GetLeft(), c.left);
        }
        Bases->Reset();
    }
}

// A missing property id is an error after the motion was made: it stays, with no property, and goes at
// its first update.
TEST_F(SceneCommandsTest, PropMotionWithoutAPropertyId) {
    PageWriter start;
    start
        .PropMotion(Value(Text("mover")), Value(Text("")), None(), Value(Real(1)), Value(Int(10)), None(),
                    None(), RT)
        .Calc(Assign("done", Int(1)), RT)
        .Wait(None(), Value(Int(100000)));
    ClearDone();
    Play(start);
    Frames(1);
    EXPECT_EQ(IntVar("done"), 1);
    EXPECT_EQ(Bases->FindComponent("mover"), nullptr);
}

// SaveCabinet parks the children of the inactive screen that its list names (all of them with invert and
// no list) in a cabinet, made on screen 0 when none has the name; LoadCabinet brings them back; a cabinet
// left empty goes. Parked controls are neither drawn nor updated.
TEST_F(SceneCommandsTest, CabinetsParkAndReturnControls) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxOn("a", kOther, 0, 0, 4, 4, 0x0000FF), RT)
        .Component(CommandCode::BoxNew, BoxOn("b", kOther, 4, 0, 4, 4, 0x00FF00), RT)
        .Component(CommandCode::BoxNew, BoxOn("c", kOther, 8, 0, 4, 4, 0xFF0000), RT)
        .Cabinet(CommandCode::SaveCabinet, {{PR_NAME, Value(Text("shelf"))}}, None(),
                 {Value(Text("a")), Value(Text("c")), None()}, RT)
        .Cabinet(CommandCode::SaveCabinet, {{PR_NAME, Value(Text("empty"))}}, None(), {Value(Text("zz"))}, RT)
        .Cabinet(CommandCode::SaveCabinet, {}, True(), {}, RT)
        .Calc(Assign("done", Int(1)), RT)
        .Wait(None(), Value(Int(100000)))
        .Cabinet(CommandCode::LoadCabinet, {{PR_NAME, Value(Text("shelf"))}}, True(), {Value(Text("a"))}, RT)
        .Wait(None(), Value(Int(100000)));
    ClearDone();
    Play(start);
    Frames(1);
    TKavoControl* shelf = Bases->FindControl("shelf");
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->GetCompoType(), LT_CABINET);
    EXPECT_EQ(shelf->GetParent(), Bases->Base(0));
    EXPECT_FALSE(shelf->GetVisible());
    EXPECT_EQ(Bases->FindControl("a")->GetParent(), shelf);
    EXPECT_EQ(Bases->FindControl("c")->GetParent(), shelf);
    EXPECT_TRUE(Bases->FindControl("a")->IsInCabinet());
    EXPECT_EQ(Bases->FindComponent("empty"), nullptr) << "a new cabinet that got nothing goes at once";
    // The unnamed cabinet with invert took b, the only child left.
    TKavoControl* b = Bases->FindControl("b");
    ASSERT_NE(b->GetParent(), Bases->Base(1));
    EXPECT_EQ(b->GetParent()->GetCompoType(), LT_CABINET);
    const int objects = Bases->GetObjectCount();

    // The loading page part: everything but a comes back to the inactive screen; the shelf keeps a.
    TComCabinetLoad* load = nullptr;
    TPage* page = project->CallMan()->CurrentPage();
    for (int i = 0; i < page->CommandCount(); ++i)
        if ((load = dynamic_cast<TComCabinetLoad*>(page->GetCommand(i)))) break;
    ASSERT_NE(load, nullptr);
    TPage* same = page;
    int32_t pc = 0;
    load->Execute(*project->CallMan(), same, pc);
    EXPECT_EQ(Bases->FindControl("c")->GetParent(), Bases->Base(1));
    EXPECT_EQ(Bases->FindControl("a")->GetParent(), shelf);
    EXPECT_EQ(Bases->GetObjectCount(), objects);
    load->Invert().Clear();
    load->Execute(*project->CallMan(), same, pc);
    EXPECT_EQ(Bases->FindControl("a")->GetParent(), Bases->Base(1));
    Frames(1);
    EXPECT_EQ(Bases->FindComponent("shelf"), nullptr) << "emptied, then deleted";
}

// With screen 1 on display, screen 0 is the inactive one that SaveCabinet scans, and a new cabinet is
// put there: it never moves into itself.
TEST_F(SceneCommandsTest, ACabinetOnTheScannedScreenStaysOut) {
    PageWriter start;
    start
        .Component(CommandCode::BoxNew,
                   BoxOn("a",
                         "\x01"
                         "BASE0",
                         0, 0, 4, 4, 0x0000FF),
                   RT)
        .Cabinet(CommandCode::SaveCabinet, {{PR_NAME, Value(Text("shelf"))}}, True(), {}, RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Bases->SetActiveIndex(1);
    Frames(1);
    TKavoControl* shelf = Bases->FindControl("shelf");
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->GetParent(), Bases->Base(0));
    EXPECT_EQ(Bases->FindControl("a")->GetParent(), shelf);
}

// A flip with free-after deletes what stayed on the old front but spares its cabinets; a full PCReset in
// the middle of a flip completes it at once and deletes the cabinets too.
TEST_F(SceneCommandsTest, CabinetsOutliveAFlipButNotAFullResetDuringOne) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        PageWriter start;
        FlipRecord flip = FlipOf(WP_FADE, 200);
        flip.freeAfter = True();
        start.Component(CommandCode::BoxNew, BoxOn("parked", kOther, 0, 0, 4, 4, 0x0000FF), RT)
            .Component(CommandCode::BoxNew, BoxOn("front", "", 0, 0, 4, 4, 0x00FF00), RT)
            .Cabinet(CommandCode::SaveCabinet, {{PR_NAME, Value(Text("shelf"))}}, None(),
                     {Value(Text("parked"))}, RT)
            .Flip(std::move(flip), RT)
            .Calc(Assign("done", Int(1)), RT)
            .Wait(None(), Value(Int(100000)));
        PageWriter handler;
        handler.PCReset("start.ksb", 5, true, RT);
        WritePage("reset.ksb", handler);
        ClearDone();
        Play(start);
        Frames(3);
        ASSERT_NE(Bases->FindControl("shelf"), nullptr);
        if (reset) {
            // An event handler resets the script in the middle of the flip.
            Bases->Events().AddEvent(Bases->Base(0)->Serial(), "reset.ksb", PR_ONIDLE);
            Frames(2);
            EXPECT_EQ(Bases->GetActiveIndex(), 1) << "the flip completed at once";
            EXPECT_EQ(Bases->FindControl("shelf"), nullptr);
            EXPECT_EQ(Bases->FindControl("parked"), nullptr);
        } else {
            EXPECT_GT(FramesUntilDone(), 5);
            Frames(1);
            EXPECT_NE(Bases->FindControl("shelf"), nullptr);
            EXPECT_NE(Bases->FindControl("parked"), nullptr);
        }
        EXPECT_EQ(Bases->FindControl("front"), nullptr);
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

}  // namespace
}  // namespace kavo::test
