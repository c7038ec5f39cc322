/*
 * Checks the frame list's reader, its writer and the operations on single frames. Reader tests
 * describe a file as a spec, turn it into bytes with WriteVesk and load these through a memory
 * stream, so damaged files can be built as easily as good ones. Writer tests go the other way:
 * they fill a list, save it, look at chosen bytes and load the result again. Most images carry a
 * value computed from the pixel's position, which makes a shifted, swapped or repeated pixel
 * visible. A key passed to the list has to match the one used for writing when rows are stored in
 * key order.
 */
#include "graphics/vesk_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dibx.h"
#include "platform/private_files.h"
#include "tests/support/archive_writer.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo {
namespace {

using test::PackPixels;
using test::VeskFileSpec;
using test::VeskFrameSpec;
using test::VeskLayerSpec;
using test::WriteVesk;

// The key goes in through the constructor because it has to be known before the rows are read.
// Reader errors pass through to the caller, and the frames are inspected after the stream is gone.
TVeskFrameList Load(const std::string& bytes, int32_t key = 0, bool firstOnly = false) {
    TVeskFrameList list(key);
    TMemoryStream stream(bytes);
    list.LoadFromStream(stream, firstOnly);
    return list;
}

// 32 bits need a case of their own, since shifting a 32-bit value by 32 is undefined in C++. For 4
// bits the formula gives 0xF.
uint32_t Mask(int32_t bits) {
    return bits == 32 ? 0xFFFFFFFF : bits == 15 ? 0x7FFF : (1u << bits) - 1;
}

// A pattern that differs from pixel to pixel at every bit count.
uint32_t Pattern(int32_t x, int32_t y, int32_t bits) {
    // The product wraps modulo 2^32 and is then shifted, because * binds tighter than >>. At (0,
    // 0) with 8 bits, 5 * 0x9E3779B1 wraps to 387276917, the shift by 7 gives 3025600, and the
    // mask leaves 0xC0.
    return (0x9E3779B1u * static_cast<uint32_t>(x * 31 + y * 17 + 5) >> 7) & Mask(bits);
}

// One entry per possible index: 2, 16 or 256. All three channels are equal (entry 3 is 0x030303),
// so these palettes can't reveal a swap of red and blue.
std::vector<uint32_t> Greys(int32_t bits) {
    std::vector<uint32_t> palette;
    for (int32_t i = 0; i < (1 << bits); ++i)
        palette.push_back(static_cast<uint32_t>(i * 0x010101 % 0x1000000));
    return palette;
}

// Up to 8 bits the pattern values are palette indexes and the frame needs a palette; above that
// they are the pixels themselves.
VeskFrameSpec PatternFrame(int32_t width, int32_t height, int32_t bits) {
    VeskFrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.bits = bits;
    if (bits <= 8) frame.palette = Greys(bits);
    VeskLayerSpec layer;
    layer.pixels =
        PackPixels(width, height, bits, [bits](int32_t x, int32_t y) { return Pattern(x, y, bits); });
    frame.layers.push_back(layer);
    return frame;
}

// Stops at the first wrong pixel. ASSERT macros return only from the function they stand in, which
// must be void, so a caller carries on after a failure here.
void ExpectPattern(const TDIBSurface& image, int32_t bits) {
    ASSERT_EQ(image.GetBitCount(), bits);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            ASSERT_EQ(image.GetPixel(x, y), Pattern(x, y, bits)) << x << "," << y;
}

// Tile sizes of 0 mean that the image is not divided into tiles. Codings 0, 1 and 2 are zlib, raw
// and JPEG; the last has a test of its own because it is lossy.
struct FormCase {
    int32_t version;
    uint8_t coding;
    int32_t tileWidth, tileHeight;
    bool keyOrder;
};

// Every header form, coding and tiling the reader accepts, at every bit count.
TEST(VeskReader, ReadsEveryFormAtEveryBitCount) {
    // The 15 forms at 7 bit counts make 105 files. With a 5x3 frame, 2x2 tiles are cut off at the
    // right and bottom edges, and an 8x8 tile is larger than the whole picture.
    const FormCase forms[] = {
        {0, 0, 0, 0, false},   {1, 0, 0, 0, false},   {99, 0, 0, 0, false},  {100, 0, 0, 0, false},
        {101, 0, 0, 0, false}, {102, 0, 0, 0, false}, {103, 0, 0, 0, false}, {103, 1, 0, 0, false},
        {104, 1, 0, 0, true},  {106, 0, 0, 0, true},  {106, 0, 2, 2, false}, {106, 1, 3, 2, true},
        {106, 1, 4, 1, false}, {106, 0, 8, 8, true},  {106, 1, 1, 1, false},
    };
    for (const FormCase& form : forms) {
        for (int32_t bits : {1, 4, 8, 15, 16, 24, 32}) {
            SCOPED_TRACE(testing::Message() << "version " << form.version << " coding " << int(form.coding)
                                            << " tiles " << form.tileWidth << "x" << form.tileHeight
                                            << " key order " << form.keyOrder << " bits " << bits);
            VeskFileSpec desc;
            desc.version = form.version;
            desc.coding = form.coding;
            desc.tileWidth = form.tileWidth;
            desc.tileHeight = form.tileHeight;
            desc.keyOrder = form.keyOrder;
            // Set for every form, but it only matters where keyOrder is on; in the others a key
            // must do no harm.
            desc.key = 0x1234567;
            desc.frames.push_back(PatternFrame(5, 3, bits));
            // Alpha is written from version 101 on; older forms go without it and must report
            // none.
            const bool alpha = form.version >= 101;
            if (alpha) {
                // The pattern is used with x and y swapped, so an alpha plane filled from the
                // colour data would not pass.
                desc.frames[0].layers[0].alpha =
                    PackPixels(5, 3, 8, [](int32_t x, int32_t y) { return Pattern(y, x, 8); });
                desc.frames[0].layers[0].alphaUsed = 1;
            }
            const TVeskFrameList list = Load(WriteVesk(desc), desc.key);
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Version, form.version);
            ExpectPattern(list.GetFrame(0)->Composite, bits);
            ASSERT_EQ(list.GetFrame(0)->HasAlpha(), alpha);
            for (int32_t y = 0; alpha && y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x)
                    EXPECT_EQ(list.GetFrame(0)->Composite.AlphaPlane()->GetPixel(x, y), Pattern(y, x, 8));
            EXPECT_EQ(list.GetFrame(0)->LayerCount(), 0);  // only the composite is kept
        }
    }
}

