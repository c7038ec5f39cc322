// In place of the message line, a caption shows today's date, the project's title and screen size and the
// boxes on the screen, read from the system variables and ListCompo; a small box then runs along the
// bottom edge, placed by SetProp from the tick count for a second and a half. From here on "@Cursor"
// names the project's pointer, a ring with its hot spot in the middle, shown wherever the pointer is
// (the preview; a full run hides it).
#include <string>

#include "script/vocabulary.h"
#include "tests/support/cursor_writer.h"
#include "tests/support/demo/demo_scenes.h"

namespace kavo::test {
namespace {

std::string RingCursor() {
    TCursorPicture ring = SolidPicture(32, 32, 0);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            uint32_t& pixel = ring.pixels[static_cast<size_t>(y * 32 + x)];
            // A dot on the hot spot, an orange ring with black edges.
            if (d <= 4 || (d >= 64 && d <= 196)) pixel = 0xFF000000;
            if (d >= 81 && d <= 169) pixel = 0xFFFFA020;
        }
    }
    ring.hotX = 16;
    ring.hotY = 16;
    return WriteCursorFile({ring});
}

}  // namespace

void DemoSystemVariables(DemoBuilder& demo) {
    PageWriter& page = demo.page;
    demo.files["ring.cur"] = RingCursor();
    page.Calc(Compiled("@Cursor = \"ring.cur\""), Step());
    page.VarNew("svStart", PT_INT, None(), 0, Step());
    page.VarNew("svBoxes", PT_STR, None(), 0, Step());
    page.VarNew("svBoxCount", PT_INT, None(), 0, Step());
    page.TextClr(Value(Text("message")), Step());
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("runner"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(448))},
                    {PR_WIDTH, Value(Int(24))},
                    {PR_HEIGHT, Value(Int(24))},
                    {PR_COLOR, Value(Int(0x20C0FF))},
                    {PR_BORDERWIDTH, Value(Int(1))},
                    {PR_BORDERCOLOR, Value(Int(0xFFFFFF))},
                    {PR_PRIORITY, Value(Int(1002))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Calc(Compiled("svBoxCount = ListCompo(svBoxes, " + std::to_string(LT_BOX) + ")"), Step());
    page.Component(
        CommandCode::Caption,
        {{PR_NAME, Value(Text("sysvars"))},
         {PR_LEFT, Value(Int(20))},
         {PR_TOP, Value(Int(426))},
         {PR_FONTHEIGHT, Value(Int(14))},
         {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
         {PR_PRIORITY, Value(Int(1002))},
         {PR_VISIBLE, True()},
         {PR_TEXT,
          Compiled("IntToStr(@Year) ++ \"/\" ++ IntToStr(@Month) ++ \"/\" ++ IntToStr(@Day) "
                   "++ \"  \" ++ @Title ++ \" \" ++ IntToStr(@ScrWidth) ++ \"x\" ++ "
                   "IntToStr(@ScrHeight) ++ \"  \" ++ IntToStr(svBoxCount) ++ \" boxes, the last \" ++ "
                   "svBoxes[svBoxCount - 1]")}},
        Step());
    page.Calc(Compiled("svStart = @TickCount"), Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, four commands on.
    page.While(Compiled("@TickCount - svStart < 1500"), loop + 4, Step());
    page.Calc(Compiled("SetProp(\"runner\", " + std::to_string(PR_LEFT) +
                       ", 20 + (@TickCount - svStart) * 576 / 1500)"),
              Step(1));
    page.Wait(None(), Value(Int(30)), None(), Base().Indent(1));
    page.WhileLoop(None(), loop, Step());
}

}  // namespace kavo::test
