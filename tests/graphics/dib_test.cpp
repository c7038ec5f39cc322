// TDIB: rows and pixels at each bit count, conversion, and bitmap files read and written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dib.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::TBmpSpec;
using test::WriteBmp;
using V = std::vector<uint32_t>;

V Row(const TDIB& d, int y) {
    V out;
    for (int x = 0; x < d.Width(); ++x)
        out.push_back(d.GetPixel(x, y));
    return out;
}

// Parses the bytes from memory without a file. Exceptions from LoadFromStream pass through to the
// caller, which the test of damaged files needs.
void Load(TDIB& d, const std::string& bytes) {
    TMemoryStream s(bytes);
    d.LoadFromStream(s);
}

TEST(DIB, RowsArePaddedAndStoredBottomUp) {
    struct Case {
        int bits, width, rowBytes;
    };
    // Rows are rounded up to a multiple of four bytes. For example, 33 pixels of 1 bit need 5
    // bytes and take 8, and 5 pixels of 24 bits need 15 and take 16.
    for (Case c : {Case{1, 33, 8}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {24, 5, 16}, {32, 3, 12}}) {
        TDIB d;
        d.SetSize(c.width, 3, c.bits);
        EXPECT_EQ(d.WidthBytes(), c.rowBytes) << c.bits;
        EXPECT_EQ(d.Size(), static_cast<size_t>(c.rowBytes * 3));
        // The last row comes first in memory, so row 0 starts two rows further on.
        EXPECT_EQ(d.ScanLine(2), d.Bits());
        EXPECT_EQ(d.ScanLine(0), d.Bits() + 2 * c.rowBytes);
        // Adding the pitch goes one row down the picture. Since that is backwards in memory, the
        // pitch is negative.
        EXPECT_EQ(d.ScanLine(1) + d.Pitch(), d.ScanLine(2));
        EXPECT_EQ(d.ScanLine(3), nullptr);
    }
}

TEST(DIB, PixelsAtEachBitCount) {
    struct Case {
        int bits;
        uint32_t value, stored;
    };
    // Except at 32 bits, each value has bits beyond the pixel's width, which must be cut off and
    // not spill into a neighbour: 0x1F at 4 bits is stored as 0xF.
    for (Case c : {Case{1, 3, 1},
                   {4, 0x1F, 0xF},
                   {8, 0x1FF, 0xFF},
                   {16, 0x12345, 0x2345},
                   {24, 0x1234567, 0x234567},
                   {32, 0x89ABCDEF, 0x89ABCDEF}}) {
        TDIB d;
        d.SetSize(11, 2, c.bits);
        d.SetPixel(9, 1, c.value);
        EXPECT_EQ(d.GetPixel(9, 1), c.stored) << c.bits;
        // At 1 bit, pixels 8 to 10 share a byte, and at 4 bits pixels 8 and 9 do, so a write with
        // a wrong mask or shift would show up here.
        EXPECT_EQ(d.GetPixel(8, 1), 0u);
        EXPECT_EQ(d.GetPixel(10, 1), 0u);
        EXPECT_EQ(d.GetPixel(9, 0), 0u);
        d.SetPixel(11, 1, 1);  // outside: nothing
        d.SetPixel(-1, 0, 1);
        // Reading outside the image gives 0 and does not fail, so a caller cannot tell it from a
        // pixel that holds 0.
        EXPECT_EQ(d.GetPixel(11, 1), 0u);
        EXPECT_EQ(d.GetPixel(-1, 0), 0u);
    }
    // 1-bit and 4-bit pixels are addressed most significant first.
    TDIB b;
    b.SetSize(8, 1, 1);
    b.SetPixel(0, 0, 1);
    EXPECT_EQ(b.ScanLine(0)[0], 0x80);
    TDIB n;
    n.SetSize(2, 1, 4);
    n.SetPixel(0, 0, 0xA);
    n.SetPixel(1, 0, 0x5);
    EXPECT_EQ(n.ScanLine(0)[0], 0xA5);
}

TEST(DIB, ConvertKeepsColours) {
    TDIB d;
    d.SetSize(2, 1, 8);
    d.ColorTable[1] = {0, 0, 255, 0};  // red
    d.ColorTable[2] = {255, 255, 255, 0};
    d.SetPixel(0, 0, 1);
    d.SetPixel(1, 0, 2);
    // The indices are looked up in the colour table before the pixels widen, so index 1 becomes
    // the red of entry 1.
    d.ConvertTo(32, kFormat888);
    EXPECT_EQ(Row(d, 0), V({0xFF0000, 0xFFFFFF}));
    d.ConvertTo(16, kFormat565);
    EXPECT_EQ(Row(d, 0), V({0xF800, 0xFFFF}));
    d.ConvertTo(16, kFormat555);
    // Both formats use 16 bits, yet the pixels still have to be rewritten: red moves from 0xF800
    // to 0x7C00.
    EXPECT_EQ(Row(d, 0), V({0x7C00, 0x7FFF}));
    d.ConvertTo(24, kFormat888);
    EXPECT_EQ(Row(d, 0), V({0xFF0000, 0xFFFFFF}));  // full channels widen to 255
    d.ConvertTo(1, kFormat888);                     // the nearest of the first two entries: black and red
    EXPECT_EQ(d.BitCount(), 1);
    // White differs from red in two channels and from black in three, so it also goes to entry 1.
    EXPECT_EQ(Row(d, 0), V({1, 1}));
}