// A wrong key is not detected as an error: the rows load, but in another order.
TEST(VeskReader, KeyOrderedRowsReadBackOnlyWithTheirKey) {
    VeskFileSpec desc;
    desc.coding = 1;
    desc.keyOrder = true;
    desc.key = 77;
    desc.frames.push_back(PatternFrame(4, 16, 8));
    const std::string bytes = WriteVesk(desc);
    ExpectPattern(Load(bytes, 77).GetFrame(0)->Composite, 8);
    const TVeskFrameList wrong = Load(bytes, 78);
    int same = 0;
    for (int32_t y = 0; y < 16; ++y)
        same += wrong.GetFrame(0)->Composite.GetPixel(0, y) == Pattern(0, y, 8);
    // Some rows may land in their right place by chance, so the test asks for at least one wrong
    // row instead of sixteen.
    EXPECT_LT(same, 16);
}

TEST(VeskReader, ShortFormCarriesBackgroundAndAlpha) {
    VeskFileSpec desc;
    desc.version = 102;
    // Colours in the header have red in the lowest byte, pixels have blue there: 0x332211 comes
    // out as pixel 0x112233.
    desc.background = 0x00332211;
    VeskFrameSpec empty;  // no layer: the background shows
    empty.width = 2;
    empty.height = 2;
    desc.frames.push_back(empty);
    VeskFrameSpec alpha = PatternFrame(3, 2, 24);
    alpha.layers[0].pixels = PackPixels(3, 2, 24, [](int32_t x, int32_t) { return x == 1 ? 0u : 0x445566u; });
    // The length is given because the string starts with a zero byte. The six bytes fill the 3x2
    // plane row by row, so (1, 0) is 0x80 and (2, 1) is 0x30.
    alpha.layers[0].alpha = std::string("\x00\x80\xFF\x10\x20\x30", 6);
    alpha.layers[0].alphaUsed = 1;
    alpha.layers[0].transparentColor = 0;  // an alpha block makes the layer's key go
    desc.frames.push_back(alpha);
    const TVeskFrameList list = Load(WriteVesk(desc));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.BackgroundColor, 0x00332211);
    EXPECT_EQ(list.GetFrame(0)->Composite.GetPixel(1, 1), 0x112233u);
    const TDIBSurface& c = list.GetFrame(1)->Composite;
    ASSERT_TRUE(c.AlphaPlane());
    // If the layer's key were still in force, the background 0x112233 would show here.
    EXPECT_EQ(c.GetPixel(1, 0), 0u);
    EXPECT_EQ(c.GetPixel(0, 0), 0x445566u);
    EXPECT_EQ(c.AlphaPlane()->GetPixel(1, 0), 0x80u);
    EXPECT_EQ(c.AlphaPlane()->GetPixel(2, 1), 0x30u);
}

