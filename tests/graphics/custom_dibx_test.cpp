// The abstract surface: its state, the clip rect and the clipping routines, and RotatedBounds.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/custom_dibx.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

// The base class alone, sized 100 x 80.
class BareSurface : public TCustomDIBX {
public:
    BareSurface() { SetSize(100, 80, 32); }
};

TEST(CustomDIBX, NewSurfaceState) {
    TCustomDIBX s;
    EXPECT_EQ(s.ColorKey, -1);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetClipRect(), TRect{});
    EXPECT_EQ(s.GetTarget(), &s);
    EXPECT_EQ(s.ColorToPixel(0x123456), 0x123456);
    BareSurface b;
    EXPECT_FALSE(b.IsEmpty());
    b.Reset();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CustomDIBX, BytesPerPixel) {
    for (auto [bits, bytes] : {std::pair{1, 1}, {4, 1}, {8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}}) {
        auto s = test::MakeSurface(bits, 1, 1);
        EXPECT_EQ(s->GetBytesPerPixel(), bytes) << bits;
    }
}

TEST(CustomDIBX, ClipRectSetResetInclude) {
    BareSurface s;
    s.SetClipRect({5, 5, 0, 9});  // Right 0: no clip rect
    EXPECT_EQ(s.GetClipRect(), (TRect{0, 0, 100, 80}));
    s.SetClipRect({-5, 2, 300, 9});  // stored unchanged
    EXPECT_EQ(s.GetClipRect(), (TRect{-5, 2, 300, 9}));
    s.ResetClip();
    s.IncludeClip({200, 200, 300, 300});  // wholly outside: nothing changes
    EXPECT_EQ(s.GetClipRect(), (TRect{0, 0, 100, 80}));
    s.IncludeClip({-10, 10, 20, 20});  // first one: the clamped rect
    EXPECT_EQ(s.GetClipRect(), (TRect{0, 10, 20, 20}));
    s.IncludeClip({50, 60, 150, 70});  // then the union
    EXPECT_EQ(s.GetClipRect(), (TRect{0, 10, 100, 70}));
}

struct BlitCase {
    TRect d, s;
    bool flipH, flipV;
    bool result;
    TRect dOut, sOut;
};

TEST(CustomDIBX, ClipBlit) {
    BareSurface surface;
    surface.SetClipRect({0, 0, 50, 40});
    const BlitCase cases[] = {
        // 3 left of the clip: the source loses its left three columns, or its right three when flipped.
        {{-3, 0, 7, 10}, {0, 0, 10, 10}, false, false, true, {0, 0, 7, 10}, {3, 0, 10, 10}},
        {{-3, 0, 7, 10}, {0, 0, 10, 10}, true, false, true, {0, 0, 7, 10}, {0, 0, 7, 10}},
        {{45, 35, 55, 45}, {0, 0, 10, 10}, false, false, true, {45, 35, 50, 40}, {0, 0, 5, 5}},
        {{45, 35, 55, 45}, {0, 0, 10, 10}, true, true, true, {45, 35, 50, 40}, {5, 5, 10, 10}},
        {{0, -2, 10, 8}, {0, 0, 10, 10}, false, true, true, {0, 0, 10, 8}, {0, 0, 10, 8}},
        {{60, 0, 70, 10}, {0, 0, 10, 10}, false, false, false, {}, {}},  // wholly right of the clip
        {{0, 0, 0, 10}, {0, 0, 0, 10}, false, false, false, {}, {}},
    };
    for (const BlitCase& c : cases) {
        TRect d = c.d, s = c.s;
        ASSERT_EQ(surface.ClipBlit(d, s, c.flipH, c.flipV), c.result);
        if (!c.result) continue;
        EXPECT_EQ(d, c.dOut);
        EXPECT_EQ(s, c.sOut);
    }
    // The clip rect is kept inside the surface.
    surface.SetClipRect({-20, -20, 500, 500});
    TRect d{-5, -5, 200, 200}, s{0, 0, 205, 205};
    ASSERT_TRUE(surface.ClipBlit(d, s, false, false));
    EXPECT_EQ(d, (TRect{0, 0, 100, 80}));
    EXPECT_EQ(s, (TRect{5, 5, 105, 85}));
}

