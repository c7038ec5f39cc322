// Rotated and zoomed draws: the documented cases, the pixel-by-pixel rules on random input at every depth
// and on both paths, and inputs that reach outside the source or wrap the 32-bit positions.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "tests/graphics/scaled_draw_ref.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

using test::MakeRow;
using test::MakeSurface;
using test::RowOf;
using test::ScopedMMX;
using V = std::vector<uint32_t>;

constexpr uint32_t Grey(uint32_t c) {
    return c * 0x010101;
}

// A 4 x 3 source whose pixel (x, y) is 1 + x + 10 y.
std::unique_ptr<TDIBX> Numbered(int bits, int w = 4, int h = 3) {
    auto s = MakeSurface(bits, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->SetPixel(x, y, 1 + x + 10 * y);
    return s;
}

TEST(RotateZoom, AngleZeroCopiesToThePivotOffset) {
    for (int bits : {15, 16, 24, 32}) {
        auto src = Numbered(bits);
        auto dst = MakeSurface(bits, 10, 8, 0);
        dst->DrawRotateZoom(5, 4, 256, 256, *src, {0, 0, 4, 3}, 1, 2, 0, false, false, false, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 4 && x < 8 && y >= 2 && y < 5;
                EXPECT_EQ(dst->GetPixel(x, y), inside ? src->GetPixel(x - 4, y - 2) : 0u)
                    << bits << " " << x << "," << y;
            }
        // 256 units are a whole turn.
        auto turned = MakeSurface(bits, 10, 8, 0);
        turned->DrawRotateZoom(5, 4, 256, 256, *src, {0, 0, 4, 3}, 1, 2, 256, false, false, false, 255);
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(RowOf(*turned, y), RowOf(*dst, y));
    }
}

TEST(RotateZoom, HalfTurnMirrorsAboutThePivot) {
    auto src = MakeRow(32, {7, 9});
    auto dst = MakeSurface(32, 6, 3, 0);
    dst->DrawRotateZoom(3, 1, 256, 256, *src, {0, 0, 2, 1}, 0, 0, 128, false, false, false, 255);
    EXPECT_EQ(RowOf(*dst, 1), V({0, 0, 9, 7, 0, 0}));
    EXPECT_EQ(RowOf(*dst, 0), V(6, 0));
    EXPECT_EQ(RowOf(*dst, 2), V(6, 0));
}

TEST(RotateZoom, ZoomRepeatsOrSkipsColumns) {
    auto src = MakeRow(32, {1, 2, 3, 4});
    auto wide = MakeSurface(32, 8, 1, 0);
    wide->DrawRotateZoom(0, 0, 512, 256, *src, {0, 0, 4, 1}, 0, 0, 0, false, false, false, 255);
    EXPECT_EQ(RowOf(*wide), V({1, 1, 2, 2, 3, 3, 4, 4}));
    auto narrow = MakeSurface(32, 4, 1, 0);
    narrow->DrawRotateZoom(0, 0, 128, 256, *src, {0, 0, 4, 1}, 0, 0, 0, false, false, false, 255);
    EXPECT_EQ(RowOf(*narrow), V({1, 3, 0, 0}));
}

TEST(RotateZoom, OpacityRanges) {
    auto src = MakeRow(32, {Grey(200), Grey(200)});
    src->ColorKey = static_cast<int32_t>(Grey(200));
    struct Case {
        int32_t opacity;
        bool useKey;
        uint32_t expected;
    };
    const Case cases[] = {
        {128, false, Grey((100 * 127 + 200 * 128) >> 8)},
        {256, false, Grey(100)},  // additive with factor 0
        {511, false, Grey(255)},  // 100 + 200 x 255 >> 8 saturates
        {300, false, Grey(100 + ((200 * 44) >> 8))},
        {255, true, Grey(100)},  // the key is skipped
        {0, false, Grey(100)},
    };
    for (const Case& c : cases) {
        auto dst = MakeRow(32, {Grey(100), Grey(100)});
        dst->DrawRotateZoom(0, 0, 256, 256, *src, {0, 0, 2, 1}, 0, 0, 0, c.useKey, false, false, c.opacity);
        EXPECT_EQ(RowOf(*dst), V(2, c.expected)) << c.opacity;
    }
    // The blend is applied to a pixel equal to the source too.
    auto same = MakeRow(32, {Grey(200)});
    same->DrawRotateZoom(0, 0, 256, 256, *src, {0, 0, 1, 1}, 0, 0, 0, false, false, false, 128);
    EXPECT_EQ(same->GetPixel(0, 0), Grey((200 * 127 + 200 * 128) >> 8));
}

TEST(RotateZoom, FlipMirrorsTheSamplePosition) {
    auto src = MakeRow(32, {1, 2, 3});
    auto dst = MakeSurface(32, 3, 1, 0);
    dst->DrawRotateZoom(0, 0, 256, 256, *src, {0, 0, 3, 1}, 0, 0, 0, false, true, false, 255);
    EXPECT_EQ(RowOf(*dst), V({3, 2, 1}));
}

TEST(RotateZoom, MaskPathsDiffer) {
    auto src = MakeRow(32, {Grey(255), Grey(255), Grey(255)});
    auto mask = MakeRow(8, {255, 128, 0});
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        auto dst = MakeRow(32, {0, 0, Grey(9)});
        dst->DrawRotateZoomMask(0, 0, 256, 256, *src, {0, 0, 3, 1}, 0, 0, 0, false, false, *mask, 255);
        // Row loops copy at mask 255; the per-pixel rule blends with weight 255.
        EXPECT_EQ(RowOf(*dst), V({vector ? Grey(255) : Grey(254), Grey(127), Grey(9)})) << vector;
        auto half = MakeRow(32, {0, 0, Grey(9)});
        half->DrawRotateZoomMask(0, 0, 256, 256, *src, {0, 0, 3, 1}, 0, 0, 0, false, false, *mask, 128);
        // At opacity 128 the 32-bit row loop weighs mask 255 by 128, the rule by (255 x 128) >> 8 = 127.
        EXPECT_EQ(RowOf(*half), V({vector ? Grey(127) : Grey(126), Grey(63), Grey(9)})) << vector;
    }
}

