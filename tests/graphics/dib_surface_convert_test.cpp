// Conversions, resampling and cropping of the image surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "graphics/dib_surface.h"

namespace kavo::test {
namespace {

// Value i of the list goes to column i % width and row i / width, so with width 3 the fifth value
// (i = 4) lands at (1, 1). A list needs a width above 0, or the division fails. Pixels the list
// does not reach keep what SetSize left, and several tests count on that being 0.
void Fill(TDIBSurface& s, int32_t width, int32_t height, int32_t bits, std::initializer_list<uint32_t> pixels = {}) {
    s.SetSize(width, height, bits);
    int32_t i = 0;
    for (uint32_t v : pixels) {
        s.SetPixel(i % width, i / width, v);
        ++i;
    }
}

// Returns the stored values, not colours looked up in a table, in the same row order Fill uses. An
// expected list can therefore be written just like the input list.
std::vector<uint32_t> Pixels(const TDIBSurface& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s.Height(); ++y)
        for (int32_t x = 0; x < s.Width(); ++x)
            out.push_back(s.GetPixel(x, y));
    return out;
}

// Doubling puts the destination columns at source positions 0, 0.5, 1 and 1.5. Column 1 is half
// black and half white, 127.5, which rounds to 0x80; column 3 blends white with the black past the
// right edge. The second row sits at 0.5 and blends with black below, so its column 1 gets 255 / 4
// = 63.75, or 0x40.
TEST(SurfaceResample, SmoothDoublingBlendsTowardsTheBlackOutside) {
    TDIBSurface s;
    Fill(s, 2, 1, 32, {0x000000, 0xFFFFFF});
    s.Resample(4, 2, -1, true);
    EXPECT_EQ(s.BitCount(), 24) << "a smoothed 32-bit picture stays at 24 bits";
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0, 0x808080, 0xFFFFFF, 0x808080, 0, 0x404040, 0x808080, 0x404040}));
}

TEST(SurfaceResample, SmoothShrinkAveragesAndRoundsHalvesToEven) {
    TDIBSurface s;
    Fill(s, 2, 2, 24, {0, 0, 0xFFFFFF, 0xFFFFFF});
    s.Resample(1, 1, -1, true);
    EXPECT_EQ(s.GetPixel(0, 0), 0x808080u);  // 510 / 4 = 127.5
    TDIBSurface keyed;
    // The left 2 x 2 block holds nothing but key 5. The right block has two other pixels, 0x102030
    // and 0x302010, and leaving the keys out of both sum and count gives (0x10 + 0x30) / 2 = 0x20
    // in red, and 0x20 likewise in the other channels.
    Fill(keyed, 4, 2, 24, {5, 5, 0x102030, 5, 5, 5, 5, 0x302010});
    keyed.Resample(2, 1, 5, true);
    EXPECT_EQ(keyed.GetPixel(0, 0), 5u) << "every covered pixel is the key";
    EXPECT_EQ(keyed.GetPixel(1, 0), 0x202020u);
}

