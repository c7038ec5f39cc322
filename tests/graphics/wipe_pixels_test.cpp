// The spotlight, the mask tones, the ripple and the crack: their tables, their frames at chosen steps on
// the depths they draw, and the parameters and sizes at their limits.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "graphics/grey_ramp.h"
#include "graphics/wipe_pixels.h"
#include "script/shared_random.h"
#include "tests/graphics/wipe_fixture.h"

namespace kavo::test {
namespace {

// Bytewise saturating sum or difference of two 32-bit pixels.
uint32_t Toned(uint32_t p, uint32_t grey, bool subtract) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The bytes are widened to signed values first so that both ends can clamp: 20 - 30 gives
        // -10 and stops at 0, 200 + 100 gives 300 and stops at 255. Unsigned arithmetic would wrap
        // at the lower end.
        const int32_t a = (p >> shift) & 255, b = (grey >> shift) & 255;
        out |= static_cast<uint32_t>(std::clamp(subtract ? a - b : a + b, 0, 255)) << shift;
    }
    return out;
}

class GreyRamps : public ::testing::Test {
protected:
    // The expected colours are read from GreyRamp32 and GreyRamp16, so the ramps must be filled
    // before a test body runs.
    void SetUp() override { FillGreyRamps(16); }
};

using WipeSpot = GreyRamps;

TEST_F(WipeSpot, ARingOfWhiteSweepsOutFromTheCentre) {
    PreparedWipe<TWipeSpot> w(640, 480, {}, {});
    // The corner lies 400 from the centre (sides 320 and 240), and the ring is 512 steps deep, 256
    // up to white and 256 back: 400 + 512 = 912.
    EXPECT_EQ(w.wipe.Range, 912);
    EXPECT_EQ(w.wipe.Distances()[240 * 640 + 320], 0);
    EXPECT_EQ(w.wipe.Distances()[0], 400);
    w.s.Randomize(3);
    w.At(0, 1000);
    EXPECT_EQ(w.D(320, 240), w.s.from->GetPixel(320, 240));
    EXPECT_EQ(w.D(0, 0), w.s.from->GetPixel(0, 0));
    // With a total equal to Range, the ring's position b = Range × e div T is simply the elapsed
    // time.
    w.At(110, 912);  // b = 110: the centre at grey 110 over the old picture, distance 200 untouched
    EXPECT_EQ(w.D(320, 240), Toned(w.s.from->GetPixel(320, 240), GreyRamp32[110], false));
    EXPECT_EQ(w.D(520, 240), w.s.from->GetPixel(520, 240));
    w.At(300, 912);  // b = 300: the centre is the new picture fading back from white
    EXPECT_EQ(w.D(320, 240), Toned(w.s.to->GetPixel(320, 240), GreyRamp32[211], false));
}

TEST_F(WipeSpot, ReversedTheRingStartsAtTheCornersAndTheTableWaitsForNoDirection) {
    // Reversing swaps the ends of the table: the corner's distance goes from 40 to 0 and the
    // centre's from 0 to 40.
    PreparedWipe<TWipeSpot> r(64, 48, {}, {}, true);
    EXPECT_EQ(r.wipe.Distances()[0], 0);
    EXPECT_EQ(r.wipe.Distances()[24 * 64 + 32], 40);
    // Without SetReverse the table is built by Prepare.
    WipeSurfaces s(32, 64, 48);
    TWipeSpot plain(*s.dest, *s.from, *s.to);
    plain.Prepare();
    EXPECT_EQ(plain.Distances()[24 * 64 + 32], 0);
    // Range is 40 + 512 = 552 here, so Range × e needs more than 32 bits. The quotient is 551,
    // which puts the centre past the ring's 512 steps and on the new picture.
    plain.TotalTime = INT32_MAX;
    plain.ElapsedTime = INT32_MAX - 1;
    plain.Step();
    EXPECT_EQ(s.dest->GetPixel(32, 24), s.to->GetPixel(32, 24));
}