// Adding at full strength (opacity 511) through a mask weighs every pixel by its mask value on both
// paths: 0x80 x 200 >> 8 = 0x64 (weighing by (200 x 255) >> 8 = 199 would give 0x63).
TEST(RotateZoom, FullStrengthAddThroughAMaskWeighsByTheMask) {
    auto src = MakeRow(32, {0x808080, 0x808080, 0x808080});
    auto mask = MakeRow(8, {200, 255, 1});
    for (bool vector : {true, false}) {
        ScopedMMX mmx(vector);
        auto dst = MakeRow(32, {0, 0x010101, 0});
        dst->DrawRotateZoomMask(0, 0, 256, 256, *src, {0, 0, 3, 1}, 0, 0, 0, false, false, *mask, 511);
        EXPECT_EQ(RowOf(*dst), V({0x646464, 0x010101 + 0x7F7F7F, 0})) << vector;
    }
}

TEST(RotateZoom, IndexedSurfacesAreLeftAlone) {
    auto src = MakeRow(8, {5, 6});
    auto dst = MakeRow(8, {1, 1});
    dst->DrawRotateZoom(0, 0, 256, 256, *src, {0, 0, 2, 1}, 0, 0, 0, false, false, false, 255);
    EXPECT_EQ(RowOf(*dst), V({1, 1}));
}

// Every depth, both paths, flips, keys, masks, clips, angles and zooms against the pixel-by-pixel rules.
TEST(RotateZoom, FollowsThePixelRulesOnRandomInput) {
    std::mt19937 rng(99);
    const int32_t opacities[] = {1, 100, 254, 255, 256, 300, 511};
    for (int round = 0; round < 600; ++round) {
        const int bits = (int[]){15, 16, 24, 32}[rng() % 4];
        const bool vector = rng() % 2;
        ScopedMMX mmx(vector);
        test::PixelDice dice(rng, bits);
        const int sw = 1 + rng() % 9, sh = 1 + rng() % 7;
        auto [src, mask, a, b] = test::MakeRandomCase(dice, bits, sw, sh, 24, 20);
        src->ColorKey = rng() % 2 ? static_cast<int32_t>(dice.Key()) : -1;
        const bool masked = rng() % 3 == 0;
        if (rng() % 3 == 0) {
            const TRect clip{static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 10),
                             12 + static_cast<int32_t>(rng() % 12), 11 + static_cast<int32_t>(rng() % 9)};
            a->SetClipRect(clip);
            b->SetClipRect(clip);
        }
        test::RotateArgs r;
        r.x = static_cast<int32_t>(rng() % 30) - 3;
        r.y = static_cast<int32_t>(rng() % 26) - 3;
        r.zoomX = 64 + static_cast<int32_t>(rng() % 700);
        r.zoomY = rng() % 2 ? r.zoomX : 64 + static_cast<int32_t>(rng() % 700);
        r.sourceRect = {0, 0, sw, sh};
        r.pivotX = static_cast<int32_t>(rng() % (sw + 4)) - 2;
        r.pivotY = static_cast<int32_t>(rng() % (sh + 4)) - 2;
        r.angle = rng() % 5 == 0 ? static_cast<int32_t>(rng() % 4) * 64 : static_cast<int32_t>(rng() % 300);
        r.useKey = rng() % 2;
        r.flipH = rng() % 3 == 0;
        r.flipV = rng() % 3 == 0;
        r.opacity = opacities[rng() % 7];
        test::RefRotate(*b, *src, masked ? mask.get() : nullptr, r, vector);
        if (masked)
            a->DrawRotateZoomMask(r.x, r.y, r.zoomX, r.zoomY, *src, r.sourceRect, r.pivotX, r.pivotY, r.angle,
                                  r.flipH, r.flipV, *mask, r.opacity);
        else
            a->DrawRotateZoom(r.x, r.y, r.zoomX, r.zoomY, *src, r.sourceRect, r.pivotX, r.pivotY, r.angle,
                              r.useKey, r.flipH, r.flipV, r.opacity);
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(RowOf(*a, y), RowOf(*b, y))
                << "round " << round << " bits " << bits << " vector " << vector << " masked " << masked
                << " row " << y << " angle " << r.angle << " zoom " << r.zoomX << "/" << r.zoomY
                << " opacity " << r.opacity;
    }
}