// Smooth resampling one pixel at a time, the plain form the row loops must match byte for byte:
// blue, green, red of every destination pixel, top row first.
std::vector<uint8_t> PlainSmooth(const TDIBSurface& src, int32_t w, int32_t h, int32_t key) {
    const int32_t sw = src.Width(), sh = src.Height();
    // Channel 0 is blue, 1 green and 2 red. Reads past the right or bottom edge give 0, which is
    // what makes the blend fade to black there. Negative positions need no test because the
    // callers clamp to 0 first.
    auto channel = [&](int32_t x, int32_t y, int c) -> uint32_t {
        if (x >= sw || y >= sh) return 0;
        uint8_t rgb[3];
        src.PixelToRGB(src.GetPixel(x, y), true, rgb[2], rgb[1], rgb[0]);
        return rgb[c];
    };
    // The clamp comes first because converting a float outside the range of uint8_t is undefined.
    // In the default rounding mode nearbyint takes halves to the even number: 126.5 becomes 126
    // and 127.5 becomes 128.
    auto round = [](float v) { return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 255.0f))); };
    // Destination over source, so above 1 means enlarging. The arithmetic stays in float on
    // purpose of the byte comparison: double could round a value near a half the other way.
    const float rx = static_cast<float>(w) / static_cast<float>(sw);
    const float ry = static_cast<float>(h) / static_cast<float>(sh);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Growth on either axis selects the blend for both. Going from 7 x 30 to 3 x 45 thus
            // samples the columns at single positions instead of averaging them; averaging is left
            // for sizes where neither axis grows.
            if (w > sw || h > sh) {
                const float fx = static_cast<float>(x) / rx, fy = static_cast<float>(y) / ry;
                const int32_t ix = std::clamp(static_cast<int32_t>(fx), 0, sw - 1);
                const int32_t iy = std::clamp(static_cast<int32_t>(fy), 0, sh - 1);
                // The fractions are the distance to the next pixel right and below. The four
                // weights add up to 1, and at a = b = 0.5 each is 0.25.
                const float a = fx - std::trunc(fx), b = fy - std::trunc(fy);
                const float w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
                for (int c = 0; c < 3; ++c)
                    out.push_back(round(channel(ix, iy, c) * w00 + channel(ix + 1, iy, c) * w10 +
                                        channel(ix, iy + 1, c) * w01 + channel(ix + 1, iy + 1, c) * w11));
                continue;
            }
            // Gives the half-open range of source pixels under destination pixel i, in whole
            // pixels without partial weights. From 20 to 7 the ratio is 0.35, so i = 1 covers 2 up
            // to but not including 5 (2.86 and 5.71 truncated). Capping first at size - 1 keeps
            // the lower clamp bound, first + 1, within size, and the range never comes out empty.
            auto span = [](int32_t i, float ratio, int32_t size, int32_t& first, int32_t& last) {
                first = std::min(static_cast<int32_t>(static_cast<float>(i) / ratio), size - 1);
                last = std::clamp(static_cast<int32_t>(static_cast<float>(i + 1) / ratio), first + 1, size);
            };
            int32_t left, right, top, bottom;
            span(x, rx, sw, left, right);
            span(y, ry, sh, top, bottom);
            uint32_t sum[3] = {}, count = 0;
            for (int32_t sy = top; sy < bottom; ++sy)
                for (int32_t sx = left; sx < right; ++sx) {
                    // The key is compared with the stored pixel value, before any conversion to
                    // channels.
                    if (key >= 0 && src.GetPixel(sx, sy) == static_cast<uint32_t>(key)) continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += channel(sx, sy, c);
                    ++count;
                }
            // The result when the key removed the whole block and count is 0. Without a key the
            // block holds at least one pixel, so these zeros are not used.
            uint8_t k[3] = {};
            if (key >= 0) src.PixelToRGB(static_cast<uint32_t>(key), true, k[2], k[1], k[0]);
            // Multiplying by the reciprocal can differ from a division in the last bit, enough to
            // tip a value near a half, so the form of this expression matters to an exact match.
            for (int c = 0; c < 3; ++c)
                out.push_back(count ? round(static_cast<float>(sum[c]) * (1.0f / static_cast<float>(count)))
                                    : k[c]);
        }
    return out;
}

TEST(SurfaceResample, SmoothMatchesThePlainPerPixelForm) {
    struct Case {
        int32_t bits, sw, sh, w, h, key;
    };
    // The sizes mix plain doubling and halving, uneven ratios, one axis growing while the other
    // shrinks, and an unchanged height (20 x 10 to 7 x 10).
    const Case cases[] = {
        {24, 40, 30, 80, 60, -1}, {32, 40, 30, 80, 60, -1}, {24, 13, 9, 31, 20, -1},
        {16, 13, 9, 31, 20, -1},  {24, 20, 10, 25, 7, -1},  {24, 7, 30, 3, 45, -1},
        {24, 40, 30, 20, 15, -1}, {32, 41, 29, 13, 10, -1}, {24, 17, 11, 5, 4, 0x10},
        {32, 30, 20, 7, 6, 0x10}, {24, 3, 2, 1, 1, -1},     {24, 20, 10, 7, 10, -1},
        {32, 46, 6, 23, 3, -1},   {16, 26, 18, 13, 9, -1},  {24, 2, 2, 1, 1, -1},
        {24, 8, 6, 4, 3, 0x10},
        // Rows long enough for the wide vector blends and their tails.
        {24, 101, 7, 203, 15, -1}, {32, 64, 4, 128, 8, -1},
    };
    // The fixed seed gives the same pictures on each run, so a failing case can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        TDIBSurface s;
        s.SetSize(c.sw, c.sh, c.bits);
        for (int32_t y = 0; y < c.sh; ++y)
            for (int32_t x = 0; x < c.sw; ++x)  // a keyed fixture is mostly the key
                s.SetPixel(x, y,
                           c.key >= 0 && random() % 3 ? static_cast<uint32_t>(c.key) : random() & 0xFFFFFF);
        // Has to be computed before Resample, which replaces the picture in place.
        std::vector<uint8_t> expected = PlainSmooth(s, c.w, c.h, c.key);
        s.Resample(c.w, c.h, c.key, true);
        ASSERT_EQ(s.Width(), c.w);
        std::vector<uint8_t> got;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                uint8_t r, g, b;
                s.PixelToRGB(s.GetPixel(x, y), true, r, g, b);
                got.insert(got.end(), {b, g, r});
            }
        // Storage in 16 bits drops low bits that the plain result still has. Packing the expected
        // bytes into a 24-bit surface, converting it to 565 and reading it back gives them the
        // same loss.
        if (c.bits == 16) {  // the plain result through the same 16-bit storage
            TDIBSurface wide;
            wide.SetSize(c.w, c.h, 24);
            for (int32_t i = 0; i < c.w * c.h; ++i)
                wide.SetPixel(i % c.w, i / c.w,
                              expected[3 * i] | expected[3 * i + 1] << 8 | expected[3 * i + 2] << 16);
            wide.ConvertTo(16, kFormat565);
            for (int32_t i = 0; i < c.w * c.h; ++i)
                wide.PixelToRGB(wide.GetPixel(i % c.w, i / c.w), true, expected[3 * i + 2],
                                expected[3 * i + 1], expected[3 * i]);
        }
        EXPECT_EQ(got, expected) << c.bits << " bits, " << c.sw << " x " << c.sh << " to " << c.w << " x "
                                 << c.h;
    }
}

