// The log library's entry points, called directly (the test links the library).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/log_library/kavo_log_api.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LogLibrary, WritesOneLineATraceLineIntoAFreshFile) {
    test::TempDir dir;
    const std::string path = dir.Write("dbglog.txt", "the previous run\n");
    KavoLogInit(path.c_str());
    KavoLogWrite("00000010 : start.ksb(1)");
    KavoLogWrite("\x83\x65\x83\x58\x83\x67");  // Shift-JIS bytes pass as they are
    EXPECT_EQ(ReadFile(path), "00000010 : start.ksb(1)\n\x83\x65\x83\x58\x83\x67\n") << "written through at once";
    KavoLogFinal();
    KavoLogWrite("after the end");
    EXPECT_EQ(ReadFile(path), "00000010 : start.ksb(1)\n\x83\x65\x83\x58\x83\x67\n");
}

TEST(LogLibrary, WithoutAFileEveryCallIsHarmless) {
    test::TempDir dir;
    KavoLogWrite("before any start");
    KavoLogWrite(nullptr);
    KavoLogInit(nullptr);
    KavoLogInit("");
    KavoLogInit((dir.Path() / "no-such-folder" / "dbglog.txt").c_str());
    KavoLogWrite("nowhere");
    KavoLogFinal();
    KavoLogFinal();
}

TEST(LogLibrary, ALinkPlantedAtTheTraceNameIsNotFollowed) {
    test::TempDir dir;
    const std::string target = dir.Write("other.txt", "keep");
    std::filesystem::create_symlink(target, dir.File("dbglog.txt"));
    KavoLogInit(dir.File("dbglog.txt").c_str());
    KavoLogWrite("line");
    KavoLogFinal();
    EXPECT_EQ(ReadFile(target), "keep");
}

}  // namespace
}  // namespace kavo
