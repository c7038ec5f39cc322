/*
 * Tests the moves between a TDIBX surface and picture data: loading by path, loading by stream
 * content, copying a picture across and saving. Bitmap makes file bytes in memory, Surface makes a
 * small target with a marked pixel, and the tests then read size and pixels back. Input that is
 * not taken is checked by what stays the same, since the target must still have its earlier size.
 */
#include "graphics/surface_files.h"

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/stream.h"
#include "graphics/dibx.h"
#include "platform/private_files.h"
#include "tests/support/png_writer.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo {
namespace {

// The 3 by 3 size and the value 1 in the corner are the marks that later show a surface was left
// alone.
std::unique_ptr<TDIBX> Surface(int32_t bits) {
    auto surface = std::make_unique<TDIBX>();
    surface->SetSize(3, 3, bits);
    surface->SetPixel(0, 0, 1);
    return surface;
}

std::string Bitmap(int32_t width, int32_t height, uint32_t value) {
    TDIB picture;
    picture.SetSize(width, height, 24);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.SetPixel(x, y, value);
    TMemoryStream out;
    picture.SaveToStream(out);
    return test::StreamBytes(out);
}

TEST(SurfaceFiles, LoadFromFileReadsOnlyBitmapFiles) {
    test::TempDir dir;
    auto surface = Surface(16);
    // Red 0xFF0000 arrives as 0xF800, since the 16-bit format keeps five bits of red at the top.
    LoadFromFile(*surface, dir.Write("PIC.BMP", Bitmap(5, 4, 0xFF0000)));
    EXPECT_EQ(surface->GetWidth(), 5);
    EXPECT_EQ(surface->GetHeight(), 4);
    EXPECT_EQ(surface->GetBitCount(), 16);  // the surface keeps its format
    EXPECT_EQ(surface->GetPixel(4, 3), 0xF800u);

    // The first file holds valid bitmap bytes under a .png name, so the extension decides and not
    // the content. The second has the right extension but does not exist, which must not throw.
    for (const std::string& path : {dir.Write("pic.png", Bitmap(7, 7, 0)), dir.File("missing.bmp")}) {
        auto other = Surface(32);
        LoadFromFile(*other, path);
        EXPECT_EQ(other->GetWidth(), 3) << path;
        EXPECT_EQ(other->GetPixel(0, 0), 1u);
    }
}

TEST(SurfaceFiles, LoadFromStreamChoosesByContent) {
    auto surface = Surface(16);
    test::PngSpec png;
    png.width = 6;
    png.height = 2;
    png.rows = std::string(6 * 2 * 3, '\xFF');
    TMemoryStream pngStream(test::WritePng(png));
    LoadFromStream(*surface, &pngStream, 0);
    EXPECT_EQ(surface->GetBitCount(), 16);
    EXPECT_EQ(surface->GetWidth(), 6);
    EXPECT_EQ(surface->GetPixel(5, 1), 0xFFFFu);

    // A layered image shows its first frame, rows ordered by the key.
    test::VeskFileSpec desc;
    desc.coding = 1;
    desc.keyOrder = true;
    // This key has to agree with the third argument of LoadFromStream below. The black row at y 4
    // would turn up elsewhere if the rows were put back in the wrong order.
    desc.key = 5;
    for (uint32_t value : {0x0000FFu, 0x00FF00u}) {
        test::VeskFrameSpec frame;
        frame.width = 2;
        frame.height = 9;
        test::VeskLayerSpec layer;
        layer.pixels =
            test::PackPixels(2, 9, 24, [value](int32_t, int32_t y) { return y == 4 ? 0u : value; });
        frame.layers.push_back(layer);
        desc.frames.push_back(frame);
    }
    auto wide = Surface(32);
    TMemoryStream vesk(test::WriteVesk(desc));
    LoadFromStream(*wide, &vesk, 5);
    EXPECT_EQ(wide->GetWidth(), 2);
    EXPECT_EQ(wide->GetHeight(), 9);
    EXPECT_EQ(wide->GetPixel(1, 3), 0x0000FFu);
    EXPECT_EQ(wide->GetPixel(1, 4), 0u);

    TMemoryStream bmp(Bitmap(1, 1, 0x123456));
    LoadFromStream(*wide, &bmp, 0);
    EXPECT_EQ(wide->GetPixel(0, 0), 0x123456u);

    // Anything else, and no stream at all, change nothing.
    TMemoryStream other(std::string("GIF89a...."));
    LoadFromStream(*wide, &other, 0);
    LoadFromStream(*wide, nullptr, 0);
    EXPECT_EQ(wide->GetWidth(), 1);

    // "BM" is enough for the data to be taken as a bitmap, so the bad header behind it raises an
    // error instead of being ignored.
    TMemoryStream broken(std::string("BM") + std::string(20, '\x7F'));
    EXPECT_THROW(LoadFromStream(*wide, &broken, 0), EStreamError);
    EXPECT_EQ(wide->GetWidth(), 1);
}

TEST(SurfaceFiles, TransferIntoIndexedSurfacesTakesTheNearestEntry) {
    TDIBX indexed;
    indexed.SetSize(1, 1, 8);
    TRGBQuad palette[256] = {};
    // The fields run blue, green, red, so entry 5 is a red of 250: 5 away from pure red, where the
    // black entries are 255 away.
    palette[5] = {0, 0, 250, 0};
    indexed.SetPaletteEntries(palette);
    TDIB picture;
    picture.SetSize(2, 1, 24);
    picture.SetPixel(1, 0, 0xFF0000);  // red
    TransferPicture(picture, indexed);
    EXPECT_EQ(indexed.GetWidth(), 2);
    EXPECT_EQ(indexed.GetPixel(0, 0), 0u);
    EXPECT_EQ(indexed.GetPixel(1, 0), 5u);
}

TEST(SurfaceFiles, SaveToFileWritesA24BitBitmap) {
    test::TempDir dir;
    auto surface = Surface(16);
    // All six green bits are set, and they must widen to a full 0xFF in the file.
    surface->SetPixel(2, 1, 0x07E0);
    const platform::TCheckedFolder folder(dir.Path().string(), "");
    SaveToFile(*surface, folder, "out.Bmp");
    TDIB back;
    back.LoadFromFile(dir.File("out.Bmp"));
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.GetPixel(2, 1), 0x00FF00u);

    SaveToFile(*surface, folder, "out.png");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
    EXPECT_THROW(SaveToFile(*surface, platform::TCheckedFolder(dir.Path().string(), "no"), "folder.bmp"),
                 EKavoError);
}

}  // namespace
}  // namespace kavo