TEST(VeskReader, CompositesLayersByOpacityKeyAndAlpha) {
    VeskFileSpec desc;
    VeskFrameSpec frame;
    frame.width = 4;
    frame.height = 1;
    VeskLayerSpec base;
    base.pixels = PackPixels(4, 1, 24, [](int32_t, int32_t) { return 0x102030u; });
    VeskLayerSpec half;
    // Opacity and colour key act together on this layer: even columns hold the key colour and must
    // leave the base untouched, odd ones are blended at 128 of 255.
    half.opacity = 128;
    half.transparentColor = 0xFF00FF;
    half.pixels = PackPixels(4, 1, 24, [](int32_t x, int32_t) { return x % 2 ? 0x405060u : 0xFF00FFu; });
    VeskLayerSpec hidden;
    // Solid white on top of the others, so drawing it by mistake would change every pixel.
    hidden.visible = false;
    hidden.pixels = PackPixels(4, 1, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    frame.layers = {base, half, hidden};
    desc.frames.push_back(frame);

    // The second frame tests alpha alone: white over black with full, zero and middle alpha.
    VeskFrameSpec alpha;
    alpha.width = 3;
    alpha.height = 1;
    VeskLayerSpec black;
    black.pixels = PackPixels(3, 1, 24, [](int32_t, int32_t) { return 0u; });
    VeskLayerSpec white;
    white.pixels = PackPixels(3, 1, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
    white.alpha = std::string("\xFF\x00\x80", 3);
    white.alphaUsed = 1;
    alpha.layers = {black, white};
    desc.frames.push_back(alpha);

    const TVeskFrameList list = Load(WriteVesk(desc));
    const TDIBSurface& c = list.GetFrame(0)->Composite;
    EXPECT_EQ(c.GetPixel(0, 0), 0x102030u);  // magenta is left out
    // Each channel is blended with weights 127 and 128 and rounded down. Red is (16 * 127 + 64 *
    // 128) / 255 = 10224 / 255 = 40, and the whole pixel becomes 0x283848.
    const uint32_t blended = ((0x10 * 127 + 0x40 * 128) / 255) << 16 |
                             ((0x20 * 127 + 0x50 * 128) / 255) << 8 | ((0x30 * 127 + 0x60 * 128) / 255);
    EXPECT_EQ(c.GetPixel(1, 0), blended);
    EXPECT_FALSE(c.AlphaPlane());
    const TDIBSurface& a = list.GetFrame(1)->Composite;
    EXPECT_EQ(a.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(a.GetPixel(1, 0), 0u);
    // Alpha 0x80 gives 0x7F, not 0x80. The exact value is checked, so a change to the rounding in
    // the blend will show up here.
    EXPECT_EQ(a.GetPixel(2, 0), 0x7F7F7Fu);
    EXPECT_FALSE(a.AlphaPlane());  // only the first layer's alpha becomes the frame's
}

// With the flag set, the layer's key is ignored and its black pixel is copied over the white
// background; without it, that pixel is left out. The blue pixel is the same either way.
TEST(VeskReader, FirstLayerFlagCopiesTheFirstVisibleLayerWhole) {
    for (uint8_t flag : {0, 1}) {
        VeskFileSpec desc;
        desc.version = 105;
        desc.background = 0xFFFFFF;
        desc.firstLayerFlag = flag;
        VeskFrameSpec frame;
        frame.width = 2;
        frame.height = 1;
        VeskLayerSpec layer;
        layer.transparentColor = 0;
        layer.pixels = PackPixels(2, 1, 24, [](int32_t x, int32_t) { return x ? 0x0000FFu : 0u; });
        frame.layers.push_back(layer);
        desc.frames.push_back(frame);
        const TVeskFrameList list = Load(WriteVesk(desc));
        EXPECT_EQ(list.GetFrame(0)->Composite.GetPixel(0, 0), flag ? 0u : 0xFFFFFFu);
        EXPECT_EQ(list.GetFrame(0)->Composite.GetPixel(1, 0), 0x0000FFu);
    }
}

TEST(VeskReader, TilesRepeatEarlierTilesAndLayers) {
    VeskFileSpec desc;
    desc.tileWidth = 2;
    desc.tileHeight = 2;
    VeskFrameSpec first = PatternFrame(4, 2, 32);
    // An entry starting with -2 repeats the tile of the same layer whose number follows. The 4x2
    // frame has two tiles of 2x2, so tile 1 becomes a copy of tile 0.
    first.layers[0].tiles = {test::kTileData, {-2, 0}};
    first.layers[0].alpha = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    first.layers[0].alphaUsed = 1;
    VeskFrameSpec second = PatternFrame(4, 2, 32);
    // The frame's own pixels are cleared, so any pattern found in its left half can only have come
    // from frame 0.
    second.layers[0].pixels.assign(second.layers[0].pixels.size(), '\0');
    // Here the pair names a frame and a layer: the tile at the same place in layer 0 of frame 0 is
    // taken.
    second.layers[0].tiles = {{0, 0}, test::kTileData};
    second.layers[0].alpha = std::string(8, '\x09');
    // Alpha has a tile list separate from the colours, and it follows the same rules.
    second.layers[0].alphaTiles = {{0, 0}, test::kTileData};
    second.layers[0].alphaUsed = 1;
    desc.frames = {first, second};
    const TVeskFrameList list = Load(WriteVesk(desc));
    const TDIBSurface& a = list.GetFrame(0)->Composite;
    const TDIBSurface& b = list.GetFrame(1)->Composite;
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(a.GetPixel(x + 2, y), Pattern(x, y, 32));  // tile 1 repeats tile 0
            EXPECT_EQ(b.GetPixel(x, y), Pattern(x, y, 32));      // frame 1 repeats frame 0's layer
            EXPECT_EQ(b.GetPixel(x + 2, y), 0u);
            EXPECT_EQ(b.AlphaPlane()->GetPixel(x, y), a.AlphaPlane()->GetPixel(x, y));
            EXPECT_EQ(b.AlphaPlane()->GetPixel(x + 2, y), 9u);
        }
    }
}

TEST(VeskReader, JpegBlocksDecodeIntoTheFramesBitCount) {
    for (int32_t bits : {24, 32, 16}) {
        SCOPED_TRACE(bits);
        VeskFileSpec desc;
        desc.coding = 2;
        VeskFrameSpec frame;
        frame.width = 16;
        frame.height = 8;
        frame.bits = bits;
        VeskLayerSpec layer;
        // The test JPEG is made from 24-bit pixels even for the 16-bit frame, and the reader has
        // to reduce them.
        const int32_t source = bits == 16 ? 24 : bits;
        // A smooth gradient with fixed red, since JPEG keeps slow changes much better than the
        // usual pattern. Blue reaches 180 and green 140, so no channel spills into the next.
        auto colour = [](int32_t x, int32_t y) {
            return uint32_t(x * 12) | uint32_t(y * 20) << 8 | 0x800000u;
        };
        layer.pixels = PackPixels(16, 8, source, colour);
        layer.alpha = std::string(16 * 8, '\x7F');
        layer.alphaUsed = 1;
        frame.layers.push_back(layer);
        desc.frames.push_back(frame);
        // The JPEG stream holds 24-bit colours whatever the frame's bit count.
        if (bits == 16)
            desc.frames[0].layers[0].colourBlock = test::EncodeTestJpeg(16, 8, 24, layer.pixels, 90);
        const std::string bytes = WriteVesk(desc);
        const TVeskFrameList list = Load(bytes);
        const TDIBSurface& c = list.GetFrame(0)->Composite;
        ASSERT_EQ(c.GetBitCount(), bits);
        ASSERT_TRUE(c.AlphaPlane());
        // Only colours go through JPEG. Alpha must come back exactly, with no tolerance.
        EXPECT_EQ(c.AlphaPlane()->GetPixel(5, 5), 0x7Fu);
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                // PixelValueToColor returns red in the lowest byte while the wanted value has it
                // in the highest, which is why the shifts below are crossed. The margin of 20
                // covers the JPEG loss and the coarser channels at 16 bits.
                const int32_t got = PixelValueToColor(c, c.GetPixel(x, y));
                const uint32_t want = colour(x, y);
                EXPECT_NEAR(got & 0xFF, (want >> 16) & 0xFF, 20);
                EXPECT_NEAR((got >> 8) & 0xFF, (want >> 8) & 0xFF, 20);
                EXPECT_NEAR((got >> 16) & 0xFF, want & 0xFF, 20);
            }
        }
    }
}