// Pivots and positions whose fixed-point values pass the ends of the 32-bit range wrap as 32-bit
// numbers do; the rows where that happens are tested pixel by pixel and still agree with the rules.
TEST(RotateZoom, WrappedPositionsAgreeWithTheRules) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        auto src = MakeSurface(32, 5, 4);
        test::PixelDice dice(rng, 32);
        dice.Fill(*src);
        auto a = MakeSurface(32, 16, 16, 0), b = MakeSurface(32, 16, 16, 0);
        test::RotateArgs r;
        r.sourceRect = {0, 0, 5, 4};
        r.x = static_cast<int32_t>(rng() % 16);
        r.y = static_cast<int32_t>(rng() % 16);
        r.zoomX = 1 + static_cast<int32_t>(rng() % 40);  // a tiny zoom: steps of many source pixels
        r.zoomY = 1 + static_cast<int32_t>(rng() % 40);
        r.pivotX = static_cast<int32_t>(rng() % 70000) - 35000;
        r.pivotY = static_cast<int32_t>(rng() % 70000) - 35000;
        r.angle = static_cast<int32_t>(rng() % 256);
        test::RefRotate(*b, *src, nullptr, r, true);
        a->DrawRotateZoom(r.x, r.y, r.zoomX, r.zoomY, *src, r.sourceRect, r.pivotX, r.pivotY, r.angle, false,
                          false, false, 255);
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(RowOf(*a, y), RowOf(*b, y)) << round;
    }
}

// A source rect larger than the source, or a mask smaller than it, samples only what exists; huge zooms
// and far positions draw inside the clip and return.
TEST(RotateZoom, ReadsStayInsideSourceAndMask) {
    auto src = MakeSurface(32, 3, 3, Grey(50));
    auto mask = MakeSurface(8, 2, 2, 255);
    auto dst = MakeSurface(32, 12, 12, 0);
    dst->DrawRotateZoom(0, 0, 256, 256, *src, {-4, -4, 40, 40}, 0, 0, 0, false, false, false, 255);
    EXPECT_EQ(dst->GetPixel(2, 2), Grey(50));
    EXPECT_EQ(dst->GetPixel(3, 3), 0u);
    dst->Clear(0);
    dst->DrawRotateZoomMask(0, 0, 256, 256, *src, {0, 0, 3, 3}, 0, 0, 0, true, true, *mask, 255);
    // Mirrored, destination column and row 0 sample source column and row 2: outside the mask, so left
    // alone. The mirrored draw takes the per-pixel rule, which blends mask 255 with weight 255.
    EXPECT_EQ(RowOf(*dst, 0), V(12, 0));
    EXPECT_EQ(RowOf(*dst, 1), V({0, Grey(49), Grey(49), 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (int32_t zoom : {1, 65536, INT32_MAX})
        for (int32_t angle : {0, 37, 128, INT32_MAX}) {
            dst->DrawRotateZoom(INT32_MAX, INT32_MIN, zoom, zoom, *src, {0, 0, 3, 3}, INT32_MIN, INT32_MAX,
                                angle, false, false, false, 255);
            dst->DrawRotateZoom(6, 6, zoom, zoom, *src, {0, 0, 3, 3}, 1, 1, angle, false, true, true, 300);
        }
    // A mask that is not 8-bit draws nothing.
    auto wide = MakeSurface(32, 3, 3, 255);
    dst->Clear(0);
    dst->DrawRotateZoomMask(0, 0, 256, 256, *src, {0, 0, 3, 3}, 0, 0, 0, false, false, *wide, 255);
    EXPECT_EQ(RowOf(*dst, 0), V(12, 0));
}

}  // namespace
}  // namespace kavo
