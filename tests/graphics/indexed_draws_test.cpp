/*
 * Tests the TDIBX draws that read 1, 4 and 8 bit sources and write colours to 16, 24 or 32 bit
 * surfaces. The mask draws shrink blocks of source pixels to one target pixel whose strength
 * follows the number of covered samples, while the indexed draws look each pixel up in a colour
 * table. Each test runs once with ScopedMMX given false and once with true, against the same
 * expected pixels, so both settings must agree to the bit.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

#include "graphics/dibx.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo::test {
namespace {

constexpr uint32_t k565Red = 0xF800, k565White = 0xFFFF;

// A source of the depth whose pixel (x, y) is value(x, y).
template <typename F>
std::unique_ptr<TDIBX> MakeSource(int32_t bits, int32_t width, int32_t height, F value) {
    auto s = MakeSurface(bits, width, height);
    // Calls value once per pixel, row by row from the top, so a callback that draws from a random
    // generator gives the same picture on each run.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            s->SetPixel(x, y, value(x, y));
    return s;
}

std::unique_ptr<TDIBX> Make565(int32_t width, int32_t height, uint32_t fill) {
    auto s = std::make_unique<TDIBX>();
    s->SetSize(width, height, 16);
    // The size must be set first, since Clear fills the pixels that exist by then.
    s->Clear(fill);
    return s;
}

// The member is built before the test body runs and destroyed after it, so the setting covers
// exactly one test.
class IndexedDrawsTest : public ::testing::TestWithParam<bool> {
protected:
    ScopedMMX mmx{GetParam()};
};

TEST_P(IndexedDrawsTest, MonoMaskCountsClearBitsOverSixteenSamples) {
    // Two 4 x 4 blocks: the left one half clear, the right one all set.
    auto source =
        MakeSource(1, 8, 4, [](int32_t x, int32_t y) { return x < 4 ? uint32_t((x + y) & 1) : 1u; });
    for (int32_t bits : {16, 32}) {
        auto dest = bits == 16 ? Make565(2, 1, 0x0000) : MakeSurface(32, 2, 1, 0x10204080);
        const uint32_t colour = bits == 16 ? k565White : 0x30406080;
        const uint32_t before = dest->GetPixel(1, 0);
        dest->DrawMonoMask(0, 0, *source, source->GetBoundsRect(), colour, false, false, 255, 4);
        // Half cover at 16 bits gives (31 × 8) >> 4 = 15 for red and blue and (63 × 8) >> 4 = 31
        // for green. At 32 bits each byte moves halfway to the colour, as 0x10 to 0x30 gives 0x20,
        // and the top byte takes part too.
        EXPECT_EQ(dest->GetPixel(0, 0), bits == 16 ? (15u << 11 | 31u << 5 | 15u) : 0x20305080u) << bits;
        EXPECT_EQ(dest->GetPixel(1, 0), before) << bits;
        // Mirrored, the half-covered block lands on the right.
        auto mirrored = bits == 16 ? Make565(2, 1, 0x0000) : MakeSurface(32, 2, 1, 0x10204080);
        mirrored->DrawMonoMask(0, 0, *source, source->GetBoundsRect(), colour, true, false, 255, 4);
        EXPECT_EQ(mirrored->GetPixel(1, 0), dest->GetPixel(0, 0)) << bits;
        EXPECT_EQ(mirrored->GetPixel(0, 0), before) << bits;
    }
}

TEST_P(IndexedDrawsTest, MonoMaskOpacityScalesCover) {
    // All 16 samples are covered, so only the opacity can weaken the result.
    auto source = MakeSource(1, 4, 4, [](int32_t, int32_t) { return 0u; });
    auto dest = MakeSurface(32, 1, 1, 0);
    dest->DrawMonoMask(0, 0, *source, source->GetBoundsRect(), 0xFFFFFFFF, false, false, 128, 4);
    // C = (16 × 128) >> 8 = 8: half of 255.
    EXPECT_EQ(dest->GetPixel(0, 0), 0x7F7F7F7Fu);
}

TEST_P(IndexedDrawsTest, TriColorMaskCodes) {
    // Blocks: all code 1, all code 0, half code 2 and half code 3.
    auto source = MakeSource(4, 12, 4, [](int32_t x, int32_t y) {
        return x < 4 ? 1u : x < 8 ? 0u : ((x + y) & 1 ? 2u : 3u);
    });
    // Code 0 draws nothing and codes 1 to 3 pick entries 0 to 2, so the third block mixes red and
    // blue.
    const std::array<uint32_t, 3> colours{0x00112233, 0x00FF0000, 0x000000FF};
    auto dest = MakeSurface(32, 3, 1, 0xAA000000);
    dest->DrawTriColorMask(0, 0, *source, source->GetBoundsRect(), colours, false, false, 255, 4);
    EXPECT_EQ(dest->GetPixel(0, 0), 0xAA112233u);
    EXPECT_EQ(dest->GetPixel(1, 0), 0xAA000000u);
    // Half of each colour: (255 × 8 × 256) >> 12 = 127 per byte; the top byte is not written.
    EXPECT_EQ(dest->GetPixel(2, 0), 0xAA7F007Fu);
    // Opacity 511 adds with weight 255: (0x33 × 16 × 255 + 0xF0 × 4096) >> 12 = 290 is limited to 255.
    auto bright = MakeSurface(32, 3, 1, 0x00F0F0F0);
    bright->DrawTriColorMask(0, 0, *source, source->GetBoundsRect(), colours, false, false, 511, 4);
    EXPECT_EQ(bright->GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(bright->GetPixel(1, 0), 0x00F0F0F0u);
}

TEST_P(IndexedDrawsTest, Indexed4StoresBlendsAndAdds) {
    auto source = MakeRow(4, {0, 1, 2, 15});
    // Index 2 has a table entry but equals the colour key, so it is skipped. Index 15 has no entry
    // and is skipped too, which leaves the last two pixels black.
    source->ColorKey = 2;
    const std::vector<uint32_t> table{k565Red, 0x001F, 0x07E0};  // index 15 lies past the table
    auto dest = Make565(4, 1, 0x0000);
    dest->DrawIndexed4(0, 0, *source, source->GetBoundsRect(), false, false, 255, table);
    EXPECT_EQ(RowOf(*dest), (std::vector<uint32_t>{k565Red, 0x001F, 0, 0}));
    // Over white, an additive opacity changes nothing.
    auto white = Make565(4, 1, k565White);
    // Opacities above 255 add to the target instead of blending, and white is already at the limit
    // in each channel.
    white->DrawIndexed4(0, 0, *source, source->GetBoundsRect(), false, false, 300, table);
    EXPECT_EQ(RowOf(*white), (std::vector<uint32_t>(4, k565White)));
    // Mirrored and blended at 128: red's 31 becomes (31 × 128) >> 8 = 15.
    auto blended = Make565(4, 1, 0x0000);
    blended->DrawIndexed4(0, 0, *source, source->GetBoundsRect(), true, false, 128, table);
    // Mirroring puts index 0 at the right end and index 1 beside it, whose blue also falls from 31
    // to 15.
    EXPECT_EQ(blended->GetPixel(3, 0), 15u << 11);
    EXPECT_EQ(blended->GetPixel(2, 0), 15u);
    // An opacity near the int32 limit adds with a saturated factor.
    auto dark = Make565(4, 1, 0x0000);
    // Index 0 must come out as plain red: the huge factor may neither wrap around nor spill into
    // the other channels.
    dark->DrawIndexed4(0, 0, *source, source->GetBoundsRect(), false, false, INT32_MAX, table);
    EXPECT_EQ(dark->GetPixel(0, 0), k565Red);
}

TEST_P(IndexedDrawsTest, IndexedAddsAtOrAboveTheThreshold) {
    auto source = MakeRow(8, {0, 1, 2, 200});
    std::vector<uint32_t> table(256, 0x00204080);
    table[2] = 0x80808080;
    table.resize(100);  // value 200 lies past the table
    for (int32_t bits : {24, 32}) {
        auto dest = MakeSurface(bits, 4, 1, 0x00101010);
        // The threshold is 1, so value 0 draws nothing although it has an entry. Factor 256 adds
        // the entry unchanged: 0x10 + 0x20 = 0x30, 0x10 + 0x40 = 0x50 and 0x10 + 0x80 = 0x90. The
        // top byte is added as well, but only a 32 bit target can hold it.
        dest->DrawIndexed(0, 0, *source, source->GetBoundsRect(), 1, false, false, 256, table);
        const uint32_t top = bits == 32 ? 0x80000000u : 0;
        EXPECT_EQ(RowOf(*dest), (std::vector<uint32_t>{0x00101010, 0x00305090, 0x00909090 | top, 0x00101010}))
            << bits;
        // A factor near the int32 limit saturates every channel the entry has.
        dest->DrawIndexed(0, 0, *source, source->GetBoundsRect(), 0, false, false, INT32_MAX, table);
        // The entry's top byte is 0, so it stays 0 under any factor while the three colour bytes
        // reach 255.
        EXPECT_EQ(dest->GetPixel(1, 0), 0x00FFFFFFu) << bits;
    }
}

TEST_P(IndexedDrawsTest, StretchedIndexedSamplesLikeTheStretchedDraws) {
    auto source = MakeRow(8, {1, 2});
    std::vector<uint32_t> table(256, 0);
    table[1] = 0x000000FF;
    table[2] = 0x0000FF00;
    auto dest = MakeSurface(32, 4, 2, 0);
    // Each source pixel covers two columns and both rows. Mirrored, value 2 with its 0xFF00 comes
    // out on the left.
    dest->StretchDrawIndexed({0, 0, 4, 2}, *source, source->GetBoundsRect(), 1, true, false, 256, table);
    for (int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(RowOf(*dest, y), (std::vector<uint32_t>{0xFF00, 0xFF00, 0xFF, 0xFF}));
}

TEST_P(IndexedDrawsTest, StretchedIndexedAddsAsTheUnstretchedDrawAt32Bits) {
    std::mt19937 rng(11);
    auto source = MakeSource(8, 13, 9, [&](int32_t, int32_t) { return rng() & 0xFFu; });
    // Only 200 entries exist, so the random values from 200 to 255 must draw nothing in both
    // draws, as must those below the threshold of 17.
    std::vector<uint32_t> table(200);
    for (uint32_t& entry : table)
        entry = rng();
    for (const int32_t factor : {1, 200, 255, 256, 5000}) {
        auto plain = MakeSurface(32, 13, 9, 0x30405060);
        plain->DrawIndexed(0, 0, *source, source->GetBoundsRect(), 17, false, false, factor, table);
        auto stretched = MakeSurface(32, 26, 18, 0x30405060);
        // The target is exactly twice the source in both directions, so pixel (x, y) must equal
        // pixel (x / 2, y / 2) of the plain draw. The seed is fixed, which makes a mismatch
        // repeatable.
        stretched->StretchDrawIndexed({0, 0, 26, 18}, *source, source->GetBoundsRect(), 17, false, false,
                                      factor, table);
        for (int32_t y = 0; y < 18; ++y)
            for (int32_t x = 0; x < 26; ++x)
                ASSERT_EQ(stretched->GetPixel(x, y), plain->GetPixel(x / 2, y / 2))
                    << factor << " at " << x << "," << y;
    }
}

TEST_P(IndexedDrawsTest, DegenerateInputDrawsNothing) {
    auto mono = MakeSource(1, 8, 8, [](int32_t, int32_t) { return 0u; });
    auto four = MakeSource(4, 8, 8, [](int32_t, int32_t) { return 1u; });
    auto eight = MakeSource(8, 8, 8, [](int32_t, int32_t) { return 1u; });
    const std::vector<uint32_t> table(256, 0xFFFFFF);
    const std::array<uint32_t, 3> colours{0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    auto dest = MakeSurface(32, 8, 8, 0);
    const TRect all{0, 0, 8, 8}, outside{-100, -100, 100, 100};
    // The same value serves as the block size of the two mask draws and as the weight of the two
    // indexed ones. Zero or less must end the draw at once, as a block of size 0 cannot be stepped
    // through or divided by.
    for (int32_t factor : {0, -4}) {
        dest->DrawMonoMask(0, 0, *mono, all, 0xFFFFFF, false, false, 255, factor);
        dest->DrawTriColorMask(0, 0, *four, all, colours, false, false, 255, factor);
        dest->DrawIndexed(0, 0, *eight, all, 0, false, false, factor, table);
        dest->StretchDrawIndexed(all, *eight, all, 0, false, false, factor, table);
    }
    // Sources of another depth than the draw reads.
    dest->DrawMonoMask(0, 0, *eight, all, 0xFFFFFF, false, false, 255, 1);
    dest->DrawTriColorMask(0, 0, *eight, all, colours, false, false, 255, 1);
    dest->DrawIndexed4(0, 0, *eight, all, false, false, 255, table);
    dest->DrawIndexed(0, 0, *four, all, 0, false, false, 256, table);
    // The target began at zero and each draw above uses white, so zeros here mean that none of
    // them wrote to this row.
    EXPECT_EQ(RowOf(*dest, 3), std::vector<uint32_t>(8, 0));
    // Rects reaching outside the source read only inside it.
    for (bool flip : {false, true}) {
        dest->DrawMonoMask(-3, 2, *mono, outside, 0xFFFFFF, flip, flip, 255, 3);
        dest->DrawTriColorMask(1, -7, *four, outside, colours, flip, flip, 255, 5);
        dest->DrawIndexed4(-50, -50, *four, outside, flip, flip, 255, table);
        dest->DrawIndexed(-50, -50, *eight, outside, 0, flip, flip, 256, table);
        dest->StretchDrawIndexed({-5, -5, 20, 20}, *eight, outside, 0, flip, flip, 256, table);
    }
}

// Bool() supplies false and true, which become the fixture's GetParam().
INSTANTIATE_TEST_SUITE_P(Paths, IndexedDrawsTest, ::testing::Bool());

}  // namespace
}  // namespace kavo::test
