// Scripts that make buttons, tiles, map images, image captions and gauges on the real scene, with keys
// set as the shell sets them; the screen surface is read back. The screens get no button presses in
// this player, so the mouse is left out here (the component tests call the mouse steps directly).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/kavo_button.h"
#include "components/kavo_gauge.h"
#include "components/kavo_map_image.h"
#include "platform/text_encoding.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/map_area_writer.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

// Drives components through whole scripts and judges them mainly by the pixels they leave. Each
// test writes its picture files first, builds a start page with PageWriter, plays it and steps the
// clock with Frames, then compares the screen surface, the focus or script variables with expected
// values. The start pages end in a long Wait, so the script stays on its page while the frames
// run. Pages named in event properties are written before Play too, and their effect, a new box or
// a changed variable, shows that the event ran.
const Base RT = Base().RunThrough();

// Colours are written as scripts give them (0x00BBGGRR); file pixels are 0x00RRGGBB.
uint32_t FileColour(uint32_t colour) {
    // Red and blue trade places and green stays, so 0x404080 becomes 0x804040. Pictures go through
    // this swap; expected screen values go through Native instead.
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// A picture of one frame per colour, each shown delay ms.
std::string Picture(int32_t width, int32_t height, std::vector<uint32_t> colours, int32_t delay = 100) {
    // A braced colour list cannot deduce the template's F, so it picks this overload, while a
    // lambda picks the other. The braces list colours, not a size: {0x800000} makes one frame.
    VeskFileSpec file;
    for (const uint32_t colour : colours) {
        VeskFrameSpec frame;
        frame.width = width;
        frame.height = height;
        frame.delay = delay;
        VeskLayerSpec layer;
        layer.pixels =
            PackPixels(width, height, 24, [colour](int32_t, int32_t) { return FileColour(colour); });
        frame.layers.push_back(layer);
        file.frames.push_back(frame);
    }
    return WriteVesk(file);
}

// A picture of one frame whose pixels value(x, y) gives in script colours.
template <typename F>
std::string Picture(int32_t width, int32_t height, F value) {
    // The function must return script colours, since the swap to file order happens here; swapping
    // in the caller as well would undo it.
    return WriteVeskPicture(width, height, [&](int32_t x, int32_t y) { return FileColour(value(x, y)); });
}

// The empty parent puts the component on the shown screen. The name must suit FindComponent, which
// the tests use to get the component back.
PropertyExprs Placed(const std::string& name, int32_t left, int32_t top, PropertyExprs more) {
    PropertyExprs properties{{PR_NAME, Value(Text(name))},
                             {PR_PARENT, Value(Text(""))},
                             {PR_LEFT, Value(Int(left))},
                             {PR_TOP, Value(Int(top))}};
    properties.insert(properties.end(), more.begin(), more.end());
    return properties;
}

// Adds key input and colour checks to the scene fixture. Near and CountIn take script colours and
// convert them with Native, so callers never swap channels themselves.
class SceneControlsTest : public SceneScriptTest {
protected:
    // The screen leaves a margin around what the tests place: the widest item, the tile, ends at x
    // = 220, so the pixel just past its edge can still be read.
    SceneControlsTest() : SceneScriptTest(240, 120) {}

    // A key pressed for one frame and let go, as the window's key messages set it.
    void Press(int key) {
        // Both marks are set before the frame so that its update sees them. Only the held state is
        // dropped afterwards, so a test that needs the effect of the release must run another
        // frame.
        Bases->SetKeyState(key, true);
        Bases->SetKeyClicked(key, true);
        Frames(1);
        Bases->SetKeyState(key, false);
    }
    // Allows a difference of 2 in each of the three channels: 0x40 matches 0x3E to 0x42. The
    // channels are compared as signed ints because an unsigned difference would wrap below zero.
    bool Near(uint32_t got, int32_t colour) const {
        const uint32_t want = Native(colour);
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((got >> shift) & 0xFF),
                      b = static_cast<int>((want >> shift) & 0xFF);
            if (a - b > 2 || b - a > 2) return false;
        }
        return true;
    }
    // Right and bottom are exclusive, so adjoining areas such as 20 to 60 and 60 to 100 count no
    // column twice. Colours within Near's tolerance count as well.
    int CountIn(int32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int n = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                n += Near(Pixel(x, y), colour);
        return n;
    }
};

// Any two of these differ by at least 0x40 in some channel, far beyond Near's tolerance, so a
// match identifies one look. Keep that distance when changing them.
constexpr uint32_t kNormal = 0x404080, kHover = 0x408040, kPressed = 0x804040, kClicked1 = 0xC0C0C0,
                   kClicked2 = 0x808080;

