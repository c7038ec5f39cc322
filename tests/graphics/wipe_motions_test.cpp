// The slides, bamboo blinds, rubber stretches, twists, the shrinking and growing pictures and the zoom:
// which picture's pixels reach which place of the screen at chosen steps, at every depth on both paths.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/wipe_motions.h"
#include "tests/graphics/wipe_fixture.h"

namespace kavo::test {
namespace {

// Pixels that tell their picture and place, valid at every depth (x < 64, y < 64): from (x, y) holds
// 0x1000 + 64 y + x, to 0x2000 + 64 y + x.
template <typename Kind>
struct Marked : PreparedWipe<Kind> {
    Marked(int32_t bits, int32_t width, int32_t height, bool reverse = false, std::optional<int32_t> p0 = {},
           std::optional<int32_t> p1 = {})
        : PreparedWipe<Kind>(width, height, p0, p1, reverse, {}, bits) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                this->s.from->SetPixel(x, y, From(x, y));
                this->s.to->SetPixel(x, y, To(x, y));
            }
    }
    static uint32_t From(int32_t x, int32_t y) { return 0x1000u + 64u * y + x; }
    static uint32_t To(int32_t x, int32_t y) { return 0x2000u + 64u * y + x; }
};

// Every case runs at 15, 16 and 32 bits, on both paths.
class WipeMotions : public testing::TestWithParam<std::tuple<int32_t, bool>> {
protected:
    const int32_t bits = std::get<0>(GetParam());
    ScopedMMX path{std::get<1>(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(DepthsAndPaths, WipeMotions,
                         testing::Combine(testing::Values(15, 16, 32), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int32_t, bool>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "bits" +
                                    (std::get<1>(info.param) ? "Vector" : "PerPixel");
                         });

TEST_P(WipeMotions, SlidesBothPicturesMoveTogether) {
    Marked<TWipeScrollH> h(bits, 8, 2);
    h.At(50, 100);
    EXPECT_EQ(h.D(0, 1), h.From(4, 1));
    EXPECT_EQ(h.D(3, 0), h.From(7, 0));
    EXPECT_EQ(h.D(4, 0), h.To(0, 0));
    Marked<TWipeScrollH> hr(bits, 8, 2, true);
    hr.At(25, 100);  // a = 2: the old picture two columns right, the new one's last two at the left
    EXPECT_EQ(hr.D(0, 0), hr.To(6, 0));
    EXPECT_EQ(hr.D(2, 0), hr.From(0, 0));
    Marked<TWipeScrollV> v(bits, 2, 8);
    v.At(50, 100);
    EXPECT_EQ(v.D(1, 0), v.From(1, 4));
    EXPECT_EQ(v.D(1, 4), v.To(1, 0));
}

TEST_P(WipeMotions, SmearsTheOldPictureSmearsThenTheNewOneUnrolls) {
    // W = 8, T = 16: p = 15 e div 16, folded back past 7.
    struct Case {
        bool reverse;
        int32_t e;
        std::vector<uint32_t> row;
    };
    using M = Marked<TWipeSudareH>;
    const Case cases[] = {
        {false, 0, {M::From(0, 0), M::From(1, 0), M::From(2, 0), M::From(7, 0)}},
        {false, 5, {M::From(4, 0), M::From(4, 0), M::From(4, 0), M::From(7, 0)}},  // p = 4
        {false, 9, {M::To(7, 0), M::To(7, 0), M::To(7, 0), M::To(7, 0)}},          // raw 8: p = 7
        {false, 15, {M::To(1, 0), M::To(1, 0), M::To(2, 0), M::To(7, 0)}},         // raw 14: p = 1
        {true, 5, {M::From(0, 0), M::From(1, 0), M::From(2, 0), M::From(3, 0)}},   // q = 3 over 3 .. 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reverse " << c.reverse << " e " << c.e);
        M w(bits, 8, 1, c.reverse);
        w.At(c.e, 16);
        EXPECT_EQ((std::vector<uint32_t>{w.D(0), w.D(1), w.D(2), w.D(7)}), c.row);
    }
    Marked<TWipeSudareV> v(bits, 1, 8);
    v.At(5, 16);
    EXPECT_EQ(v.D(0, 2), v.From(0, 4));
    EXPECT_EQ(v.D(0, 6), v.From(0, 6));
}

TEST_P(WipeMotions, SmearsTheRubberStripNarrowsToOneColumnAtHalfTime) {
    Marked<TWipeRubberH> half(bits, 8, 1);
    half.At(8, 16);  // p = 7, k = 1: the strip (6, 0, 1, 1)
    EXPECT_EQ(half.D(0), half.From(6, 0));
    EXPECT_EQ(half.D(7), half.From(6, 0));
    Marked<TWipeRubberH> early(bits, 8, 1);
    early.At(4, 16);  // p = 3, k = round(4 × 1.5 / 8) = 1
    EXPECT_EQ(early.D(0), early.From(2, 0));
    EXPECT_EQ(early.D(4), early.From(4, 0));
    Marked<TWipeRubberV> wide(bits, 1, 64);
    wide.At(1, 128);  // p = 0, k = 1: row 0 over row 0, the rest copied
    EXPECT_EQ(wide.D(0, 0), wide.From(0, 0));
    EXPECT_EQ(wide.D(0, 63), wide.From(0, 63));
}

TEST_P(WipeMotions, TwistsRowsTurnThroughBlackOneAfterTheOther) {
    // H = 4, T = 3000: row i turns at x = -(π/2) i / 4 + (π/2) e / 1000.
    Marked<TWipeTwistH> w(bits, 8, 4);
    w.s.dest->Clear(0x777);
    w.At(100, 3000);  // row 0 at 0.05π: the old row at full width; row 1 not yet started
    EXPECT_EQ(w.D(5, 0), w.From(5, 0));
    EXPECT_EQ(w.D(0, 1), 0x777u) << "a row not yet started keeps what the screen held";
    w.At(1000, 3000);  // row 0 at π/2: black; row 1 at 3π/8: the old row squeezed to round(0.38 × 8) = 3
    EXPECT_EQ(RowOf(*w.s.dest, 0), std::vector<uint32_t>(8, 0));
    EXPECT_EQ(RowOf(*w.s.dest, 1),
              (std::vector<uint32_t>{0, 0, w.From(0, 1), w.From(2, 1), w.From(5, 1), 0, 0, 0}));
    w.At(2700, 3000);  // rows 0 .. 2 finished, row 3 at 0.975π: the new row at full width
    EXPECT_EQ(w.D(5, 2), w.To(5, 2));
    EXPECT_EQ(w.D(0, 0), w.To(0, 0));
    EXPECT_EQ(w.D(0, 3), w.To(0, 3));
    Marked<TWipeTwistH> r(bits, 8, 4, true);
    r.At(1000, 3000);
    EXPECT_EQ(RowOf(*r.s.dest, 3), std::vector<uint32_t>(8, 0)) << "reversed, the bottom row first";
}

TEST_P(WipeMotions, TwistsColumnsOfOneHeightAreDrawnTogetherBetweenBlackBands) {
    Marked<TWipeTwistV> w(bits, 4, 8);
    w.At(1200, 3000);  // column 0 at 0.6π - 0: h = round(cos(0.6π) × 8) = -2: the new column, 2 high
    EXPECT_EQ(w.D(0, 0), 0u);
    EXPECT_EQ(w.D(0, 2), 0u);
    EXPECT_EQ(w.D(0, 3), w.To(0, 0));
    EXPECT_EQ(w.D(0, 4), w.To(0, 4));
    EXPECT_EQ(w.D(0, 6), 0u);
    w.At(2999, 3000);
    EXPECT_EQ(w.D(0, 0), w.To(0, 0));
    EXPECT_EQ(w.D(2, 5), w.To(2, 5));
}

TEST_P(WipeMotions, ScaledTheOldPictureShrinksAndTheNewOneGrows) {
    Marked<TWipeSmall> small(bits, 16, 16, false, 64);
    small.At(0, 1000);  // v = 255: the old picture at full size, unturned
    EXPECT_EQ(small.D(8, 8), small.From(8, 8));
    small.At(998, 1000);  // v = 0: nothing of the old picture
    EXPECT_EQ(small.D(0, 0), small.To(0, 0));
    EXPECT_EQ(small.D(8, 8), small.To(8, 8));
    Marked<TWipeBig> big(bits, 16, 16, false, 64);
    big.At(1, 1000);  // v = 0: the old picture alone
    EXPECT_EQ(big.D(8, 8), big.From(8, 8));
    big.At(999, 1000);
    EXPECT_EQ(big.D(8, 8), big.To(8, 8));
}

TEST_P(WipeMotions, ZoominClosesInOnThePointAndOpensOutOfIt) {
    Marked<TWipeZoomin> centre(bits, 64, 48, false, 32, 24);
    centre.At(500, 1000);  // one pixel over the whole screen
    EXPECT_EQ(centre.D(0, 0), centre.From(32, 24));
    EXPECT_EQ(centre.D(63, 47), centre.From(32, 24));
    centre.At(999, 1000);
    EXPECT_EQ(centre.D(63, 47), centre.To(63, 47));
    Marked<TWipeZoomin> corner(bits, 64, 48, false, 0, 0);
    corner.At(250, 1000);  // d = 0.5: the source (0, 0, 32, 24)
    EXPECT_EQ(corner.D(0, 0), corner.From(0, 0));
    EXPECT_EQ(corner.D(63, 47), corner.From(31, 23));
    // A zoom point far outside keeps the part inside the picture.
    Marked<TWipeZoomin> far(bits, 64, 48, false, INT32_MAX, INT32_MIN);
    far.At(250, 1000);
    EXPECT_EQ(far.D(63, 0), far.From(63, 0));
}

}  // namespace
}  // namespace kavo::test
