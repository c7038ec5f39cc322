// Every transition kind run by a script's Flip on the real scene: the screen surface shows its frames
// between the old screen (red, with a green square at the centre) and the new one (blue).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/custom_dibx.h"
#include "graphics/grey_ramp.h"
#include "script/vocabulary.h"
#include "tests/engine/scene_fixture.h"
#include "tests/support/vesk_writer.h"

namespace kavo::test {
namespace {

const Base RT = Base().RunThrough();
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

PropertyExprs BoxOn(const std::string& name, const std::string& parent, int32_t left, int32_t top,
                    int32_t width, int32_t height, int32_t color) {
    return {{PR_NAME, Value(Text(name))}, {PR_PARENT, Value(Text(parent))}, {PR_LEFT, Value(Int(left))},
            {PR_TOP, Value(Int(top))},    {PR_WIDTH, Value(Int(width))},    {PR_HEIGHT, Value(Int(height))},
            {PR_COLOR, Value(Int(color))}};
}

// Siblings of one priority lie in the order of their names: the mark goes above the old screen's box.
PropertyExprs Above(PropertyExprs props) {
    props.push_back({PR_PRIORITY, Value(Int(1))});
    return props;
}

enum class Shows { Old, New, Black, Toned };

struct Probe {
    Probe(int32_t px, int32_t py, Shows s, int32_t g = 0) : x(px), y(py), shows(s), grey(g) {}
    int32_t x, y;
    Shows shows;
    int32_t grey;  // Toned: the new picture at (x, y) plus this grey, or the old one when negative
};

struct Flip {
    Flip(int32_t t, int32_t n, std::vector<Probe> p, int32_t a = -1, int32_t b = -1, bool r = false,
         std::string m = {})
        : type(t), frames(n), probes(std::move(p)), p0(a), p1(b), reverse(r), mask(std::move(m)) {}
    int32_t type;
    int32_t frames;  // of 16 ms after the flip's clock starts
    std::vector<Probe> probes;
    int32_t p0, p1;  // -1: the default
    bool reverse;
    std::string mask;
};

class SceneWipesTest : public SceneScriptTest {
protected:
    void PlayFlip(const Flip& f) {
        FlipRecord flip;
        flip.transitionType = Value(Int(f.type));
        flip.duration = Value(Int(1000));
        if (f.reverse) flip.reverse = True();
        if (f.p0 >= 0) flip.param0 = Value(Int(f.p0));
        if (f.p1 >= 0) flip.param1 = Value(Int(f.p1));
        if (!f.mask.empty()) flip.maskFile = Value(Text(f.mask));
        PageWriter start;
        start.Component(CommandCode::BoxNew, BoxOn("old", "", 0, 0, 64, 48, kRed), RT)
            .Component(CommandCode::BoxNew, Above(BoxOn("mark", "", 30, 22, 4, 4, kGreen)), RT)
            .Component(CommandCode::BoxNew, BoxOn("new", "\x01", 0, 0, 64, 48, kBlue), RT)
            .Flip(std::move(flip), RT)
            .Wait(None(), Value(Int(100000)));
        Play(start);
        // The first frame enters the flip, the second starts its clock; then 16 ms a frame.
        Frames(2 + f.frames);
    }
    uint32_t Old(int32_t x, int32_t y) const {
        return Native(x >= 30 && x < 34 && y >= 22 && y < 26 ? kGreen : kRed);
    }
    // The picture plus a grey, each byte saturating.
    static uint32_t Plus(uint32_t pixel, int32_t grey) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= std::min<uint32_t>(((pixel >> shift) & 255) + static_cast<uint32_t>(grey), 255) << shift;
        return out;
    }
    void Check(const Flip& f) {
        for (const Probe& p : f.probes) {
            SCOPED_TRACE(testing::Message() << "at (" << p.x << ", " << p.y << ")");
            switch (p.shows) {
                case Shows::Old:
                    EXPECT_EQ(Pixel(p.x, p.y), Old(p.x, p.y));
                    break;
                case Shows::New:
                    EXPECT_EQ(Pixel(p.x, p.y), Native(kBlue));
                    break;
                case Shows::Black:
                    EXPECT_EQ(Pixel(p.x, p.y), 0u);
                    break;
                case Shows::Toned:
                    EXPECT_EQ(Pixel(p.x, p.y), Plus(p.grey < 0 ? Old(p.x, p.y) : Native(kBlue), std::abs(p.grey)));
                    break;
            }
        }
    }
};

TEST_F(SceneWipesTest, EachKindShowsItsFrames) {
    using enum Shows;
    const Flip flips[] = {
        // The hand from straight up clockwise: the right half by half time.
        {WP_CLOCKHAND, 31, {{48, 24, New}, {32, 5, New}, {31, 5, Old}, {16, 24, Old}}},
        {WP_CLOCKHAND, 8, {{40, 5, New}, {50, 20, Old}, {24, 5, Old}}},
        // r = round(40 × 0.496) = 20 about the centre.
        {WP_CIRCLE, 31, {{32, 24, New}, {50, 24, New}, {2, 2, Old}, {63, 47, Old}}},
        {WP_CIRCLE, 31, {{32, 24, Old}, {2, 2, New}}, -1, -1, true},
        // Squares of 16 from the top-left corner clockwise: the top row and the right column's first two.
        {WP_BLOCKCOIL, 31, {{5, 5, New}, {60, 5, New}, {56, 40, New}, {5, 40, Old}, {24, 24, Old}}, 16},
        // Both halves of a slide: the old picture moved 31 columns left, the new one following.
        {WP_SCROLLH, 31, {{5, 5, Old}, {32, 5, Old}, {33, 5, New}, {60, 40, New}}},
        {WP_SCROLLH, 31, {{5, 5, New}, {30, 5, New}, {31, 5, Old}, {60, 5, Old}}, -1, -1, true},
        {WP_SCROLLV, 31, {{5, 5, Old}, {5, 24, Old}, {5, 30, New}}},
        // Rows turn through black: row 23 is near the quarter turn, row 0 past it, row 40 before it.
        {WP_TWISTH, 31, {{5, 23, Black}, {32, 0, New}, {5, 0, Black}, {32, 40, Old}, {5, 40, Black}}},
        // The spotlight: the centre already the new picture fading back from white, the corner still
        // the old one brightening (b = 552 × 0.496 = 273).
        {WP_SPOT, 31, {{32, 24, Toned, 238}, {0, 0, Toned, -233}}},
        // The ripple front at 27: inside it the new picture, beyond it the old.
        {WP_RIPPLE, 31, {{31, 23, New}, {50, 24, New}, {2, 2, Old}, {63, 47, Old}}},
    };
    for (const Flip& f : flips) {
        SCOPED_TRACE(testing::Message() << "type " << f.type << " reverse " << f.reverse);
        PlayFlip(f);
        ASSERT_NE(Bases->Wipe(), nullptr);
        Check(f);
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

TEST_F(SceneWipesTest, TheZoomIsDownToOnePixelAtHalfTime) {
    PlayFlip({WP_ZOOMIN, 31, {}});
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {10, 40}})
        EXPECT_EQ(Pixel(x, y), Native(kGreen));
}

TEST_F(SceneWipesTest, CrackPiecesJumpAndFall) {
    // Pieces of 16, 3 steps apart: at first nearly all of the old picture is in place; later every
    // piece is above its place, so the bottom row shows the new picture while pieces still cross the
    // screen.
    PlayFlip({WP_CRACK, 1, {}, 16, 3});
    int old = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            old += Pixel(x, y) == Old(x, y);
    EXPECT_GT(old, 64 * 48 * 3 / 4);
    Frames(50);  // e = 816: s = 296, each piece 5 to 48 pixels up
    old = 0;
    for (int32_t x = 0; x < 64; ++x)
        EXPECT_EQ(Pixel(x, 47), Native(kBlue)) << x;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            old += Pixel(x, y) == Native(kRed);
    EXPECT_GT(old, 0);
}

TEST_F(SceneWipesTest, AMaskFadeOverAGreyRampTurnsWhiteFirst) {
    // Grey x × 255 div 63 across the screen; t = 253 at e = 496: white at the right is nearly through.
    dir.Write("ramp.vsk", WriteVeskGreyRamp(64, 48));
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        PlayFlip({WP_MASKFADE, 31, {}, -1, -1, reverse, "ramp.vsk"});
        const int32_t dark = reverse ? 63 : 0, bright = reverse ? 0 : 63;
        EXPECT_EQ(Pixel(dark, 10), Old(dark, 10));
        // m = 252: each byte (new × 252 + old × 3) >> 8, within a few steps of the new picture.
        const uint32_t turned = Pixel(bright, 10), blue = Native(kBlue);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(static_cast<int>(turned >> shift & 255), static_cast<int>(blue >> shift & 255), 4);
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

// The kinds of these files and the fade: halfway through the screen is no longer the old screen
// alone, and the flip ends on the new one.
TEST_F(SceneWipesTest, EveryKindMovesAndEndsOnTheNewScreen) {
    for (int32_t type : {WP_FADE, WP_SCROLLH, WP_SCROLLV, WP_SUDAREH, WP_SUDAREV, WP_SPOT, WP_MASKFADE,
                         WP_MASKWHITE, WP_MASKBLACK, WP_SMALL, WP_BIG, WP_RIPPLE, WP_TWISTH, WP_TWISTV, WP_CRACK,
                         WP_ZOOMIN, WP_CLOCKHAND, WP_RUBBERH, WP_RUBBERV, WP_FAN, WP_WFAN, WP_CIRCLE,
                         WP_BLOCKCOIL, WP_BLOCKRANDOM}) {
        SCOPED_TRACE(type);
        PlayFlip({type, 31, {}});
        ASSERT_NE(Bases->Wipe(), nullptr) << "the kind exists";
        bool changed = false;
        for (int32_t y = 0; y < 48 && !changed; y += 3)
            for (int32_t x = 0; x < 64 && !changed; x += 3)
                changed = Pixel(x, y) != Old(x, y);
        EXPECT_TRUE(changed);
        Frames(40);
        EXPECT_EQ(Bases->Wipe(), nullptr);
        EXPECT_EQ(Pixel(5, 5), Native(kBlue));
        Bases->Reset();
        Bases->SetActiveIndex(0);
    }
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

// A mask file that is there but is no layered image: the transition runs as without a mask, the flip ends
// and swaps the screens, and the script goes on to what follows it.
TEST_F(SceneWipesTest, ADamagedMaskRunsAsNoMaskAndTheFlipEnds) {
    dir.Write("damaged.vsk", "not a layered image");
    for (int32_t type : {WP_MASKFADE, WP_MASKWHITE, WP_MASKBLACK}) {
        SCOPED_TRACE(type);
        std::vector<uint32_t> pictures[2];
        for (int run = 0; run < 2; ++run) {
            FlipRecord flip;
            flip.transitionType = Value(Int(type));
            flip.duration = Value(Int(1000));
            flip.maskFile = Value(Text(run == 0 ? "missing.vsk" : "damaged.vsk"));
            PageWriter start;
            start.Component(CommandCode::BoxNew, BoxOn("old", "", 0, 0, 64, 48, kRed), RT)
                .Component(CommandCode::BoxNew, BoxOn("new", "\x01", 0, 0, 64, 48, kBlue), RT)
                .Flip(std::move(flip), RT)
                .Component(CommandCode::BoxNew, Above(BoxOn("later", "", 8, 8, 4, 4, kGreen)), RT)
                .Wait(None(), Value(Int(100000)));
            Play(start);
            Frames(2 + 31);
            ASSERT_NE(Bases->Wipe(), nullptr);
            for (int32_t y = 0; y < 48; y += 5)
                for (int32_t x = 0; x < 64; x += 5)
                    pictures[run].push_back(Pixel(x, y));
            Frames(40);
            EXPECT_EQ(Bases->Wipe(), nullptr) << "run " << run;
            EXPECT_EQ(Pixel(40, 30), Native(kBlue)) << "run " << run;
            EXPECT_EQ(Pixel(9, 9), Native(kGreen)) << "the box made after the flip, run " << run;
            Bases->Reset();
            Bases->SetActiveIndex(0);
        }
        EXPECT_EQ(pictures[1], pictures[0]) << "the damaged mask's frame is the missing one's";
    }
}

}  // namespace
}  // namespace kavo::test