TEST(CustomDIBX, ClipStretchBlit) {
    BareSurface surface;
    surface.SetClipRect({10, 0, 100, 80});
    double xr, yr, xf, yf;
    TRect d{7, 0, 107, 50}, s{0, 0, 50, 25};
    ASSERT_TRUE(surface.ClipStretchBlit(d, s, false, false, xr, yr, xf, yf));
    EXPECT_DOUBLE_EQ(xr, 0.5);
    EXPECT_DOUBLE_EQ(yr, 0.5);
    EXPECT_DOUBLE_EQ(xf, 0.5);
    EXPECT_DOUBLE_EQ(yf, 0.0);
    EXPECT_EQ(d, (TRect{10, 0, 100, 50}));
    EXPECT_EQ(s, (TRect{1, 0, 46, 25}));  // right edge: S.Left + trunc((100 - 10) x 0.5)
    TRect d2{7, 0, 107, 50}, s2{0, 0, 50, 25};
    ASSERT_TRUE(surface.ClipStretchBlit(d2, s2, true, false, xr, yr, xf, yf));
    EXPECT_DOUBLE_EQ(xr, -0.5);
    EXPECT_EQ(s2, (TRect{4, 0, 49, 25}));
    TRect d3{0, 0, 0, 10}, s3{0, 0, 5, 5};
    xr = 7;
    EXPECT_FALSE(surface.ClipStretchBlit(d3, s3, false, false, xr, yr, xf, yf));
    EXPECT_EQ(xr, 7);  // ratios untouched
}

TEST(CustomDIBX, ClipRatioBlit) {
    BareSurface surface;
    int32_t xs, ys;
    TRect d{0, 0, 10, 10}, s{0, 0, 30, 20};
    ASSERT_TRUE(surface.ClipRatioBlit(d, s, false, false, xs, ys));
    EXPECT_EQ(xs, 3);
    EXPECT_EQ(ys, 2);
    TRect d2{-2, 0, 8, 10}, s2{0, 0, 30, 20};
    ASSERT_TRUE(surface.ClipRatioBlit(d2, s2, true, false, xs, ys));
    EXPECT_EQ(xs, -3);
    EXPECT_EQ(s2, (TRect{0, 0, 24, 20}));
    TRect d3{0, 0, -1, 10};
    EXPECT_FALSE(surface.ClipRatioBlit(d3, s2, false, false, xs, ys));
}

TEST(CustomDIBX, ClipTileRect) {
    BareSurface surface;
    surface.SetClipRect({10, 20, 60, 70});
    TRect d{0, 0, 100, 100};
    int32_t ox = 1, oy = 2;
    ASSERT_TRUE(surface.ClipTileRect(d, ox, oy));
    EXPECT_EQ(d, (TRect{10, 20, 60, 70}));
    EXPECT_EQ(ox, 11);
    EXPECT_EQ(oy, 22);
    TRect e{0, 0, 0, 5};
    EXPECT_FALSE(surface.ClipTileRect(e, ox, oy));
}

TEST(CustomDIBX, RotatedBounds) {
    EXPECT_EQ(RotatedBounds(30, 40, 0, 0, 0, {5, 5, 25, 15}, 256, 256, 20, 10, false, false),
              (TRect{30, 40, 50, 50}));
    // A quarter turn about the top-left corner: x' = x - v, y' = y + u.
    // (Floating point: the sine and cosine of a quarter turn are not exact, so an edge may move by one.)
    TRect r = RotatedBounds(30, 40, 0, 0, 64, {0, 0, 20, 10}, 256, 256, 20, 10, false, false);
    EXPECT_NEAR(r.Left, 21, 1);
    EXPECT_NEAR(r.Top, 40, 1);
    EXPECT_NEAR(r.Right, 31, 1);
    EXPECT_NEAR(r.Bottom, 60, 1);
    // Double size with the pivot flipped to the far corner.
    TRect z = RotatedBounds(0, 0, 0, 0, 0, {0, 0, 10, 10}, 512, 512, 10, 10, true, true);
    EXPECT_EQ(z, (TRect{-18, -18, 2, 2}));
}

}  // namespace
}  // namespace kavo