TEST(SurfaceResample, SameSizeNothingAndEmptyGivesEmpty) {
    TDIBSurface s;
    Fill(s, 3, 2, 16, {1, 2, 3, 4, 5, 6});
    // The raw 16-bit values must survive, so an equal size may not pass through the smoothing path
    // and come back at another depth.
    s.Resample(3, 2, -1, true);
    EXPECT_EQ(s.GetBitCount(), 16);
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    for (auto [w, h] : {std::pair{0, 5}, {4, -1}}) {
        TDIBSurface t;
        Fill(t, 3, 2, 24, {1, 2, 3, 4, 5, 6});
        t.Resample(w, h, -1, true);
        EXPECT_TRUE(t.Empty());
    }
    // An empty source has no pixels to sample, and a ratio taken from its width would divide by
    // zero.
    TDIBSurface empty;
    empty.SetSize(0, 0, 24);
    for (bool smooth : {false, true}) {
        empty.Resample(8, 8, -1, smooth);
        EXPECT_TRUE(empty.Empty());
    }
}

TEST(SurfaceResample, NearestKeepsTheStorageAndTheAlphaPlaneFollows) {
    TDIBSurface s;
    Fill(s, 2, 2, 8, {1, 2, 3, 4});
    s.NeedAlphaPlane();
    s.AlphaPlane()->SetPixel(1, 1, 200);
    s.Resample(4, 4, -1, false);
    EXPECT_EQ(s.BitCount(), 8);
    // Each index is repeated as a 2 x 2 block. The alpha value at (1, 1) likewise spreads over the
    // lower right block, which is why (3, 3) reads 200 and (0, 0) stays 0.
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(s.AlphaPlane()->Width(), 4);
    EXPECT_EQ(s.AlphaPlane()->GetPixel(3, 3), 200u);
    EXPECT_EQ(s.AlphaPlane()->GetPixel(0, 0), 0u);
}

TEST(SurfaceResample, IndexedPicturesComeBackToTheirTable) {
    TDIBSurface s;
    Fill(s, 2, 1, 8, {0, 1});
    s.ColorTable[0] = {0, 0, 0, 0};
    s.ColorTable[1] = {255, 255, 255, 0};
    s.ColorTable[2] = {128, 128, 128, 0};
    s.Resample(4, 1, -1, true);
    EXPECT_EQ(s.BitCount(), 8);
    // The blend works on the colours, not the indices: the half-way grey, 127.5 rounded to 128, is
    // matched to entry 2. The last pixel is white blended with the black outside and finds the
    // same entry.
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0, 2, 1, 2}));
}

