/*
 * Checks read-only windows onto part of a file, of a file split into segments and of an embedded
 * resource. A window is given by its size and then its start, and positions count from the
 * window's start, not the file's. Reads stop at the window's end and seeks are clamped to its
 * bounds, while a window that does not fit in the data is refused by the constructor. Small files
 * with known text make each expected byte easy to trace.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "files/big_stream.h"
#include "files/error.h"
#include "files/range_stream.h"
#include "files/stream_io.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

constexpr const char* kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 62

std::string ReadAll(TStream& s, int64_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    // Read reports how many bytes it delivered; cutting the string to that count lets a short read
    // show up as a shorter result.
    out.resize(static_cast<size_t>(s.Read(out.data(), count)));
    return out;
}

TEST(RangeStream, WholeFileWindow) {
    test::TempDir dir;
    // Size 0 stands for everything from the start to the end of the file, here all 62 bytes.
    TFileRangeStream s(dir.Write("f.bin", kAlphabet), 0, 0);
    EXPECT_EQ(s.GetSize(), 62);
    EXPECT_EQ(s.Seek(0, SeekOrigin::End), 62);
    EXPECT_EQ(s.Seek(-5, SeekOrigin::Begin), 0);
    EXPECT_EQ(ReadAll(s, 4), "0123");
    // Writing reports 0 bytes written instead of throwing, while resizing throws.
    EXPECT_EQ(s.Write("x", 1), 0);
    EXPECT_THROW(s.SetSize(3), EStreamError);
}

TEST(RangeStream, ReadsAndSeeksStayInsideTheWindow) {
    test::TempDir dir;
    TFileRangeStream s(dir.Write("f.bin", kAlphabet), 30, 10);  // "abcdefghijklmnopqrstuvwxyzABCD"
    EXPECT_EQ(s.GetSize(), 30);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(ReadAll(s, 100), "abcdefghijklmnopqrstuvwxyzABCD");  // 100 asked, 30 left
    EXPECT_EQ(ReadAll(s, 100), "");

    // One seek: the position it starts from, the move, and the clamped position expected. The two
    // limit values would overflow if simply added to a position inside the window, yet must still
    // end at 30 and 0.
    struct Case {
        int64_t from;
        int64_t offset;
        SeekOrigin origin;
        int64_t position;
    } cases[] = {
        {0, 5, SeekOrigin::Begin, 5},
        {0, -5, SeekOrigin::End, 25},
        {0, 40, SeekOrigin::Begin, 30},
        {0, 1, SeekOrigin::End, 30},
        {10, -3, SeekOrigin::Current, 7},
        {10, -30, SeekOrigin::Current, 0},
        {10, std::numeric_limits<int64_t>::max(), SeekOrigin::Current, 30},
        {10, std::numeric_limits<int64_t>::min(), SeekOrigin::End, 0},
        {10, 99, static_cast<SeekOrigin>(7), 10},  // an unknown origin keeps the position
    };
    for (const Case& c : cases) {
        // Each case sets its own starting position, so that it does not depend on where the one
        // before it ended.
        s.Seek(c.from, SeekOrigin::Begin);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.position) << c.from << " " << c.offset;
        EXPECT_EQ(s.GetPosition(), c.position);
    }
    s.Seek(-3, SeekOrigin::End);
    EXPECT_EQ(ReadAll(s, 10), "BCD");
}

TEST(RangeStream, WindowsMustLieInsideTheData) {
    test::TempDir dir;
    const std::string path = dir.Write("f.bin", kAlphabet);
    // Ten bytes from 60 would end at 70, beyond the 62 the file has.
    EXPECT_THROW(TFileRangeStream(path, 10, 60), EStreamError);
    EXPECT_THROW(TFileRangeStream(path, 0, 63), EStreamError);
    EXPECT_THROW(TFileRangeStream(path, -1, 0), EStreamError);
    EXPECT_THROW(TFileRangeStream(path, 5, -1), EStreamError);
    EXPECT_THROW(TFileRangeStream(dir.File("missing"), 0, 0), EStreamError);
    TFileRangeStream rest(path, 0, 60);  // size 0 from a start: only what the file still holds
    EXPECT_EQ(rest.GetSize(), 2);
    EXPECT_EQ(ReadAll(rest, 10), "YZ");
    TFileRangeStream last(path, 2, 60);
    EXPECT_EQ(ReadAll(last, 10), "YZ");
}

TEST(RangeStream, WindowAcrossSegmentsReadsWithTheStreamConventions) {
    test::TempDir dir;
    // The string's count starts 3 bytes before the end of segment 0.
    dir.Write("w.001", std::string("\x00", 1) + "xyz!tail");
    const std::string path = dir.Write("w.bin", std::string(13, '.') + std::string("\x03\x00\x00", 3));
    // Segment 0 is full at 16 bytes, so the window from 13 takes its last three and five from the
    // next file. The count 3 fills four bytes, xyz three and the exclamation mark one, which makes
    // exactly 8.
    TRangeStream s(std::make_unique<TQrBigFileStream>(path, kFileOpenRead, 16), 8, 13);
    EXPECT_EQ(ReadStreamString(s), "xyz");
    EXPECT_EQ(s.GetPosition(), 7);
    EXPECT_EQ(ReadStreamByte(s), '!');
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_THROW(ReadStreamByte(s), EStreamError);  // the window ends before the file does
}

TEST(RangeStream, ResourceWindowOnTheRunningExecutable) {
    std::ifstream in(KAVO_TEST_RESOURCE_FILE, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The window below covers bytes 15 to 34, so the resource must be longer than that for the
    // comparison to mean anything.
    ASSERT_GT(expected.size(), 40u);
    TResourceRangeStream window("KAVOTEST", 20, 15, "SAMPLE");
    EXPECT_EQ(window.GetSize(), 20);
    EXPECT_EQ(ReadAll(window, 100), expected.substr(15, 20));
    TResourceRangeStream whole("KAVOTEST", 0, 0, "SAMPLE");
    EXPECT_EQ(whole.GetSize(), static_cast<int64_t>(expected.size()));
    EXPECT_THROW(TResourceRangeStream("KAVOTEST", 0, 0, "NOTHERE"), EStreamError);
}

}  // namespace
}  // namespace kavo
