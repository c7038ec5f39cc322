// The tone and filter transitions: through white and black, the flash, the mosaic and the blur, at the
// Part's steps, at every depth on both paths; and the box blur itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/wipe_tones.h"
#include "tests/graphics/surface_test_util.h"
#include "tests/graphics/wipe_fixture.h"

namespace kavo::test {
namespace {

struct Format {
    uint32_t r, g, b;
};
Format FormatOf(int32_t bits) {
    if (bits == 15) return {0x7C00, 0x03E0, 0x001F};
    if (bits == 16) return {0xF800, 0x07E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// The grey g added to (or taken from) each channel, saturating. A 32-bit pixel's top byte stays on the
// vector path; the per-pixel path, which works on the three channels, clears it.
uint32_t Toned(int32_t bits, uint32_t pixel, uint32_t g, bool subtract, bool mmx = true) {
    const Format f = FormatOf(bits);
    uint32_t out = bits == 32 && mmx ? pixel & 0xFF000000 : 0;
    for (uint32_t mask : {f.r, f.g, f.b}) {
        const uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
        const uint32_t max = mask >> shift;
        const uint32_t bitsOf = static_cast<uint32_t>(__builtin_popcount(mask));
        const auto level = static_cast<int64_t>((g >> (8 - bitsOf)));  // the grey as the channel holds it
        const int64_t c = (pixel & mask) >> shift;
        const int64_t v = subtract ? std::max<int64_t>(c - level, 0) : std::min<int64_t>(c + level, max);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

template <typename Kind>
void StepAt(Kind& wipe, int32_t e, int32_t t) {
    wipe.TotalTime = t;
    wipe.ElapsedTime = e;
    EXPECT_FALSE(wipe.Step());
}

// Through white, T = 1000: e = 500 gives a = 255 (the old picture plus grey 255), e = 501 the new
// picture plus 255, e = 999 the new picture plus 1. Through black subtracts; the flash adds 255 - c to
// the new picture.
TEST(WipeTones, ThroughWhiteBlackAndTheFlash) {
    struct Case {
        uint8_t type;
        int32_t e;
        bool fromOld;
        uint32_t grey;
    };
    const Case cases[] = {
        {WP_WHITE, 0, true, 0},      {WP_WHITE, 500, true, 255}, {WP_WHITE, 501, false, 255},
        {WP_WHITE, 999, false, 1},   {WP_WHITE, 250, true, 127}, {WP_BLACK, 500, true, 255},
        {WP_BLACK, 750, false, 128}, {WP_FLASH, 0, false, 255},  {WP_FLASH, 500, false, 128},
    };
    for (int32_t bits : {15, 16, 32})
        for (bool mmx : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << int{c.type} << " e " << c.e << " " << bits << " mmx " << mmx);
                ScopedMMX path(mmx);
                WipeSurfaces s(bits, 9, 5);
                s.Randomize(static_cast<uint32_t>(c.e + bits));
                auto wipe = CreateWipe(c.type, *s.dest, *s.from, *s.to);
                ASSERT_NE(wipe, nullptr);
                StepAt(*wipe, c.e, 1000);
                TDIBX& picture = c.fromOld ? *s.from : *s.to;
                const uint32_t grey = c.grey;
                for (int32_t y = 0; y < 5; ++y)
                    for (int32_t x = 0; x < 9; ++x)
                        ASSERT_EQ(s.dest->GetPixel(x, y),
                                  Toned(bits, picture.GetPixel(x, y), grey, c.type == WP_BLACK, mmx))
                            << x << "," << y;
            }
}

TEST(WipeTones, TheFlashStartsWhite) {
    WipeSurfaces s(32, 4, 4, 0, 0x00102030);
    TWipeFlash flash(*s.dest, *s.from, *s.to);
    StepAt(flash, 0, 1000);
    EXPECT_EQ(s.dest->GetPixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
}

// The mosaic reduces by s / 256 of a quarter: at t = 0 (s = 263) a 64 x 48 picture becomes 16 x 12 and
// comes back in blocks of 4; at t = 511 (s = 24) a 640 x 480 picture becomes 15 x 11.
TEST(WipeMosaic, BlocksGrowAndShrink) {
    WipeSurfaces small(32, 64, 48);
    small.Randomize(5);
    TWipeMosaic start(*small.dest, *small.from, *small.to);
    StepAt(start, 0, 1000);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(small.dest->GetPixel(x, y), small.from->GetPixel(x / 4 * 4, y / 4 * 4))
                << x << "," << y;

    WipeSurfaces large(32, 640, 480);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            large.from->SetPixel(x, y, static_cast<uint32_t>(x << 10 | y));
            large.to->SetPixel(x, y, static_cast<uint32_t>(x << 10 | y));
        }
    TWipeMosaic middle(*large.dest, *large.from, *large.to);
    const int32_t t511 = (511 * 1000 + 1022) / 1023;  // the first e with t = 511
    StepAt(middle, t511, 1000);
    std::set<uint32_t> across, down;
    for (int32_t x = 0; x < 640; ++x)
        across.insert(large.dest->GetPixel(x, 100) >> 10);
    for (int32_t y = 0; y < 480; ++y)
        down.insert(large.dest->GetPixel(100, y) & 1023);
    EXPECT_EQ(across.size(), 15u);
    EXPECT_EQ(down.size(), 11u);
}

// Radius min(W, H) / 20; c = e × 639 / T: at 255 the blurred old picture at opacity 255 over the old
// one, at 256 the blurred old picture alone, then through the tone to the blurred new picture, which
// comes into focus.
TEST(WipeBlur, PassesThroughTheBlurredPicturesAndTheTone) {
    for (int32_t bits : {15, 16, 32}) {
        SCOPED_TRACE(bits);
        WipeSurfaces s(bits, 60, 40);
        s.Randomize(static_cast<uint32_t>(bits));
        TWipeBlurWhite white(*s.dest, *s.from, *s.to);
        TWipeBlurBlack black(*s.dest, *s.from, *s.to);
        TDIBX expected;
        expected.SetSize(60, 40, bits);
        expected.Assign(*s.from);
        expected.Image().Blur(2);
        EXPECT_EQ(RowOf(white.BlurredFrom(), 7), RowOf(expected, 7)) << "radius 40 / 20";

        StepAt(white, 256, 639);
        EXPECT_EQ(RowOf(*s.dest, 9), RowOf(white.BlurredFrom(), 9));
        StepAt(white, 300, 639);
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(s.dest->GetPixel(x, 3), Toned(bits, white.BlurredFrom().GetPixel(x, 3), 176, false));
        StepAt(black, 330, 639);
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(s.dest->GetPixel(x, 3), Toned(bits, black.BlurredTo().GetPixel(x, 3), 212, true));
        StepAt(white, 383, 639);
        EXPECT_EQ(RowOf(*s.dest, 9), RowOf(white.BlurredTo(), 9));

        TDIBX over;
        over.SetSize(60, 40, bits);
        over.Assign(*s.from);
        over.DrawAlpha(0, 0, white.BlurredFrom(), over.GetBoundsRect(), false, false, false, 255);
        StepAt(white, 255, 639);
        EXPECT_EQ(RowOf(*s.dest, 5), RowOf(over, 5));
        over.Assign(*s.to);
        over.DrawAlpha(0, 0, white.BlurredTo(), over.GetBoundsRect(), false, false, false, 1);
        StepAt(white, 638, 639);
        EXPECT_EQ(RowOf(*s.dest, 5), RowOf(over, 5));
    }
}

// Each pixel becomes the rounded mean of the window around it inside the picture.
TEST(DibBlur, BoxMeanOverTheWindowInsideThePicture) {
    TDIBX dot;
    dot.SetSize(7, 7, 32);
    dot.Clear(0xAB000000);
    dot.SetPixel(3, 3, 0xAB0000FF);
    dot.SetPixel(0, 0, 0xAB0000FF);
    dot.Image().Blur(1);
    EXPECT_EQ(dot.GetPixel(3, 3), 0xAB00001Cu) << "255 / 9 rounds to 28; the top byte stays";
    EXPECT_EQ(dot.GetPixel(4, 2), 0xAB00001Cu);
    EXPECT_EQ(dot.GetPixel(5, 5), 0xAB000000u);
    EXPECT_EQ(dot.GetPixel(0, 0), 0xAB000040u) << "a corner's window holds 4 pixels: 63.75";
    EXPECT_EQ(dot.GetPixel(1, 1), 0xAB00001Cu);

    // Per channel at 16 bits: full green (6 bits) over one pixel of 3 x 1 spreads as 63 / 2 and 63 / 3.
    TDIBX row;
    row.SetSize(3, 1, 16);
    row.Clear(0);
    row.SetPixel(0, 0, 0x07E0);
    row.Image().Blur(1);
    EXPECT_EQ(RowOf(row), (std::vector<uint32_t>{32u << 5, 21u << 5, 0}));

    for (int32_t bits : {15, 16, 24, 32}) {
        TDIBX flat;
        flat.SetSize(11, 5, bits);
        const uint32_t value = static_cast<uint32_t>(flat.ColorToPixel(0x5A7B9C));
        flat.Clear(value);
        flat.Image().Blur(3);
        EXPECT_EQ(flat.GetPixel(10, 4), value) << bits;
        flat.Image().Blur(0);
        EXPECT_EQ(flat.GetPixel(0, 0), value);
    }
}

// The blur's running sums against the plain form: each channel's window summed pixel by pixel, its
// mean rounded, on random pictures of every depth, at radii inside, across and beyond the picture.
TEST(DibBlur, RunningSumsGiveThePlainWindowMeans) {
    std::mt19937 rng(17);
    struct Case {
        int32_t w, h;
        std::vector<int32_t> radii;
    };
    const std::vector<int32_t> kRadii = {1, 2, 5, 30, 100, 200};
    // Pictures taller than 257 rows are bright (every byte 254 or 255): at radius 128 a window of 257 rows,
    // as many of 255 as the vector path's 16-bit column sums hold; at 129 and 200 windows of more.
    const Case kCases[] = {{1, 1, kRadii},  {37, 23, kRadii}, {9, 40, kRadii},
                           {64, 3, kRadii}, {2, 300, kRadii}, {2, 260, {128, 129}}};
    for (int32_t bits : {15, 16, 24, 32}) {
        const Format f = FormatOf(bits);
        for (const Case& c : kCases) {
            const uint32_t bright = c.h > 257 ? 0xFEFEFE : 0;
            for (int32_t radius : c.radii) {
                TDIBX picture;
                picture.SetSize(c.w, c.h, bits);
                for (int32_t y = 0; y < c.h; ++y)
                    for (int32_t x = 0; x < c.w; ++x)
                        picture.SetPixel(
                            x, y, (static_cast<uint32_t>(rng()) | bright) & (bits == 32 ? ~0u : 0xFFFFFF));
                TDIBX blurred;
                blurred.SetSize(c.w, c.h, bits);
                blurred.Assign(picture);
                blurred.Image().Blur(radius);
                for (int32_t y = 0; y < c.h; ++y)
                    for (int32_t x = 0; x < c.w; ++x) {
                        const uint32_t kept = picture.GetPixel(x, y) & ~(f.r | f.g | f.b);
                        uint32_t want = kept;
                        for (uint32_t mask : {f.r, f.g, f.b}) {
                            const int shift = __builtin_ctz(mask);
                            uint64_t sum = 0, count = 0;
                            for (int32_t v = std::max(y - radius, 0); v <= std::min(y + radius, c.h - 1); ++v)
                                for (int32_t u = std::max(x - radius, 0); u <= std::min(x + radius, c.w - 1);
                                     ++u, ++count)
                                    sum += (picture.GetPixel(u, v) & mask) >> shift;
                            want |= static_cast<uint32_t>((sum + count / 2) / count) << shift;
                        }
                        ASSERT_EQ(blurred.GetPixel(x, y), want)
                            << bits << " bits, " << c.w << " x " << c.h << ", radius " << radius << " at "
                            << x << "," << y;
                    }
            }
        }
    }
}

// A window of more than about twelve million pixels takes 64-bit sums and true divisions: a radius
// beyond a picture of 1800 x 1800 makes every pixel the mean of the whole picture.
TEST(DibBlur, HugeWindowsTakeTheWholePictureMean) {
    const int32_t side = 1800;
    TDIBX picture;
    picture.SetSize(side, side, 16);
    uint8_t* bits = picture.Image().Bits();
    uint64_t sums[3] = {};
    for (int32_t y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(bits + static_cast<size_t>(y) * picture.Image().WidthBytes());
        for (int32_t x = 0; x < side; ++x) {
            const auto v = static_cast<uint16_t>((x * 7 + y * 13) ^ (x * y));
            row[x] = v;
            sums[0] += v & 0x1F;
            sums[1] += (v >> 5) & 0x3F;
            sums[2] += v >> 11;
        }
    }
    picture.Image().Blur(side);
    const uint64_t count = uint64_t{side} * side;
    const auto mean = [&](int c) { return static_cast<uint32_t>((sums[c] + count / 2) / count); };
    const uint32_t want = mean(0) | mean(1) << 5 | mean(2) << 11;
    for (int32_t y : {0, 1, side / 2, side - 1})
        for (int32_t x : {0, 3, side / 2, side - 1})
            ASSERT_EQ(picture.GetPixel(x, y), want) << x << "," << y;
}

}  // namespace
}  // namespace kavo::test
