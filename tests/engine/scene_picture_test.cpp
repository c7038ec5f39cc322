// Scripts that draw Japanese captions with the real fonts and a picture that turns and fades, read back
// from the screen surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "platform/text_encoding.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();

// What the screen shows of one colour: how many pixels, and the box around them.
struct Ink {
    int count = 0;
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int32_t Width() const { return count ? right - left + 1 : 0; }
    int32_t Height() const { return count ? bottom - top + 1 : 0; }
};

class ScenePictureTest : public SceneScriptTest {
protected:
    // Pixels that are not the screen's black, within the given columns and rows.
    Ink InkIn(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        Ink ink;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                if (Pixel(x, y) == Native(0)) continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }
    Ink Screen() const { return InkIn(0, 0, 64, 48); }
    // Pixels of this colour anywhere on the screen, each channel within one step: the mask draw at full
    // opacity scales by 255/256.
    int CountOf(int32_t colour) const {
        const uint32_t want = Native(colour);
        int count = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t got = Pixel(x, y);
                bool near = true;
                for (int shift = 0; shift < 24; shift += 8)
                    near = near && std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                            static_cast<int>((want >> shift) & 0xFF)) <= 1;
                count += near;
            }
        return count;
    }

    // One label of that name a step, each replacing the last, 48 ms apart.
    void Captions(const std::string& utf8, int32_t left, int32_t top, int32_t colour,
                  std::initializer_list<int32_t> aligns) {
        PageWriter start;
        for (const int32_t align : aligns)
            start
                .Component(CommandCode::Caption,
                           {{PR_NAME, Value(Text("title"))},
                            {PR_PARENT, Value(Text(""))},
                            {PR_LEFT, Value(Int(left))},
                            {PR_TOP, Value(Int(top))},
                            {PR_FONTHEIGHT, Value(Int(16))},
                            {PR_FONTCOLOR, Value(Int(colour))},
                            {PR_HALIGN, Value(Int(align))},
                            {PR_TEXT, Value(Text(platform::Utf8ToCp932(utf8)))}},
                           RT)
                .Wait(None(), Value(Int(48)));
        start.Wait(None(), Value(Int(10000)));
        Play(start);
    }
    TKavoLabel* Title() const { return dynamic_cast<TKavoLabel*>(Bases->FindComponent("title")); }
};

TEST_F(ScenePictureTest, CaptionDrawsJapaneseTextInItsColourInsideItsRectangle) {
    Captions("日本語", 6, 10, 0x00FFFF, {HA_LEFT});
    Frames(2);
    TKavoLabel* label = Title();
    ASSERT_NE(label, nullptr);
    ASSERT_GT(label->GetWidth(), 0);
    const int32_t right = 6 + label->GetWidth(), bottom = 10 + label->GetHeight();
    EXPECT_LE(right, 64);
    const Ink inside = InkIn(6, 10, right, bottom);
    EXPECT_GT(inside.count, 60) << "three glyphs of ink";
    EXPECT_EQ(Screen().count, inside.count) << "nothing drawn outside the label";
    EXPECT_EQ(CountOf(0x00FFFF), inside.count) << "every inked pixel is the font colour";
    // Each of the three characters leaves ink in its own third.
    const int32_t third = label->GetWidth() / 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(InkIn(6 + i * third, 10, 6 + (i + 1) * third, bottom).count, 10) << "glyph " << i;
}

class CaptionAlignTest : public ScenePictureTest, public ::testing::WithParamInterface<int32_t> {};

// The label is as wide as its longest line; the shorter second line lies left, centred or right in it.
TEST_P(CaptionAlignTest, AShortLineLiesWhereItsAlignmentPutsIt) {
    const int32_t align = GetParam();
    Captions("日本語\r\n本", 4, 4, 0x0000FF, {align});
    Frames(2);
    TKavoLabel* label = Title();
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->Lines().size(), 2u);
    const int32_t left = 4, right = 4 + label->GetWidth(), bottom = 4 + label->GetHeight();
    const Ink line = InkIn(0, 4 + label->GetHeight() / 2, 64, 48);
    ASSERT_GT(line.count, 10);
    EXPECT_LE(line.Width(), 16) << "one glyph";
    EXPECT_EQ(Screen().count, InkIn(left, 4, right, bottom).count) << "nothing outside the label";
    switch (align) {
        case HA_LEFT:
            EXPECT_LT(line.left - left, 4);
            break;
        case HA_CENTER:
            EXPECT_LE(std::abs((line.left + line.right + 1) / 2 - (left + right) / 2), 3);
            break;
        default:
            EXPECT_LT(right - 1 - line.right, 4);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Aligns, CaptionAlignTest, ::testing::Values(HA_LEFT, HA_CENTER, HA_RIGHT));