TEST(DIB, OwnFilesRoundTripAtEachBitCount) {
    test::TempDir dir;
    for (auto [bits, format] : {std::pair{1, kFormat888},
                                {4, kFormat888},
                                {8, kFormat888},
                                {16, kFormat555},
                                {16, kFormat565},
                                {24, kFormat888},
                                {32, kFormat888}}) {
        TDIB d;
        // The bit count alone cannot tell 5-5-5 from 5-6-5, so the pixel format is set as well and
        // is compared after loading.
        d.SetPixelFormat(format);
        d.SetSize(7, 3, bits);
        for (int i = 0; i < 256; ++i)
            d.ColorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 0};
        // The factor 0x01010101 spreads each number over all four bytes, so at 32 bits the top
        // byte has to survive the file as well. Narrower formats keep the low bits.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                d.SetPixel(x, y, (x * 37 + y * 101) * 0x01010101u);
        const std::string path = dir.File("a.bmp");
        d.SaveToFile(path);
        TDIB e;
        e.LoadFromFile(path);
        EXPECT_EQ(e.BitCount(), bits);
        EXPECT_EQ(e.PixelFormat(), format) << bits;
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(Row(e, y), Row(d, y)) << bits;
        // Only images up to 8 bits have a colour table to compare. The last entry in use, such as
        // 15 at 4 bits, shows that the table was not cut short.
        if (bits <= 8) {
            EXPECT_EQ(e.ColorTable[(1 << bits) - 1], d.ColorTable[(1 << bits) - 1]);
        }
    }
}

TEST(DIB, ReadsOtherHeaderFormsAndRowOrders) {
    // Core header, 8 bits, three-byte colour entries; rows bottom-up and padded.
    TBmpSpec core;
    core.headerSize = 12;
    core.width = 2;
    core.height = 2;
    core.bitCount = 8;
    core.palette = std::vector<uint32_t>(256, 0);
    core.palette[5] = 0x123456;
    // The length is passed because the data holds zero bytes, which would end a plain C string.
    // The first row stored, 5 and 1, is the bottom one.
    core.pixels = std::string("\x05\x01\0\0\x02\x03\0\0", 8);
    TDIB d;
    Load(d, WriteBmp(core));
    EXPECT_EQ(Row(d, 0), V({2, 3}));
    EXPECT_EQ(Row(d, 1), V({5, 1}));
    EXPECT_EQ(d.ColorTable[5], (TRGBQuad{0x56, 0x34, 0x12, 0}));
    // Top-down 24 bits with a V5 header.
    TBmpSpec top;
    top.headerSize = 124;
    top.width = 1;
    // A negative height means the rows are stored from the top, so the first three bytes belong to
    // row 0. A fourth byte pads each row.
    top.height = -2;
    top.bitCount = 24;
    top.pixels = std::string("\x01\x02\x03\0\x04\x05\x06\0", 8);
    Load(d, WriteBmp(top));
    EXPECT_EQ(Row(d, 0), V({0x030201}));
    EXPECT_EQ(Row(d, 1), V({0x060504}));
    // Bit fields of the 5-6-5 form, after a 40-byte header.
    TBmpSpec fields;
    fields.width = 1;
    fields.height = 1;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks[0] = 0xF800;
    fields.masks[1] = 0x07E0;
    fields.masks[2] = 0x001F;
    fields.pixels = std::string("\x1F\xF8\0\0", 4);
    Load(d, WriteBmp(fields));
    EXPECT_EQ(d.PixelFormat(), kFormat565);
    // The bytes 1F F8 are read low byte first as 0xF81F, and two more pad the row to four.
    EXPECT_EQ(d.GetPixel(0, 0), 0xF81Fu);
    // Masks the surfaces cannot hold as they are become 32-bit 8-8-8 pixels.
    TBmpSpec odd = fields;
    odd.bitCount = 32;
    odd.headerSize = 56;
    odd.masks[0] = 0x000000FF;
    odd.masks[1] = 0x0000FF00;
    odd.masks[2] = 0x00FF0000;
    odd.pixels = std::string("\x11\x22\x33\x44", 4);
    Load(d, WriteBmp(odd));
    EXPECT_EQ(d.BitCount(), 32);
    // The pixel is read as 0x44332211. The masks take red 0x11 from the lowest byte, green 0x22
    // and blue 0x33, and 0x44 lies in no mask and is dropped.
    EXPECT_EQ(d.GetPixel(0, 0), 0x112233u);
}

