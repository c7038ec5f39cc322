/*
 * Saves and loads TKavoInstallSet through memory streams and real files. FullSet supplies a filled
 * set, test::BuildInstallSet writes the expected bytes for a chosen format version, and ExpectSame
 * compares two sets field by field. SaveToStream writes version 108, so the older layouts come
 * from the builder alone. Load reads on top of a given set, which shows what a file overwrites and
 * what it leaves.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/install_set.h"
#include "platform/private_files.h"
#include "platform/text_encoding.h"
#include "tests/support/install_set_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

TKavoInstallSet FullSet() {
    TKavoInstallSet set;
    set.discNumber = 2;
    set.projectTitle = platform::Utf8ToCp932("題名");
    set.string1 = "s1";
    set.string2 = "s2";
    set.string3 = "s3";
    set.string4 = "s4";
    set.string5 = "s5";
    set.string6 = "s6";
    set.string7 = "s7";
    set.string8 = "s8";
    set.string9 = "s9";
    set.string10 = "s10";
    // The byte fields run from 1 to 9 and the strings from "s1" to "s10", so two fields swapped in
    // reading or writing show up in the comparison.
    set.byteA = 1, set.byteB = 2, set.byteD = 3, set.byteE = 4, set.byteF = 5;
    set.byteG = 6, set.byteH = 7, set.byteI = 8, set.byteJ = 9;
    set.intC = -7;
    // Comes before the loop, which indexes fileValues by file and needs room for two.
    set.SetFileCount(2);
    // Each value needs more than 32 bits: for v = 1 and i = 1 it is (2 << 33) + 1 = 17179869185. A
    // reader that keeps four bytes would return 1.
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 2; ++i)
            set.fileValues[v][i] = (int64_t{v + 1} << 33) + i;
    set.totals = {1, int64_t{1} << 40, -1, 4};
    set.names = {"save1.dat", "SAVE2.DAT"};
    // The empty entry must survive the round trip here, unlike an empty one in names.
    set.secondList = {"", "x"};
    return set;
}

void ExpectSame(const TKavoInstallSet& a, const TKavoInstallSet& b) {
    EXPECT_EQ(a.discNumber, b.discNumber);
    EXPECT_EQ(a.projectTitle, b.projectTitle);
    EXPECT_EQ(std::tie(a.string1, a.string2, a.string3, a.string4, a.string5, a.string6, a.string7, a.string8,
                       a.string9, a.string10),
              std::tie(b.string1, b.string2, b.string3, b.string4, b.string5, b.string6, b.string7, b.string8,
                       b.string9, b.string10));
    EXPECT_EQ(
        std::tie(a.byteA, a.byteB, a.byteD, a.byteE, a.byteF, a.byteG, a.byteH, a.byteI, a.byteJ, a.intC),
        std::tie(b.byteA, b.byteB, b.byteD, b.byteE, b.byteF, b.byteG, b.byteH, b.byteI, b.byteJ, b.intC));
    EXPECT_EQ(a.fileValues, b.fileValues);
    EXPECT_EQ(a.totals, b.totals);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.secondList, b.secondList);
}

// The set is taken by value, so the caller's copy stays unchanged and can serve for several loads.
TKavoInstallSet Load(const std::string& bytes, TKavoInstallSet set = {}) {
    TMemoryStream stream(bytes);
    set.LoadFromStream(stream);
    return set;
}

TEST(InstallSet, WritesVersion108AndReadsItBackDroppingEmptyNames) {
    TKavoInstallSet set = FullSet();
    set.names.push_back("");
    TMemoryStream stream;
    set.SaveToStream(stream);
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().begin() + 5), "is108");
    const std::string bytes(stream.Bytes().begin(), stream.Bytes().end());
    EXPECT_EQ(bytes, test::BuildInstallSet(108, set));
    const TKavoInstallSet loaded = Load(bytes);
    // The loaded set lacks the empty name, so it is taken off here before comparing.
    set.names.pop_back();
    ExpectSame(loaded, set);
}

TEST(InstallSet, OlderVersionsKeepTheFieldsTheyDoNotCarry) {
    TKavoInstallSet before;
    // These values differ from those in FullSet (7, "s9" and the two save names), so each result
    // shows whether it came from the file or from before.
    before.byteH = 42;
    before.names = {"stale"};
    before.string9 = "kept";
    const TKavoInstallSet v101 = Load(test::BuildInstallSet(101, FullSet()), before);
    // Unlike byteH and string9, names does not keep its old value: "stale" is gone.
    EXPECT_TRUE(v101.names.empty());
    EXPECT_EQ(v101.byteH, 42);
    EXPECT_EQ(v101.byteG, 6);
    EXPECT_EQ(v101.string9, "kept");
    EXPECT_EQ(v101.fileValues, FullSet().fileValues);

    // Without a signature: read from the first byte, four-byte values filling the low halves only.
    TKavoInstallSet old = FullSet();
    // Small enough for four bytes, so it must come back unchanged.
    old.fileValues[0][1] = 77;
    before.totals = {int64_t{5} << 32, 0, 0, 0};
    const TKavoInstallSet v0 = Load(test::BuildInstallSet(0, old), before);
    EXPECT_EQ(v0.discNumber, 2);
    EXPECT_EQ(v0.fileValues[0][1], 77);
    EXPECT_EQ(v0.fileValues[1][0], 0);  // (2 << 33) kept only its low half
    // The file supplies the low 1 and the 5 above it stays from before: 5 * 4294967296 + 1 =
    // 21474836481.
    EXPECT_EQ(v0.totals[0], (int64_t{5} << 32) | 1);
    EXPECT_EQ(v0.byteF, 5);
    EXPECT_EQ(v0.byteG, 0);
}

TEST(InstallSet, DamagedFilesAreClearErrors) {
    const std::string good = test::BuildInstallSet(108, FullSet());
    // The first two cuts fall inside the five-byte signature, the third further on, and the last
    // loses a single byte.
    for (size_t cut : {size_t{1}, size_t{4}, size_t{40}, good.size() - 1})
        EXPECT_THROW(Load(good.substr(0, cut)), EStreamError) << cut;
    EXPECT_THROW(Load("is1x8" + good.substr(5)), EStreamError);
    // A file count that the file cannot hold.
    TKavoInstallSet huge;
    std::string bytes = test::BuildInstallSet(108, huge);
    // Comes to 31 for a set left at its defaults. Setting the fourth byte of the count to 0x10
    // makes it, read as little-endian, 0x10000000 or 268435456 files.
    const size_t countAt = 5 + 4 + 4 * 4 + 1 + 4 + 1;
    bytes[countAt + 3] = 0x10;
    EXPECT_THROW(Load(bytes), EStreamError);
}

TEST(InstallSet, NamesAreCaseInsensitive) {
    TKavoInstallSet set;
    set.AddName("Save1.dat");
    set.AddName("SAVE1.DAT");
    set.AddName("save2.dat");
    // "SAVE1.DAT" adds nothing, because "Save1.dat" is already there.
    EXPECT_EQ(set.names.size(), 2u);
    EXPECT_EQ(set.IndexOfName("save1.DAT"), 0);
    EXPECT_EQ(set.IndexOfName("none"), -1);
}

TEST(InstallSet, SaveToFileReplacesTheFileWhole) {
    test::TempDir dir;
    const std::string path = dir.Write("install.dat", "old contents");
    ::chmod(path.c_str(), 0640);
    const TKavoInstallSet set = FullSet();
    const platform::TCheckedFolder folder(dir.Path().string(), "");
    set.SaveToFile(folder, "install.dat");
    TKavoInstallSet loaded;
    loaded.LoadFromFile(path);
    ExpectSame(loaded, set);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The replaced file keeps the mode 0640 it was given before the save.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no leftovers

    // A file we may not write stays as it is.
    ::chmod(path.c_str(), 0440);
    TKavoInstallSet other;
    // Asks the system instead of trusting the mode, since root may write to a 0440 file and the
    // save would then not fail.
    if (::access(path.c_str(), W_OK) != 0) {
        EXPECT_THROW(other.SaveToFile(folder, "install.dat"), EStreamError);
        // Reads the file again to show that the failed save left the earlier contents whole.
        loaded.LoadFromFile(path);
        ExpectSame(loaded, set);
    }
    EXPECT_THROW(other.SaveToFile(platform::TCheckedFolder(dir.Path().string(), "missing"), "install.dat"),
                 EStreamError);
}

}  // namespace
}  // namespace kavo
