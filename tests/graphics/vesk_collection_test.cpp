/*
 * Exercises the picture collection through its public calls, with files that a fixture writes into
 * a temporary folder and one archive. A name goes to Acquire together with an owner's address, and
 * the tests inspect the frames of the entry that comes back. The entry is shared between owners,
 * decoded again by a reload and dropped with its last owner. Every picture gets pixel values of
 * its own, so a mix-up or a stale decode shows as a wrong colour.
 */
#include "graphics/vesk_collection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/error.h"
#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "tests/support/archive_writer.h"
#include "tests/support/fake_display.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo {
namespace {

using test::PackPixels;
using test::VeskFileSpec;
using test::VeskFrameSpec;
using test::VeskLayerSpec;

// One layer of 24-bit pixels, all of the same value; the delay goes in unchecked, so tests can
// pass zero or negative ones.
VeskFrameSpec SolidFrame(int32_t width, int32_t height, uint32_t value, int32_t delay = 100) {
    VeskFrameSpec frame;
    frame.width = width;
    frame.height = height;
    frame.delay = delay;
    VeskLayerSpec layer;
    layer.pixels = PackPixels(width, height, 24, [value](int32_t, int32_t) { return value; });
    frame.layers.push_back(layer);
    return frame;
}

// Two frames of 4x3 that differ on purpose: the first has key 0 and delay 0, the second has no key
// and delay 30. The reload tests depend on this, because a keyed frame may be skipped where an
// unkeyed one is decoded.
std::string Animation(uint32_t first, uint32_t second) {
    VeskFileSpec desc;
    VeskFrameSpec keyed = SolidFrame(4, 3, first, 0);
    keyed.transparentIndex = 0x000000;
    desc.frames = {keyed, SolidFrame(4, 3, second, 30)};
    return test::WriteVesk(desc);
}

class ImageCache : public ::testing::Test {
protected:
    // The file system has to be created before VrFileManager() can be given its base folder and
    // the archive. A fatal failure here makes GoogleTest skip the test body, so no test runs
    // without the archive.
    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "Img");
        dir.Write("Img/Anim.vsk", Animation(0x112233, 0x445566));
        dir.Write("game.dat",
                  test::BuildArchive(102, {
                                              {"arc\\raw.vsk", Animation(0x010203, 0x040506), true},
                                              {"arc\\packed.vsk", Animation(0x070809, 0x0A0B0C), false},
                                          }));
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ASSERT_GE(VrFileManager()->AddArchive(dir.File("game.dat")), 0);
    }
    // One test points the global ScreenManager at a local object; clearing it keeps the next test
    // from using a destroyed manager and brings back the 32-bit default.
    void TearDown() override {
        FreeFileSystem();
        ScreenManager = nullptr;
    }

    test::TempDir dir;
    TVeskCollection cache;
    // Only the addresses count, as owner identities; the values are not read.
    int ownerA = 0, ownerB = 0;
};

