// The one-frame loaders of the layered-image list: PNG through libpng, BMP through our own reader.
#include <gtest/gtest.h>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/vesk_format.h"
#include "tests/support/archive_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::PngSpec;
using test::WritePng;

// Encodes the spec to PNG bytes in memory, loads them into the caller's list and hands back frame
// 0. The reference points into the list, so the list has to outlive it. Tests call this several
// times on one list, and the count must be 1 each time: a load replaces the frames already held
// instead of appending.
TVeskFrame& LoadPng(TVeskFrameList& list, const PngSpec& desc) {
    TMemoryStream stream(WritePng(desc));
    list.LoadPNG(stream);
    EXPECT_EQ(list.Count(), 1);
    return *list.GetFrame(0);
}

TEST(PngLoader, ColourPicturesKeepTheirAlphaApart) {
    PngSpec desc;
    desc.width = 2;
    desc.height = 2;
    desc.colorType = 6;
    // Four RGBA pixels, top row first. The explicit length 16 matters because the second pixel's
    // alpha is a zero byte; without it the string would end after seven bytes.
    desc.rows = std::string("\x10\x20\x30\xFF\x40\x50\x60\x00\x70\x80\x90\x80\xA0\xB0\xC0\x01", 16);
    for (bool interlaced : {false, true}) {
        desc.interlaced = interlaced;
        TVeskFrameList list;
        const TDIBSurface& image = LoadPng(list, desc).Composite;
        ASSERT_EQ(image.BitCount(), 24);
        // On a 24-bit surface GetPixel gives red in the high byte, so bytes 10 20 30 read as
        // 0x102030. The fourth byte of each pixel is found only in the alpha plane.
        EXPECT_EQ(image.GetPixel(0, 0), 0x102030u);
        EXPECT_EQ(image.GetPixel(1, 1), 0xA0B0C0u);
        ASSERT_TRUE(image.AlphaPlane());
        EXPECT_EQ(image.AlphaPlane()->GetPixel(0, 0), 0xFFu);
        EXPECT_EQ(image.AlphaPlane()->GetPixel(1, 0), 0u);
        EXPECT_EQ(image.AlphaPlane()->GetPixel(0, 1), 0x80u);
        // With real alpha there is no key colour, which the frame shows as -1.
        EXPECT_EQ(list.GetFrame(0)->TransparentIndex, -1);
    }

    // 16-bit channels keep their high byte; a declared colour becomes the key.
    PngSpec deep;
    deep.width = 1;
    deep.height = 1;
    deep.bitDepth = 16;
    // One pixel of three big-endian 16-bit samples: 0x1234, 0x5678, 0x9ABC. The key below differs
    // from it in the low bytes, yet both reduce to 12 56 9A.
    deep.rows = std::string("\x12\x34\x56\x78\x9A\xBC", 6);
    deep.hasColorKey = true;
    deep.keyRed = 0x1200;
    deep.keyGreen = 0x5600;
    deep.keyBlue = 0x9A00;
    TVeskFrameList list;
    const TVeskFrame& frame = LoadPng(list, deep);
    EXPECT_EQ(frame.Composite.GetPixel(0, 0), 0x12569Au);
    EXPECT_FALSE(frame.HasAlpha());
    // The same key is held in two byte orders: TransparentIndex has red highest, like GetPixel,
    // while KeyColor has red lowest, so 12 56 9A becomes 0x9A5612.
    EXPECT_EQ(frame.TransparentIndex, 0x12569A);
    EXPECT_EQ(frame.KeyColor, 0x9A5612);
}

