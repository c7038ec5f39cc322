/*
 * Pins down how backslash paths in CP932 text are split, joined, expanded and looked up in a list
 * of folders with disk numbers. The path checks compare exact strings, and several use a character
 * whose second byte equals the backslash, so a search by bytes instead of characters fails them.
 * The disk list checks build a list, query it by path, then send it through a memory stream and
 * back.
 */
#include <gtest/gtest.h>

#include "files/error.h"
#include "files/folder_disk_list.h"
#include "files/path_routines.h"
#include "files/stream_io.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

// "ソ" ends in the byte 0x5C, which is no folder separator.
const std::string kSo = platform::Utf8ToCp932("ソ");

TEST(PathParser, SplitsRootsAndFoldersUpperCased) {
    struct Case {
        std::string path;
        std::vector<std::string> components;
    } cases[] = {
        {"\\\\server\\share\\dir", {"\\\\SERVER\\", "SHARE\\", "DIR\\"}},
        {"c:\\game\\data\\", {"C:\\", "GAME\\", "DATA\\"}},
        {"img\\bg", {"IMG\\", "BG\\"}},
        {"\\\\", {"\\\\"}},
        {"", {}},
        {"a" + kSo + "\\b", {"A" + kSo + "\\", "B\\"}},
    };
    for (const auto& c : cases) {
        TPathParser parser;
        parser.SplitPath(c.path);
        EXPECT_EQ(parser.Components(), c.components) << c.path;
        std::string joined;
        for (const auto& part : c.components)
            joined += part;
        // Each component keeps its trailing backslash, so plain concatenation gives the joined
        // path; img\bg therefore comes back as IMG\BG\, with a separator the input did not have.
        EXPECT_EQ(parser.JoinPath(), joined);
    }
}

TEST(PathRoutines, ExpandRelativePath) {
    const std::string base = "C:\\game\\data\\img\\";
    EXPECT_EQ(ExpandRelativePath("..\\..\\a.png", base), "C:\\GAME\\a.png");
    EXPECT_EQ(ExpandRelativePath("b.png", base), base + "b.png");
    EXPECT_EQ(ExpandRelativePath("C:\\x.png", base), "C:\\x.png");
    EXPECT_EQ(ExpandRelativePath("\\x.png", base), "\\x.png");
    EXPECT_EQ(ExpandRelativePath("x", base), "x");
    // More steps than the base has folders: the rest of the path stays as it is.
    EXPECT_EQ(ExpandRelativePath("..\\..\\..\\..\\..\\z", base), "..\\z");
}

TEST(PathRoutines, ExtractDirFileNameAndExtension) {
    EXPECT_EQ(ExtractDir("img\\a.png"), "img\\");
    EXPECT_EQ(ExtractDir("a.png"), "");
    EXPECT_EQ(ExtractDir("C:a.png"), "C:");
    EXPECT_EQ(ExtractDir("\\\\srv\\x\\a"), "\\\\srv\\x\\");
    EXPECT_EQ(ExtractDir(kSo + "a"), "");
    EXPECT_EQ(ExtractFileName("se\\" + kSo + ".wav"), kSo + ".wav");
    EXPECT_EQ(ExtractFileExt("se\\a.b\\c"), "");
    EXPECT_EQ(ExtractFileExt("se\\c.WAV"), ".WAV");
    EXPECT_EQ(IncludeTrailingBackslash(kSo), kSo + "\\");
}

TEST(FolderDiskList, NearestListedAncestorDecides) {
    TFolderDiskList list;
    EXPECT_EQ(list.DiskOfPath("IMAGE\\BG\\A.BMP"), 0);
    list.AddFolder("image", 2);
    EXPECT_EQ(list.DiskOfPath("IMAGE\\BG\\A.BMP"), 2);
    TFolderDiskList nested;
    nested.AddFolder("IMAGE\\BG\\", 3);
    nested.AddFolder("IMAGE", 2);
    // Both folders contain this path; the deeper one decides, whichever was added first.
    EXPECT_EQ(nested.DiskOfPath("image\\bg\\a.bmp"), 3);
    EXPECT_EQ(nested.DiskOfPath("image\\fg\\a.bmp"), 2);
    EXPECT_EQ(nested.DiskOfPath("sound\\a.wav"), 0);
    EXPECT_EQ(IndexOfFolder({"a\\", "IMAGE\\BG"}, "image\\bg\\"), 1);
    EXPECT_EQ(IndexOfFolder({"a"}, "b"), -1);
}

TEST(FolderDiskList, StreamFormRoundTripsAndRefusesImpossibleCounts) {
    TFolderDiskList list;
    list.AddFolder("IMAGE", 2);
    list.AddFolder(kSo, 3);
    TMemoryStream stream;
    list.SaveToStream(stream);
    // The stream holds a count, then for each folder a four-byte length, its bytes and a four-byte
    // disk number: 4 + 13 + 10 = 27 bytes.
    EXPECT_EQ(stream.GetSize(), 4 + (4 + 5 + 4) + (4 + 2 + 4));
    stream.SetPosition(0);
    TFolderDiskList loaded;
    loaded.AddFolder("old", 1);
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Folder(1), kSo);
    EXPECT_EQ(loaded.Disc(1), 3);

    TMemoryStream damaged;
    // The count claims 1000 folders, but only five bytes follow it.
    WriteStreamInt(damaged, 1000);
    WriteStreamString(damaged, "x");
    damaged.SetPosition(0);
    EXPECT_THROW(loaded.LoadFromStream(damaged), EStreamError);
}

}  // namespace
}  // namespace kavo
