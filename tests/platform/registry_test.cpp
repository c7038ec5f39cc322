/*
 * Checks a settings store that keeps integers and strings under named keys in one text file. The
 * tests write through TRegistry, then look at the result three ways: by reading values back, by
 * comparing the raw text and its file modes, and by passing text to ParseRegistryText. Others put
 * something in the way first, such as a folder at the file's path or temporaries left beside it,
 * and check what a write does then.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace kavo::platform {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the permission bits alone, or -1 when stat fails, which no expected mode can equal.
int ModeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(Registry, ValuesRoundTripThroughAPrivateFile) {
    test::TempDir dir;
    const std::string file = dir.File("config/KavoPlayerSS/registry.ini");
    TRegistry registry(file);
    EXPECT_FALSE(registry.ReadInteger("Software\\Game", "Stretch"));
    ASSERT_TRUE(registry.WriteInteger("Software\\Game", "Stretch", 2));
    ASSERT_TRUE(registry.WriteString("Software\\Game", "CDDrive", "D:"));
    ASSERT_TRUE(registry.WriteInteger("Software\\Other", "Stretch", -1));
    ASSERT_TRUE(registry.WriteInteger("SOFTWARE\\game", "stretch", 1));  // the same value, other case
    EXPECT_EQ(registry.ReadInteger("software\\GAME", "Stretch"), 1);
    EXPECT_EQ(registry.ReadInteger("Software\\Other", "Stretch"), -1);
    EXPECT_EQ(registry.ReadString("Software\\Game", "CDDrive"), "D:");
    EXPECT_FALSE(registry.ReadString("Software\\Game", "Stretch")) << "an integer is no text";
    EXPECT_FALSE(registry.ReadInteger("Software\\Game", "CDDrive"));
    EXPECT_EQ(ModeOf(file), 0600);
    EXPECT_EQ(ModeOf(dir.File("config/KavoPlayerSS")), 0700);
    // A key and a value keep the spelling and place of their first write, so the later write in
    // another case changes only the number, from 2 to 1. The value -1 is stored as its 32-bit
    // pattern, ffffffff.
    EXPECT_EQ(ReadAll(file),
              "; KavoPlayerSS settings\n\n[Software\\Game]\n\"Stretch\"=dword:00000001\n\"CDDrive\"=\"D:\"\n"
              "\n[Software\\Other]\n\"Stretch\"=dword:ffffffff\n");
}

TEST(Registry, KeysThatLookLikeLinesAreEscaped) {
    test::TempDir dir;
    TRegistry registry(dir.File("registry.ini"));
    // The explicit length 12 keeps the NUL and the y after it; without it the string would end at
    // x.
    const std::string hostile[] = {
        "Software\\a]\n[Software\\b", std::string("Software\\x\0y", 12), "Software\\100%\r\"=", "Software\\日本"};
    for (const std::string& key : hostile)
        ASSERT_TRUE(registry.WriteInteger(key, "Stretch\n\"x\"=dword:1", 7)) << key;
    for (const std::string& key : hostile)
        EXPECT_EQ(registry.ReadInteger(key, "Stretch\n\"x\"=dword:1"), 7) << key;
    // These two keys would exist if a line break in a name had started a new section, or if a name
    // had been cut at its NUL.
    EXPECT_FALSE(registry.ReadInteger("Software\\b", "Stretch"));
    EXPECT_FALSE(registry.ReadInteger("Software\\x", "Stretch"));
    const TRegistryData data = ParseRegistryText(ReadAll(registry.File()));
    EXPECT_EQ(data.keys.size(), 4u);
}

TEST(Registry, ParsesWhatItCanAndSkipsTheRest) {
    const TRegistryData data = ParseRegistryText(
        "\"orphan\"=dword:1\r\n[Software\\K]\r\n\"a\"=dword:0000000A\r\n\"b\"=dword:123456789\n"
        "\"c\"=\"te%22xt\"\n\"d\"=text\n[broken\n\"e\"=dword:2\n; comment\n[Software\\K]\n\"a\"=dword:b\n");
    ASSERT_EQ(data.keys.size(), 1u);
    // Only a and c are left: b has nine hex digits, d has no quotes, and e follows a broken
    // header, so it does not fall to the key before it. The second header for the same key adds to
    // the first instead of making another.
    ASSERT_EQ(data.keys[0].entries.size(), 2u);
    EXPECT_EQ(std::get<int32_t>(*data.Find("software\\k", "A")), 11) << "the later line wins";
    EXPECT_EQ(std::get<std::string>(*data.Find("Software\\K", "c")), "te\"xt");
}

TEST(Registry, AFileItCannotReadIsNeverOverwritten) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("registry.ini"));
    // A folder at the file's path makes the read fail whatever rights the test runs with, even as
    // root.
    TRegistry registry(dir.File("registry.ini"));
    EXPECT_FALSE(registry.WriteInteger("Software\\Game", "Stretch", 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("registry.ini")));
}

// A save killed before its rename leaves the old file whole and its temporary beside it
// ("registry.ini.~pid-n"); the next save removes that of a process that is gone, and leaves a running
// one's temporary and the other files of the folder alone.
TEST(Registry, TheNextSaveRemovesWhatAKilledSaveLeft) {
    test::TempDir dir;
    TRegistry registry(dir.File("registry.ini"));
    ASSERT_TRUE(registry.WriteInteger("Software\\Game", "Stretch", 1));
    const std::string killed = dir.Write("registry.ini.~2147483646-3", "; cut");  // no process has this id
    // The parent process is sure to be running, so its id stands for a save still under way.
    const std::string running = dir.Write("registry.ini.~" + std::to_string(getppid()) + "-0", "; writing");
    // Near misses of the temporary's name: another file's prefix, a counter that is no number, and
    // nothing after the tilde.
    const std::string others[] = {dir.Write("other.ini.~2147483646-0", "x"),
                                  dir.Write("registry.ini.~2147483646-x", "x"),
                                  dir.Write("registry.ini.~", "x")};
    ASSERT_TRUE(registry.WriteInteger("Software\\Game", "Stretch", 2));
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(running));
    for (const std::string& other : others)
        EXPECT_TRUE(std::filesystem::exists(other)) << other;
    EXPECT_EQ(registry.ReadInteger("Software\\Game", "Stretch"), 2);
}

}  // namespace
}  // namespace kavo::platform
