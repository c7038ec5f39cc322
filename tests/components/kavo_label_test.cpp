// The label: its text and lines, its size, rendering through the glyph cache over the fake rasteriser,
// drawing onto a pixel surface, its motion file; and one label in the real fonts.
#include "components/kavo_label.h"

#include <gtest/gtest.h>

#include <memory>

#include "components/kavo_motion.h"
#include "fake_scene.h"
#include "files/error.h"
#include "graphics/font_pixel_manager.h"
#include "platform/text_encoding.h"
#include "tests/support/fake_font_rasterizer.h"

namespace kavo {
namespace {

using platform::TFakeGlyph;
using test::TFakeScene;

// A control that lends its children a surface with pixels to draw on.
class TPixelPanel : public TKavoControl {
public:
    // The surface matches the 100 x 60 bounds that SetUp gives the panel, so the tests that scan
    // every pixel loop to exactly these limits.
    explicit TPixelPanel(TKavoScene* owner) : TKavoControl(owner) { pixels.SetSize(100, 60, 32); }
    TCustomDIBX* GetTargetSurface() const override { return &pixels; }
    // Mutable because the const GetTargetSurface hands out a writable pointer to it.
    mutable TDIBX pixels;
};

// Records the motion names instead of passing them to the base class, so a motion source can be
// set without a motion file to load.
class TRecordingLabel : public TKavoLabel {
public:
    using TKavoLabel::TKavoLabel;
    void StartMotion(std::string_view name) override { started.emplace_back(name); }
    std::vector<std::string> started;
};

// A motion whose end the test can see: the destructor writes through a pointer to the test's own
// bool. That bool must outlive the motion, so a test has to make the label drop the motion before
// its locals go out of scope.
class TStubMotion : public TKavoMotion {
public:
    explicit TStubMotion(bool* destroyed) : destroyed_(destroyed) {}
    ~TStubMotion() override { *destroyed_ = true; }
    bool Advance() override { return false; }
    bool IsFinished() const override { return finished; }
    void Restart() override { ++restarts; }
    void ApplyCurrentFrame() override {}
    void SetControl(TKavoControl*) override {}
    bool finished = false;
    int restarts = 0;

private:
    bool* destroyed_;
};

// What DrawMaskColor leaves of a colour under full coverage on black.
uint32_t FullInk(TCustomDIBX& like, int32_t colour) {
    // The expected value comes from the same ColorToPixel and DrawMaskColor path at the target's
    // bit depth, so callers need not assume how a colour is laid out in a pixel.
    TDIBX s, mask;
    s.SetSize(1, 1, like.GetBitCount());
    s.Clear(0);
    mask.SetSize(1, 1, 8);
    mask.Clear(255);
    s.DrawMaskColor(0, 0, mask, mask.GetBoundsRect(), false, false,
                    static_cast<uint32_t>(s.ColorToPixel(colour)), 255);
    return s.GetPixel(0, 0);
}

class Label : public ::testing::Test {
protected:
    void SetUp() override {
        // Every character 6 wide: a 4 x 4 box at x 1 from the cell top.
        fake.defaultGlyph = TFakeGlyph::Solid(4, 4, 1, 12, 6);
        // The font manager is shared by the whole process and gets a pointer to a fixture member.
        // TearDown must therefore take it out again before the fixture dies.
        FontPixelMan().SetRasterizer(&fake);
        panel.SetParent(&scene.Screen(0));
        panel.SetBounds(0, 0, 100, 60);
        label.SetParent(&panel);
    }
    void TearDown() override { FontPixelMan().SetRasterizer(nullptr); }

    uint32_t Pixel(int32_t x, int32_t y) { return panel.pixels.GetPixel(x, y); }
    // The columns of row y that hold ink, as a string of '#' and '.'.
    std::string Row(int32_t y, int32_t from, int32_t to) {
        std::string row;
        for (int32_t x = from; x < to; ++x)
            row += Pixel(x, y) ? '#' : '.';
        return row;
    }