// A 16 x 4 red bar, made once; two property motions turn it a quarter turn and fade it in over 256 ms.
TEST_F(ScenePictureTest, PropertyMotionsTurnAndFadeInAPicture) {
    VeskFrameSpec frame;
    frame.width = 16;
    frame.height = 4;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(16, 4, 24, [](int32_t, int32_t) { return 0xFF0000u; });
    frame.layers.push_back(layer);
    VeskFileSpec file;
    file.frames.push_back(frame);
    dir.Write("bar.vsk", WriteVesk(file));

    PageWriter start;
    start
        .Component(CommandCode::ImgNew,
                   {{PR_NAME, Value(Text("bar"))},
                    {PR_PARENT, Value(Text(""))},
                    {PR_SOURCE, Value(Text("bar.vsk"))},
                    {PR_LEFT, Value(Int(32))},
                    {PR_TOP, Value(Int(24))},
                    {PR_OFFSETX, Value(Int(8))},
                    {PR_OFFSETY, Value(Int(2))},
                    {PR_ALPHA, Value(Int(40))}},
                   RT)
        .PropMotion(None(), Value(Text("bar")), Value(Int(PR_ANGLE)), Value(Real(64)), Value(Int(256)),
                    None(), None(), RT)
        .PropMotion(None(), Value(Text("bar")), Value(Int(PR_ALPHA)), Value(Real(240)), Value(Int(256)),
                    None(), None(), RT)
        .Wait(None(), Value(Int(10000)));
    Play(start);

    // The last screen shown at each angle, with the bar's opacity then.
    std::map<int32_t, Ink> byAngle;
    std::map<int32_t, uint32_t> redByAngle;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        auto* bar = dynamic_cast<TKavoImages*>(Bases->FindComponent("bar"));
        if (!bar) continue;
        const Ink ink = Screen();
        byAngle[bar->GetAngle()] = ink;
        uint32_t red = 0;
        for (int32_t y = ink.top; y <= ink.bottom; ++y)
            for (int32_t x = ink.left; x <= ink.right; ++x)
                red = std::max(red, Pixel(x, y));
        redByAngle[bar->GetAngle()] = red;
    }
    // Angles e × 64 / 256 at e = 0, 16, ... 240, then 64 at the end.
    ASSERT_EQ(byAngle.size(), 17u) << "one angle a frame";
    EXPECT_EQ(Bases->GetObjectCount(), 1) << "one picture; the motions are gone";
    // Angles are in 1/256 of a turn: 64 stands the bar upright.
    const Ink &flat = byAngle.at(0), &upright = byAngle.at(64), &slanted = byAngle.at(32);
    EXPECT_GT(flat.Width(), flat.Height() * 2);
    EXPECT_LT(flat.Height(), 8);
    EXPECT_GT(upright.Height(), upright.Width() * 2) << "the ink turned a quarter";
    EXPECT_LT(upright.Width(), 8);
    EXPECT_GT(slanted.Width(), 6);
    EXPECT_GT(slanted.Height(), 6) << "half way the bar lies across";
    for (const auto& [angle, ink] : byAngle) {
        EXPECT_LE(ink.count, 16 * 4 + 24) << "nothing of an earlier angle is left on the screen at " << angle;
        EXPECT_GE(ink.left, 32 - 10);
        EXPECT_LE(ink.right, 32 + 10) << "turning about the pivot at (32, 24)";
    }
    uint32_t last = 0;
    for (const auto& [angle, red] : redByAngle) {
        EXPECT_GT(red, last) << "more opaque at angle " << angle;
        last = red;
    }
}

}  // namespace
}  // namespace kavo::test