TEST_F(WipeSpot, EveryPixelOfAFrameFollowsItsDistance) {
    // An odd width leaves pixels after the last group of four; steps put the ring at the centre, across
    // the screen and at the corners.
    for (int32_t bits : {32, 24}) {
        PreparedWipe<TWipeSpot> w(37, 23, {}, {}, false, {}, bits);
        w.s.Randomize(9);
        const auto& ramp = GreyRamp32;
        for (int64_t b : {0, 10, 255, 256, 300, 511, 520, 532}) {  // Range 533: 532 is the last step
            w.At(static_cast<int32_t>(b), static_cast<int32_t>(w.wipe.Range));
            for (int32_t y = 0; y < 23; ++y)
                for (int32_t x = 0; x < 37; ++x) {
                    // u counts the steps since the ring reached this pixel. Below 0 the old
                    // picture is untouched, 0 to 255 climbs the ramp, 256 to 511 descends it, and
                    // from 512 the new picture stands alone. The pictures swap at u = 256, where
                    // both sides use ramp entry 255.
                    const int64_t u = b - w.wipe.Distances()[static_cast<size_t>(y * 37 + x)];
                    const uint32_t grey =
                        u >= 0 && u < 512 ? ramp[static_cast<size_t>(u < 256 ? u : 511 - u)] : 0;
                    const uint32_t p = (u >= 256 ? w.s.to : w.s.from)->GetPixel(x, y);
                    // A 24-bit pixel has no top byte, so that byte is dropped from the expected
                    // value.
                    ASSERT_EQ(w.D(x, y), Toned(p, grey, false) & (bits == 24 ? 0xFFFFFF : ~0u))
                        << bits << " bits, b " << b << " at " << x << ", " << y;
                }
        }
    }
}

using WipeMaskTones = GreyRamps;

TEST_F(WipeMaskTones, WithoutAFileEveryPixelPassesTogether) {
    // Up to t = 256 the old picture takes level t - 1, held at 0 or above; after that the new
    // picture takes 512 - t, so 356 gives 156. From 512 on the level stays 0, and a negative time
    // counts as 0.
    struct Case {
        int32_t e;  // of 768: t = e
        bool to;
        int32_t level;
    } cases[] = {{0, false, 0},     {100, false, 99}, {256, false, 255}, {257, true, 255},
                 {356, true, 156},  {512, true, 0},   {767, true, 0},    {-5, false, 0}};
    for (bool black : {false, true})
        for (bool mmx : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "black " << black << " mmx " << mmx << " e " << c.e);
                ScopedMMX scope(mmx);
                // The parameter is generic because the two PreparedWipe types are unrelated; one
                // check then serves both.
                auto check = [&](auto& w) {
                    w.s.Randomize(7);
                    w.At(c.e, 768);
                    for (int32_t y = 0; y < 4; ++y)
                        for (int32_t x = 0; x < 6; ++x) {
                            const uint32_t p = (c.to ? w.s.to : w.s.from)->GetPixel(x, y);
                            EXPECT_EQ(w.D(x, y), Toned(p, GreyRamp32[static_cast<size_t>(c.level)], black));
                        }
                };
                if (black) {
                    PreparedWipe<TWipeShadowBlack> w(6, 4, {}, {});
                    check(w);
                } else {
                    PreparedWipe<TWipeShadowWhite> w(6, 4, {}, {});
                    check(w);
                }
            }
}

TEST_F(WipeMaskTones, SixteenBitChannelsSaturateEachUnderItsMask) {
    PreparedWipe<TWipeShadowWhite> w(2, 1, {}, {}, false, {}, 16);
    w.s.from->SetPixel(0, 0, 0xF800);  // full red
    w.s.from->SetPixel(1, 0, 0x001F);  // full blue
    w.At(101, 768);                    // the old picture plus grey 100
    // If this grey had neither red nor blue bits, the saturation below would not be exercised at
    // all.
    ASSERT_NE(GreyRamp16[100] & 0xF81F, 0u);
    // Red is already full and must stay at 0xF800, while green and blue, starting from 0, take the
    // grey's own bits.
    EXPECT_EQ(w.D(0), 0xF800u | (GreyRamp16[100] & 0x07FF));
    // Blue is full here; a plain sum would carry out of its five bits into green.
    EXPECT_EQ(w.D(1), (GreyRamp16[100] & 0xFFE0) | 0x1Fu);
}