TEST(PngLoader, PalettePicturesKeepTheirIndices) {
    PngSpec desc;
    desc.width = 3;
    desc.height = 1;
    desc.colorType = 3;
    desc.bitDepth = 4;
    desc.palette = {0x000000, 0x112233, 0xFFFFFF};
    // Two 4-bit indices to a byte, high half first: 0x01 gives 0 and 1, 0x20 gives 2 and a padding
    // nibble beyond the width of 3.
    desc.rows = std::string("\x01\x20", 2);
    // Exactly one entry is fully transparent and the others are opaque, so index 1 can serve as
    // the key and no alpha plane is needed.
    desc.paletteAlpha = {255, 0, 255};
    TVeskFrameList list;
    const TVeskFrame& keyed = LoadPng(list, desc);
    ASSERT_EQ(keyed.Composite.BitCount(), 8);
    EXPECT_EQ(keyed.Composite.GetPixel(0, 0), 0u);
    EXPECT_EQ(keyed.Composite.GetPixel(1, 0), 1u);
    EXPECT_EQ(keyed.Composite.GetPixel(2, 0), 2u);
    EXPECT_EQ(keyed.Composite.ColorTable[1], (TRGBQuad{0x33, 0x22, 0x11, 0}));
    EXPECT_EQ(keyed.TransparentIndex, 1);
    // Palette entry 0x112233 with red in the lowest byte. For a palette picture TransparentIndex
    // is the index itself, not a colour.
    EXPECT_EQ(keyed.KeyColor, 0x332211);
    EXPECT_FALSE(keyed.HasAlpha());

    // Partial transparency needs an alpha plane.
    desc.paletteAlpha = {255, 128};
    // This load replaces the frame that keyed refers to, so keyed is not read from here on. The
    // alpha list is one entry shorter than the palette; index 2 has no alpha of its own and must
    // come out opaque, 255.
    const TVeskFrame& soft = LoadPng(list, desc);
    EXPECT_EQ(soft.TransparentIndex, -1);
    ASSERT_TRUE(soft.HasAlpha());
    EXPECT_EQ(soft.Composite.AlphaPlane()->GetPixel(1, 0), 128u);
    EXPECT_EQ(soft.Composite.AlphaPlane()->GetPixel(2, 0), 255u);
}

TEST(PngLoader, GreyPicturesBecomeGreyPalettes) {
    PngSpec desc;
    desc.width = 4;
    desc.height = 1;
    desc.colorType = 0;
    desc.bitDepth = 2;
    desc.rows = std::string("\x1B", 1);  // 0, 1, 2, 3
    desc.hasColorKey = true;
    // The key is given as a raw 2-bit sample. Samples 0 to 3 spread over 0 to 255 in steps of 85,
    // so sample 1 becomes index 85, and its grey is 0x55 in each channel.
    desc.keyGrey = 1;
    TVeskFrameList list;
    const TVeskFrame& frame = LoadPng(list, desc);
    ASSERT_EQ(frame.Composite.BitCount(), 8);
    EXPECT_EQ(frame.Composite.GetPixel(1, 0), 85u);
    EXPECT_EQ(frame.Composite.GetPixel(3, 0), 255u);
    EXPECT_EQ(frame.TransparentIndex, 85);
    EXPECT_EQ(frame.KeyColor, 0x555555);

    PngSpec withAlpha;
    withAlpha.width = 1;
    withAlpha.height = 1;
    withAlpha.colorType = 4;
    // One grey byte followed by one alpha byte. Grey stays the pixel value and the alpha goes to
    // its own plane, as with colour pictures.
    withAlpha.rows = std::string("\x40\x7F", 2);
    const TVeskFrame& grey = LoadPng(list, withAlpha);
    EXPECT_EQ(grey.Composite.GetPixel(0, 0), 0x40u);
    EXPECT_EQ(grey.Composite.AlphaPlane()->GetPixel(0, 0), 0x7Fu);
}