TEST(VeskReader, FirstFrameOnlyAndRectangleLists) {
    VeskFileSpec desc;
    VeskFrameSpec frame = PatternFrame(2, 2, 8);
    frame.name = "walk";
    frame.delay = 40;
    frame.rects1 = {{1, 2, 3, 4}};
    frame.rects2 = {{0, 0, 1, 1}, {5, 6, 7, 8}};
    desc.frames = {frame, PatternFrame(2, 2, 8)};
    const std::string bytes = WriteVesk(desc);
    const TVeskFrameList list = Load(bytes, 0, true);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetFrame(0)->Name, "walk");
    EXPECT_EQ(list.GetFrame(0)->Delay, 40);
    EXPECT_EQ(list.GetFrame(0)->RectList1, (std::vector<TRect>{{1, 2, 3, 4}}));
    EXPECT_EQ(list.GetFrame(0)->RectList2, (std::vector<TRect>{{0, 0, 1, 1}, {5, 6, 7, 8}}));
    // The same bytes hold two frames, so the single frame above is due to the flag and not to the
    // file.
    EXPECT_EQ(Load(bytes).Count(), 2);
}

TEST(VeskReader, TransparentIndexGivesTheKeyColour) {
    VeskFileSpec desc;
    VeskFrameSpec frame = PatternFrame(2, 1, 8);
    // The key colour is looked up in the palette and its red and blue change places: 0xA0B0C0
    // becomes 0xC0B0A0.
    frame.palette[3] = 0x00A0B0C0;
    frame.transparentIndex = 3;
    VeskFrameSpec wide = PatternFrame(2, 1, 16);
    // Without a palette the index is itself a pixel value. 0xF800 has all five red bits set, which
    // gives full red, 0x0000FF.
    wide.transparentIndex = 0xF800;
    desc.frames = {frame, wide};
    const TVeskFrameList list = Load(WriteVesk(desc));
    EXPECT_EQ(list.GetFrame(0)->KeyColor, 0x00C0B0A0);
    EXPECT_EQ(list.GetFrame(1)->KeyColor, 0x0000FF);
    EXPECT_EQ(PixelValueToColor(list.GetFrame(1)->Composite, 0x07E0), 0x00FF00);
}

