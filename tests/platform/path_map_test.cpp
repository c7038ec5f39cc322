#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/path_map.h"
#include "platform/private_files.h"
#include "platform/text_encoding.h"
#include "tests/support/read_back.h"
#include "tests/support/temp_dir.h"

namespace kavo::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathMap, MatchesEachComponentWithoutRegardToCase) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "Data" / "画像");
    dir.Write("Data/画像/Title.PNG", "x");
    dir.Write("Data/a.txt", "lower");
    dir.Write("Data/A.txt", "upper");
    const std::string root = dir.Path().string();
    const std::string cp932 = Utf8ToCp932("\\DATA\\画像\\title.png");
    EXPECT_EQ(MapPathToDisk(Utf8ToCp932(root) + cp932), root + "/Data/画像/Title.PNG");
    // An exact match wins over a folded one; both spellings exist.
    EXPECT_EQ(MapPathToDisk(root + "\\data\\a.txt"), root + "/Data/a.txt");
    EXPECT_EQ(MapPathToDisk(root + "\\data\\A.txt"), root + "/Data/A.txt");
    // What does not exist keeps its spelling, converted; a trailing separator stays.
    EXPECT_EQ(MapPathToDisk(root + "\\DATA\\New\\f.TXT"), root + "/Data/New/f.TXT");
    EXPECT_EQ(MapPathToDisk(root + "\\data\\"), root + "/Data/");
    EXPECT_EQ(MapPathToDisk(""), "");
    EXPECT_TRUE(IsRegularFile(MapPathToDisk(root + "\\data\\a.TXT")));
    EXPECT_FALSE(IsRegularFile(root + "/Data"));
    EXPECT_TRUE(IsDirectory(root + "/Data"));
}

TEST(PathMap, TheTrailByteOfADoubleByteCharacterIsNoSeparator) {
    test::TempDir dir;
    const std::string name = "ソフト表";  // both ソ and 表 end in the byte 0x5C in CP932
    dir.Write(name + ".txt", "x");
    const std::string cp932 = Utf8ToCp932(name + ".TXT");
    ASSERT_NE(cp932.find('\\'), std::string::npos);
    EXPECT_EQ(MapPathToDisk(Utf8ToCp932(dir.Path().string()) + "/" + cp932),
              dir.Path().string() + "/" + name + ".txt");
}

TEST(PrivateFiles, TemporaryFolderIsPrivateAndGoesAway) {
    std::string path;
    {
        TPrivateTempFolder folder;
        ASSERT_TRUE(folder.IsValid());
        path = folder.Path();
        EXPECT_EQ(path.back(), '/');
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
        TNewFile file(path + "a");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abc", 3), 3);
        EXPECT_EQ(file.Size(), 3);
        EXPECT_EQ(file.Seek(1, SEEK_SET), 1);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(fs::status(path + "a").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(PrivateFiles, NewFilesNeverReuseWhatIsThere) {
    test::TempDir dir;
    const std::string existing = dir.Write("old", "keep");
    EXPECT_FALSE(TNewFile(existing).IsOpen());
    EXPECT_EQ(test::FileBytes(existing), "keep");
    // A planted link is not followed.
    fs::create_symlink(dir.File("target"), dir.File("link"));
    EXPECT_FALSE(TNewFile(dir.File("link")).IsOpen());
    EXPECT_FALSE(fs::exists(dir.File("target")));
}

TEST(PrivateFiles, ReplaceFileContents) {
    test::TempDir dir;
    const std::string path = dir.File("install.dat");
    EXPECT_TRUE(ReplaceFileContents(path, "new", 3));
    EXPECT_EQ(test::FileBytes(path), "new");
    EXPECT_TRUE(ReplaceFileContents(path, "newer", 5));
    EXPECT_EQ(test::FileBytes(path), "newer");
    EXPECT_FALSE(ReplaceFileContents(dir.File("none/x"), "a", 1));
    EXPECT_FALSE(ReplaceFileContents(dir.Path().string(), "a", 1));  // a folder is not replaced
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(RemoveFile(path));
}

}  // namespace
}  // namespace kavo::platform
