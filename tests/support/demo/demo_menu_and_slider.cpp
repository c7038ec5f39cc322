// A menu rolls open over a panel, a slider beneath it moves from its minimum to its maximum, and the menu
// rolls closed again. The demo runs as a screen saver, which any key ends, so nothing is picked here.
#include <cstdlib>

#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// A strip of cells side by side, each painted by look(cell, x, y) as 0x00RRGGBB.
template <typename F>
std::string Strip(int32_t cells, int32_t width, int32_t height, F look) {
    return WriteVeskPicture(cells * width, height,
                            [=](int32_t x, int32_t y) { return look(x / width, x % width, y); });
}

}  // namespace

void DemoMenuAndSlider(DemoBuilder& demo) {
    // The bar's empty and filled cells, with a light top edge.
    demo.files["slider_bar.vsk"] = Strip(2, 8, 10, [](int32_t cell, int32_t, int32_t y) -> uint32_t {
        if (y == 0) return 0xE0E0E0;
        return cell == 0 ? 0x404850 : 0xFF9020;
    });
    // The thumb's three looks: normal, under the pointer, pressed.
    demo.files["slider_thumb.vsk"] = Strip(3, 12, 22, [](int32_t cell, int32_t x, int32_t y) -> uint32_t {
        if (x == 0 || y == 0 || x == 11 || y == 21) return 0x202020;
        return cell == 0 ? 0xF0F0F0 : cell == 1 ? 0xFFE0A0 : 0xC0C0C0;
    });
    // Two buttons of three looks each: an arrow to the left, then one to the right.
    demo.files["slider_buttons.vsk"] = Strip(6, 16, 16, [](int32_t cell, int32_t x, int32_t y) -> uint32_t {
        const int32_t reach = cell < 3 ? x - 4 : 11 - x;
        const bool arrow = x >= 4 && x < 12 && 2 * std::abs(y - 8) <= reach;
        return arrow ? 0xFFFFFF : 0x3060A0;
    });

    PageWriter& page = demo.page;
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("menu_panel"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(150))},
                    {PR_TOP, Value(Int(90))},
                    {PR_WIDTH, Value(Int(340))},
                    {PR_HEIGHT, Value(Int(300))},
                    {PR_COLOR, Value(Int(0x302010))},
                    {PR_BORDERWIDTH, Value(Int(2))},
                    {PR_BORDERCOLOR, Value(Int(0xC0A080))},
                    {PR_PRIORITY, Value(Int(1000))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Component(CommandCode::Menu,
                   {{PR_NAME, Value(Text("demo_menu"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(230))},
                    {PR_TOP, Value(Int(120))},
                    {PR_TEXT, Value(Text(platform::Utf8ToCp932("はじめから\r\nつづきから\r\nおわる")))},
                    {PR_FONTHEIGHT, Value(Int(24))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_FONTBORDER, Value(Int(1))},
                    {PR_FONTBORDERCOLOR, Value(Int(0x402000))},
                    {PR_COLOR, Value(Int(0x804010))},
                    {PR_BORDERWIDTH, Value(Int(2))},
                    {PR_BORDERCOLOR, Value(Int(0xFFFFFF))},
                    {PR_ALPHA, Value(Int(230))},
                    {PR_MARGINX, Value(Int(24))},
                    {PR_MARGINY, Value(Int(10))},
                    {PR_LINESPACE, Value(Int(8))},
                    {PR_ROWCOUNT, Value(Int(3))},
                    {PR_HALIGN, Value(Int(HA_CENTER))},
                    {PR_DELAY, Value(Int(400))},
                    {PR_PRIORITY, Value(Int(1001))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Component(CommandCode::SliderNew,
                   {{PR_NAME, Value(Text("demo_slider"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(190))},
                    {PR_TOP, Value(Int(320))},
                    {PR_SOURCE, Value(Text("slider_bar.vsk"))},
                    {PR_THUMBSOURCE, Value(Text("slider_thumb.vsk"))},
                    {PR_BUTTONSOURCE, Value(Text("slider_buttons.vsk"))},
                    {PR_BARSIZE, Value(Int(220))},
                    {PR_MAX, Value(Int(100))},
                    {PR_ALPHA, None()},
                    {PR_SMALLCHANGE, None()},
                    {PR_PRIORITY, Value(Int(1001))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.Wait(None(), Value(Int(600)));
    page.VarNew("v", PT_INT, Value(Int(0)), 0, Step());
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, five commands on.
    page.While(Value(ocSmall, Var("v"), Int(100)), loop + 5, Step());
    page.Calc(Assign("v", ocPlus, Var("v"), Int(4)), Step(1));
    page.SetProp(Value(Text("demo_slider")), Value(Int(PR_VALUE)), Value(Var("v")), Step(1));
    page.Wait(None(), Value(Int(40)), None(), Base().Indent(1));
    page.WhileLoop(None(), loop, Step());
    page.MenuClose(Value(Text("demo_menu")), Step());
    page.Wait(None(), Value(Int(700)));
}

}  // namespace kavo::test