// Damaged files: each raises a clear error and leaves the list empty, never reading out of bounds.
TEST(VeskReader, RefusesDamagedFiles) {
    // A 4x2 frame in 2x2 tiles, so exactly two tile entries are expected, numbered 0 and 1.
    auto tiled = [](std::vector<test::TileEntry> tiles) {
        VeskFileSpec desc;
        desc.tileWidth = 2;
        desc.tileHeight = 2;
        VeskFrameSpec frame = PatternFrame(4, 2, 24);
        frame.layers[0].tiles = std::move(tiles);
        desc.frames.push_back(frame);
        return desc;
    };
    std::vector<std::pair<const char*, std::string>> cases;
    cases.emplace_back("tile repeats itself", WriteVesk(tiled({test::kTileData, {-2, 1}})));
    // A tile may only repeat one that has already been read; tile 0 pointing at tile 1 would copy
    // pixels that do not exist yet.
    cases.emplace_back("tile repeats a later tile", WriteVesk(tiled({{-2, 1}, test::kTileData})));
    cases.emplace_back("unknown tile entry", WriteVesk(tiled({test::kTileData, {-3, 0}})));
    // Frame 1 does not exist in this file of one frame.
    cases.emplace_back("tile of a later frame", WriteVesk(tiled({test::kTileData, {1, 0}})));
    cases.emplace_back("tile of the layer itself", WriteVesk(tiled({test::kTileData, {0, 0}})));
    {
        // Frame 0 is sound here and the fault lies in frame 1, so these two cases also show that
        // frames already read are dropped on an error.
        VeskFileSpec desc = tiled({});
        VeskFrameSpec other = PatternFrame(2, 2, 24);
        // A 2x2 frame has a single tile, and it points at a layer of 4x2. Equal tile sizes are not
        // enough; the layers must match in size.
        other.layers[0].tiles = {{0, 0}};
        desc.frames.push_back(other);
        cases.emplace_back("tile of a layer of another size", WriteVesk(desc));
        desc.frames[1] = PatternFrame(4, 2, 24);
        // The sizes agree this time, but the layer referred to has colours only and so no alpha to
        // copy.
        desc.frames[1].layers[0].alpha = std::string(8, '\x01');
        desc.frames[1].layers[0].alphaTiles = {{0, 0}, test::kTileData};
        cases.emplace_back("alpha tile of a layer without alpha", WriteVesk(desc));
    }
    {
        VeskFileSpec desc;
        desc.coding = 1;
        desc.frames.push_back(PatternFrame(4, 4, 24));
        // Four rows of 4 pixels at 3 bytes each need 48 bytes, so the block is one byte short.
        desc.frames[0].layers[0].colourBlock = std::string(47, '\0');
        cases.emplace_back("raw block too short", WriteVesk(desc));
        desc.coding = 0;
        // Inflates to 640 bytes where the frame takes 48. The reader has to limit the output by
        // the frame and not by what the block holds.
        desc.frames[0].layers[0].colourBlock = test::Zlib(std::string(16 * 4 * 10, '\x55'));
        cases.emplace_back("block inflates beyond the frame", WriteVesk(desc));
        // The first two bytes are a regular zlib header, so the error has to come from the data
        // after it.
        desc.frames[0].layers[0].colourBlock = std::string("\x78\x9C\x01\x02", 4);
        cases.emplace_back("block is not zlib", WriteVesk(desc));
        desc.coding = 2;
        // A valid 2x2 JPEG inside a 4x4 frame: its own dimensions must be compared with the
        // frame's before the pixels are used.
        desc.frames[0].layers[0].colourBlock = test::EncodeTestJpeg(2, 2, 24, std::string(12, '\x10'), 90);
        cases.emplace_back("JPEG of another size", WriteVesk(desc));
        desc.frames[0].layers[0].colourBlock = std::string("\xFF\xD8\xFF\xE0garbage", 11);
        cases.emplace_back("damaged JPEG", WriteVesk(desc));
        desc.coding = 3;
        // Back to a block made by WriteVesk, so that the coding number is the only thing wrong.
        desc.frames[0].layers[0].colourBlock.reset();
        cases.emplace_back("unknown coding", WriteVesk(desc));
    }
    {
        VeskFileSpec desc;
        desc.headerSize = -1;
        cases.emplace_back("negative header size", WriteVesk(desc));
        desc.headerSize = 40;
        // Overrides the count that is written, with no frames behind it.
        desc.frameCount = 100000000;
        cases.emplace_back("frame count beyond the file", WriteVesk(desc));
        desc.frameCount.reset();
        // The pixels would take 100000 * 100000 * 4 = 40,000,000,000 bytes, more than 32-bit
        // arithmetic can express. There is no layer data, so the size alone has to be refused.
        VeskFrameSpec huge;
        huge.width = 100000;
        huge.height = 100000;
        huge.bits = 32;
        desc.frames.push_back(huge);
        cases.emplace_back("frame too large", WriteVesk(desc));
        desc.frames[0] = PatternFrame(1, 1, 24);
        // Changed after the frame was built, because the pixels are packed for 24 bits and only
        // the stated bit count should be off.
        desc.frames[0].bits = 2;
        cases.emplace_back("unsupported bit count", WriteVesk(desc));
        desc.frames[0].bits = 24;
        desc.frames[0].width = -1;
        cases.emplace_back("negative width", WriteVesk(desc));
    }
    std::string version = WriteVesk(VeskFileSpec{});
    // Replaces the middle digit, so the text reads Vesk1x6.
    version[5] = 'x';
    cases.emplace_back("version is not a number", version);

    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TVeskFrameList list;
        TMemoryStream stream(bytes);
        EXPECT_THROW(list.LoadFromStream(stream, false), EStreamError);
        // A caller that catches the error finds an empty list, not the frames read before the
        // damage.
        EXPECT_EQ(list.Count(), 0);
    }
}

