// Scripts that make boxes, run through the project and the interpreter against the real scene and a
// screen manager over a fake display; the screen surface is read after a few ticks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "engine/commands_component.h"
#include "graphics/custom_dibx.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

// Builds the statement that adds 1 to the named integer variable, which must have been declared
// with AddInt beforehand.
Expr Inc(const std::string& name) {
    return Assign(name, ocPlus, Var(name), Int(1));
}

// A box of the given place, size and colour, with more properties after it.
PropertyExprs BoxAt(const std::string& name, int32_t left, int32_t top, int32_t width, int32_t height,
                    int32_t color, PropertyExprs more = {}) {
    PropertyExprs properties{{PR_NAME, Value(Text(name))},  {PR_PARENT, Value(Text(""))},
                             {PR_LEFT, Value(Int(left))},   {PR_TOP, Value(Int(top))},
                             {PR_WIDTH, Value(Int(width))}, {PR_HEIGHT, Value(Int(height))},
                             {PR_COLOR, Value(Int(color))}};
    // Extra properties go to the end, so one may repeat a property already in the list, and the
    // later one wins. The box "kept" below carries PR_PARENT first as the empty text and then as
    // "holder", and ends up inside holder.
    properties.insert(properties.end(), more.begin(), more.end());
    return properties;
}

// Four boxes side by side, each tried at a pixel well inside it. The long wait at the end of the
// page keeps the script from finishing while the frames run.
TEST_F(SceneScriptTest, ScriptDrawsBoxesOnTheScreenSurface) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("plain", 2, 2, 10, 10, 0x0000FF), RT)
        .Component(CommandCode::BoxNew, BoxAt("half", 14, 2, 10, 10, 0x0000FF, {{PR_ALPHA, Value(Int(128))}}),
                   RT)
        .Component(CommandCode::BoxNew,
                   BoxAt("added", 26, 2, 10, 10, 0x808080, {{PR_ALPHA, Value(Int(384))}}), RT)
        .Component(CommandCode::BoxNew,
                   BoxAt("framed", 38, 2, 12, 12, -1,
                         {{PR_BORDERWIDTH, Value(Int(3))}, {PR_BORDERCOLOR, Value(Int(0x00FF00))}}),
                   RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(2);
    EXPECT_EQ(Pixel(5, 5), Native(0x0000FF));
    // Alpha 128 over the black screen gives 255 * 128 / 256, cut to 127, which is 0x7F in the
    // box's single lit channel.
    EXPECT_EQ(Pixel(17, 5), Native(0x00007F));
    // With alpha 384, half of each 0x80 channel reaches the black screen, which gives 0x40.
    EXPECT_EQ(Pixel(29, 5), Native(0x404040));
    // The frame starts at (38, 2) with a border 3 wide. This pixel lies one in from the corner, on
    // the border, while (44, 8) lies six in, past it. Colour -1 leaves the inside unfilled.
    EXPECT_EQ(Pixel(39, 3), Native(0x00FF00));
    EXPECT_EQ(Pixel(44, 8), Native(0)) << "no fill inside the frame";
    EXPECT_EQ(Pixel(60, 40), Native(0)) << "the screen's own colour";
    EXPECT_FALSE(display.copies.empty()) << "the dirty rectangles were presented";
}

// The boxes cover 0 to 19 and 10 to 29 both ways, so (15, 15) belongs to both and (5, 5) to "top"
// alone. Creation order and priority disagree on purpose: "under" is made later but has the lower
// priority.
TEST_F(SceneScriptTest, PriorityOrdersOverlappingBoxesAndDeletionRedraws) {
    PageWriter start;
    start
        .Component(CommandCode::BoxNew, BoxAt("top", 0, 0, 20, 20, 0x0000FF, {{PR_PRIORITY, Value(Int(10))}}),
                   RT)
        .Component(CommandCode::BoxNew,
                   BoxAt("under", 10, 10, 20, 20, 0x00FF00, {{PR_PRIORITY, Value(Int(1))}}), RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(2);
    EXPECT_EQ(Pixel(15, 15), Native(0x0000FF)) << "the higher priority is drawn above the later box";
    BoxNamed("top")->Delete();
    Frames(1);
    // A single frame after the deletion must repaint the freed area: the lower box shows where the
    // two overlapped, and the screen's own colour where only the deleted one stood.
    EXPECT_EQ(Pixel(15, 15), Native(0x00FF00));
    EXPECT_EQ(Pixel(5, 5), Native(0));
    EXPECT_EQ(BoxNamed("top"), nullptr);
}

// Covers a property missing from the command altogether, as opposed to one carried without a
// value, which the next test covers. The border colour tells them apart: 0 here, -1 there.
TEST_F(SceneScriptTest, PropertiesTheCommandDoesNotCarryKeepTheComponentsDefaults) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, {{PR_NAME, Value(Text("bare"))}}, RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(1);
    TKavoBox* box = BoxNamed("bare");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetBorderColor(), 0) << "the creation default -1 is not applied";
    EXPECT_EQ(box->GetAlpha(), 255);
    EXPECT_EQ(box->GetParent(), nullptr) << "no PR_PARENT: the box keeps having no parent";
    // Without a parent the box belongs to no screen, so it is not shown although it exists and can
    // be found by name.
    EXPECT_FALSE(box->IsShowing());
}

