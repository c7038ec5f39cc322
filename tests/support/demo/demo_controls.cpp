// Over a dark panel: a patterned band scrolling sideways, a button with its caption, a map picture, a
// three-digit counter written with digits cut from a picture, and a gauge growing to full.
#include <cstdint>
#include <cstdlib>

#include "platform/text_encoding.h"
#include "script/vocabulary.h"
#include "tests/support/demo/demo_scenes.h"
#include "tests/support/map_area_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// The seven segments of each digit, bit 0 the top, then clockwise, bit 6 the middle.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A cell of 24 x 36 showing digit d in lit segments.
uint32_t DigitPixel(int32_t x, int32_t y) {
    // The sheet is ten cells side by side, so x = 50 is column 2 of digit 2. x must stay below
    // 240, or the digit would run past the table.
    const int d = x / 24;
    const int cx = x % 24, cy = y;
    const uint8_t on = kSegments[d];
    // The bars overlap at the corners, across reaching into both left and right, so neighbouring
    // segments join without gaps.
    const bool left = cx >= 3 && cx < 7, right = cx >= 17 && cx < 21, across = cx >= 5 && cx < 19;
    const bool top = cy >= 3 && cy < 7, middle = cy >= 16 && cy < 20, bottom = cy >= 29 && cy < 33;
    const bool upper = cy >= 5 && cy < 18, lower = cy >= 18 && cy < 31;
    // A pixel is lit if it lies in a bar whose bit is set. At x = 41, y = 10 the cell is digit 1
    // and cx is 17, in the upper right bar, so only the bit of value 2 decides.
    const bool lit = (across && top && (on & 1)) || (right && upper && (on & 2)) ||
                     (right && lower && (on & 4)) || (across && bottom && (on & 8)) ||
                     (left && lower && (on & 16)) || (left && upper && (on & 32)) ||
                     (across && middle && (on & 64));
    return lit ? 0xFFD040u : 0x201810u;
}

}  // namespace