// Cuts the file at every length from 0 to one byte less than the whole. Tiles, key order, alpha
// and a rectangle list are all switched on so that the cuts fall into as many kinds of data as
// possible.
TEST(VeskReader, EveryTruncationIsAnError) {
    VeskFileSpec desc;
    desc.tileWidth = 2;
    desc.tileHeight = 2;
    desc.keyOrder = true;
    desc.key = 9;
    VeskFrameSpec frame = PatternFrame(3, 3, 8);
    frame.layers[0].alpha = std::string(9, '\x40');
    frame.rects1 = {{0, 0, 1, 1}};
    desc.frames = {frame, frame};
    const std::string bytes = WriteVesk(desc);
    // Proves that the complete file loads, so each error below is caused by the cut.
    ASSERT_EQ(Load(bytes, 9).Count(), 2);
    for (size_t n = 0; n < bytes.size(); ++n) {
        TVeskFrameList list(9);
        TMemoryStream stream(bytes.substr(0, n));
        // The wider error type is accepted here, whereas the damaged files above must raise
        // EStreamError.
        EXPECT_THROW(list.LoadFromStream(stream, false), EKavoError) << n;
    }
}

// --- writing

TVeskFrameList SampleList(int32_t key) {
    // Two unlike frames: one of 24 bits with a name, a delay and alpha, one of 8 bits with a
    // palette entry and no alpha. What belongs to one frame must not turn up in the other after a
    // round trip.
    TVeskFrameList list(key);
    TVeskFrame& a = list.AddFrame();
    a.Name = "one";
    a.Delay = 70;
    a.Composite.SetSize(6, 5, 24);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            a.Composite.SetPixel(x, y, Pattern(x, y, 24));
    a.Composite.NeedAlphaPlane();
    // The only alpha value that is set; the rest of a new plane is expected to be 0, which the
    // round trip checks at (0, 0).
    a.Composite.AlphaPlane()->SetPixel(2, 3, 0x55);
    TVeskFrame& b = list.AddFrame();
    b.Composite.SetSize(3, 2, 8);
    b.Composite.ColorTable[7] = {1, 2, 3, 0};
    b.Composite.SetPixel(1, 1, 7);
    return list;
}

TEST(VeskWriter, WritesVersion106AndReadsBack) {
    for (uint8_t coding : {0, 1}) {
        for (int32_t key : {0, 4321}) {
            SCOPED_TRACE(testing::Message() << "coding " << int(coding) << " key " << key);
            const TVeskFrameList list = SampleList(key);
            TMemoryStream out;
            list.SaveToStream(out, coding, 70);
            const std::string bytes = test::StreamBytes(out);
            ASSERT_EQ(bytes.substr(0, 7), "Vesk106");
            // Seven characters of signature and version and four more bytes come before the header
            // fields, so this is byte 32 of the file. The two checks that follow look at bytes 33
            // and 48.
            EXPECT_EQ(bytes[7 + 4 + 21], key != 0 ? 1 : 0);          // key order
            EXPECT_EQ(bytes[7 + 4 + 22], key != 0 ? 1 : coding);     // a key forces raw rows
            EXPECT_EQ(static_cast<uint8_t>(bytes[7 + 4 + 37]), 70);  // quality
            const TVeskFrameList back = Load(bytes, key);
            ASSERT_EQ(back.Count(), 2);
            const TVeskFrame& a = *back.GetFrame(0);
            EXPECT_EQ(a.Name, "one");
            EXPECT_EQ(a.Delay, 70);
            EXPECT_EQ(a.TransparentIndex, -1);
            ExpectPattern(a.Composite, 24);
            ASSERT_TRUE(a.HasAlpha());
            EXPECT_EQ(a.Composite.AlphaPlane()->GetPixel(2, 3), 0x55u);
            EXPECT_EQ(a.Composite.AlphaPlane()->GetPixel(0, 0), 0u);
            const TVeskFrame& b = *back.GetFrame(1);
            EXPECT_EQ(b.Composite.GetPixel(1, 1), 7u);
            // The palette has to survive as well, because pixel 7 means nothing without its entry.
            EXPECT_EQ(b.Composite.ColorTable[7], (TRGBQuad{1, 2, 3, 0}));
            EXPECT_FALSE(b.HasAlpha());
        }
    }
}