// The name's default is the empty text: a carried name without value leaves the component nameless
// (its default name "objectN" goes), and a second nameless box takes the empty name from the first, which is
// renamed like any older holder.
TEST_F(SceneScriptTest, AnExpressionWithoutValueTakesTheCreationDefault) {
    // None() puts the property in the command but gives it no value to evaluate.
    const PropertyExprs valueless{{PR_NAME, None()},  {PR_PARENT, None()}, {PR_ALPHA, None()},
                                  {PR_BORDERCOLOR, None()}, {PR_VISIBLE, None()}, {PR_COLOR, None()}};
    PageWriter start;
    start.Component(CommandCode::BoxNew, valueless, RT)
        .Component(CommandCode::BoxNew, valueless, RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(1);
    EXPECT_EQ(Bases->FindComponent("object0"), nullptr);
    ASSERT_EQ(Bases->GetObjectCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* box = dynamic_cast<TKavoBox*>(Bases->GetObjectAt(i));
        ASSERT_NE(box, nullptr);
        // The older box gets the suffix "_2" on its empty name, just as "twin" becomes "twin_2" in
        // the test below. Both boxes stay alive, only the name changes hands.
        EXPECT_EQ(box->GetName(), i == 0 ? "_2" : "") << i;
        EXPECT_FALSE(box->IsScrapped()) << i;
        EXPECT_EQ(box->GetParent(), Bases->ActiveBase()) << "a parent without value: the active screen";
        EXPECT_EQ(box->GetAlpha(), 255);
        EXPECT_EQ(box->GetBorderColor(), -1);
        EXPECT_EQ(box->GetColor(), -1);
        EXPECT_TRUE(box->GetVisible());
    }
}

// The page runs in two parts with a wait of 40 between them, so that the test can delete "gone"
// after the first part and before "orphan" asks for it as parent.
TEST_F(SceneScriptTest, ParentsByNameAndTheActiveScreenOtherwise) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("holder", 10, 10, 30, 30, 0x0000FF), RT)
        .Component(CommandCode::BoxNew,
                   BoxAt("kept", 0, 0, 4, 4, 0x00FF00, {{PR_PARENT, Value(Text("holder"))}}), RT)
        .Component(CommandCode::BoxNew, BoxAt("gone", 0, 0, 4, 4, 0x00FF00), RT)
        .Wait(None(), Value(Int(40)))
        .Component(CommandCode::BoxNew,
                   BoxAt("orphan", 0, 0, 4, 4, 0xFFFFFF, {{PR_PARENT, Value(Text("gone"))}}), RT)
        .Component(CommandCode::BoxNew, BoxAt("twin", 50, 0, 4, 4, 0xFF0000), RT)
        .Component(CommandCode::BoxNew, BoxAt("twin", 50, 10, 4, 4, 0xFF0000), RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(1);
    TKavoBox* holder = BoxNamed("holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(BoxNamed("kept")->GetParent(), holder);
    // The child's place (0, 0) counts from its parent at (10, 10), so it covers 10 to 13 on the
    // screen and its green lies over the holder's red.
    EXPECT_EQ(Pixel(11, 11), Native(0x00FF00)) << "placed inside its parent";
    BoxNamed("gone")->Delete();
    Frames(6);
    ASSERT_NE(BoxNamed("orphan"), nullptr);
    EXPECT_EQ(BoxNamed("orphan")->GetParent(), Bases->ActiveBase())
        << "a deleted parent's name finds nothing";
    // The two twins differ only in their top, 0 for the first and 10 for the second, which shows
    // which box holds which name.
    EXPECT_EQ(BoxNamed("twin")->GetTop(), 10) << "the later box takes the name";
    ASSERT_NE(BoxNamed("twin_2"), nullptr);
    EXPECT_EQ(BoxNamed("twin_2")->GetTop(), 0);
}

TEST_F(SceneScriptTest, IdleEventsRunTheirHandlerPage) {
    AddInt("n");
    PageWriter handler;
    handler.Calc(Inc("n"));
    WritePage("idle.ksb", handler);
    PageWriter start;
    start
        .Component(CommandCode::BoxNew,
                   BoxAt("ticker", 0, 0, 4, 4, 0, {{PR_ONIDLE, Value(Text("idle.ksb"))}}), RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(6);
    // The bounds allow for frames spent on starting the page, but not for more than one idle run
    // per frame: six frames give six runs at most.
    EXPECT_GE(IntVar("n"), 3);
    EXPECT_LE(IntVar("n"), 6);
    BoxNamed("ticker")->Delete();
    // Two frames pass before the count is taken, so that a handler already queued at the deletion
    // can still run without upsetting the comparison.
    Frames(2);
    const int32_t after = IntVar("n");
    Frames(3);
    EXPECT_EQ(IntVar("n"), after) << "a freed box queues nothing";
}

// The wait before the reset lets the first frame show the box. Otherwise the black pixel at the
// end could also mean that the box had not been drawn at all.
TEST_F(SceneScriptTest, ResetCommandClearsTheScene) {
    PageWriter start;
    start.Component(CommandCode::BoxNew, BoxAt("a", 0, 0, 20, 20, 0x0000FF), RT)
        .Wait(None(), Value(Int(40)))
        .Reset("after.ksb", 0);
    PageWriter after;
    after.Wait(None(), Value(Int(10000)));
    WritePage("after.ksb", after);
    Play(start);
    Frames(1);
    EXPECT_EQ(Pixel(5, 5), Native(0x0000FF));
    Frames(5);
    EXPECT_EQ(Bases->GetObjectCount(), 0);
    // The scene comes back empty but keeps its size, and the first screen has that size too.
    EXPECT_EQ(Bases->GetWidth(), 64);
    EXPECT_EQ(Bases->Base(0)->GetWidth(), 64);
    EXPECT_EQ(Pixel(5, 5), Native(0)) << "the new screens were drawn whole";
}

// An image placed by a script shows its picture at once: before it is placed it takes the picture's size.
TEST_F(SceneScriptTest, ImageCommandShowsItsPictureAndTakesTheDelayExpression) {
    VeskFrameSpec frame;
    frame.width = 4;
    frame.height = 4;
    VeskLayerSpec layer;
    // 24-bit file pixels are 0x00RRGGBB.
    layer.pixels = PackPixels(4, 4, 24, [](int32_t, int32_t) { return 0x00FF00u; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    dir.Write("pic.vsk", WriteVesk(file));
    PageWriter start;
    start
        .Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("pic"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("pic.vsk"))},
                    {PR_LEFT, Value(Int(8))},
                    {PR_TOP, Value(Int(8))},
                    {PR_DELAY, Value(ocPlus, Int(200), Int(300))}},
                   RT)
        .Jump("second.ksb", 0);
    PageWriter second;
    second.Component(CommandCode::ImgNew, {{PR_NAME, Value(Text("plain"))}}, RT)
        .Wait(None(), Value(Int(10000)));
    WritePage("second.ksb", second);
    Play(start);
    Frames(2);
    auto* pic = dynamic_cast<TKavoImages*>(Bases->FindComponent("pic"));
    ASSERT_NE(pic, nullptr);
    // The command gives no width or height, so 4 can only come from the picture. Placed at 8, it
    // covers pixels 8 to 11, and (12, 12) is the first one outside.
    EXPECT_EQ(pic->GetWidth(), 4);
    EXPECT_EQ(Pixel(9, 9), Native(0x00FF00));
    EXPECT_EQ(Pixel(12, 12), Native(0)) << "the picture is 4 pixels wide";
    EXPECT_GT(pic->DelayExpression().OperationCount(), 0) << "a copy of the command's PR_DELAY";
    auto* plain = dynamic_cast<TKavoImages*>(Bases->FindComponent("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->DelayExpression().OperationCount(), 0) << "a page without PR_DELAY leaves it empty";
}

// The caption names the empty parent and lands on the active screen. The message box carries no
// parent and is checked only for its type and width.
TEST_F(SceneScriptTest, CaptionAndMessageBoxCommandsMakeTheirComponents) {
    PageWriter start;
    start
        .Component(
            CommandCode::Caption,
            {{PR_NAME, Value(Text("title"))}, {PR_PARENT, Value(Text(""))}, {PR_TEXT, Value(Text("abc"))}},
            RT)
        .Component(CommandCode::MesNew,
                   {{PR_NAME, Value(Text("box"))}, {PR_WIDTH, Value(Int(40))}, {PR_HEIGHT, Value(Int(20))}},
                   RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);
    Frames(1);
    auto* label = dynamic_cast<TKavoLabel*>(Bases->FindComponent("title"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "abc");
    EXPECT_EQ(label->GetParent(), Bases->ActiveBase());
    TKavoObject* mes = Bases->FindComponent("box");
    ASSERT_NE(mes, nullptr);
    EXPECT_EQ(mes->GetCompoType(), LT_MES);
    EXPECT_EQ(mes->GetWidth(), 40);
}

}  // namespace
}  // namespace kavo::test
