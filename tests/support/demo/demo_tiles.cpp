// Sixty tiles appear one after the other in rows of twelve, turning from red to blue.
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {

void DemoTiles(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    for (const char* name : {"i", "x", "y", "c"}) page.VarNew(name, PT_INT, Value(Int(0)), 0, Step());
    page.VarNew("n", PT_STR, Value(Text("")), 0, Step());
    page.WhileInit(Assign("i", Int(0)), Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, six commands on. Colours are 0x00BBGGRR.
    page.While(Value(ocSmall, Var("i"), Int(60)), loop + 6, Step());
    page.Calc(Join({Assign("x", ocMod, Var("i"), Int(12)), Assign("x", ocMul, Var("x"), Int(50)),
                    Assign("x", ocPlus, Var("x"), Int(22)), Assign("y", ocDiv, Var("i"), Int(12)),
                    Assign("y", ocMul, Var("y"), Int(76)), Assign("y", ocPlus, Var("y"), Int(30)),
                    Assign("c", ocMul, Var("i"), Int(0x02FFFD)), Assign("c", ocPlus, Var("c"), Int(0x3030E0)),
                    Assign("n", ocComboStr, Text("tile"), Var("i"))}),
              Step(1));
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Var("n"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Var("x"))},
                    {PR_TOP, Value(Var("y"))},
                    {PR_WIDTH, Value(Int(44))},
                    {PR_HEIGHT, Value(Int(64))},
                    {PR_COLOR, Value(Var("c"))},
                    {PR_VISIBLE, True()}},
                   Step(1));
    page.Wait(None(), Value(Int(50)), None(), Base().Indent(1));
    page.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Step(1));
    page.WhileLoop(None(), loop, Step());
}

}  // namespace kavo::test
