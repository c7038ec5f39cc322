#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/big_stream.h"
#include "files/error.h"
#include "files/stream.h"
#include "tests/support/elf_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kSmall = 16;  // segment size of the tests

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadAll(TQrBigStream& s, int64_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    out.resize(static_cast<size_t>(s.Read(out.data(), count)));
    return out;
}

std::string Text(const TMemoryStream& m) {
    return std::string(m.Bytes().begin(), m.Bytes().end());
}

// "0123456789ABCDEF", "GHIJKLMNOPQRSTUV", "WXYZ" as the segments of data.bin.
std::string WriteSegments(const test::TempDir& dir) {
    dir.Write("data.001", "GHIJKLMNOPQRSTUV");
    dir.Write("data.002", "WXYZ");
    return dir.Write("data.bin", "0123456789ABCDEF");
}

TEST(BigFileStream, SegmentFileNames) {
    struct Case {
        const char* file;
        int index;
        const char* segment;
    } cases[] = {
        {"dir/data.bin", 0, "dir/data.bin"},   {"dir/data.bin", 1, "dir/data.001"},
        {"dir/data.bin", 12, "dir/data.012"},  {"dir/data.bin", 1000, "dir/data.1000"},
        {"dir.v2/data", 3, "dir.v2/data.003"}, {"a.b.c", 2, "a.b.002"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // Read-write opens only what exists, so nothing needs to be on disk for the names.
        TQrBigFileStream s(dir.File(c.file), kFileOpenReadWrite);
        EXPECT_EQ(s.SegmentFileName(c.index), dir.File(c.segment)) << c.file << " " << c.index;
    }
}

TEST(BigFileStream, ReadCrossesSegmentEnds) {
    test::TempDir dir;
    TQrBigFileStream s(WriteSegments(dir), kFileOpenRead | kFileShareDenyWrite, kSmall);
    EXPECT_EQ(s.GetSize(), 36);
    s.SetPosition(kSmall - 4);
    EXPECT_EQ(ReadAll(s, 10), "CDEFGHIJKL");  // 4 bytes of segment 0, 6 of segment 1
    EXPECT_EQ(s.GetPosition(), kSmall + 6);
    EXPECT_EQ(ReadAll(s, 100), "MNOPQRSTUVWXYZ");
    EXPECT_EQ(s.GetPosition(), 36);

    s.SetPosition(0);
    TMemoryStream target;
    EXPECT_EQ(s.CopyToStream(target, 20), 20);
    EXPECT_EQ(Text(target), "0123456789ABCDEFGHIJ");
    EXPECT_EQ(s.CopyToStream(target, 0), 0);  // no count, no copy
    EXPECT_EQ(s.CopyToStream(target, 1000), 16);
    EXPECT_EQ(s.Write("x", 1), 0);  // opened for reading
}

TEST(BigFileStream, PositionIsClampedToTheSize) {
    test::TempDir dir;
    TQrBigFileStream s(WriteSegments(dir), kFileOpenRead, kSmall);
    s.SetPosition(1000);
    EXPECT_EQ(s.GetPosition(), 36);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
    s.SetPosition(-3);
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST(BigFileStream, RealSegmentSizeAcrossTwoGibibytes) {
    // Sparse segments hold no disk space but give positions beyond 32 bits.
    test::TempDir dir;
    const std::string path = dir.Write("big.dat", "");
    fs::resize_file(path, kBigFileSegmentSize);
    fs::resize_file(dir.Write("big.001", ""), kBigFileSegmentSize);
    dir.Write("big.002", "xyz");
    TQrBigFileStream s(path, kFileOpenRead);
    EXPECT_EQ(s.GetSize(), 2 * kBigFileSegmentSize + 3);
    s.SetPosition(2 * kBigFileSegmentSize - 2);
    EXPECT_EQ(ReadAll(s, 10), std::string("\0\0xyz", 5));
}

TEST(BigFileStream, WritesFillSegmentsAndCreateTheNextOnes) {
    test::TempDir dir;
    const std::string path = dir.File("out.bin");
    const std::string data = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 bytes
    {
        TQrBigFileStream s(path, kFileCreate, kSmall);
        EXPECT_EQ(s.Write(data.data(), 10), 10);
        EXPECT_EQ(s.Write(data.data() + 10, 30), 30);
        EXPECT_EQ(s.GetSize(), 40);
        s.SetPosition(kSmall - 2);
        EXPECT_EQ(s.Write("**", 2) + s.Write("++", 2), 4);  // overwrites across a segment end
        s.SetPosition(0);
        EXPECT_EQ(ReadAll(s, 100), data.substr(0, 14) + "**++" + data.substr(18));
    }
    EXPECT_EQ(FileBytes(path), data.substr(0, 14) + "**");
    EXPECT_EQ(FileBytes(dir.File("out.001")), "++" + data.substr(18, 14));
    EXPECT_EQ(FileBytes(dir.File("out.002")), data.substr(32));
    EXPECT_FALSE(fs::exists(dir.File("out.003")));

    // Read-write keeps the segments and appends behind them.
    {
        TQrBigFileStream s(path, kFileOpenReadWrite | kFileShareExclusive, kSmall);
        EXPECT_EQ(s.GetSize(), 40);
        s.SetPosition(40);
        const std::string more(20, '#');
        EXPECT_EQ(s.Write(more.data(), 20), 20);
        EXPECT_EQ(s.GetSize(), 60);
    }
    EXPECT_EQ(fs::file_size(dir.File("out.002")), 16u);
    EXPECT_EQ(FileBytes(dir.File("out.003")), std::string(12, '#'));
}

TEST(BigFileStream, CreateDeletesTheOldSegmentsAndLeavesAnEmptyFile) {
    test::TempDir dir;
    const std::string path = WriteSegments(dir);
    dir.Write("data.004", "stale");  // after a gap: not part of the set
    {
        TQrBigFileStream s(path, kFileCreate, kSmall);
        EXPECT_EQ(s.GetSize(), 0);
    }
    EXPECT_EQ(FileBytes(path), "");
    EXPECT_FALSE(fs::exists(dir.File("data.001")));
    EXPECT_FALSE(fs::exists(dir.File("data.002")));
    EXPECT_TRUE(fs::exists(dir.File("data.004")));
}

TEST(BigFileStream, NewSegmentsNeverOverwriteAFileTheyDidNotOpen) {
    test::TempDir dir;
    const std::string path = dir.Write("set.bin", "0123456789ABCDEF");
    dir.Write("set.002", "keep");  // set.001 is missing, so set.002 is not opened
    TQrBigFileStream s(path, kFileOpenReadWrite, kSmall);
    s.SetPosition(kSmall);
    const std::string block(kSmall, '-');
    EXPECT_EQ(s.Write(block.data(), kSmall), kSmall);  // makes set.001
    EXPECT_THROW(s.Write("!", 1), EStreamError);
    EXPECT_EQ(FileBytes(dir.File("set.002")), "keep");
}

TEST(BigFileStream, DamagedSetsAndMissingFiles) {
    test::TempDir dir;
    EXPECT_THROW(TQrBigFileStream(dir.File("none.bin"), kFileOpenRead), EStreamError);
    // A segment shorter than the segment size before the last one: reads stop at the hole.
    const std::string path = dir.Write("hole.bin", "0123456789");
    dir.Write("hole.001", "GHIJKLMNOPQRSTUV");
    TQrBigFileStream s(path, kFileOpenRead, kSmall);
    EXPECT_EQ(s.GetSize(), 26);
    EXPECT_EQ(ReadAll(s, 26), "0123456789");
    s.SetPosition(kSmall);
    EXPECT_EQ(ReadAll(s, 26), "GHIJKLMNOPQRSTUV");
    EXPECT_THROW(TQrBigFileStream(path, kFileOpenRead, 0), EStreamError);
}

TEST(BigFileStream, CopiesFromStreamsAndBigStreams) {
    test::TempDir dir;
    TMemoryStream source(std::string("0123456789ABCDEFGHIJ"));
    source.Seek(0, SeekOrigin::End);
    TQrBigFileStream s(dir.File("c.bin"), kFileCreate, kSmall);
    EXPECT_EQ(s.CopyFromStream(source, 0), 20);  // count 0: the whole source, from its start
    TFileStream file(dir.Write("src.txt", "abcdefghij"), FileMode::OpenRead);
    file.SetPosition(4);
    EXPECT_EQ(s.CopyFromStream(file, 100), 6);  // the source ends early
    TQrBigMemoryStream memory;
    memory.Write("xyz", 3);
    EXPECT_EQ(s.CopyFrom(memory, 0), 3);
    EXPECT_EQ(s.GetSize(), 29);
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s, 100), "0123456789ABCDEFGHIJefghijxyz");

    TQrBigFileStream reader(dir.File("c.bin"), kFileOpenRead, kSmall);
    TQrBigMemoryStream copy;
    EXPECT_EQ(copy.CopyFromStream(file, 0), 10);
    EXPECT_EQ(reader.CopyFrom(copy, 0), 0);  // a stream opened for reading takes nothing
}