TEST(VeskWriter, KeyedRowsAreStoredPermuted) {
    TVeskFrameList list(555);
    TVeskFrame& frame = list.AddFrame();
    // Four 8-bit pixels fill a row of exactly 4 bytes, so no padding gets between the rows
    // searched for below.
    frame.Composite.SetSize(4, 32, 8);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 4; ++x)
            frame.Composite.SetPixel(x, y, static_cast<uint32_t>(y));
    TMemoryStream out;
    // Zlib is asked for, but the key makes the writer store raw rows. That is what allows a plain
    // search through the bytes.
    list.SaveToStream(out, kVeskCodingZlib, 70);
    const std::string bytes = test::StreamBytes(out);
    // Raw rows of 4 bytes each: the first stored row is not the top row in general.
    std::string topFirst;
    for (int y = 0; y < 32; ++y)
        topFirst += std::string(4, static_cast<char>(y));
    // All 128 bytes in top-to-bottom order must not occur in one piece. Loading with the key then
    // has to restore that very order.
    EXPECT_EQ(bytes.find(topFirst), std::string::npos);
    const TVeskFrameList back = Load(bytes, 555);
    for (int32_t y = 0; y < 32; ++y)
        EXPECT_EQ(back.GetFrame(0)->Composite.GetPixel(0, y), static_cast<uint32_t>(y));
}

TEST(VeskWriter, JpegCodingKeepsTheColoursClose) {
    TVeskFrameList list;
    TVeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(16, 16, 32);
    // Only blue changes, from 0x40 in steps of 4 up to 124, so adding to the pixel value never
    // carries into green.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            frame.Composite.SetPixel(x, y, 0x203040u + static_cast<uint32_t>(x * 4));
    TMemoryStream out;
    list.SaveToStream(out, kVeskCodingJpeg, 95);
    const TVeskFrameList back = Load(test::StreamBytes(out));
    const TDIBSurface& c = back.GetFrame(0)->Composite;
    // JPEG is lossy even at quality 95, so blue may be off by up to 6.
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_NEAR(static_cast<int>(c.GetPixel(x, 5) & 0xFF), 0x40 + x * 4, 6);
}

TEST(VeskWriter, SaveToFileAndLoadFromFileByExtension) {
    test::TempDir dir;
    const TVeskFrameList list = SampleList(0);
    list.SaveToFile(platform::TCheckedFolder(dir.Path().string(), ""), "pic.VSK");
    TVeskFrameList back;
    back.LoadFromFile(dir.File("pic.VSK"), false);
    EXPECT_EQ(back.Count(), 2);
    // The same bytes under another extension are not read and raise no error. The list that held
    // two frames is emptied, so an earlier load does not linger.
    back.LoadFromFile(dir.Write("pic.txt", test::FileBytes(dir.File("pic.VSK"))), false);
    EXPECT_EQ(back.Count(), 0);
    // The upper-case extension is accepted, and the flag limits the load to the first frame.
    back.LoadFromFile(dir.File("pic.VSK"), true);
    EXPECT_EQ(back.Count(), 1);
}

// --- frame operations

TEST(VeskFrame, TransparentToAlphaClearsTheKeyedPixels) {
    TVeskFrameList list;
    TVeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(3, 1, 8);
    frame.Composite.SetPixel(1, 0, 4);
    // The index, not a colour, selects the pixels: the middle one holds 4 and becomes fully
    // transparent, while its neighbours get alpha 255.
    frame.TransparentIndex = 4;
    list.TransparentToAlpha();
    ASSERT_TRUE(frame.HasAlpha());
    EXPECT_EQ(frame.Composite.AlphaPlane()->GetPixel(0, 0), 255u);
    EXPECT_EQ(frame.Composite.AlphaPlane()->GetPixel(1, 0), 0u);
}

