// Scripts whose expressions are compiled from text at run time, played on the real scene: a variable named
// in a message box's text, a called page's result stored into an element, a text that outgrows its limit.
#include <gtest/gtest.h>

#include <string>

#include "engine/call_manager.h"
#include "engine/project.h"
#include "graphics/custom_dibx.h"
#include "script/param_value.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
const Base InLoop = Base().Indent(1).RunThrough();

// Both boxes share every property except name, left edge and text. At 30 pixels wide and placed at
// 0 and 32, each stays inside its own 32-pixel column, so the two can be compared pixel by pixel.
PropertyExprs MessageBox(const std::string& name, int32_t left, const std::string& text) {
    return {{PR_NAME, Value(Text(name))},    {PR_PARENT, Value(Text(""))},
            {PR_LEFT, Value(Int(left))},     {PR_TOP, Value(Int(8))},
            {PR_WIDTH, Value(Int(30))},      {PR_HEIGHT, Value(Int(24))},
            {PR_FONTHEIGHT, Value(Int(12))}, {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
            {PR_TEXTDELAY, Value(Int(0))},   {PR_TEXT, Value(Text(text))}};
}

TEST_F(SceneScriptTest, AMessageBoxShowsTheValueOfAVariableNamedInItsText) {
    PageWriter start;
    start.VarNew("score", PT_INT, Compiled("42"), 0, RT)
        .Component(CommandCode::MesNew, MessageBox("named", 0, "<VAR NAME=score>"), RT)
        .Component(CommandCode::MesNew, MessageBox("plain", 32, "42"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(30);
    int inked = 0;
    // Each pixel of the left column must equal the one 32 to its right, so the expanded variable
    // has to be drawn exactly like the literal "42". The ink count rules out a match between two
    // blank boxes.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(Pixel(x, y), Pixel(x + 32, y)) << x << "," << y;
            inked += Pixel(x, y) != Native(0);
        }
    EXPECT_GT(inked, 20) << "two digits of ink";
}

TEST_F(SceneScriptTest, ACalledPagesResultReachesAnArrayElement) {
    PageWriter start;
    start.VarNew("a", PT_STR, None(), 0, RT)
        .Calc(Compiled("SetArray(a, 3)"), RT)
        .Call("sub.ksb", 0, "a[1]", {}, True(), RT)
        .Calc(Compiled("a[2] = \"after\""), RT)
        .Wait(None(), Value(Int(100000)));
    PageWriter sub(112, PT_STR);
    // The wait keeps the called page running after the first frame, so the test can set its result
    // from outside before it returns.
    sub.Wait(None(), Value(Int(20)));
    WritePage("sub.ksb", sub);
    Play(start);
    Frames(1);
    ASSERT_NE(project->CallMan()->GetResultValue(), nullptr);
    // The quote and the backslash before the n must arrive unchanged, neither ending a string nor
    // turning into a line break.
    project->CallMan()->GetResultValue()->SetAsStr("x\"y\\n");
    Frames(4);
    TParamCollectionItem* a = Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetStrAt(0), "");
    EXPECT_EQ(a->GetStrAt(1), "x\"y\\n");
    EXPECT_EQ(a->GetStrAt(2), "after");
}

// Doubling a text ends each expression past the length limit; the loop and what follows go on.
TEST_F(SceneScriptTest, ALoopDoublingATextStopsAtTheLimitAndTheScriptGoesOn) {
    PageWriter start;
    start.VarNew("s", PT_STR, Compiled("\"ab\""), 0, RT)
        .VarNew("n", PT_INT, None(), 0, RT)
        .VarNew("after", PT_INT, None(), 0, RT)
        .WhileInit(Compiled("n = 0"), RT);
    const int32_t loop = start.Next();
    // The exit target is counted by hand: While is at loop, the two Calcs at loop + 1 and loop +
    // 2, WhileLoop at loop + 3, so loop + 4 is the Calc that sets after. Adding a command to the
    // body means raising it.
    start.While(Compiled("n < 24"), loop + 4, RT)
        .Calc(Compiled("s = s ++ s"), InLoop)
        .Calc(Compiled("n = n + 1"), InLoop)
        .WhileLoop(None(), loop, RT)
        .Calc(Compiled("after = Length(s)"), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(1);
    // A count of 24 shows that the passes whose doubling failed still ran their next command.
    EXPECT_EQ(IntVar("n"), 24);
    EXPECT_EQ(IntVar("after"), kMaxTextLength);
}

}  // namespace
}  // namespace kavo::test
