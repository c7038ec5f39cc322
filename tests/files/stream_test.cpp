/*
 * Checks the stream classes and the helpers that store numbers, strings and flags in a fixed
 * binary layout. Values are written to a memory stream, its position is set back to the start, and
 * they are read again in the same order, since the layout carries no type marks. Other tests feed
 * in cut or false lengths, copy between streams, and write a file that is then loaded back.
 */
#include <gtest/gtest.h>

#include "files/error.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

TEST(StreamIo, RoundTripsEveryConvention) {
    TMemoryStream s;
    WriteStreamInt(s, -2);
    WriteStreamString(s, "abc");
    WriteStreamString(s, "");
    WriteStreamByte(s, 0xFE);
    WriteStreamBool(s, true);
    WriteStreamInt64(s, 0x123456789ABCDEF0LL);
    WriteStreamExtended(s, 1.0L / 3.0L);
    // In writing order: an integer, a string as a four-byte length plus 3 bytes, an empty string
    // that is only its length, a byte, a flag, a 64-bit integer and a ten-byte floating-point
    // number.
    EXPECT_EQ(s.GetSize(), 4 + 7 + 4 + 1 + 1 + 8 + 10);
    EXPECT_EQ(s.Bytes()[0], 0xFE);  // little-endian
    s.SetPosition(0);
    EXPECT_EQ(ReadStreamInt(s), -2);
    EXPECT_EQ(ReadStreamString(s), "abc");
    EXPECT_EQ(ReadStreamString(s), "");
    EXPECT_EQ(ReadStreamByte(s), 0xFE);
    EXPECT_TRUE(ReadStreamBool(s));
    EXPECT_EQ(ReadStreamInt64(s), 0x123456789ABCDEF0LL);
    EXPECT_EQ(ReadStreamExtended(s), 1.0L / 3.0L);
    EXPECT_EQ(s.Remaining(), 0);
}

TEST(StreamIo, NeverReadsPastTheEnd) {
    TMemoryStream shortInt(std::string("\x01\x02", 2));
    EXPECT_THROW(ReadStreamInt(shortInt), EStreamError);
    // The length bytes say 0x40000000, about a billion, but only two bytes follow.
    TMemoryStream longString(std::string("\x00\x00\x00\x40xy", 6));
    EXPECT_THROW(ReadStreamString(longString), EStreamError);
    // These bytes are the length -1, which is read as an empty string and not as an error.
    TMemoryStream negative(std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(ReadStreamString(negative), "");
    TMemoryStream count(std::string("\x03\x00\x00\x00" "12345678", 12));
    // Three items of at least 4 bytes need 12, but 8 are left. At 2 bytes each, below, they need 6
    // and the count is accepted.
    EXPECT_THROW(ReadStreamCount(count, 4), EStreamError);
    count.SetPosition(0);
    EXPECT_EQ(ReadStreamCount(count, 2), 3);
}

TEST(Stream, CopyStreamDataCopiesWholeSourceForZeroAndStopsAtItsEnd) {
    test::TempDir dir;
    const std::string path = dir.Write("src.bin", "0123456789");
    TFileStream file(path, FileMode::OpenRead);
    // The source is left at its end on purpose: a count of 0 must go back to the start and copy
    // all ten bytes.
    file.Seek(0, SeekOrigin::End);
    TMemoryStream target;
    EXPECT_EQ(CopyStreamData(target, file, 0), 10);
    EXPECT_EQ(std::string(target.Bytes().begin(), target.Bytes().end()), "0123456789");

    file.SetPosition(6);
    TMemoryStream rest;
    EXPECT_EQ(CopyStreamData(rest, file, 100), 4);  // the source ends early: the short copy is reported

    TMemoryStream memory(std::string("abcdef"));
    memory.SetPosition(4);
    TMemoryStream out;
    EXPECT_EQ(CopyStreamData(out, memory, 10), 2);
    EXPECT_EQ(memory.GetPosition(), 6);
}

TEST(Stream, FileStreamWritesReadsAndResizes) {
    test::TempDir dir;
    const std::string path = dir.File("f.bin");
    {
        TFileStream f(path, FileMode::Create);
        f.WriteBuffer("hello", 5);
        f.SetSize(3);
        EXPECT_EQ(f.GetSize(), 3);
    }
    // The file exists by now, so exclusive creation must refuse it.
    EXPECT_THROW(TFileStream(path, FileMode::CreateExclusive), EStreamError);
    EXPECT_THROW(TFileStream(dir.File("missing"), FileMode::OpenRead), EStreamError);
    TMemoryStream m;
    m.LoadFromFile(path);
    EXPECT_EQ(std::string(m.Bytes().begin(), m.Bytes().end()), "hel");
}

}  // namespace
}  // namespace kavo

namespace kavo {
namespace {

TEST(Stream, CopyStreamDataFromAMemoryStreamIntoItself) {
    // Reader and writer share one position, so the bytes land on themselves; nothing is read from
    // memory the write has moved.
    TMemoryStream m(std::string(5000, 'x'));
    m.SetPosition(1000);
    // The copy starts at 1000 and ends exactly at 5000, so the size must not grow.
    EXPECT_EQ(CopyStreamData(m, m, 4000), 4000);
    EXPECT_EQ(m.GetSize(), 5000);
    EXPECT_EQ(m.GetPosition(), 5000);
}

}  // namespace
}  // namespace kavo