TEST(VeskFrame, CropCutsToTheVisiblePart) {
    TVeskFrameList list;
    TVeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(100, 100, 24);
    frame.Composite.NeedAlphaPlane();
    for (int32_t y = 20; y < 40; ++y)
        for (int32_t x = 10; x < 30; ++x) {
            frame.Composite.AlphaPlane()->SetPixel(x, y, 255);
            // The value encodes the position, so after the cut pixel (0, 0) must hold 10 * 256 +
            // 20 from the old (10, 20).
            frame.Composite.SetPixel(x, y, static_cast<uint32_t>(x * 256 + y));
        }
    // Rectangles are clipped to the visible part and then moved by its corner. {0, 0, 15, 25}
    // shrinks to {10, 20, 15, 25} and becomes {0, 0, 5, 5}; the second lies outside and is
    // dropped.
    frame.RectList1 = {{0, 0, 15, 25}, {50, 50, 60, 60}};
    frame.RectList2 = {{12, 22, 14, 24}};
    TRect rect;
    frame.Crop(rect);
    // Right and bottom are exclusive: the last visible pixel is (29, 39).
    EXPECT_EQ(rect, (TRect{10, 20, 30, 40}));
    EXPECT_EQ(frame.Width(), 20);
    EXPECT_EQ(frame.Height(), 20);
    EXPECT_EQ(frame.Composite.GetPixel(0, 0), static_cast<uint32_t>(10 * 256 + 20));
    EXPECT_EQ(frame.Composite.AlphaPlane()->Width(), 20);
    EXPECT_EQ(frame.RectList1, (std::vector<TRect>{{0, 0, 5, 5}}));
    EXPECT_EQ(frame.RectList2, (std::vector<TRect>{{2, 2, 4, 4}}));

    // By the key colour; nothing visible, or everything visible, cuts nothing.
    TVeskFrame& keyed = list.AddFrame();
    keyed.Composite.SetSize(8, 8, 8);
    // Every pixel of the new surface equals the key, so nothing is visible. Crop then reports the
    // full size and leaves the frame whole instead of cutting it down to nothing.
    keyed.TransparentIndex = 0;
    keyed.KeyColor = 0;
    keyed.Crop(rect);
    EXPECT_EQ(rect, (TRect{0, 0, 8, 8}));
    // A single visible pixel gives the smallest possible cut, one by one.
    keyed.Composite.SetPixel(3, 5, 1);
    keyed.Crop(rect);
    EXPECT_EQ(rect, (TRect{3, 5, 4, 6}));
    EXPECT_EQ(keyed.Width(), 1);
    // Neither key nor alpha, so every pixel counts as visible.
    TVeskFrame& plain = list.AddFrame();
    plain.Composite.SetSize(4, 4, 24);
    plain.Crop(rect);
    EXPECT_EQ(rect, (TRect{0, 0, 4, 4}));
}

TEST(VeskFrame, CopyToDIBXConvertsIntoTheTargetsBitCount) {
    TVeskFrameList list;
    TVeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(2, 1, 32);
    frame.Composite.SetPixel(0, 0, 0xAA112233);
    frame.Composite.SetPixel(1, 0, 0x00F80000);
    frame.RectList1 = {{1, 1, 2, 2}};
    frame.Composite.NeedAlphaPlane();
    frame.Composite.AlphaPlane()->SetPixel(1, 0, 9);

    TDIBX wide;
    // The target's bit count decides the conversion, and its old size is replaced by the frame's.
    wide.SetSize(1, 1, 32);
    frame.CopyToDIBX(wide);
    EXPECT_EQ(wide.GetWidth(), 2);
    EXPECT_EQ(wide.GetPixel(0, 0), 0x00112233u);  // top byte cleared
    // The first rectangle list travels with the picture.
    EXPECT_EQ(wide.ContentRects, frame.RectList1);

    TDIBX narrow;
    narrow.SetSize(1, 1, 16);
    frame.CopyToDIBX(narrow);
    EXPECT_EQ(narrow.GetBitCount(), 16);
    // Red 0xF8 keeps its top five bits, 31, which sit at the upper end of a 16-bit pixel: 0xF800.
    EXPECT_EQ(narrow.GetPixel(1, 0), 0xF800u);

    // The first frame is used again further down, so this test relies on earlier references
    // staying valid after AddFrame.
    TVeskFrame& rgb = list.AddFrame();
    rgb.Composite.SetSize(1, 1, 24);
    rgb.Composite.SetPixel(0, 0, 0x123456);
    rgb.CopyToDIBX(wide);
    EXPECT_EQ(wide.GetPixel(0, 0), 0x123456u);

    // No size or bit count is set beforehand; copying alpha makes the target an 8-bit image by
    // itself.
    TDIBX mask;
    frame.CopyAlphaToDIBX(mask);
    EXPECT_EQ(mask.GetBitCount(), 8);
    EXPECT_EQ(mask.GetPixel(1, 0), 9u);
    TDIBSurface plane;
    frame.CopyAlphaToSurface(plane);
    EXPECT_EQ(plane.GetPixel(1, 0), 9u);
}

}  // namespace
}  // namespace kavo
