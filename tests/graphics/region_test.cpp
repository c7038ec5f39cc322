// Areas of pixels by shape: which pixels a rectangle, an inscribed ellipse and a non-zero polygon hold,
// the point test agreeing with the painted pixels, shapes far larger than the surface painted through its
// clip, and the mask operations the map image builds its cut-outs with.
#include "graphics/region.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/mask_ops.h"

namespace kavo {
namespace {

std::unique_ptr<TDIBX> Mask(int32_t width, int32_t height, uint32_t value = 0) {
    auto mask = std::make_unique<TDIBX>();
    mask->SetSize(width, height, 8);
    mask->Clear(value);
    return mask;
}

// The mask as rows of '#' (255) and '.' (0).
std::vector<std::string> Picture(TCustomDIBX& mask) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < mask.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            row += mask.GetPixel(x, y) == 255 ? '#' : mask.GetPixel(x, y) == 0 ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

int Count(TCustomDIBX& mask) {
    int n = 0;
    for (int32_t y = 0; y < mask.GetHeight(); ++y)
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            n += mask.GetPixel(x, y) == 255;
    return n;
}

TEST(Region, ShapesHoldThePixelsWhoseCentresLieInside) {
    struct Case {
        const char* what;
        TRegion region;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"rectangle, half-open",
         TRegion::Rectangle(1, 1, 4, 3),
         {"......", ".###..", ".###..", "......", "......", "......"}},
        {"ellipse in 6 x 6",
         TRegion::Ellipse(0, 0, 6, 6),
         {".####.", "######", "######", "######", "######", ".####."}},
        {"ellipse in 1 x 1",
         TRegion::Ellipse(2, 2, 3, 3),
         {"......", "......", "..#...", "......", "......", "......"}},
        {"triangle",
         TRegion::Polygon({{0, 0}, {6, 0}, {0, 6}}),
         {"#####.", "####..", "###...", "##....", "#.....", "......"}},
        // The loop crosses itself: where it covers the plane twice the non-zero rule keeps the pixels.
        {"overlapping loop",
         TRegion::Polygon({{0, 1}, {6, 1}, {6, 3}, {2, 3}, {2, 0}, {4, 0}, {4, 5}, {0, 5}}),
         {"..##..", "######", "######", "####..", "####..", "......"}},
        {"two points", TRegion::Polygon({{0, 0}, {5, 5}}), std::vector<std::string>(6, "......")},
        {"inverted box", TRegion::Rectangle(4, 4, 1, 1), std::vector<std::string>(6, "......")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mask = Mask(6, 6);
        c.region.Paint(*mask, 255);
        EXPECT_EQ(Picture(*mask), c.expected);
        for (int32_t y = -1; y <= 6; ++y)
            for (int32_t x = -1; x <= 6; ++x) {
                const bool painted = x >= 0 && y >= 0 && x < 6 && y < 6 && mask->GetPixel(x, y) == 255;
                EXPECT_EQ(c.region.Contains(x, y), painted) << x << "," << y;
            }
    }
}

TEST(Region, BoundsHoldEveryPixelAndEmptyShapesHaveNone) {
    EXPECT_EQ(TRegion::Rectangle(10, 10, 20, 20).Bounds(), (TRect{10, 10, 20, 20}));
    EXPECT_EQ(TRegion::Ellipse(-3, 2, 5, 9).Bounds(), (TRect{-3, 2, 5, 9}));
    EXPECT_EQ(TRegion::Polygon({{5, 1}, {9, 7}, {2, 4}}).Bounds(), (TRect{2, 1, 9, 7}));
    EXPECT_TRUE(TRegion().IsEmpty());
    EXPECT_TRUE(TRegion::Polygon({{1, 1}, {1, 5}, {1, 9}}).IsEmpty());
    EXPECT_EQ(TRegion::Ellipse(0, 0, 0, 10).Bounds(), TRect{});
    // A box from the largest coordinates plus one is summed in 64 bits and reported clamped.
    const TRegion huge =
        TRegion::Rectangle(INT32_MIN, INT32_MIN, int64_t{INT32_MAX} + 1, int64_t{INT32_MAX} + 1);
    EXPECT_TRUE(huge.Contains(INT32_MAX, INT32_MIN));
    EXPECT_EQ(huge.Bounds(), (TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
}

// Shapes of the whole coordinate range are painted only where the mask's clip lets them, at once.
TEST(Region, HugeShapesArePaintedThroughTheClipOnly) {
    const int64_t lo = INT32_MIN, hi = int64_t{INT32_MAX} + 1;
    const TRegion shapes[] = {TRegion::Rectangle(lo, lo, hi, hi), TRegion::Ellipse(lo, lo, hi, hi),
                              TRegion::Polygon({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}})};
    for (const TRegion& region : shapes) {
        auto mask = Mask(16, 16);
        mask->SetClipRect({4, 4, 12, 8});
        region.Paint(*mask, 255);
        EXPECT_EQ(Count(*mask), 32);
        EXPECT_EQ(mask->GetPixel(3, 4), 0u);
    }
    // Moved by an offset: the area's (0, 0) lands on (dx, dy).
    auto mask = Mask(8, 8);
    TRegion::Rectangle(0, 0, 2, 2).Paint(*mask, 255, 5, 6);
    EXPECT_EQ(Count(*mask), 4);
    EXPECT_EQ(mask->GetPixel(5, 6), 255u);
    EXPECT_EQ(mask->GetPixel(6, 7), 255u);
}

TEST(MaskOps, InvertAndAnd) {
    auto mask = Mask(3, 2);
    mask->SetPixel(0, 0, 10);
    mask->SetPixel(2, 1, 255);
    InvertMask(*mask);
    EXPECT_EQ(mask->GetPixel(0, 0), 245u);
    EXPECT_EQ(mask->GetPixel(1, 0), 255u);
    EXPECT_EQ(mask->GetPixel(2, 1), 0u);
    auto other = Mask(2, 2, 0x0F);
    AndMask(*mask, *other);
    EXPECT_EQ(mask->GetPixel(0, 0), 245u & 0x0Fu);
    EXPECT_EQ(mask->GetPixel(1, 1), 0x0Fu);
    EXPECT_EQ(mask->GetPixel(2, 0), 255u) << "outside the other mask: untouched";
}

}  // namespace
}  // namespace kavo