// The file names are fixed: a test writes its pictures under these four names before it plays the
// page.
PropertyExprs ButtonLooks() {
    return {{PR_SOURCE, Value(Text("n.vsk"))},
            {PR_HOVERSOURCE, Value(Text("h.vsk"))},
            {PR_PRESSEDSOURCE, Value(Text("p.vsk"))},
            {PR_CLICKEDSOURCE, Value(Text("c.vsk"))},
            {PR_HANDLEKEY, Value(Flag(true))}};
}

// Enter must play the clicked picture once, run the OnNotify page and leave the button in place
// with its normal look.
TEST_F(SceneControlsTest, EnterClicksTheFocusedButtonOnce) {
    dir.Write("n.vsk", Picture(80, 30, {kNormal}));
    dir.Write("h.vsk", Picture(80, 30, {kHover}));
    dir.Write("p.vsk", Picture(80, 30, {kPressed}));
    // Two frames of 48 ms last 96 ms, six ticks of 16 ms, so the ten frames sampled after the key
    // press cover both looks and the return to normal.
    dir.Write("c.vsk", Picture(80, 30, {kClicked1, kClicked2}, 48));
    PageWriter notify;
    // The handler's box is the visible proof that it ran. It lies clear of the button, which
    // covers x 20 to 99 and y 20 to 49.
    notify.Component(
        CommandCode::BoxNew,
        Placed("done", 200, 100,
               {{PR_WIDTH, Value(Int(10))}, {PR_HEIGHT, Value(Int(10))}, {PR_COLOR, Value(Int(0x0000FF))}}),
        RT);
    WritePage("notify.ksb", notify);
    PropertyExprs button = ButtonLooks();
    // Script text is CP932 here, so the UTF-8 literal is converted first. With two characters
    // centred on the button, one falls on each side of its middle, x = 60.
    button.push_back({PR_TEXT, Value(Text(platform::Utf8ToCp932("決定")))});
    button.push_back({PR_FONTHEIGHT, Value(Int(16))});
    button.push_back({PR_FONTCOLOR, Value(Int(0x00FFFF))});
    button.push_back({PR_ONNOTIFY, Value(Text("notify.ksb"))});
    PageWriter start;
    start.Component(CommandCode::Button, Placed("ok", 20, 20, button), RT).Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    auto* ok = dynamic_cast<TKavoButton*>(Bases->FindComponent("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Bases->GetFocusedControl(), ok);
    // Focus alone does not bring the hover look. The sample lies two pixels inside the button's
    // corner, away from the caption.
    EXPECT_TRUE(Near(Pixel(22, 22), kNormal));
    // The caption: yellow ink, centred over the button (ink in both halves, none outside).
    const int left = CountIn(0x00FFFF, 20, 20, 60, 50), right = CountIn(0x00FFFF, 60, 20, 100, 50);
    EXPECT_GT(left, 8);
    EXPECT_GT(right, 8);
    EXPECT_EQ(CountIn(0x00FFFF, 0, 0, 240, 120), left + right);

    Press(13);
    EXPECT_TRUE(Near(Pixel(22, 22), kClicked1)) << "the clicked look";
    std::vector<uint32_t> looks;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        const uint32_t p = Pixel(22, 22);
        // Only changes are recorded, so the test does not depend on how many frames each look
        // lasts; a second playback would add further entries and fail the comparison.
        if (looks.empty() || looks.back() != p) looks.push_back(p);
    }
    EXPECT_EQ(looks, (std::vector<uint32_t>{Native(kClicked1), Native(kClicked2), Native(kNormal)}))
        << "played once, then the old look";
    EXPECT_EQ(Pixel(205, 105), Native(0x0000FF)) << "OnNotify's page drew its box";
    // The button and the handler's box: unlike the map image after a selection, a clicked button
    // stays.
    EXPECT_EQ(Bases->GetObjectCount(), 2);
}

// Selection and focus are separate in a group: a starts selected while b holds the focus, and
// Space moves the selection to b, which releases a.
TEST_F(SceneControlsTest, SpaceMovesTheSelectionInAGroup) {
    dir.Write("n.vsk", Picture(30, 20, {kNormal}));
    dir.Write("h.vsk", Picture(30, 20, {kHover}));
    dir.Write("p.vsk", Picture(30, 20, {kPressed}));
    dir.Write("c.vsk", Picture(30, 20, {kClicked1}));
    PropertyExprs looks = ButtonLooks();
    // Both buttons get the same index, which makes them one group; the selected member keeps
    // showing the pressed picture.
    looks.push_back({PR_GROUPINDEX, Value(Int(1))});
    PageWriter start;
    start.Component(CommandCode::Button, Placed("a", 10, 10, looks), RT)
        .Component(CommandCode::Button, Placed("b", 50, 10, looks), RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_TRUE(Near(Pixel(12, 12), kPressed)) << "the group keeps its first member selected";
    EXPECT_TRUE(Near(Pixel(52, 12), kNormal));
    EXPECT_EQ(Bases->GetFocusedControl(), Bases->FindComponent("b"));
    Press(32);
    Frames(1);
    EXPECT_TRUE(Near(Pixel(12, 12), kNormal));
    EXPECT_TRUE(Near(Pixel(52, 12), kPressed)) << "Space selected the focused button";
}

TEST_F(SceneControlsTest, TileScrolledLeftShowsThePatternToTheRight) {
    // Each column has its own green value, 4 times x, at most 252 and so within one byte. The
    // constant red 0x20 keeps column 0 distinct from the black screen.
    dir.Write("cols.vsk", Picture(64, 64, [](int32_t x, int32_t) {
                  return 0x000400u * static_cast<uint32_t>(x) + 0x20u;
              }));
    PageWriter start;
    start
        .Component(CommandCode::TileNew,
                   Placed("tile", 20, 10,
                          {{PR_SOURCE, Value(Text("cols.vsk"))},
                           {PR_WIDTH, Value(Int(200))},
                           {PR_HEIGHT, Value(Int(100))},
                           {PR_SCROLLX, Value(Int(-10))},
                           {PR_ALPHA, Value(Int(255))}}),
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    // The samples run down a diagonal, reaching row 109, the tile's last, so they cross the
    // pattern's repeats both ways. A scroll of -10 equals 54 modulo 64: x = 0 shows column 54, x =
    // 10 shows column 0.
    for (int32_t x = 0; x < 200; x += 3)
        ASSERT_EQ(Pixel(20 + x, 10 + x / 2),
                  Native(static_cast<int32_t>(0x000400u * ((x + 54) % 64) + 0x20u)))
            << x;
    EXPECT_EQ(Pixel(20 + 10, 50), Native(0x20)) << "column 0 of the picture lies 10 pixels in";
    EXPECT_EQ(Pixel(19, 50), Native(0));
    EXPECT_EQ(Pixel(220, 50), Native(0));
}

// A key hovers the first area, Enter selects it, and the image then closes by itself after its
// OnSelect page is called.
TEST_F(SceneControlsTest, MapImageSelectsByKeys) {
    dir.Write("src.vsk", Picture(60, 40, {0x800000}));
    dir.Write("hov.vsk", Picture(60, 40, {0x008000}));
    // The order gives the index: moon is area 0, box is area 1. Coordinates are relative to the
    // image, so moon's centre is near screen point (115, 55).
    dir.Write("areas.dat",
              WriteMapAreas({EllipseArea("moon", 0, 0, 29, 29), RectangleArea("box", 40, 5, 49, 14)}));
    AddInt("picked");
    PageWriter select;
    select.Calc(Assign("picked", Int(1)), RT);
    WritePage("select.ksb", select);
    PageWriter start;
    start
        .Component(CommandCode::MapImgNew,
                   Placed("map", 100, 40,
                          {{PR_SOURCE, Value(Text("src.vsk"))},
                           {PR_HOVERSOURCE, Value(Text("hov.vsk"))},
                           {PR_MAPSOURCE, Value(Text("areas.dat"))},
                           {PR_ALPHA, Value(Int(255))},
                           {PR_AUTOSCRAP, Value(Flag(true))},
                           {PR_HANDLEKEY, Value(Flag(true))},
                           {PR_ONSELECT, Value(Text("select.ksb"))}}),
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    EXPECT_EQ(Pixel(115, 55), Native(0x800000));
    // With nothing hovered yet, the down arrow goes to the first area.
    Press(40);
    Frames(1);
    // Area 0 is the ellipse in (0, 0) - (29, 29): the hover picture there, the Source cut out.
    EXPECT_EQ(Pixel(115, 55), Native(0x008000));
    EXPECT_EQ(Pixel(100, 55), Native(0x008000)) << "the ellipse's left end";
    EXPECT_EQ(Pixel(101, 41), Native(0x800000)) << "the corner of its box keeps the Source";
    EXPECT_EQ(Pixel(145, 50), Native(0x800000)) << "the other area is not hovered";
    // Equal counts over the whole image and over the ellipse's 30 by 30 box mean that no hover
    // pixel lies outside that box.
    EXPECT_EQ(CountIn(0x008000, 100, 40, 160, 80), CountIn(0x008000, 100, 40, 130, 70));

    Press(13);
    // The selection is published through ParamMan, by name and by index.
    EXPECT_EQ(ParamMan->SelStr(), "moon");
    EXPECT_EQ(ParamMan->SelIndex(), 0);
    ASSERT_NE(Bases->FindComponent("map"), nullptr) << "closing";
    Frames(1);
    EXPECT_EQ(Bases->FindComponent("map"), nullptr) << "gone two updates after the selection";
    EXPECT_EQ(IntVar("picked"), 1) << "OnSelect's page ran";
    EXPECT_EQ(Pixel(115, 55), Native(0)) << "its place is drawn again";
}

TEST_F(SceneControlsTest, DigitSheetWritesTheText) {
    // Ten cells of 10 by 20 fill each row, and a cell's green value is its number plus one: cell 9
    // is 0x000A40. A wrong cell therefore shows as a wrong colour.
    dir.Write("digits.vsk", Picture(100, 40, [](int32_t x, int32_t y) {
                  return 0x000100u * static_cast<uint32_t>(y / 20 * 10 + x / 10 + 1) + 0x40u;
              }));
    PageWriter start;
    start
        .Component(CommandCode::CGCaption,
                   Placed("score", 30, 30,
                          {{PR_SOURCE, Value(Text("digits.vsk"))},
                           {PR_MAPTEXT, Value(Text("0123456789"))},
                           {PR_GLYPHWIDTH, Value(Int(10))},
                           {PR_GLYPHHEIGHT, Value(Int(20))},
                           {PR_TEXT, Value(Text("905"))},
                           {PR_ALPHA, Value(Int(255))}}),
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    Frames(2);
    // Each digit's position in the map text is its cell in the sheet, so "905" reads cells 9, 0
    // and 5. The first and last pixel of each are checked, which catches a shift by one.
    const int32_t cells[] = {9, 0, 5};
    for (int i = 0; i < 3; ++i)
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{9, 19}})
            EXPECT_EQ(Pixel(30 + 10 * i + dx, 30 + dy), Native(0x000100 * (cells[i] + 1) + 0x40)) << i;
    // The first pixels past the text: three cells end at x = 60 and one row ends at y = 50.
    EXPECT_EQ(Pixel(60, 30), Native(0));
    EXPECT_EQ(Pixel(30, 50), Native(0));
}

// The bar moves towards its value at a steady rate instead of jumping there.
TEST_F(SceneControlsTest, GaugeGrowsToItsValue) {
    dir.Write("gauge.vsk",
              Picture(200, 16, [](int32_t x, int32_t) { return x < 100 ? 0xE0E000u : 0x00E000u; }));
    PageWriter start;
    start
        .Component(CommandCode::GaugeNew,
                   Placed("hp", 10, 50,
                          {{PR_SOURCE, Value(Text("gauge.vsk"))},
                           {PR_MIN, Value(Int(0))},
                           {PR_MAX, Value(Int(100))},
                           {PR_DELAY, Value(Int(1000))},
                           {PR_VALUE, Value(Int(40))},
                           {PR_ALPHA, Value(Int(255))}}),
                   RT)
        .Wait(None(), Value(Int(100000)));
    Play(start);
    std::vector<int32_t> shown;
    auto* gauge = static_cast<TKavoGauge*>(nullptr);
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        // Looked up anew each frame, so a gauge that vanished fails the test instead of leaving a
        // stale pointer.
        gauge = dynamic_cast<TKavoGauge*>(Bases->FindComponent("hp"));
        ASSERT_NE(gauge, nullptr);
        shown.push_back(gauge->ShownValue());
    }
    // The delay covers the full range: 100 units in 1000 ms is 1.6 per 16 ms frame. The steps 1.6,
    // 3.2, 4.8 and 6.4 are truncated, and 40 is reached at 400 ms, frame 25 of the 40 run.
    EXPECT_EQ((std::vector<int32_t>(shown.begin(), shown.begin() + 4)), (std::vector<int32_t>{1, 3, 4, 6}));
    EXPECT_EQ(shown.back(), 40);
    // One row across the whole screen is counted, so the count is the bar's length: 40 of 100
    // units over the picture's 100-pixel left half.
    EXPECT_EQ(CountIn(0xE0E000, 0, 50, 240, 51), 40) << "a 40-pixel bar";
    EXPECT_EQ(Pixel(10, 50), Native(0xE0E000));
    EXPECT_EQ(Pixel(50, 50), Native(0));
}

}  // namespace
}  // namespace kavo::test