// A loose project file reads its segments as a file stream does, each found by its project name like
// the file itself (letter case aside); a segment that a link would fetch from outside the folder ends the
// set, as a missing one does.
TEST(BigLooseStream, ReadsTheSegmentsBelowTheFolder) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "proj" / "Img");
    dir.Write("proj/Img/DATA.001", "GHIJKLMNOPQRSTUV");
    dir.Write("proj/Img/data.002", "WXYZ");
    dir.Write("proj/Img/data.bin", "0123456789ABCDEF");
    dir.Write("outside.003", "outside");
    fs::create_symlink("../../outside.003", dir.Path() / "proj" / "Img" / "data.003");
    auto s = TQrBigLooseStream::Open((dir.Path() / "proj").string(), "img\\data.bin", kSmall);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSize(), 36);
    s->SetPosition(kSmall - 4);
    EXPECT_EQ(ReadAll(*s, 10), "CDEFGHIJKL");
    EXPECT_EQ(ReadAll(*s, 100), "MNOPQRSTUVWXYZ");
    EXPECT_EQ(s->GetPosition(), 36);
    EXPECT_EQ(s->Write("x", 1), 0);
    EXPECT_EQ(TQrBigLooseStream::Open((dir.Path() / "proj").string(), "img\\none.bin"), nullptr);
    EXPECT_EQ(TQrBigLooseStream::Open((dir.Path() / "proj").string(), "..\\outside.003"), nullptr);
}