TEST(PngLoader, RefusesDamagedPictures) {
    PngSpec desc;
    desc.width = 8;
    desc.height = 8;
    desc.rows = std::string(8 * 8 * 3, '\x42');
    const std::string bytes = WritePng(desc);
    // The closing IEND chunk takes 12 bytes, so every length tried lacks at least one byte from
    // before it. A file cut only within IEND is not tested here.
    for (size_t n = 0; n + 12 < bytes.size(); n += 5) {
        TVeskFrameList list;
        TMemoryStream stream(bytes.substr(0, n));
        EXPECT_THROW(list.LoadPNG(stream), EStreamError) << n;
        // A load that throws must not leave a half-read frame in the list.
        EXPECT_EQ(list.Count(), 0);
    }
    std::string crc = bytes;
    // The signature takes 8 bytes, the chunk length 4, the type 4 and the header fields 13, so
    // byte 30 lies in the stored checksum at 29 to 32. The fields stay valid and only the checksum
    // disagrees.
    crc[30] ^= 0x40;  // inside IHDR
    TVeskFrameList list;
    TMemoryStream damaged(crc);
    EXPECT_THROW(list.LoadPNG(damaged), EStreamError);

    // A header promising far more than the data could describe is refused before any allocation.
    PngSpec tiny;
    tiny.width = 1;
    tiny.height = 1;
    tiny.bitDepth = 1;
    tiny.colorType = 0;
    tiny.rows = "\x80";
    std::string big = WritePng(tiny);
    const uint8_t sizes[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};  // 60,000 x 60,000
    // Width and height are the first eight bytes of the header fields, at offset 16, each
    // big-endian.
    big.replace(16, 8, reinterpret_cast<const char*>(sizes), 8);
    // The checksum covers the type and the 13 field bytes, 17 in all from offset 12. It is renewed
    // so that the picture is refused for its size and not for a bad checksum.
    const uint32_t sum = test::Crc32(big.substr(12, 17));
    for (int i = 0; i < 4; ++i)
        big[29 + i] = static_cast<char>(sum >> (24 - 8 * i));
    TMemoryStream promise(big);
    // Caught by hand instead of with EXPECT_THROW, because the message has to show which check
    // refused the picture.
    try {
        list.LoadPNG(promise);
        ADD_FAILURE() << "loaded";
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than its data"), std::string::npos) << e.what();
    }
}

TEST(BmpLoader, ThirtyTwoBitPicturesGiveTheirFourthByteAsAlpha) {
    TDIB source;
    source.SetSize(2, 1, 32);
    source.SetPixel(0, 0, 0x80112233);
    source.SetPixel(1, 0, 0x00445566);
    TMemoryStream stream;
    source.SaveToStream(stream);
    // The loader reads from the current position, so the stream goes back to the header just
    // written.
    stream.SetPosition(0);
    TVeskFrameList list;
    list.LoadBMP(stream);
    ASSERT_EQ(list.Count(), 1);
    const TDIBSurface& image = list.GetFrame(0)->Composite;
    EXPECT_EQ(image.BitCount(), 24);
    EXPECT_EQ(image.GetPixel(0, 0), 0x112233u);
    ASSERT_TRUE(image.AlphaPlane());
    EXPECT_EQ(image.AlphaPlane()->GetPixel(0, 0), 0x80u);
    EXPECT_EQ(image.AlphaPlane()->GetPixel(1, 0), 0u);

    test::TempDir dir;
    // Extensions in upper and mixed case must load as well.
    source.SaveToFile(dir.File("a.DIB"));
    list.LoadFromFile(dir.File("a.DIB"), false);
    EXPECT_EQ(list.Count(), 1);
    PngSpec grey;
    grey.width = 1;
    grey.height = 1;
    grey.rows = std::string(3, '\x01');
    TMemoryStream png(WritePng(grey));
    png.SaveToFile(dir.File("b.Png"));
    list.LoadFromFile(dir.File("b.Png"), false);
    // The BMP loaded before had 0x112233 here, so this value shows that the PNG took its place.
    EXPECT_EQ(list.GetFrame(0)->Composite.GetPixel(0, 0), 0x010101u);
}

}  // namespace
}  // namespace kavo
