/*
 * Runs FindFiles over a real folder tree and compares the resulting list with the expected paths,
 * order included. The fixture builds the same small tree before each test, and a test may add
 * files of its own before it searches. Find fixes the root and some flags; tests that need another
 * root, list or flag call FindFiles directly. Files are created with "/" on the disk, while the
 * results are expected with backslashes and, for Japanese names, in CP932.
 */
#include "files/file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToCp932;
using Names = std::vector<std::string>;

// Leaves out faDirectory, so a test that wants folders listed has to add it.
constexpr int32_t kAnyFile = faReadOnly | faHidden | faSysFile | faVolumeID | faArchive;

class FileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.Path().string();
        dir.Write("a.txt", "a");
        dir.Write("B.TXT", "b");
        dir.Write("c.dat", "c");
        dir.Write(".hidden", "h");
        fs::create_directories(dir.Path() / "sub" / "deeper");
        dir.Write("sub/d.txt", "d");
        dir.Write("sub/deeper/e.txt", "e");
    }
    Names Find(int32_t mask, bool plain, const std::string& filter, bool mark, bool recursive) {
        // The last argument of FindFiles below is true, so "kept" must be gone from each result;
        // an expected list without it also checks the clearing.
        Names list{"kept"};
        FindFiles(root, mask, plain, filter, false, mark, recursive, list, true);
        return list;
    }

    test::TempDir dir;
    std::string root;
};

TEST_F(FileSearch, SelectsByAttributesAndExtension) {
    const std::string p = root + "\\";
    struct {
        int32_t mask;
        // True adds files that carry no special attribute. With false, only entries matching the
        // mask are listed, so faArchive alone finds nothing here.
        bool plain;
        const char* filter;
        // Compared in order. B.TXT stands after a.txt although "B" (0x42) is the smaller byte, so
        // the order ignores case.
        Names expected;
    } cases[] = {
        {kAnyFile, true, "", {p + ".hidden", p + "a.txt", p + "B.TXT", p + "c.dat"}},
        {kAnyFile, true, ".TxT", {p + "a.txt", p + "B.TXT"}},
        {0, true, "", {p + "a.txt", p + "B.TXT", p + "c.dat"}},  // plain files only: not the hidden one
        {faHidden, false, "", {p + ".hidden"}},
        {faDirectory, false, "", {p + "sub"}},
        {faDirectory, false, ".txt", {p + "sub"}},  // the filter is for files
        {faArchive, false, "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.mask, c.plain, c.filter, false, false), c.expected) << c.mask;
}

TEST_F(FileSearch, RecursesAfterEachFolderWithFoldersMarked) {
    const std::string p = root + "\\";
    // With marking off, "sub" in the top folder has no trailing backslash, but "deeper", met
    // during the recursion, has one. The entries of a folder all come before the contents of its
    // subfolders.
    EXPECT_EQ(Find(faDirectory, true, ".txt", false, true),
              (Names{p + "a.txt", p + "B.TXT", p + "sub", p + "sub\\d.txt", p + "sub\\deeper\\",
                     p + "sub\\deeper\\e.txt"}));
    EXPECT_EQ(Find(faDirectory, false, "", true, false), (Names{p + "sub\\"}));
}

TEST_F(FileSearch, KeepsOrClearsTheListToleratesMissingFoldersAndIgnoresCase) {
    Names list{"kept"};
    // The root already ends in a backslash, and the result must not contain a second one.
    FindFiles(root + "\\sub\\", 0, true, "", false, false, false, list, false);
    EXPECT_EQ(list, (Names{"kept", root + "\\sub\\d.txt"}));
    // A missing folder raises nothing, and the list is still cleared.
    FindFiles(root + "\\missing", kAnyFile | faDirectory, true, "", false, false, true, list, true);
    EXPECT_TRUE(list.empty());
    // Folders are matched on the disk regardless of the case of letters; the names stay as given.
    FindFiles(root + "\\SUB", 0, true, "", false, false, false, list, true);
    EXPECT_EQ(list, (Names{root + "\\SUB\\d.txt"}));
}

TEST_F(FileSearch, ShiftJisNamesAndTrailBackslash) {
    // "ソ" is 0x83 0x5C in CP932: its second byte is no folder separator.
    fs::create_directory(dir.Path() / "ソ");
    dir.Write("ソ/表.txt", "x");
    const std::string folder = Utf8ToCp932(root + "\\ソ");
    // Makes sure the name really ends in the byte 0x5C, without which the next check would prove
    // nothing.
    ASSERT_EQ(folder.back(), '\\');
    Names list;
    FindFiles(folder, 0, true, "", false, false, false, list, true);
    // The separator is still added after the trail byte, giving 83 5C 5C before the file name.
    EXPECT_EQ(list, (Names{folder + "\\" + Utf8ToCp932("表.txt")}));
}

TEST_F(FileSearch, NeverChangesTheDiskAndStopsAtLinkLoops) {
    const fs::path readOnly = dir.Write("ro.txt", "r");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    // ".." is relative to "sub", so the link leads back to the root and following it would go
    // round without end.
    fs::create_directory_symlink("..", dir.Path() / "sub" / "up");
    Names list;
    FindFiles(root, kAnyFile | faDirectory, true, "", true, true, true, list, true);
    EXPECT_EQ(fs::status(readOnly).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(fs::exists(dir.Path() / ".hidden"));
    // The link is listed, but the folder it leads back to is not searched again.
    EXPECT_EQ(std::count(list.begin(), list.end(), root + "\\sub\\up\\"), 1);
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [](const std::string& s) { return s.ends_with("e.txt"); }),
        1);
}

TEST_F(FileSearch, ReadOnlyMeansNotWritableByUs) {
    if (geteuid() == 0) GTEST_SKIP() << "everything is writable for root";
    const fs::path readOnly = dir.Write("ro.txt", "r");
    fs::permissions(readOnly, fs::perms::owner_read);
    EXPECT_EQ(Find(faReadOnly, false, "", false, false), (Names{root + "\\ro.txt"}));
}

}  // namespace
}  // namespace kavo
