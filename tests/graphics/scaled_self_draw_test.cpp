// Stretched and zoom-tiled draws of a surface onto an overlapping part of itself: every destination pixel
// takes its source (and destination) pixel as the pixels drawn before it have left it, on the row loops
// as on the per-pixel path, so the result is that of the rules written out pixel by pixel over the one
// surface, whichever path draws it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/graphics/scaled_draw_ref.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

using test::MakeSurface;
using test::RowOf;
using test::ScopedMMX;
using V = std::vector<uint32_t>;

constexpr uint32_t Grey(uint32_t c) {
    return c * 0x010101;
}

// A copy at scale 1 moved two pixels right along its rows: each pixel reads one the draw has already
// written, so the first two run down the row, on both paths and at both row depths.
TEST(ScaledSelfDraw, CopyMovedAlongItsRowsRepeatsItsFirstPixels) {
    for (int bits : {16, 32})
        for (bool vector : {true, false}) {
            ScopedMMX mmx(vector);
            auto s = MakeSurface(bits, 24, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 24; ++x)
                    s->SetPixel(x, y, 1 + x + 100 * y);
            s->StretchDrawAlpha({2, 0, 22, 2}, *s, {0, 0, 20, 2}, false, false, false, 255);
            for (int y = 0; y < 2; ++y) {
                V want;
                for (int x = 0; x < 22; ++x)
                    want.push_back(1 + x % 2 + 100 * y);
                want.push_back(23 + 100 * y);
                want.push_back(24 + 100 * y);
                EXPECT_EQ(RowOf(*s, y), want) << bits << " vector " << vector << " row " << y;
            }
        }
}

// The left half doubled over the whole row at 128: from the third pixel on, each samples one the draw has
// already blended. The row loop leaves the first pixel, equal to its source; the per-pixel path blends it.
TEST(ScaledSelfDraw, BlendDoubledOverItsOwnRowReadsTheBlendedPixels) {
    const struct {
        bool vector;
        V want;
    } cases[] = {
        {true, {0x10, 0x17, 0x23, 0x2b, 0x39, 0x41, 0x4d, 0x55}},
        {false, {0x0f, 0x17, 0x23, 0x2b, 0x39, 0x41, 0x4d, 0x55}},
    };
    for (const auto& c : cases) {
        ScopedMMX mmx(c.vector);
        auto s = MakeSurface(32, 8, 1);
        for (int x = 0; x < 8; ++x)
            s->SetPixel(x, 0, Grey(0x10 * (x + 1)));
        s->StretchDrawAlpha({0, 0, 8, 1}, *s, {0, 0, 4, 1}, false, false, false, 128);
        V want;
        for (uint32_t v : c.want)
            want.push_back(Grey(v));
        EXPECT_EQ(RowOf(*s), want) << c.vector;
    }
}

// Every op, scaled up and down, mirrored, moved by -40..40 pixels and -2..2 rows over its own source, at
// every depth on both paths, against the rules applied pixel by pixel in destination order.
TEST(ScaledSelfDraw, FollowsThePixelOrderOnRandomInput) {
    constexpr int32_t kW = 96, kH = 8;
    std::mt19937 rng(8);
    // Copies (255, no key) come often: their rows take the most shortcuts.
    const int32_t weights[] = {1, 77, 128, 254, 255, 255, 255};
    const int32_t opacities[] = {1, 128, 254, 255, 255, 255, 256, 260, 511};
    auto below = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    for (int round = 0; round < 1500; ++round) {
        const int bits = (int[]){15, 16, 32}[rng() % 3];
        const bool vector = rng() % 2;
        ScopedMMX mmx(vector);
        test::PixelDice dice(rng, bits);
        // a is drawn onto itself by the draw, b by the rules; the mask lies in register with both.
        auto [unused, mask, a, b] = test::MakeRandomCase(dice, bits, kW, kH, kW, kH);
        a->ColorKey = b->ColorKey = static_cast<int32_t>(dice.Key());
        const int32_t sl = below(kW), st = below(kH);
        const int32_t sw = 1 + below(std::min(40, kW - sl)), sh = 1 + below(kH - st);
        const TRect s{sl, st, sl + sw, st + sh};
        // A third of the draws keep the size on an axis; the rest grow or shrink it, rows often by a whole
        // factor, so that rows repeat the one before them.
        const int32_t dw = below(3) == 0 ? sw : 1 + below(3 * sw);
        const int32_t dh = below(3) == 0 ? sh : below(2) ? sh * (2 + below(2)) : 1 + below(3 * sh);
        const int32_t dl = sl + below(81) - 40, dt = st + below(5) - 2;
        const TRect d{dl, dt, dl + dw, dt + dh};
        const bool useKey = rng() % 4 == 0, flipH = rng() % 2, flipV = rng() % 2;
        const int op = below(6);
        if (op < 4) {
            const auto kind = static_cast<test::RefKind>(op);
            const int32_t weight = weights[below(7)];
            const bool masked = kind == test::RefKind::Mask || kind == test::RefKind::AddMask;
            test::RefStretch(*b, d, *b, s, masked ? mask.get() : nullptr, kind, useKey, flipH, flipV, weight,
                             vector);
            test::StretchOfKind(*a, d, *a, s, mask.get(), kind, useKey, flipH, flipV, weight);
        } else {
            // The whole surface is the tile; the zoom is the scale of the rects above.
            const bool masked = op == 5;
            const int32_t zx = std::max(1, 256 * dw / sw), zy = std::max(1, 256 * dh / sh);
            const int32_t ox = below(201) - 100, oy = below(21) - 10;
            const int32_t opacity = opacities[below(9)];
            test::RefZoomTile(*b, d, zx, zy, *b, ox, oy, useKey && !masked, flipH, flipV,
                              masked ? mask.get() : nullptr, opacity, vector);
            if (masked)
                a->ZoomTileRectMask(d, zx, zy, *a, ox, oy, flipH, flipV, *mask, opacity);
            else
                a->ZoomTileRect(d, zx, zy, *a, ox, oy, useKey, flipH, flipV, opacity);
        }
        for (int y = 0; y < kH; ++y)
            ASSERT_EQ(RowOf(*a, y), RowOf(*b, y)) << "round " << round << " bits " << bits << " vector "
                                                  << vector << " op " << op << " row " << y;
    }
}

}  // namespace
}  // namespace kavo
