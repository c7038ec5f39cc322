// A component's hold on one image-cache entry: replacing and dropping it, two holders of one file,
// and files that give no frame.
#include "components/cached_image.h"

#include <gtest/gtest.h>

#include "files/vr_file_manager.h"
#include "graphics/vesk_collection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace kavo {
namespace {

// Runs image holders against a real cache and watches its entry count to see when a file is let
// go. The files must be written, the file system pointed at their folder and the cache published
// as VeskCollection before a holder acquires anything; TearDown withdraws the cache and then the
// file system.
std::string Picture(int32_t width, int32_t height) {
    return test::WriteVeskPicture(width, height, [](int32_t, int32_t) { return 0x123456u; });
}

class CachedImage : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("a.vsk", Picture(6, 2));
        dir.Write("b.vsk", Picture(3, 4));
        // A well-formed file with no frames, unlike broken.vsk, which is no picture file at all.
        dir.Write("empty.vsk", test::WriteVesk({}));
        dir.Write("broken.vsk", "not a picture");
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        VeskCollection = &cache;
    }
    void TearDown() override {
        VeskCollection = nullptr;
        FreeFileSystem();
    }

    test::TempDir dir;
    TVeskCollection cache;
};

TEST_F(CachedImage, ReplacingAndDroppingLetGoOfTheEntry) {
    {
        // The inner scope destroys both holders before the last count is read.
        TCachedImage first, second;
        first.Acquire("a.vsk");
        second.Acquire("a.vsk");
        ASSERT_NE(first.Frame(), nullptr);
        EXPECT_EQ(first.Width(), 6);
        EXPECT_EQ(first.Height(), 2);
        // Two holders of one file share a single entry.
        EXPECT_EQ(cache.Count(), 1);
        first.Acquire("b.vsk");
        EXPECT_EQ(first.Width(), 3);
        EXPECT_EQ(second.Width(), 6) << "the other holder keeps the file";
        EXPECT_EQ(cache.Count(), 2);
        second.Release();
        EXPECT_EQ(second.Frame(), nullptr);
        EXPECT_EQ(second.Width(), 0);
        // The last holder of a.vsk has gone and its entry with it; b.vsk is still held by first.
        EXPECT_EQ(cache.Count(), 1);
    }
    EXPECT_EQ(cache.Count(), 0) << "destruction lets go";
}

TEST_F(CachedImage, FilesWithoutAFrameLeaveNothingHeld) {
    for (const char* name : {"empty.vsk", "broken.vsk"}) {
        SCOPED_TRACE(name);
        TCachedImage image;
        // Holding a good picture first shows that a failed acquire also drops the old one.
        image.Acquire("a.vsk");
        image.Acquire(name);
        EXPECT_EQ(image.Frame(), nullptr);
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(cache.Count(), 0);
    }
}

}  // namespace
}  // namespace kavo
