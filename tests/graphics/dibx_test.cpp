// The memory surface: formats, colour conversion, direct access, clearing, reset and the palette.
#include <gtest/gtest.h>

#include "files/error.h"
#include "graphics/dibx.h"
#include "tests/graphics/surface_test_util.h"

namespace kavo {
namespace {

using test::MakeSurface;

TEST(DIBX, NewSurface) {
    TDIBX s;
    EXPECT_EQ(s.GetBitCount(), 15);
    EXPECT_EQ(s.GetNativeBitCount(), 16);
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 0);
    // Emptiness goes by the surface's own size of 0 x 0, not by the image behind it, which is one
    // pixel wide even now.
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Image().Width(), 1);
}

TEST(DIBX, FormatsMasksAndShifts) {
    struct Case {
        int bits;
        uint32_t r, g, b;
        int rs, gs;
        int pitch;  // for a width of 3
    };
    // The pitch is the padded row size, negated: three 16-bit pixels take 6 bytes, padded to 8,
    // and three 24-bit pixels take 9, padded to 12. An 8-bit surface reports the same masks as 24
    // bits.
    const Case cases[] = {
        {15, 0x7C00, 0x03E0, 0x001F, 10, 5, -8},  {16, 0xF800, 0x07E0, 0x001F, 11, 5, -8},
        {24, 0xFF0000, 0xFF00, 0xFF, 16, 8, -12}, {32, 0xFF0000, 0xFF00, 0xFF, 16, 8, -12},
        {8, 0xFF0000, 0xFF00, 0xFF, 16, 8, -4},
    };
    for (const Case& c : cases) {
        auto s = MakeSurface(c.bits, 3, 2);
        EXPECT_EQ(s->GetBitCount(), c.bits);
        EXPECT_EQ(s->GetRedMask(), c.r) << c.bits;
        EXPECT_EQ(s->GetGreenMask(), c.g) << c.bits;
        EXPECT_EQ(s->GetBlueMask(), c.b) << c.bits;
        EXPECT_EQ(s->GetRedShift(), c.rs) << c.bits;
        EXPECT_EQ(s->GetGreenShift(), c.gs) << c.bits;
        EXPECT_EQ(s->GetBlueShift(), 0);
        EXPECT_EQ(s->GetPitch(), c.pitch) << c.bits;
        // Row y + 1 lies at row y's address plus the pitch (bottom-up storage).
        EXPECT_EQ(s->Lock(0, 1), s->Lock(0, 0) + s->GetPitch());
        s->Unlock();
    }
}

TEST(DIBX, ColorToPixel) {
    // Colours come in with red in the lowest byte, so 0x0000FF is red, and 0x804020 (blue 0x80,
    // green 0x40, red 0x20) turns into 0x204080.
    EXPECT_EQ(MakeSurface(16, 1, 1)->ColorToPixel(0x0000FF), 0xF800);
    EXPECT_EQ(MakeSurface(15, 1, 1)->ColorToPixel(0x0000FF), 0x7C00);
    EXPECT_EQ(MakeSurface(32, 1, 1)->ColorToPixel(0x0000FF), 0x00FF0000);
    EXPECT_EQ(MakeSurface(24, 1, 1)->ColorToPixel(0x804020), 0x204080);
    EXPECT_EQ(MakeSurface(16, 1, 1)->ColorToPixel(0xFFFFFF), 0xFFFF);
    EXPECT_EQ(MakeSurface(8, 1, 1)->ColorToPixel(0x123456), 0x123456);  // an index stays as it is
    EXPECT_EQ(MakeSurface(32, 1, 1)->ColorToPixel(-1), -1);
    // A negative colour comes back as -1 whatever its value, so -5 is not taken apart into
    // channels.
    EXPECT_EQ(MakeSurface(32, 1, 1)->ColorToPixel(-5), -1);
}