TEST_F(ImageCache, ServesPicturesFromTheFolderAndFromArchives) {
    // The names differ from the stored ones in letter case, and the folder file was written with a
    // forward slash, so a lookup must ignore both differences.
    struct Case {
        const char* name;
        uint32_t first, second;
    } cases[] = {{"img\\ANIM.VSK", 0x112233, 0x445566},
                 {"arc\\raw.vsk", 0x010203, 0x040506},
                 {"ARC\\Packed.vsk", 0x070809, 0x0A0B0C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVeskItem& item = cache.Acquire(&ownerA, c.name, false, false);
        ASSERT_EQ(item.GetFrameCount(), 2);
        EXPECT_EQ(item.Width(), 4);
        EXPECT_EQ(item.Height(), 3);
        TCustomDIBX& surface = *item.GetFrame(0)->Surface;
        EXPECT_EQ(surface.GetBitCount(), 32);  // no screen manager: 32 bits
        EXPECT_EQ(surface.GetWidth(), 4);
        // The bottom right pixel of the 4x3 picture, so the full extent must have been decoded.
        EXPECT_EQ(surface.GetPixel(3, 2), c.first);
        EXPECT_EQ(item.GetFrame(1)->Surface->GetPixel(0, 0), c.second);
        // Delay 0 counts as 1.
        EXPECT_EQ(item.GetFrame(0)->Delay, 1);
        EXPECT_EQ(item.GetFrame(1)->Delay, 30);
        // The corrected delays are added, not the stored ones: 1 + 30 = 31.
        EXPECT_EQ(item.TotalDelay(), 31);
        EXPECT_EQ(item.GetFrame(0)->KeyValue, 0);
        EXPECT_EQ(surface.ColorKey, 0);
        // -1 stands for no colour key, while 0 is a real key (black) as on the first frame.
        EXPECT_EQ(item.GetFrame(1)->Surface->ColorKey, -1);
        EXPECT_EQ(item.GetFrame(0)->Mask, nullptr);
    }
    // None of the three entries was released, so all are still held by ownerA.
    EXPECT_EQ(cache.Count(), 3);
}

TEST_F(ImageCache, AnEntryLivesAsLongAsItHasOwners) {
    TVeskItem& item = cache.Acquire(&ownerA, "img\\anim.vsk", false, false);
    EXPECT_EQ(&cache.Acquire(&ownerB, "IMG\\Anim.vsk", false, false), &item);
    // Acquiring again as the same owner adds no second reference: three calls leave two owners,
    // and a single Release ends ownerA's hold.
    EXPECT_EQ(&cache.Acquire(&ownerA, "img\\anim.vsk", false, false), &item);
    EXPECT_EQ(item.OwnerCount(), 2);
    item.Release(&ownerA);
    item.Release(&ownerA);  // not an owner any more: nothing
    ASSERT_EQ(cache.Count(), 1);
    // The last owner leaves and the entry goes with it, so item must not be used after this line.
    item.Release(&ownerB);
    EXPECT_EQ(cache.Count(), 0);

    TVeskItem& again = cache.Acquire(&ownerA, "img\\anim.vsk", false, false);
    cache.Purge("img\\anim.vsk");  // entries in use stay
    EXPECT_EQ(cache.Count(), 1);
    again.Release(&ownerA);
}

TEST_F(ImageCache, MaskAndOffsetsAreEntriesOfTheirOwn) {
    VeskFileSpec desc;
    VeskFrameSpec frame;
    frame.width = 100;
    frame.height = 100;
    VeskLayerSpec layer;
    // A 20x20 square with its corner at (10, 20) on a background of the key value 0. The mask and
    // offset checks below follow from these numbers.
    layer.pixels = PackPixels(100, 100, 24, [](int32_t x, int32_t y) {
        return x >= 10 && x < 30 && y >= 20 && y < 40 ? 0xFFu : 0u;
    });
    frame.layers.push_back(layer);
    frame.transparentIndex = 0;
    desc.frames.push_back(frame);
    dir.Write("sprite.vsk", test::WriteVesk(desc));

    TVeskItem& plain = cache.Acquire(&ownerA, "sprite.vsk", false, false);
    TVeskItem& masked = cache.Acquire(&ownerA, "sprite.vsk", true, false);
    TVeskItem& cropped = cache.Acquire(&ownerA, "sprite.vsk", true, true);
    EXPECT_EQ(cache.Count(), 3);
    // The options become part of the entry's name, which is how one file can have several entries
    // side by side.
    EXPECT_EQ(masked.Name(), "sprite.vsk?m");
    EXPECT_EQ(cropped.Name(), "sprite.vsk?m?t");
    EXPECT_EQ(plain.GetFrame(0)->Mask, nullptr);
    ASSERT_NE(masked.GetFrame(0)->Mask, nullptr);
    EXPECT_EQ(masked.GetFrame(0)->Mask->GetBitCount(), 8);
    EXPECT_EQ(masked.GetFrame(0)->Mask->GetPixel(0, 0), 0u);
    EXPECT_EQ(masked.GetFrame(0)->Mask->GetPixel(10, 20), 255u);
    const TVeskItemFrame& part = *cropped.GetFrame(0);
    EXPECT_EQ(part.OffsetX, 10);
    EXPECT_EQ(part.OffsetY, 20);
    EXPECT_EQ(part.Surface->GetWidth(), 20);
    EXPECT_EQ(part.Surface->GetHeight(), 20);
    EXPECT_EQ(part.Mask->GetWidth(), 20);
    EXPECT_EQ(cropped.Width(), 100);  // the full frame's size

    // No mask is asked for here, yet the frame is still cut.
    TVeskItem& offsets = cache.Acquire(&ownerA, "sprite.vsk", false, true);
    EXPECT_EQ(offsets.Name(), "sprite.vsk?t");
    EXPECT_EQ(offsets.GetFrame(0)->OffsetX, 10);  // cut by the key colour
}

TEST_F(ImageCache, AMissingFileGivesOneInvisibleFrame) {
    TVeskItem& item = cache.Acquire(&ownerA, "none.vsk", true, false);
    ASSERT_EQ(item.GetFrameCount(), 1);
    TCustomDIBX& surface = *item.GetFrame(0)->Surface;
    EXPECT_EQ(surface.GetWidth(), 8);
    EXPECT_EQ(surface.GetBitCount(), 32);
    EXPECT_EQ(surface.GetPixel(7, 7), 0u);
    EXPECT_EQ(surface.ColorKey, 0);
    // A mask was requested, so the object exists, but it is empty.
    EXPECT_NE(item.GetFrame(0)->Mask, nullptr);
    EXPECT_EQ(item.GetFrame(0)->Mask->GetWidth(), 0);

    // The project's availability test decides, and its code orders the rows.
    VeskFileSpec desc;
    desc.coding = 1;
    desc.keyOrder = true;
    desc.key = 31337;
    VeskFrameSpec frame = SolidFrame(2, 8, 0);
    // Each row holds its own number, so rows put back in the wrong order are noticed.
    frame.layers[0].pixels =
        PackPixels(2, 8, 24, [](int32_t, int32_t y) { return static_cast<uint32_t>(y); });
    desc.frames.push_back(frame);
    dir.Write("keyed.vsk", test::WriteVesk(desc));
    // The predicate turns down a file that does exist with width 4; the width of 8 below shows
    // that the placeholder was served instead.
    cache.SetProject(31337, [](std::string_view name) { return name != "img\\anim.vsk"; });
    EXPECT_EQ(cache.Acquire(&ownerB, "img\\anim.vsk", false, false).GetFrame(0)->Surface->GetWidth(), 8);
    TVeskItem& keyed = cache.Acquire(&ownerB, "keyed.vsk", false, false);
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(keyed.GetFrame(0)->Surface->GetPixel(1, y), static_cast<uint32_t>(y));
}

TEST_F(ImageCache, NoFrameDelayIsBelowOne) {
    VeskFileSpec desc;
    // The plain sum would be 1 + 2147483647 + 5, six more than an int32_t can hold.
    desc.frames = {SolidFrame(1, 1, 0, -50), SolidFrame(1, 1, 0, INT32_MAX), SolidFrame(1, 1, 0, 5)};
    dir.Write("slow.vsk", test::WriteVesk(desc));
    TVeskItem& item = cache.Acquire(&ownerA, "slow.vsk", false, false);
    EXPECT_EQ(item.GetFrame(0)->Delay, 1);
    EXPECT_EQ(item.TotalDelay(), INT32_MAX);  // the sum stays within int32
}

TEST_F(ImageCache, ADamagedFileIsAnErrorAndLeavesNoEntry) {
    // The signature and version are well formed, so the failure comes from what follows them.
    // Unlike a missing file, this gives no placeholder.
    dir.Write("bad.vsk", "Vesk106 not really");
    EXPECT_THROW(cache.Acquire(&ownerA, "bad.vsk", false, false), EStreamError);
    EXPECT_EQ(cache.Count(), 0);
}

TEST_F(ImageCache, ReloadRebuildsWhatTheDisplayChangeTouches) {
    TVeskItem& item = cache.Acquire(&ownerA, "img\\anim.vsk", false, false);
    // Kept only to compare addresses: an unchanged pointer means the surface was not rebuilt.
    TCustomDIBX* keyedSurface = item.GetFrame(0)->Surface.get();
    dir.Write("Img/Anim.vsk", Animation(0x0000AA, 0x0000BB));

    // Without force a colour-keyed frame stays as it was; the others are decoded again.
    cache.ReloadAll(false);
    EXPECT_EQ(item.GetFrame(0)->Surface.get(), keyedSurface);
    EXPECT_EQ(item.GetFrame(0)->Surface->GetPixel(0, 0), 0x112233u);
    EXPECT_EQ(item.GetFrame(1)->Surface->GetPixel(0, 0), 0x0000BBu);

    // Forced after a display change: new surfaces at the new depth.
    test::FakeDisplay display;
    // A 16-bit desktop with five bits of red, six of green and five of blue.
    display.desktop = {16, 0xF800, 0x07E0, 0x1F};
    TScreenManager manager(display, 64, 48, 64, 48, false);
    ScreenManager = &manager;
    // Drops the surfaces but not the entry, so the reference item stays usable for the forced
    // reload.
    cache.ReleaseSurfaces();
    cache.ReloadAll(true);
    EXPECT_EQ(item.GetFrame(0)->Surface->GetBitCount(), 16);
    // Red and green are zero, so only the top five bits of blue remain: 0xAA >> 3 = 0x15.
    EXPECT_EQ(item.GetFrame(0)->Surface->GetPixel(0, 0), 0x0000AAu >> 3);
    EXPECT_EQ(item.GetFrame(0)->Surface->ColorKey, 0);
    EXPECT_EQ(item.TotalDelay(), 31);  // delays stay

    // A file gone missing changes nothing.
    std::filesystem::remove(dir.Path() / "Img/Anim.vsk");
    cache.ReloadAll(true);
    EXPECT_EQ(item.GetFrame(1)->Surface->GetPixel(0, 0), 0x0000BBu >> 3);
}

TEST_F(ImageCache, ReloadAllGoesOnAfterADamagedFile) {
    dir.Write("a.vsk", Animation(1, 2));
    dir.Write("b.vsk", Animation(3, 4));
    TVeskItem& a = cache.Acquire(&ownerA, "a.vsk", false, false);
    TVeskItem& b = cache.Acquire(&ownerA, "b.vsk", false, false);
    dir.Write("a.vsk", "damaged");
    dir.Write("b.vsk", Animation(5, 6));
    // The error is reported only after the other entries have been reloaded, and the new setting
    // is kept in spite of it.
    EXPECT_THROW(cache.SetDepthConversion(true), EStreamError);
    EXPECT_TRUE(cache.GetDepthConversion());
    // Frame 1 has no colour key, so a reload decodes it with or without force. The damaged entry
    // keeps its old 2, while b moves on from 4 to 6.
    EXPECT_EQ(a.GetFrame(1)->Surface->GetPixel(0, 0), 2u);
    EXPECT_EQ(b.GetFrame(1)->Surface->GetPixel(0, 0), 6u);
    dir.Write("b.vsk", Animation(7, 8));
    cache.SetDepthConversion(true);  // unchanged: nothing is decoded
    EXPECT_EQ(b.GetFrame(1)->Surface->GetPixel(0, 0), 6u);
}

}  // namespace
}  // namespace kavo