TEST(SurfaceColors, CountAndListInOrderOfFirstAppearance) {
    TDIBSurface s;
    Fill(s, 3, 2, 24, {0x0000FF, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF});
    EXPECT_EQ(s.CountColors(), 3);
    std::vector<TRGBQuad> list;
    EXPECT_EQ(s.GetColorList(list), 3);
    // TRGBQuad lists blue first, so the pixel 0x0000FF appears as {255, 0, 0, 0}.
    EXPECT_EQ(list, (std::vector<TRGBQuad>{{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}));
    TDIBSurface wide;
    Fill(wide, 2, 1, 32, {0x01000005, 0x02000005});
    EXPECT_EQ(wide.CountColors(), 1) << "only the low 24 bits count";
    TDIBSurface mono;
    // Nine pixels at one bit each run one bit into a second byte, so the count must read that last
    // bit and ignore the padding after it.
    Fill(mono, 9, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(mono.CountColors(), 1);
    mono.SetPixel(8, 0, 0);
    EXPECT_EQ(mono.CountColors(), 2);
}

TEST(SurfaceConvert, TwoHundredColoursFitAnEightBitTableExactly) {
    TDIBSurface s;
    s.SetSize(20, 10, 24);
    // The products rise with i and end at 199 x 0x010305, below 2^24, so all 200 colours differ.
    for (int32_t i = 0; i < 200; ++i)
        s.SetPixel(i % 20, i / 20, static_cast<uint32_t>(i * 0x010305));
    const std::vector<uint32_t> before = Pixels(s);
    // Dithering is asked for, yet it must not alter a pixel, since each colour can have an entry
    // of its own.
    s.ConvertBitDepth(8, 256, true);
    EXPECT_EQ(s.BitCount(), 8);
    for (int32_t i = 0; i < 200; ++i) {
        const TRGBQuad& q = s.ColorTable[s.GetPixel(i % 20, i / 20)];
        EXPECT_EQ(uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue, before[static_cast<size_t>(i)]);
    }
}

TEST(SurfaceConvert, CloseSixteenBitColoursStayApart) {
    // 0xF0 and 0xF8 red differ by one step of five bits; listing and mapping must agree.
    TDIBSurface s;
    Fill(s, 2, 1, 16, {30u << 11, 31u << 11});
    s.ConvertBitDepth(8, 256, false);
    EXPECT_NE(s.GetPixel(0, 0), s.GetPixel(1, 0));
}

TEST(SurfaceConvert, ReductionGivesAtMostTheColoursAsked) {
    // The bound, most, is the smaller of the colours asked for and what the depth can index: 256
    // colours at 4 bits still means 16. A request for 0 is held to the 256 of an 8-bit table.
    struct Case {
        int32_t bits, colours;
        bool dither;
        int32_t most;
    } cases[] = {{8, 16, false, 16}, {8, 16, true, 16}, {4, 256, true, 16}, {1, 256, false, 2}, {8, 0, true, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.colours << " colours, dither " << c.dither);
        TDIBSurface s;
        s.SetSize(32, 32, 24);
        // Red follows x and green follows y, which makes 1024 different colours, too many for any
        // of the tables.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                s.SetPixel(x, y, static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8) << 8 | 0x40);
        s.NeedAlphaPlane();
        s.AlphaPlane()->SetPixel(3, 3, 77);
        s.ConvertBitDepth(c.bits, c.colours, c.dither);
        EXPECT_EQ(s.BitCount(), c.bits);
        std::set<uint32_t> used;
        for (uint32_t v : Pixels(s))
            used.insert(v);
        EXPECT_LE(static_cast<int32_t>(used.size()), c.most);
        // Guards against a reduction that collapses to one colour, which would pass the upper
        // bound.
        EXPECT_GT(used.size(), 1u);
        ASSERT_NE(s.AlphaPlane(), nullptr);
        EXPECT_EQ(s.AlphaPlane()->GetPixel(3, 3), 77u) << "the alpha plane is kept";
    }
}

TEST(SurfaceConvert, WiderIndexedTablesKeepTheOldEntries) {
    TDIBSurface s;
    Fill(s, 3, 1, 1, {0, 1, 1});
    s.ColorTable[0] = {10, 20, 30, 0};
    s.ColorTable[1] = {40, 50, 60, 0};
    s.ConvertBitDepth(8, 256, false);
    EXPECT_EQ(s.BitCount(), 8);
    // Widening keeps the indices themselves; the entries beyond the old two are zero.
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(s.ColorTable[1], (TRGBQuad{40, 50, 60, 0}));
    EXPECT_EQ(s.ColorTable[2], TRGBQuad{});
}

TEST(SurfaceConvert, DrawConvertMapsIndexedAndDirectPixels) {
    TDIBSurface indexed;
    Fill(indexed, 3, 1, 8);
    indexed.ColorTable[0] = {0, 0, 0, 0};
    indexed.ColorTable[1] = {0, 0, 250, 0};
    indexed.ColorTable[2] = {250, 0, 0, 0};
    TDIBSurface direct;
    Fill(direct, 2, 1, 24, {0xF00000, 0x0000F0});
    // Red 0xF0 has no exact entry and goes to the nearest, the red 250 at index 1; blue 0xF0 goes
    // to index 2. Drawing starts at column 1, so pixel 0 is untouched.
    indexed.DrawConvert(1, 0, -1, direct);
    EXPECT_EQ(Pixels(indexed), (std::vector<uint32_t>{0, 1, 2}));
    TDIBSurface other;
    Fill(other, 2, 1, 4, {3, 5});
    other.ColorTable[3] = {250, 0, 0, 0};
    other.ColorTable[5] = {0, 0, 250, 0};
    indexed.DrawConvert(1, 0, 3, other);  // key 3 leaves the blue one out; the red one lands at 2
    EXPECT_EQ(Pixels(indexed), (std::vector<uint32_t>{0, 1, 1}));
    TDIBSurface screen;
    Fill(screen, 2, 2, 16);
    indexed.DrawConvert(5, 5, -1, indexed);  // wholly outside
    screen.DrawConvert(0, 1, -1, direct);
    // The 8-bit 0xF0 becomes 0xF0 >> 3 = 30 in five bits, with red at bit 11 and blue at bit 0.
    // Row 0 stays 0 because the drawing starts at row 1.
    EXPECT_EQ(Pixels(screen), (std::vector<uint32_t>{0, 0, 30u << 11, 30u}));
}

TEST(SurfaceCrop, KeyBoundsAndCutsKeepTheAlphaPlane) {
    TDIBSurface s;
    Fill(s, 4, 3, 8, {0, 0, 0, 0, 0, 7, 8, 0, 0, 0, 0, 0});
    // A key of -1 means no key, hence the whole picture. Right and bottom are exclusive, so pixels
    // 7 and 8 at columns 1 and 2 of row 1 give {1, 1, 3, 2}.
    EXPECT_EQ(s.KeyBounds(-1), (TRect{0, 0, 4, 3}));
    EXPECT_EQ(s.KeyBounds(0), (TRect{1, 1, 3, 2}));
    s.NeedAlphaPlane();
    s.AlphaPlane()->SetPixel(2, 1, 99);
    EXPECT_EQ(s.CropToKey(0), (TRect{1, 1, 3, 2}));
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{7, 8}));
    // The cut moves the origin by (1, 1), so the alpha value set at (2, 1) is now at (1, 0).
    EXPECT_EQ(s.AlphaPlane()->GetPixel(1, 0), 99u);
    TDIBSurface flat;
    Fill(flat, 3, 3, 24);
    EXPECT_EQ(flat.KeyBounds(0), TRect{});
    // The bounds of a picture made up of the key are empty, but cropping leaves a 1 x 1 picture
    // rather than an empty one.
    flat.CropToKey(0);
    EXPECT_EQ(flat.Width(), 1);
    EXPECT_EQ(flat.Height(), 1);
    TDIBSurface part;
    part.CopyRect(s, {-5, -5, 2, 2}, true);  // a rect reaching outside reads only inside
    // The copy takes the size of the rect, 2 - (-5) = 7, not that of the part inside the source.
    EXPECT_EQ(part.Width(), 7);
}

