/*
 * Pins the half-open rule for rectangles: left and top edges belong, right and bottom do not, so
 * rectangles that merely share an edge do not overlap and clip to TRect{}.
 */
#include "graphics/geometry.h"

#include <gtest/gtest.h>

namespace kavo {
namespace {

TEST(Geometry, HalfOpenRectangles) {
    const TRect a{0, 0, 10, 10};
    const TRect touching{10, 0, 20, 10};
    EXPECT_FALSE(RectsOverlap(a, touching));
    EXPECT_EQ(ClipRectToRect(a, touching), TRect{});
    EXPECT_EQ(ClipRectToRect(a, TRect{5, -5, 20, 5}), (TRect{5, 0, 10, 5}));
    EXPECT_TRUE(PointInRect({0, 9}, a));
    EXPECT_FALSE(PointInRect({10, 0}, a));
    EXPECT_TRUE(RectIsEmpty(TRect{3, 0, 3, 5}));
    EXPECT_TRUE(RectIsEmpty(TRect{0, 5, 3, 4}));
    EXPECT_FALSE(RectIsEmpty(a));
}

}  // namespace
}  // namespace kavo