TEST(DIBX, SetBitCountConvertsThePixels) {
    auto s = MakeSurface(16, 2, 1);
    s->SetPixel(0, 0, 0xF800);
    s->SetPixel(1, 0, 0x07E0);
    // Storage stays at 16 bits, but the channels move: green 0x07E0 has to become 0x03E0, so
    // changing the count alone would give wrong colours.
    s->SetBitCount(15);
    EXPECT_EQ(s->GetBitCount(), 15);
    EXPECT_EQ(s->GetNativeBitCount(), 16);
    EXPECT_EQ(s->GetPixel(0, 0), 0x7C00u);
    EXPECT_EQ(s->GetPixel(1, 0), 0x03E0u);
    s->SetBitCount(32);
    EXPECT_EQ(s->GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(s->GetWidth(), 2);
}

TEST(DIBX, LockAddresses) {
    auto s4 = MakeSurface(4, 10, 2);
    // Lock gives the address of the byte that holds the pixel: 3 / 2 = 1 at 4 bits, 17 / 8 = 2 at
    // 1 bit and 4 x 3 = 12 at 24 bits.
    EXPECT_EQ(s4->Lock(3, 0), s4->Image().ScanLine(0) + 1);
    auto s1 = MakeSurface(1, 20, 2);
    EXPECT_EQ(s1->Lock(17, 1), s1->Image().ScanLine(1) + 2);
    auto s24 = MakeSurface(24, 5, 2);
    EXPECT_EQ(s24->Lock(4, 1), s24->Image().ScanLine(1) + 12);
    // Column 5 is the first one outside a width of 5.
    EXPECT_EQ(s24->Lock(5, 0), nullptr);
    // An image made smaller behind the surface's back gives no access.
    s24->Image().SetSize(2, 2, 24);
    EXPECT_EQ(s24->Lock(0, 0), nullptr);
}

TEST(DIBX, ClearFillsTheWholeImage) {
    // Nine pixels reach into a second byte, so a clear that stops after whole bytes of pixels
    // would miss the last one.
    auto s1 = MakeSurface(1, 9, 2);
    s1->Clear(1);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(s1->GetPixel(x, 1), 1u);
    auto s4 = MakeSurface(4, 3, 2);
    s4->Clear(0x1A);
    // Only the low four bits count: 0x1A fills with 0xA.
    EXPECT_EQ(s4->GetPixel(2, 1), 0xAu);
    auto s15 = MakeSurface(15, 3, 2);
    s15->SetClipRect({0, 0, 1, 1});
    s15->Clear(0x8123);  // words of the value, whatever the clip rect
    // Bit 15 stays in the pixel although no 15-bit channel uses it.
    EXPECT_EQ(s15->GetPixel(2, 1), 0x8123u);
    auto s24 = MakeSurface(24, 3, 2);
    s24->Clear(0xAB123456);
    EXPECT_EQ(s24->GetPixel(2, 1), 0x123456u);
    auto s32 = MakeSurface(32, 3, 2);
    s32->Clear(0xAB123456);
    EXPECT_EQ(s32->GetPixel(2, 1), 0xAB123456u);
}

TEST(DIBX, ResetKeepsAnEightByEightImage) {
    auto s = MakeSurface(32, 30, 20);
    s->Reset();
    // The surface counts as empty while its image still holds 8 x 8 pixels, so callers must ask
    // IsEmpty and not look at the image's size.
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->Image().Width(), 8);
    EXPECT_EQ(s->Image().Height(), 8);
    EXPECT_EQ(s->GetBitCount(), 32);
    auto t = MakeSurface(32, 4, 4, 1);
    t->Draw(0, 0, *s, {0, 0, 8, 8}, false, false, false);  // an empty source draws nothing
    EXPECT_EQ(t->GetPixel(0, 0), 1u);
}

TEST(DIBX, PaletteEntriesAndRanges) {
    auto s = MakeSurface(8, 1, 1);
    TRGBQuad all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = {static_cast<uint8_t>(i), 1, 2, 0};
    s->SetPaletteEntries(all);
    TRGBQuad two[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
    // Entry 255 takes two[0], and two[1] would be entry 256 and is left out.
    s->SetPaletteRange(two, 255, 2);  // only the entry inside the table is taken
    TRGBQuad out[256] = {};
    s->GetPaletteEntries(out);
    EXPECT_EQ(out[254], (TRGBQuad{254, 1, 2, 0}));
    EXPECT_EQ(out[255], (TRGBQuad{9, 9, 9, 0}));
    TRGBQuad range[3] = {};
    s->GetPaletteRange(range, -1, 3);  // entry 0 lands at range[1]
    // Index -1 has no entry, so range[0] keeps what the caller had in it, and the entries that
    // follow are not shifted down.
    EXPECT_EQ(range[0], (TRGBQuad{}));
    EXPECT_EQ(range[1], (TRGBQuad{0, 1, 2, 0}));
    EXPECT_EQ(range[2], (TRGBQuad{1, 1, 2, 0}));
}

TEST(DIBX, UnsupportedBitCountIsAnError) {
    TDIBX s;
    EXPECT_THROW(s.SetSize(4, 4, 7), EKavoError);
    // Four bytes for each of 2^40 pixels make 2^42 bytes, a size that would wrap round in 32 bits.
    EXPECT_THROW(s.SetSize(1 << 20, 1 << 20, 32), EKavoError);
    s.SetSize(-4, 3, 32);  // a negative size is an empty surface
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
}  // namespace kavo