// A real path (UTF-8, "/" alone between folders) finds its segments on the name as the disk spells it:
// "あ" ends in a byte that Shift-JIS would take for the lead of a pair, with the dot after it.
TEST(BigLooseStream, ARealPathFindsItsSegmentsAsTheDiskSpellsThem) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "Café 🎮");
    dir.Write("Café 🎮/あ.bin", "0123456789ABCDEF");
    dir.Write("Café 🎮/あ.001", "GHIJ");
    auto s =
        TQrBigLooseStream::Open(dir.Path().string(), "Café 🎮/あ.bin", kSmall, platform::TNameForm::RealPath);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(*s, 100), "0123456789ABCDEFGHIJ");
}

TEST(BigMemoryStream, CopiesOnlyFromMemoryStreamsAndRoundTripsFiles) {
    test::TempDir dir;
    TQrBigMemoryStream a;
    EXPECT_EQ(a.Write("hello world", 11), 11);
    a.SetPosition(6);
    TQrBigMemoryStream b;
    EXPECT_EQ(b.CopyFrom(a, 0), 11);
    EXPECT_EQ(b.CopyFrom(b, 0), 0);
    TQrBigFileStream file(dir.Write("f", "data"), kFileOpenRead);
    EXPECT_EQ(b.CopyFrom(file, 0), 0);
    EXPECT_EQ(b.GetSize(), 11);

    TMemoryStream out;
    b.SetPosition(6);
    EXPECT_EQ(b.CopyToStream(out, 0), 0);
    EXPECT_EQ(b.CopyToStream(out, 100), 5);
    EXPECT_EQ(Text(out), "world");

    b.SaveToFile(dir.File("saved"));
    TQrBigMemoryStream c;
    c.LoadFromFile(dir.File("saved"));
    EXPECT_EQ(ReadAll(c, 100), "hello world");
}