TEST(DIB, ReadsRunLengthData) {
    TBmpSpec rle8;
    rle8.width = 5;
    rle8.height = 2;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.palette = std::vector<uint32_t>(4, 0);
    // Bottom row: 2 x 7, absolute 3 bytes (9, 8, 6) padded to a word; end of line; top row: delta (1, 0),
    // 2 x 4; end of bitmap.
    rle8.pixels = std::string("\x02\x07\x00\x03\x09\x08\x06\x00\x00\x00\x00\x02\x01\x00\x02\x04\x00\x01", 18);
    TDIB d;
    Load(d, WriteBmp(rle8));
    EXPECT_EQ(Row(d, 1), V({7, 7, 9, 8, 6}));
    // Pixels that the delta skips or the data never reaches read 0, here columns 0, 3 and 4.
    EXPECT_EQ(Row(d, 0), V({0, 4, 4, 0, 0}));

    TBmpSpec rle4;
    rle4.width = 6;
    rle4.height = 1;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.palette = std::vector<uint32_t>(16, 0);
    // 3 nibbles alternating 1 and 2; absolute 3 nibbles 5 6 7 (two bytes, padded to a word); run past the
    // end.
    rle4.pixels = std::string("\x03\x12\x00\x03\x56\x70\x09\xAB\x00\x01", 10);
    Load(d, WriteBmp(rle4));
    // The run of nine begins at column 6, just past the last pixel, and is dropped without an
    // error.
    EXPECT_EQ(Row(d, 0), V({1, 2, 1, 5, 6, 7}));
}

TEST(DIB, DamagedFilesRaiseAndLeaveTheImage) {
    TBmpSpec good;
    good.width = 2;
    good.height = 2;
    good.bitCount = 32;
    good.pixels = std::string(16, '\x01');
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> cases;
    const std::string valid = WriteBmp(good);
    cases.push_back({"empty", ""});
    cases.push_back({"no signature", "XM" + valid.substr(2)});
    // The file header takes 14 bytes and the info header 40, so 30 bytes end inside the second
    // one.
    cases.push_back({"cut in the header", valid.substr(0, 30)});
    cases.push_back({"cut in the pixels", valid.substr(0, valid.size() - 1)});
    // Each change is made to a fresh copy of the good picture, so a case carries just its own
    // damage.
    auto with = [&](auto change) {
        TBmpSpec s = good;
        change(s);
        return WriteBmp(s);
    };
    cases.push_back({"header size", with([](TBmpSpec& s) { s.headerSize = 64; })});
    cases.push_back({"bit count", with([](TBmpSpec& s) { s.bitCount = 7; })});
    cases.push_back({"compression", with([](TBmpSpec& s) { s.compression = 4; })});
    cases.push_back({"RLE8 at 32 bits", with([](TBmpSpec& s) { s.compression = 1; })});
    // The pixel count is far beyond 32 bits, so the size has to be checked in wider arithmetic
    // before memory is asked for.
    cases.push_back({"huge", with([](TBmpSpec& s) { s.width = s.height = 0x7FFFFFFF; })});
    cases.push_back({"negative width", with([](TBmpSpec& s) { s.width = -2; })});
    cases.push_back({"offset past the end", with([](TBmpSpec& s) { s.offBits = 1 << 20; })});
    cases.push_back({"offset inside the header", with([](TBmpSpec& s) { s.offBits = 20; })});
    // At four bytes an entry, this many colours would wrap round in 32 bits, so the count itself
    // must be refused.
    cases.push_back({"colour count", with([](TBmpSpec& s) {
                         s.bitCount = 8;
                         s.colorsUsed = 0xFFFFFFF0;
                         s.offBits = 0;
                     })});
    cases.push_back({"RLE runs out", with([](TBmpSpec& s) {
                         s.bitCount = 8;
                         s.compression = 1;
                         // After the run 02 01 a single 00 is left, an escape without its second
                         // byte.
                         s.pixels = std::string("\x02\x01\x00", 3);
                     })});
    // The two bytes are a proper end mark, but they would stand for 64 million pixels. The claimed
    // size has to be weighed against the data that is there.
    cases.push_back({"RLE claims a huge picture", with([](TBmpSpec& s) {
                         s.bitCount = 8;
                         s.compression = 1;
                         s.width = s.height = 8000;
                         s.pixels = std::string("\x00\x01", 2);
                     })});
    for (const Damage& c : cases) {
        TDIB d;
        d.SetSize(3, 1, 8);
        d.SetPixel(2, 0, 42);
        // Some of this damage shows only in the pixel data, after the header has been accepted.
        // Even then the former 3 x 1 image must stay whole.
        EXPECT_THROW(Load(d, c.bytes), EStreamError) << c.what;
        EXPECT_EQ(d.Width(), 3) << c.what;
        EXPECT_EQ(d.GetPixel(2, 0), 42u) << c.what;
    }
}

}  // namespace
}  // namespace kavo