TEST(SurfaceHandOver, BitmapAndJpeg) {
    TDIBSurface s;
    Fill(s, 3, 2, 15, {1, 2, 3, 4, 5, 0x7FFF});
    TDIB bitmap;
    s.CopyToBitmap(bitmap);
    // A 15-bit surface is handed over as 16 bits in 555 layout, so the raw value 0x7FFF stays the
    // same.
    EXPECT_EQ(bitmap.BitCount(), 16);
    EXPECT_EQ(bitmap.PixelFormat(), kFormat555);
    EXPECT_EQ(bitmap.GetPixel(2, 1), 0x7FFFu);
    TDIBSurface colour;
    Fill(colour, 8, 8, 24);
    const std::vector<uint8_t> jpeg = colour.CopyToJPEG(80);
    ASSERT_GT(jpeg.size(), 4u);
    // A JPEG stream begins with the marker bytes FF D8.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST(SurfaceTones, GreyscaleTakesTheNearestGreyAndNegativeInvertsEveryBit) {
    TDIBSurface s;
    Fill(s, 4, 1, 24, {0x010102, 0x020201, 0xFFFFFF, 0x000000});
    s.Greyscale();
    EXPECT_EQ(s.BitCount(), 8);
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{1, 2, 255, 0}));  // 4 / 3 and 5 / 3 rounded
    EXPECT_EQ(s.ColorTable[200], (TRGBQuad{200, 200, 200, 0}));
    s.Negative();
    // Negative works on the stored indices: 255 - 1 = 254 and 255 - 2 = 253.
    EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{254, 253, 0, 255}));
}

}  // namespace
}  // namespace kavo::test
