// The image surface: formats, colour conversion, the alpha plane, its fills and draws, and copies.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/dib_surface.h"

namespace kavo {
namespace {

using V = std::vector<uint32_t>;

// Sets pixels one at a time through SetPixel instead of FillRect, so the fill tests don't rely on
// the code they check.
void Fill(TDIBSurface& s, uint32_t v) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            s.SetPixel(x, y, v);
}

// Resizes first, because Fill takes its bounds from the surface, then overwrites each pixel, so
// the test starts from known contents even when a surface is used again. The result is the surface
// passed in, not a copy.
TDIBSurface& Sized(TDIBSurface& s, int w, int h, int bits, uint32_t v = 0) {
    s.SetSize(w, h, bits);
    Fill(s, v);
    return s;
}

// Reads one row, counted from the top, into a vector so that a whole row is compared in a single
// check. The default row 0 suits the images one pixel high.
V Row(const TDIBSurface& s, int y = 0) {
    V out;
    for (int x = 0; x < s.Width(); ++x)
        out.push_back(s.GetPixel(x, y));
    return out;
}

TEST(DIBSurface, FifteenBitsAndTheAlphaPlaneSize) {
    TDIBSurface s;
    // The plane is made while the surface is 4 x 4, so the checks further down show that SetSize
    // resizes an existing plane along with the image.
    s.SetSize(4, 4, 32);
    s.NeedAlphaPlane();
    s.SetSize(10, 10, 15);
    // GetBitCount tells 15 from 16 bits, while BitCount gives the storage, which is 16 for both.
    // Ten pixels of two bytes make 20 bytes, already a multiple of four, so the row has no
    // padding.
    EXPECT_EQ(s.GetBitCount(), 15);
    EXPECT_EQ(s.BitCount(), 16);
    EXPECT_EQ(s.WidthBytes(), 20);
    ASSERT_NE(s.AlphaPlane(), nullptr);
    EXPECT_EQ(s.AlphaPlane()->Width(), 10);
    EXPECT_EQ(s.AlphaPlane()->Height(), 10);
    s.SetSize(2, 2, 16);
    EXPECT_EQ(s.GetBitCount(), 16);
    s.Clear();
    EXPECT_EQ(s.AlphaPlane(), nullptr);
    EXPECT_TRUE(s.Empty());
}

TEST(DIBSurface, ColourConversions) {
    TDIBSurface s15, s16, s32;
    s15.SetSize(1, 1, 15);
    s16.SetSize(1, 1, 16);
    s32.SetSize(1, 1, 32);
    // At 15 bits each channel keeps its top five bits: 255 >> 3 = 31, and 31 in all three fields
    // is 0x7FFF. At 32 bits red lies highest, so (1, 2, 3) becomes 0x010203.
    EXPECT_EQ(s15.RGBToPixel(255, 255, 255), 0x7FFFu);
    EXPECT_EQ(s16.RGBToPixel(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(s32.RGBToPixel(1, 2, 3), 0x010203u);
    uint8_t r, g, b;
    // The flag decides how a five-bit channel widens. A full channel of 31 becomes 255 with it and
    // 31 x 8 = 248 without it.
    s15.PixelToRGB(0x7FFF, true, r, g, b);
    EXPECT_EQ((V{r, g, b}), (V{255, 255, 255}));
    s15.PixelToRGB(0x7FFF, false, r, g, b);
    EXPECT_EQ((V{r, g, b}), (V{248, 248, 248}));
    s16.PixelToRGB(0x07E0, true, r, g, b);  // empty channels stay 0
    EXPECT_EQ((V{r, g, b}), (V{0, 255, 0}));
    TDIBSurface s8;
    s8.SetSize(1, 1, 8);
    s8.ColorTable[7] = {30, 20, 10, 0};
    s8.ColorTable[9] = {200, 200, 200, 0};
    // An 8-bit surface answers with the index of the nearest table colour. Entries are stored
    // blue, green, red, so entry 7 is red 10, green 20, blue 30, off by only 2, 1 and 1 from the
    // colour asked for.
    EXPECT_EQ(s8.RGBToPixel(12, 19, 31), 7u);
    s8.PixelToRGB(7, false, r, g, b);
    EXPECT_EQ((V{r, g, b}), (V{10, 20, 30}));
}

TEST(DIBSurface, AlphaPlaneOperations) {
    TDIBSurface s;
    s.SetSize(3, 2, 32);
    s.NeedAlphaPlane();
    // A new plane starts at 0 throughout, so a surface that needs to be fully visible must be made
    // opaque after NeedAlphaPlane.
    EXPECT_EQ(Row(*s.AlphaPlane(), 1), V(3, 0));
    s.MakeAlphaOpaque();
    EXPECT_EQ(Row(*s.AlphaPlane(), 1), V(3, 255));
    TDIBSurface src;
    Sized(src, 4, 4, 8);
    // Each value is 10 x row + column, so a 21 found in the plane must have come from row 2,
    // column 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.SetPixel(x, y, 10 * y + x);
    // Right and bottom are exclusive, so the rect holds columns 1 and 2 of rows 2 and 3. They land
    // at the plane's top left corner, and the third column keeps its 255.
    s.CopyAlphaRect(src, {1, 2, 3, 4});
    EXPECT_EQ(Row(*s.AlphaPlane(), 0), V({21, 22, 255}));
    EXPECT_EQ(Row(*s.AlphaPlane(), 1), V({31, 32, 255}));
    // A rect reaching past either plane copies only what both hold.
    s.CopyAlphaRect(src, {-5, 3, 100, 100});
    // The left edge -5 is cut to 0 and only source row 3 remains, so its first three values fill
    // row 0 of the plane, which is three wide.
    EXPECT_EQ(Row(*s.AlphaPlane(), 0), V({30, 31, 32}));
    // The source is 4 x 4 and the surface 3 x 2. The plane keeps the surface's size and takes the
    // source's top left part.
    s.SetAlphaPlane(src);
    EXPECT_EQ(Row(*s.AlphaPlane(), 1), V({10, 11, 12}));
    s.FreeAlphaPlane();
    EXPECT_EQ(s.AlphaPlane(), nullptr);
}

TEST(DIBSurface, FillRectPerBitCountAndClamped) {
    struct Case {
        int bits;
        uint32_t expected;
    };
    // Each format keeps the low bits of the value, such as 0x12345678 & 0xF = 8 at 4 bits. Bit 15
    // of 0x5678 is clear, so 15 and 16 bits expect the same number.
    for (Case c : {Case{1, 1},
                   {4, 0x8},
                   {8, 0x78},
                   {15, 0x5678 & 0x7FFF},
                   {16, 0x5678},
                   {24, 0x345678},
                   {32, 0x12345678}}) {
        TDIBSurface s;
        Sized(s, 4, 2, c.bits);
        // Clamping leaves columns 2 and 3 of row 0. The 1-bit case takes an odd value because the
        // low bit of 0x12345678 is 0, which would look the same as no fill.
        s.FillRect({2, -5, 50, 1}, c.bits == 1 ? 0x12345679 : 0x12345678);
        EXPECT_EQ(Row(s, 0), V({0, 0, c.expected, c.expected})) << c.bits;
        EXPECT_EQ(Row(s, 1), V(4, 0)) << c.bits;
    }
}

TEST(DIBSurface, DrawAndKeyedDrawClipAgainstBothImages) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        TDIBSurface src, dst;
        Sized(src, 3, 1, bits);
        src.SetPixel(0, 0, 1);
        src.SetPixel(2, 0, 1);
        Sized(dst, 4, 1, bits, 0);
        // Source column 0 falls at -1 and is dropped, so columns 1 and 2, holding 0 and 1, land at
        // 0 and 1.
        dst.Draw(-1, 0, {0, 0, 3, 1}, src);
        EXPECT_EQ(Row(dst), V({0, 1, 0, 0})) << bits;
        dst.Draw(2, 0, {-1, 0, 3, 1}, src);  // the source rect starts outside: the pixels stay in register
        // Source column -1 belongs to column 2 and has no pixel, so column 0 lands at 3. The 1 in
        // column 1 is left from the draw before.
        EXPECT_EQ(Row(dst), V({0, 1, 0, 1})) << bits;
        Fill(dst, 1);
        // The ground is 1 so that the single unkeyed source pixel, the 0 in the middle, shows up.
        // Column 3 lies beyond the source and stays.
        dst.DrawKeyed(0, 0, src, {0, 0, 3, 1}, 1);
        EXPECT_EQ(Row(dst), V({1, 0, 1, 1})) << bits;
    }
    // Key -1 leaves out nothing on 1 bit and on 24 bits, only 0xFFFFFFFF on 32 bits.
    TDIBSurface a, b;
    Sized(a, 2, 1, 1, 1);
    Sized(b, 2, 1, 1, 0);
    b.DrawKeyed(0, 0, a, {0, 0, 2, 1}, -1);
    EXPECT_EQ(Row(b), V({1, 1}));
    TDIBSurface c, d;
    Sized(c, 2, 1, 32, 0xFFFFFFFF);
    c.SetPixel(1, 0, 0x00FFFFFF);
    Sized(d, 2, 1, 32, 5);
    // The two source pixels differ only in the top byte, so the key has to be compared over all 32
    // bits.
    d.DrawKeyed(0, 0, c, {0, 0, 2, 1}, -1);
    EXPECT_EQ(Row(d), V({5, 0x00FFFFFF}));
}

TEST(DIBSurface, DrawAlphaByBitCount) {
    // 24 bits divide by 255: 255 x 128 div 255 = 128.
    TDIBSurface s24, d24;
    Sized(s24, 1, 1, 24, 0xFFFFFF);
    Sized(d24, 1, 1, 24, 0);
    d24.DrawAlpha(0, 0, s24, {0, 0, 1, 1}, -1, 128);
    EXPECT_EQ(d24.GetPixel(0, 0), 0x808080u);
    // Opacity 255 on 24 bits is a keyed copy.
    d24.DrawAlpha(0, 0, s24, {0, 0, 1, 1}, -1, 255);
    EXPECT_EQ(d24.GetPixel(0, 0), 0xFFFFFFu);
    // 32 bits shift by 8 and clear the top byte.
    TDIBSurface s32, d32;
    Sized(s32, 1, 1, 32, 0x11C8C8C8);
    Sized(d32, 1, 1, 32, 0x22646464);
    d32.DrawAlpha(0, 0, s32, {0, 0, 1, 1}, -1, 128);
    // The weights are 128 and 255 - 128 = 127: (200 x 128 + 100 x 127) >> 8 = 149 = 0x95.
    EXPECT_EQ(d32.GetPixel(0, 0), 0x00959595u);
    // 16 bits divide by 255 per channel in place: red 0xF800 x 128 div 255 = 0x7C7C, ANDed to 0x7800.
    TDIBSurface s16, d16;
    Sized(s16, 1, 1, 16, 0xFFFF);
    Sized(d16, 1, 1, 16, 0);
    d16.DrawAlpha(0, 0, s16, {0, 0, 1, 1}, -1, 128);
    // Green gives 0x07E0 x 128 div 255 = 0x3F3, ANDed to 0x3E0, and blue 31 x 128 div 255 = 15.
    // With red's 0x7800 that makes 0x7BEF.
    EXPECT_EQ(d16.GetPixel(0, 0), 0x7BEFu);
    // The key is left out.
    Sized(d16, 1, 1, 16, 0);
    d16.DrawAlpha(0, 0, s16, {0, 0, 1, 1}, 0xFFFF, 100);
    EXPECT_EQ(d16.GetPixel(0, 0), 0u);
}

TEST(DIBSurface, ScreenDoorOnIndexedImages) {
    TDIBSurface src, dst;
    Sized(src, 8, 8, 8, 1);
    Sized(dst, 8, 8, 8, 0);
    dst.DrawAlpha(0, 0, src, {0, 0, 8, 8}, -1, 128);  // level 8: 9 of every 16 pixels
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            drawn += dst.GetPixel(x, y);
    // Thresholds 0 to 8 are drawn at level 8, nine in each 4 x 4 tile, and an 8 x 8 image has four
    // tiles: 36.
    EXPECT_EQ(drawn, 36);
    EXPECT_EQ(dst.GetPixel(0, 0), 1u);  // B[0][0] = 0
    EXPECT_EQ(dst.GetPixel(3, 1), 1u);  // B[1][3] = 6
    EXPECT_EQ(dst.GetPixel(2, 1), 0u);  // B[1][2] = 14
    EXPECT_EQ(dst.GetPixel(7, 6), 0u);  // B[2][3] = 9
    // Opacity 240 (level 15) is a keyed copy.
    Fill(dst, 0);
    dst.DrawAlpha(0, 0, src, {0, 0, 8, 8}, -1, 240);
    EXPECT_EQ(Row(dst, 3), V(8, 1));
}

TEST(DIBSurface, DrawWithAlphaPlane) {
    TDIBSurface src, dst;
    Sized(src, 3, 1, 32, 0x11C8C8C8);
    Sized(dst, 3, 1, 32, 0x22646464);
    // Without a plane: a blend at the opacity; at 255 a plain (keyed) copy.
    dst.DrawWithAlpha(0, 0, src, {0, 0, 3, 1}, 255);
    EXPECT_EQ(Row(dst), V(3, 0x11C8C8C8));
    Fill(dst, 0x22646464);
    src.NeedAlphaPlane();
    src.AlphaPlane()->SetPixel(1, 0, 255);
    src.AlphaPlane()->SetPixel(2, 0, 128);
    dst.DrawWithAlpha(0, 0, src, {0, 0, 3, 1}, 255);
    // Plane value 0 keeps the destination with its top byte, 255 copies the source with its top
    // byte, and 128 blends and clears it.
    EXPECT_EQ(Row(dst), V({0x22646464, 0x11C8C8C8, 0x00959595}));
    // 24 bits below opacity 255 scale the plane: w' = (a x w) >> 8; a x w below 256 leaves the pixel.
    TDIBSurface s24, d24;
    Sized(s24, 2, 1, 24, 0xFFFFFF);
    Sized(d24, 2, 1, 24, 0);
    s24.NeedAlphaPlane();
    s24.AlphaPlane()->SetPixel(0, 0, 255);
    s24.AlphaPlane()->SetPixel(1, 0, 1);
    d24.DrawWithAlpha(0, 0, s24, {0, 0, 2, 1}, 128);
    EXPECT_EQ(Row(d24), V({0x7E7E7E, 0}));  // w' = 127: 255 x 127 >> 8 = 126
    // Indexed destinations copy where the plane is at least 128.
    TDIBSurface s8, d8;
    Sized(s8, 2, 1, 8, 7);
    Sized(d8, 2, 1, 8, 0);
    s8.NeedAlphaPlane();
    // 128 and 127 sit on either side of the threshold.
    s8.AlphaPlane()->SetPixel(0, 0, 128);
    s8.AlphaPlane()->SetPixel(1, 0, 127);
    d8.DrawWithAlpha(0, 0, s8, {0, 0, 2, 1}, 255);
    EXPECT_EQ(Row(d8), V({7, 0}));
}

TEST(DIBSurface, AssignAndCopyFrom) {
    TDIBSurface src, dst;
    Sized(src, 2, 2, 15, 0x1234);
    src.ColorTable[3] = {1, 2, 3, 0};
    src.NeedAlphaPlane();
    src.AlphaPlane()->SetPixel(1, 1, 77);
    dst.AssignSurface(src);
    EXPECT_EQ(dst.GetBitCount(), 15);
    EXPECT_EQ(Row(dst, 1), V(2, 0x1234));
    EXPECT_EQ(dst.ColorTable[3], (TRGBQuad{1, 2, 3, 0}));
    ASSERT_NE(dst.AlphaPlane(), nullptr);
    EXPECT_EQ(dst.AlphaPlane()->GetPixel(1, 1), 77u);
    TDIBSurface plain;
    Sized(plain, 1, 1, 24, 5);
    // Assigning from a surface without a plane must drop the plane that the earlier assignment
    // brought, or old alpha would go with new pixels.
    dst.AssignSurface(plain);
    EXPECT_EQ(dst.AlphaPlane(), nullptr);

    TDIB raw;
    raw.SetPixelFormat(kFormat565);
    raw.SetSize(2, 1, 16);
    raw.SetPixel(1, 0, 0xF800);
    TDIBSurface copy;
    copy.NeedAlphaPlane();
    copy.CopyFrom(raw);
    EXPECT_EQ(copy.GetBitCount(), 16);
    EXPECT_EQ(Row(copy), V({0, 0xF800}));
    EXPECT_EQ(copy.AlphaPlane(), nullptr);
    // Given a surface instead of a bare TDIB, CopyFrom carries over the alpha plane and the 15-bit
    // format too.
    copy.CopyFrom(src);
    ASSERT_NE(copy.AlphaPlane(), nullptr);
    EXPECT_EQ(copy.GetBitCount(), 15);
}

}  // namespace
}  // namespace kavo