TEST(BigResourceStream, ReadsASectionOfAModuleFile) {
    test::TempDir dir;
    const std::string module = dir.Write(
        "lib.so",
        test::WriteElfFile({{".text", "code"}, {".rsrc.BINTYPE.DUMMY", "archive bytes"}, {"x", "y"}}));
    TQrBigResourceStream s(module, "DUMMY", "BINTYPE");
    EXPECT_EQ(s.ResourceType(), "BINTYPE");
    EXPECT_EQ(s.ResourceName(), "DUMMY");
    EXPECT_EQ(s.GetSize(), 13);
    s.SetPosition(8);
    EXPECT_EQ(ReadAll(s, 100), "bytes");
    EXPECT_EQ(ReadAll(s, 100), "");
    s.SetPosition(0);
    TMemoryStream out;
    EXPECT_EQ(s.CopyToStream(out, 7), 7);
    EXPECT_EQ(Text(out), "archive");
    EXPECT_EQ(s.GetPosition(), 7);

    EXPECT_THROW(s.Write("x", 1), EStreamError);
    TQrBigResourceStream other(module, "DUMMY", "BINTYPE");
    EXPECT_THROW(s.CopyFrom(other, 0), EStreamError);
    TQrBigMemoryStream memory;
    EXPECT_EQ(s.CopyFrom(memory, 0), 0);
}

TEST(BigResourceStream, MissingResourcesAndModulesRaise) {
    test::TempDir dir;
    const std::string module = dir.Write("lib.so", test::WriteElfFile({{".rsrc.BINTYPE.DUMMY", "x"}}));
    EXPECT_THROW(TQrBigResourceStream(module, "OTHER", "BINTYPE"), EStreamError);
    EXPECT_THROW(TQrBigResourceStream(module, "DUMM", "BINTYPE"), EStreamError);  // a prefix is no match
    EXPECT_THROW(TQrBigResourceStream(dir.File("none.so"), "DUMMY", "BINTYPE"), EStreamError);
    EXPECT_THROW(TQrBigResourceStream(dir.Write("text.so", "not a module"), "DUMMY", "BINTYPE"),
                 EStreamError);
    EXPECT_THROW(TQrBigResourceStream("", "NOTHERE", "KAVOTEST"), EStreamError);
}

TEST(BigResourceStream, ReadsTheRunningExecutable) {
    // The build puts the source file KAVO_TEST_RESOURCE_FILE into this executable as KAVOTEST/SAMPLE.
    const std::string expected = FileBytes(KAVO_TEST_RESOURCE_FILE);
    ASSERT_FALSE(expected.empty());
    TQrBigResourceStream s("", "SAMPLE", "KAVOTEST");
    EXPECT_EQ(s.GetSize(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ReadAll(s, s.GetSize()), expected);
}

// Claims bytes that it never delivers, like a file cut short under a reader.
class LyingStream : public TQrBigStream {
public:
    int64_t GetSize() override { return 1000; }
};

TEST(BuffBigStream, HandsThePositionBackToTheSource) {
    test::TempDir dir;
    std::string data;
    for (int i = 0; i < 250'000; ++i)
        data += static_cast<char>('a' + i * 7 % 26);
    TQrBigFileStream file(dir.Write("index.bin", data), kFileOpenRead);
    file.SetPosition(5);
    std::string got;
    {
        TQrBuffBigStream buffered(file);
        char record[7];
        for (int i = 0; i < 20'000; ++i) {  // 140,000 bytes: two blocks, the second partly used
            ASSERT_EQ(buffered.Read(record, 7), 7);
            got.append(record, 7);
        }
        EXPECT_EQ(file.GetPosition(), 5 + 2 * 102'400);
    }
    EXPECT_EQ(got, data.substr(5, 140'000));
    EXPECT_EQ(file.GetPosition(), 5 + 140'000);
    EXPECT_EQ(ReadAll(file, 4), data.substr(140'005, 4));

    // Reading past the end returns the short count and hands back nothing extra.
    file.SetPosition(static_cast<int64_t>(data.size()) - 10);
    {
        TQrBuffBigStream buffered(file);
        char tail[64];
        EXPECT_EQ(buffered.Read(tail, 64), 10);
        EXPECT_EQ(buffered.Read(tail, 64), 0);
    }
    EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(data.size()));
}

TEST(BuffBigStream, StopsWhenTheSourceDeliversNothing) {
    LyingStream source;
    TQrBuffBigStream buffered(source);
    char buffer[16];
    EXPECT_EQ(buffered.Read(buffer, 16), 0);
}

}  // namespace
}  // namespace kavo
