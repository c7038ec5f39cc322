// The log library's entry points, called directly (the test links the library).
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A FIFO of the trace's name must not hold the start up, and a hard link must not get its other name
// emptied: neither gets a trace.
TEST(LogLibrary, OnlyARegularFileOfOneLinkTakesTheTrace) {
    test::TempDir dir;
    const std::string fifo = dir.File("dbglog.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    KavoLogInit(fifo.c_str());  // returns at once, without a reader
    KavoLogWrite("line");
    KavoLogFinal();
    std::filesystem::remove(fifo);

    const std::string target = dir.Write("precious.txt", "keep");
    std::filesystem::create_hard_link(target, dir.File("dbglog.txt"));
    KavoLogInit(dir.File("dbglog.txt").c_str());
    KavoLogWrite("line");
    KavoLogFinal();
    EXPECT_EQ(ReadFile(target), "keep");
}

TEST(LogLibrary, TheTraceStopsAt64MiBWithALastLine) {
    test::TempDir dir;
    const std::string path = dir.File("dbglog.txt");
    KavoLogInit(path.c_str());
    const std::string mebibyte(1023 * 1024, 'x');  // a line with its break stays under 1 MiB
    for (int i = 0; i < 80; ++i)
        KavoLogWrite(mebibyte.c_str());
    KavoLogWrite("after the end");
    KavoLogFinal();
    const auto size = static_cast<size_t>(std::filesystem::file_size(path));
    EXPECT_LE(size, size_t{64} << 20);
    EXPECT_GE(size, (size_t{64} << 20) - (1 << 20));
    const std::string last = "-- the trace stops here: it reached 64 MiB --\n";
    std::ifstream file(path, std::ios::binary);
    file.seekg(-static_cast<std::streamoff>(last.size()), std::ios::end);
    std::string tail(last.size(), '\0');
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, last) << "one last line, and nothing after it";
}

}  // namespace
}  // namespace kavo