TEST(WipeRipple, TablesFollowTheScreenAndTheWaveItsAmplitude) {
    PreparedWipe<TWipeRipple> w(640, 480, 5, 0);
    EXPECT_EQ(w.wipe.WaveWidth(), 160);
    const auto& wave = w.wipe.Wave();
    EXPECT_EQ(wave[0], 0);
    EXPECT_EQ(wave[39], 4);
    EXPECT_EQ(wave[40], 0);
    w.s.Randomize(5);
    w.At(0, 1000);  // front 0: every point still shows the old picture
    // The points next to the centre are the critical ones: (319, 239) is sqrt(2) away, rounded to
    // 1, which places it at 1 + 159 - 0 = 160, just past the last wave entry, 159.
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {320, 240}, {639, 479}})
        EXPECT_EQ(w.D(x, y), w.s.from->GetPixel(x, y));
    w.At(999, 1000);  // front 559: the corners have passed, their own pixels from the new picture
    // The corner is at entry 400 + 159 - 559 = 0 of the wave, where the displacement is 0, so it
    // shows its own pixel.
    EXPECT_EQ(w.D(0, 0), w.s.to->GetPixel(0, 0));
    EXPECT_EQ(w.D(639, 0), w.s.to->GetPixel(639, 0));
}

TEST(WipeRipple, EveryPixelOfAFrameFollowsThePointsOfTheQuarter) {
    auto rounded = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(a * a + b * b))));
    };
    // Odd sizes leave a middle row and column that no point stands for.
    for (auto [bits, amplitude] : {std::pair{32, 5}, {16, 40}}) {
        PreparedWipe<TWipeRipple> w(47, 37, amplitude, 0, false, {}, bits);
        const int64_t width = 47, height = 37, cx = 23, cy = 18, n = w.wipe.WaveWidth();
        for (int32_t e : {0, 200, 450, 700, 999}) {
            w.s.Randomize(static_cast<uint32_t>(e));
            // The expectation starts as the destination before the step, because column 23 and row
            // 18 are not drawn and must keep their contents. It has to be captured before At runs.
            std::vector<uint32_t> expected;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    expected.push_back(w.D(x, y));
            const int64_t front = (rounded(cx, cy) + n) * e / 1000;
            for (int64_t y = 0; y < cy; ++y)
                for (int64_t x = 0; x < cx; ++x) {
                    // j is the point's place in the wave table. Past n - 1 the wave has not
                    // arrived and the old picture stays; below 0 it has gone by and the new
                    // picture is undisturbed; in between the new picture is read at a displaced
                    // place.
                    const int64_t dist = rounded(x - cx, y - cy), j = dist + (n - 1) - front;
                    TDIBX* s = j > n - 1 ? w.s.from.get() : w.s.to.get();
                    int64_t sx = x, sy = y;
                    if (j >= 0 && j <= n - 1) {
                        const double theta =
                            std::atan2(static_cast<double>(y - cy), static_cast<double>(x - cx));
                        const int64_t r = dist + w.wipe.Wave()[static_cast<size_t>(j)];
                        // The cosine is rounded to a 65536th, and the division truncates towards
                        // zero before the centre is added. Adding cx first, or shifting instead of
                        // dividing, would move some negative offsets by a pixel.
                        const int64_t dx =
                            r * static_cast<int64_t>(std::nearbyint(std::cos(theta) * 65536)) / 65536 + cx;
                        const int64_t dy =
                            r * static_cast<int64_t>(std::nearbyint(std::sin(theta) * 65536)) / 65536 + cy;
                        // A displaced place outside the picture falls back to the point's own
                        // pixel, still from the new picture. Both coordinates are replaced
                        // together or not at all.
                        if (dx >= 0 && dx < width && dy >= 0 && dy < height) sx = dx, sy = dy;
                    }
                    // One computed point serves four pixels, and the source is mirrored along with
                    // the destination: the mirror of column 0 is column 46, which reads column 46
                    // - sx.
                    for (auto [mx, my] :
                         {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
                        expected[static_cast<size_t>((my ? height - 1 - y : y) * width +
                                                     (mx ? width - 1 - x : x))] =
                            s->GetPixel(static_cast<int32_t>(mx ? width - 1 - sx : sx),
                                        static_cast<int32_t>(my ? height - 1 - sy : sy));
                }
            w.At(e, 1000);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(w.D(x, y), expected[static_cast<size_t>(y * width + x)])
                        << bits << " bits, e " << e << " at " << x << ", " << y;
        }
    }
}

TEST(WipeRipple, TinyScreensAndHugeAmplitudesStayInRange) {
    for (auto [width, height] : {std::pair{10, 10}, {11, 40}, {1, 1}, {0, 0}}) {
        // No pixels are compared for these sizes; the steps merely have to run. At 1 x 1 and 0 x 0
        // the halved sides are 0, so the quarter has no points.
        PreparedWipe<TWipeRipple> w(width, height, 5, 0);
        for (int32_t e : {0, 300, 600, 999})
            w.At(e, 1000);
    }
    PreparedWipe<TWipeRipple> w(64, 48, INT32_MAX, 0);
    w.s.Randomize(2);
    w.At(500, 1000);  // front 28: at distance 14 the wave's sample falls far outside
    // This point is 14 left of and 1 above the centre (32, 24), so it is inside the wave and falls
    // back to its own pixel. (45, 24) is its mirror in both directions.
    EXPECT_EQ(w.D(18, 23), w.s.to->GetPixel(18, 23));
    EXPECT_EQ(w.D(45, 24), w.s.to->GetPixel(45, 24));
}

TEST(WipeCrack, PiecesCoverTheScreenAndFallInTurn) {
    // The pieces use the shared random numbers, so the seed is set before the wipe is prepared.
    SeedRandom(99);
    PreparedWipe<TWipeCrack> w(640, 480, 64, 3);
    // 640 / 64 gives 10 columns and 480 / 64 rounds up to 8 rows. With a delay of 3 between pieces
    // the last of the 80 starts at 79 × 3 = 237.
    EXPECT_EQ(w.wipe.Pieces().size(), 80u);
    EXPECT_EQ(w.wipe.FallTime, 495);
    EXPECT_EQ(w.wipe.LastStart, 237);
    // Each piece is counted in its cell; 80 counts of exactly 1 rule out both gaps and duplicates.
    std::vector<int> cells(80);
    for (const auto& piece : w.wipe.Pieces()) {
        ++cells[static_cast<size_t>(piece->Row * 10 + piece->Column)];
        EXPECT_GE(piece->Drift, -100);
        EXPECT_LT(piece->Drift, 100);
    }
    EXPECT_EQ(cells, std::vector<int>(80, 1));
    w.s.Randomize(4);
    w.At(0, 732);  // s = 0: every piece in its place
    EXPECT_EQ(w.D(600, 470), w.s.from->GetPixel(600, 470));
    w.At(731, 732);  // s = 731: only pieces of the top row may still show, at y 479
    EXPECT_EQ(w.D(600, 470), w.s.to->GetPixel(600, 470));
    // An entry may be null by now, so it is tested before its row is read.
    for (const auto& piece : w.wipe.Pieces())
        EXPECT_TRUE(piece == nullptr || piece->Row == 0);
}

TEST(WipeCrack, ParametersAtTheirLimits) {
    SeedRandom(1);
    PreparedWipe<TWipeCrack> small(640, 480, 10, -5);
    // A size of 10 is raised to 16 and a negative delay becomes 0, which lets the pieces start
    // together.
    EXPECT_EQ(small.wipe.GetParam(0), 16);
    EXPECT_EQ(small.wipe.GetParam(1), 0);
    EXPECT_EQ(small.wipe.LastStart, 0);
    PreparedWipe<TWipeCrack> slow(640, 480, 64, 1 << 27);
    // 79 × 2^27 is about 10.6 thousand million, beyond 32 bits, hence the 64-bit constant.
    EXPECT_EQ(slow.wipe.LastStart, int64_t{79} << 27);
    // This step has no pixel check; it has to run with the latest start and the largest times
    // together.
    slow.At(INT32_MAX - 1, INT32_MAX);
    PreparedWipe<TWipeCrack> none(0, 0, 64, 3);
    EXPECT_TRUE(none.wipe.Pieces().empty());
    none.At(5, 10);
}

}  // namespace
}  // namespace kavo::test