    platform::TFakeFontRasterizer fake;
    // Must stay above panel and label: members are initialised in order of declaration, and both
    // are created in this scene.
    TFakeScene scene;
    TPixelPanel& panel = CreateComponent<TPixelPanel>(scene);
    TRecordingLabel& label = CreateComponent<TRecordingLabel>(scene);
};

TEST_F(Label, Defaults) {
    EXPECT_EQ(label.GetCompoType(), LT_LABEL);
    // The name is held in code page 932, so the UTF-8 literal is converted before comparing.
    EXPECT_EQ(label.GetFontName(), platform::Utf8ToCp932("ＭＳ Ｐゴシック"));
    EXPECT_EQ(label.GetFontHeight(), 12);
    EXPECT_EQ(label.GetAlpha(), 255);
    EXPECT_EQ(label.GetZoomX(), 256);
    EXPECT_EQ(label.GetZoomY(), 256);
    EXPECT_EQ(label.GetFontColor(), 0);
    EXPECT_FALSE(label.GetAntialias());
    EXPECT_EQ(label.GetText(), "");
}

// A CR, an LF or a CR LF pair each end one line, and a break at the very end opens no further
// line. GetText joins the lines with CR LF and adds none after the last, so {""} and {} both read
// back as "" and only Lines tells them apart.
TEST_F(Label, TextIsSplitIntoLines) {
    struct {
        const char* text;
        std::vector<std::string> lines;
        const char* readBack;
    } cases[] = {
        {"A\r\n", {"A"}, "A"},
        {"a\rb\nc\r\n\r\n", {"a", "b", "c", ""}, "a\r\nb\r\nc\r\n"},
        {"\r\n", {""}, ""},
        {"", {}, ""},
        {"\x82\xA0\r\n\x8A\xBF", {"\x82\xA0", "\x8A\xBF"}, "\x82\xA0\r\n\x8A\xBF"},
    };
    for (const auto& c : cases) {
        // Starting from "x" gives every case an old line to replace, which matters most for the
        // empty text.
        label.SetText("x");
        label.SetText(c.text);
        EXPECT_EQ(label.Lines(), c.lines) << c.text;
        EXPECT_EQ(label.GetText(), c.readBack) << c.text;
    }
}

TEST_F(Label, SizeFollowsTextAndZoom) {
    label.SetText("abc\r\nd");
    EXPECT_EQ(label.GetTextWidth(), 18);
    EXPECT_EQ(label.GetTextHeight(), 24);
    EXPECT_EQ(label.GetWidth(), 18);
    EXPECT_EQ(label.GetHeight(), 24);
    label.SetLineSpace(3);
    // The line space counts after every line, the last included: 2 * (12 + 3) = 30.
    EXPECT_EQ(label.GetTextHeight(), 30);
    label.SetZoomX(512);
    // A zoom of 256 is full size, so 18 * 512 / 256 = 36.
    EXPECT_EQ(label.GetWidth(), 36);
    EXPECT_EQ(label.GetHeight(), 30);
    label.SetZoomY(-5);
    EXPECT_EQ(label.GetZoomY(), 1);
    // The zoom is held at 1 or more, and 30 * 1 / 256 rounds down to 0.
    EXPECT_EQ(label.GetHeight(), 0);
    // The surfaces keep the unzoomed 18 x 30; zoom changes the label's size, not what is rendered
    // into them.
    EXPECT_EQ(label.ColourSurface().GetWidth(), 18);
    EXPECT_EQ(label.MaskSurface().GetHeight(), 30);
    EXPECT_EQ(label.ColourSurface().GetBitCount(), 32);
}

TEST_F(Label, AnEmptyFontNameRendersInGothic) {
    label.SetFontName("");
    label.SetText("a");
    ASSERT_FALSE(fake.created.empty());
    EXPECT_EQ(std::string(fake.created.back().FaceName), platform::Utf8ToCp932("ＭＳ ゴシック"));
    EXPECT_NE(FontPixelMan().FindGlyph('a', platform::Utf8ToCp932("ＭＳ ゴシック"), 12, 0, 0), nullptr);
    // Antialiasing picks the 8-bit grey quality, otherwise monochrome.
    EXPECT_EQ(FontPixelMan().GetQuality(), 0);
    label.SetAntialias(true);
    EXPECT_EQ(FontPixelMan().GetQuality(), 3);
}

TEST_F(Label, DrawsEachLineAtItsAlignmentInTheFontColour) {
    label.SetLeft(10);
    label.SetTop(5);
    label.SetFontColor(0x0000FF);
    label.SetText("ab\r\nc");
    const uint32_t red = FullInk(panel.pixels, 0x0000FF);
    for (uint8_t align : {0, 1, 2}) {
        panel.pixels.Clear(0);
        label.SetHAlign(align);
        ASSERT_EQ(label.LineRects().size(), 2u);
        label.Draw();
        EXPECT_EQ(Row(5, 10, 22), ".####..####.") << int{align};
        EXPECT_EQ(Pixel(11, 5), red);
        EXPECT_EQ(Row(8, 10, 22), ".####..####.");
        EXPECT_EQ(Row(9, 10, 22), "............");
        // "c" is 6 wide in a label 12 wide, which leaves 6 to share out: the cell starts at 0, 3
        // or 6 and its ink one column later, at 1, 4 or 7.
        const char* second[] = {".####.......", "....####....", ".......####."};
        EXPECT_EQ(Row(17, 10, 22), second[align]) << int{align};
        EXPECT_EQ(Row(16, 10, 22), "............");
    }
    // Line rectangles bound the ink, not the cell, and are relative to the label. The loop ended
    // on right alignment, so "c" has its cell at 6 and its box from 7 to 11.
    EXPECT_EQ(label.LineRects()[1], MakeRect(7, 12, 11, 16));
}

TEST_F(Label, UnderlinedTextDrawsItsLineThroughTheMask) {
    label.SetFontColor(0xFFFFFF);
    label.SetFontStyle({FS_UNDERLINE});
    label.SetText("ab");
    label.Draw();
    EXPECT_EQ(Row(11, 0, 14), "############..");  // the cell's last row, across both cells
    EXPECT_EQ(Row(10, 0, 14), "..............");
}

TEST_F(Label, AZoomedLabelIsStretched) {
    label.SetFontColor(0xFFFFFF);
    label.SetText("a");
    label.SetZoomX(512);
    label.SetZoomY(512);
    label.Draw();
    // Doubling moves the box from columns 1 to 4 onto columns 2 to 9, and from rows 0 to 3 onto
    // rows 0 to 7.
    EXPECT_EQ(Row(0, 0, 12), "..########..");
    EXPECT_EQ(Row(7, 0, 12), "..########..");
    EXPECT_EQ(Row(8, 0, 12), "............");
}

TEST_F(Label, ATurnedLabelDrawsAndHitsAboutItsPivot) {
    label.SetFontColor(0xFFFFFF);
    label.SetLeft(50);
    label.SetTop(30);
    label.SetText("ab");
    label.SetAngle(64);  // a quarter turn
    const TRect drawn = label.GetDrawRect();
    EXPECT_EQ(drawn.Width(), 12);
    EXPECT_EQ(drawn.Height(), 12);
    label.Draw();
    int inked = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x)
            inked += Pixel(x, y) != 0;
    // The turn is clockwise about the label's corner at (50, 30): an offset (dx, dy) lands at
    // (-dy, dx). Offsets 0 to 11 thus cover x 39 to 50 and y 30 to 41, and the right and bottom
    // edges are exclusive.
    EXPECT_EQ(drawn, MakeRect(39, 30, 51, 42));
    // Two 4 x 4 boxes make 32 pixels; the range leaves room for resampling at their edges.
    EXPECT_GT(inked, 24);
    EXPECT_LT(inked, 40);
    // A point on the turned text turns back into the text's own rectangle; a point of that rectangle
    // that the turned text does not cover is no hit.
    EXPECT_EQ(label.HitTest({45, 35}, 1u << IM_NONE), &label);
    EXPECT_EQ(label.HitTest({55, 35}, 1u << IM_NONE), nullptr);
    EXPECT_EQ(label.HitTest({20, 20}, 1u << IM_NONE), nullptr);
}

TEST_F(Label, AlphaZeroDrawsNothingButTakesClicks) {
    label.SetText("ab");
    label.SetAlpha(0);
    label.Draw();
    for (int32_t y = 0; y < 12; ++y)
        EXPECT_EQ(Row(y, 0, 14), "..............");
    EXPECT_EQ(label.HitTest({3, 3}, 1u << IM_NONE), &label);
    // The text is 12 wide from x 0, so 13 lies just outside.
    EXPECT_EQ(label.HitTest({13, 3}, 1u << IM_NONE), nullptr);
}

TEST_F(Label, ChangesMarkTheScreenDirty) {
    label.SetLeft(20);
    // Cleared after the move, so that what follows comes from the text change alone.
    scene.Screen(0).dirty.clear();
    label.SetText("ab");
    ASSERT_FALSE(scene.Screen(0).dirty.empty());
    EXPECT_EQ(scene.Screen(0).dirty.back(), MakeRect(20, 0, 32, 12));
    label.SetVisible(false);
    scene.Screen(0).dirty.clear();
    label.SetFontColor(0x123456);
    EXPECT_TRUE(scene.Screen(0).dirty.empty());
    label.SetVisible(true);
    EXPECT_EQ(scene.Screen(0).dirty.size(), 1u);
}

TEST_F(Label, AMotionFileStartsOnTheSource) {
    bool destroyed = false;
    auto motion = std::make_unique<TStubMotion>(&destroyed);
    label.SetMotion(std::move(motion));
    label.SetSource("anim\\MOVE.KMT");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(label.started, (std::vector<std::string>{"anim\\MOVE.KMT"}));
    // None of these three starts a motion: the first repeats the current source, the second has
    // another extension, and the last is a bare name without a dot. The source is stored all the
    // same.
    label.SetSource("anim\\MOVE.KMT");
    label.SetSource("picture.vsk");
    label.SetSource("kmt");
    EXPECT_EQ(label.started.size(), 1u);
    EXPECT_EQ(label.GetSource(), "kmt");

    bool gone = false;
    auto finished = std::make_unique<TStubMotion>(&gone);
    // Ownership moves to the label below, so the test keeps a plain pointer, valid only until the
    // label drops the motion.
    TStubMotion* raw = finished.get();
    finished->finished = true;
    label.SetMotion(std::move(finished));
    label.SetRepeat(true);
    // Turning repeat on restarts a motion that has already finished.
    EXPECT_EQ(raw->restarts, 1);
    // The motion goes before the flag it reports to.
    label.SetMotion(nullptr);
    EXPECT_TRUE(gone);
}

TEST_F(Label, HugeFontHeightsAreBounded) {
    label.SetFontHeight(1 << 30);
    label.SetLineSpace(0);
    label.SetText("a\r\nb");
    EXPECT_EQ(label.GetTextHeight(), 2 * platform::kMaxFontHeight);
    EXPECT_EQ(std::abs(fake.created.back().Height), platform::kMaxFontHeight);
    label.SetFontHeight(-(1 << 30));
    // A negative height is bounded by magnitude and keeps its sign, which gives a negative text
    // height and no line rectangles. The Draw below has to cope with that state.
    EXPECT_EQ(label.GetTextHeight(), -2 * platform::kMaxFontHeight);
    EXPECT_TRUE(label.LineRects().empty());
    label.Draw();
    label.SetFontHeight(12);
    // A height no surface can have: a clear error, nothing half made.
    EXPECT_THROW(label.SetLineSpace(INT32_MAX), EKavoError);
    EXPECT_EQ(label.MaskSurface().GetWidth(), 0);
    EXPECT_TRUE(label.LineRects().empty());
    // The label must stay usable after the throw, with an empty mask and no lines.
    label.Draw();
}

// One label in the real fonts: Japanese text drawn in its colour within its rectangle.
TEST(LabelRealFonts, JapaneseTextIsDrawn) {
    // Set here as well because this test does not use the fixture, so it does not depend on which
    // test ran before.
    FontPixelMan().SetRasterizer(nullptr);
    TFakeScene scene;
    TPixelPanel& panel = CreateComponent<TPixelPanel>(scene);
    panel.SetParent(&scene.Screen(0));
    TKavoLabel& label = CreateComponent<TKavoLabel>(scene);
    label.SetParent(&panel);
    label.SetLeft(4);
    label.SetTop(6);
    label.SetFontHeight(24);
    label.SetAntialias(true);
    label.SetFontColor(0x00FF00);
    label.SetText(platform::Utf8ToCp932("あ漢"));
    EXPECT_GT(label.GetWidth(), 40);
    // Two full-width characters at height 24 come to about 48; the range allows for differences
    // between fonts.
    EXPECT_LE(label.GetWidth(), 50);
    EXPECT_EQ(label.GetHeight(), 24);
    label.Draw();
    const TRect rect = label.GetScreenRect();
    int inside = 0, outside = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const uint32_t p = panel.pixels.GetPixel(x, y);
            if (!p) continue;
            (PointInRect({x, y}, rect) ? inside : outside)++;
            // Antialiasing gives many shades of green, so only the other two channels are checked
            // for zero.
            EXPECT_EQ(p & 0xFF00FF, 0u);  // green only
        }
    // A loose lower bound, since the number of inked pixels depends on the font's strokes.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace kavo