// First draws the pictures and the map's areas into the demo's files, under the names the commands
// below use as sources. Then it writes the page: the panel and the controls made once, and last a
// loop that makes the band and the counter anew on each pass.
void DemoControls(DemoBuilder& demo) {
    // A diamond around (16, 16) that ends 12 pixels out, short of the tile's edges, so repeated
    // tiles meet on plain background.
    demo.files["band.vsk"] = WriteVeskPicture(32, 32, [](int32_t x, int32_t y) -> uint32_t {
        return std::abs(x - 16) + std::abs(y - 16) < 12 ? 0x40C0FFu : 0x103050u;
    });
    // Each row adds one to the upper two colour bytes. The last, y = 47, gives 0x5F8FA0, so no
    // byte carries into the next.
    demo.files["btn.vsk"] = WriteVeskPicture(
        200, 48, [](int32_t, int32_t y) { return 0x3060A0u + 0x010100u * static_cast<uint32_t>(y); });
    demo.files["btnh.vsk"] = WriteVeskPicture(200, 48, [](int32_t, int32_t) { return 0x40A060u; });
    // A disc around (70, 70), a rectangle from (141, 31) to (219, 89), and background elsewhere.
    // Moving a shape means changing its area in map.dat too.
    demo.files["map.vsk"] = WriteVeskPicture(220, 140, [](int32_t x, int32_t y) -> uint32_t {
        const int dx = x - 70, dy = y - 70;
        return dx * dx + dy * dy < 50 * 50     ? 0x30A040u
               : (x > 140 && y > 30 && y < 90) ? 0xA08030u
                                               : 0x204080u;
    });
    demo.files["maph.vsk"] = WriteVeskPicture(220, 140, [](int32_t, int32_t) { return 0xFFFF80u; });
    // The areas follow the shapes drawn above: the rectangle has the same corner pixels, and the
    // ellipse's bounds enclose the disc, which spans 21 to 119.
    demo.files["map.dat"] =
        WriteMapAreas({EllipseArea("island", 20, 20, 119, 119), RectangleArea("coast", 141, 31, 219, 89)});
    // The width is ten digits of 24 pixels; the counter's glyph size below must match these cells.
    demo.files["digits.vsk"] = WriteVeskPicture(240, 36, DigitPixel);
    // Two halves of 400 pixels: the right one plain red, the left one green with a darker edge of
    // four rows at top and bottom. Its lowest colour byte climbs by 0 to 39 and starts again every
    // 40 pixels, reaching at most 0x57.
    demo.files["gauge.vsk"] = WriteVeskPicture(800, 24, [](int32_t x, int32_t y) -> uint32_t {
        if (x >= 400) return 0xC03030u;
        return y < 4 || y >= 20 ? 0x206020u : 0x30C030u + 0x000001u * static_cast<uint32_t>(x % 40);
    });

    PageWriter& page = demo.page;
    // Priority 2000 puts the panel below the controls, which have 2100, and the band and counter,
    // which start at 2200.
    page.Component(CommandCode::BoxNew,
                   {{PR_NAME, Value(Text("controls"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_LEFT, Value(Int(20))},
                    {PR_TOP, Value(Int(20))},
                    {PR_WIDTH, Value(Int(600))},
                    {PR_HEIGHT, Value(Int(400))},
                    {PR_COLOR, Value(Int(0x28140A))},
                    {PR_PRIORITY, Value(Int(2000))},
                    {PR_VISIBLE, True()}},
                   Step());
    // The caption is drawn as text over the picture, so it needs the same conversion to code page
    // 932 as the message.
    page.Component(CommandCode::Button,
                   {{PR_NAME, Value(Text("ok"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("btn.vsk"))},
                    {PR_HOVERSOURCE, Value(Text("btnh.vsk"))},
                    {PR_LEFT, Value(Int(60))},
                    {PR_TOP, Value(Int(120))},
                    {PR_TEXT, Value(Text(platform::Utf8ToCp932("決定 OK")))},
                    {PR_FONTHEIGHT, Value(Int(20))},
                    {PR_FONTCOLOR, Value(Int(0xFFFFFF))},
                    {PR_ANTIALIAS, True()},
                    {PR_PRIORITY, Value(Int(2100))},
                    {PR_VISIBLE, True()}},
                   Step());
    // The 220 x 140 picture reaches x 580 and y 250, inside the panel's right edge at 620 and
    // above the gauge at 300.
    page.Component(CommandCode::MapImgNew,
                   {{PR_NAME, Value(Text("map"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("map.vsk"))},
                    {PR_HOVERSOURCE, Value(Text("maph.vsk"))},
                    {PR_MAPSOURCE, Value(Text("map.dat"))},
                    {PR_LEFT, Value(Int(360))},
                    {PR_TOP, Value(Int(110))},
                    {PR_ALPHA, Value(Int(255))},
                    {PR_PRIORITY, Value(Int(2100))},
                    {PR_VISIBLE, True()}},
                   Step());
    // The value equals the maximum, so the gauge ends full.
    page.Component(CommandCode::GaugeNew,
                   {{PR_NAME, Value(Text("gauge"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("gauge.vsk"))},
                    {PR_LEFT, Value(Int(60))},
                    {PR_TOP, Value(Int(300))},
                    {PR_MIN, Value(Int(0))},
                    {PR_MAX, Value(Int(100))},
                    {PR_DELAY, Value(Int(2000))},
                    {PR_VALUE, Value(Int(100))},
                    {PR_ALPHA, Value(Int(255))},
                    {PR_PRIORITY, Value(Int(2100))},
                    {PR_VISIBLE, True()}},
                   Step());
    page.VarNew("k", PT_INT, Value(Int(0)), 0, Step());
    // Starts at what the formula in the loop gives for k = 0, so the first counter fits the
    // series.
    page.VarNew("v", PT_INT, Value(Int(100)), 0, Step());
    // Read before the While is written, so it is the While's own index. The tile, counter, wait,
    // calculation and WhileLoop follow at loop + 1 to loop + 5; a command added to or taken from
    // the body changes the 6 below.
    const int32_t loop = page.Next();
    // The loop's end is the command after its WhileLoop, six commands on. A control made under a name
    // already held renames the holder, so each step lays its band and counter over the last ones.
    page.While(Value(ocSmall, Var("k"), Int(25)), loop + 6, Step());
    // k runs from 0 to 24, moving the scroll from 0 to -72 across and from 0 to 24 down. The
    // priority grows with k, so each new band ranks above the one before.
    page.Component(CommandCode::TileNew,
                   {{PR_NAME, Value(Text("band"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("band.vsk"))},
                    {PR_LEFT, Value(Int(40))},
                    {PR_TOP, Value(Int(36))},
                    {PR_WIDTH, Value(Int(560))},
                    {PR_HEIGHT, Value(Int(56))},
                    {PR_SCROLLX, Value(ocMul, Var("k"), Int(-3))},
                    {PR_SCROLLY, Value(Var("k"))},
                    {PR_ALPHA, Value(Int(255))},
                    {PR_PRIORITY, Value(ocPlus, Var("k"), Int(2200))},
                    {PR_VISIBLE, True()}},
                   Step(1));
    // The characters of the map text name the cells of the digit sheet in order, so both must keep
    // the sequence 0 to 9. The text is v, shown as 100, 129, 158 and so on up to 796, always three
    // digits.
    page.Component(CommandCode::CGCaption,
                   {{PR_NAME, Value(Text("counter"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("digits.vsk"))},
                    {PR_MAPTEXT, Value(Text("0123456789"))},
                    {PR_GLYPHWIDTH, Value(Int(24))},
                    {PR_GLYPHHEIGHT, Value(Int(36))},
                    {PR_TEXT, Value(Var("v"))},
                    {PR_LEFT, Value(Int(60))},
                    {PR_TOP, Value(Int(220))},
                    {PR_ALPHA, Value(Int(255))},
                    {PR_PRIORITY, Value(ocPlus, Var("k"), Int(2200))},
                    {PR_VISIBLE, True()}},
                   Step(1));
    // Without a wait the passes would follow one another with no pause to see them. The 25 waits
    // of 80 add up to 2000, the same figure as the gauge's delay.
    page.Wait(None(), Value(Int(80)), None(), Base().Indent(1));
    // The order matters: v is worked out from the k just raised, in two steps of one operation
    // each. After the first pass k is 1 and v is 29, then 129. The last pass leaves k = 25 and v =
    // 825, which no counter shows because the loop ends.
    page.Calc(Join({Assign("k", ocPlus, Var("k"), Int(1)), Assign("v", ocMul, Var("k"), Int(29)),
                    Assign("v", ocPlus, Var("v"), Int(100))}),
              Step(1));
    // Carries the While's index, so that control returns to the test of k and not to the first
    // command of the body.
    page.WhileLoop(None(), loop, Step());
}

}  // namespace kavo::test
