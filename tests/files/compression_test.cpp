/*
 * Round-trips byte strings through CompressStream and DecompressStream, which both replace the
 * contents of the TMemoryStream they are given, and checks the bytes and the position left behind.
 * The second argument of DecompressStream caps the output size. Damaged input or output above the
 * cap has to raise EStreamError, so a caller can rely on getting the complete data or an
 * exception.
 */
#include "files/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "files/error.h"

namespace kavo {
namespace {

std::string Text(const TMemoryStream& s) {
    return std::string(s.Bytes().begin(), s.Bytes().end());
}

// Mixes a repeating "abcde" pattern with a generated byte at every seventh place, so the data
// compresses, but not to almost nothing. The result depends on the size alone: Sample(7) is
// "Abcdeab".
std::string Sample(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(i % 7 == 0 ? x >> 24 : 'a' + i % 5);
    }
    return s;
}

std::string Compressed(const std::string& plain) {
    TMemoryStream s(plain);
    CompressStream(s);
    return Text(s);
}

TEST(Compression, RoundTripsAtLevelOne) {
    for (const size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{2'500'000}}) {
        const std::string plain = Sample(size);
        TMemoryStream s(plain);
        // Starting off the beginning shows that the whole contents get compressed, not just the
        // rest after the position.
        s.SetPosition(3);
        CompressStream(s);
        EXPECT_EQ(s.GetPosition(), s.GetSize());
        ASSERT_GE(s.GetSize(), 2);
        EXPECT_EQ(s.Bytes()[0], 0x78);
        EXPECT_EQ(s.Bytes()[1], 0x01);  // the header of level 1
        // Plain zlib reads it back.
        std::vector<uint8_t> back(plain.size() + 1);
        // Goes in as the buffer's capacity and comes back as the number of bytes written; the
        // spare byte keeps the buffer non-empty for size 0.
        uLongf backSize = back.size();
        ASSERT_EQ(uncompress(back.data(), &backSize, s.Memory(), s.GetSize()), Z_OK);
        EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(backSize)), plain);

        DecompressStream(s, static_cast<int64_t>(plain.size()));
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(Text(s), plain) << size;
    }
}

TEST(Compression, DamagedDataRaisesAndKeepsTheStream) {
    const std::string good = Compressed(Sample(5000));
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
    std::string badChecksum = good;
    // The last byte belongs to the checksum, so this damage shows up after all data has been
    // unpacked; the stream must not be replaced before that check.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    const std::string cases[] = {
        "",                               // nothing at all
        "not zlib data",                  // no header
        good.substr(0, good.size() / 2),  // cut short
        good.substr(0, good.size() - 1),  // checksum cut
        flipped,
        badChecksum,
    };
    for (const std::string& bytes : cases) {
        TMemoryStream s(bytes);
        // The position has to survive the failure too, even for the empty case, where 1 lies past
        // the end.
        s.SetPosition(1);
        EXPECT_THROW(DecompressStream(s, 1'000'000), EStreamError) << bytes.size();
        EXPECT_EQ(Text(s), bytes);
        EXPECT_EQ(s.GetPosition(), 1);
    }
}

TEST(Compression, OutputLimit) {
    const std::string plain = Sample(1'500'001);
    TMemoryStream exact(Compressed(plain));
    DecompressStream(exact, static_cast<int64_t>(plain.size()));
    EXPECT_EQ(exact.GetSize(), static_cast<int64_t>(plain.size()));

    const std::string packed = Compressed(plain);
    TMemoryStream over(packed);
    EXPECT_THROW(DecompressStream(over, static_cast<int64_t>(plain.size()) - 1), EStreamError);
    EXPECT_EQ(Text(over), packed);

    // 16 MiB of zeros in about 72 KiB: stops at the limit instead of growing.
    TMemoryStream bomb(std::string(16 << 20, '\0'));
    CompressStream(bomb);
    EXPECT_LT(bomb.GetSize(), 1 << 17);
    EXPECT_THROW(DecompressStream(bomb, 1 << 20), EStreamError);

    // A limit of 0 means no output at all, not "unlimited", and an empty result still fits it.
    TMemoryStream empty(Compressed(""));
    DecompressStream(empty, 0);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(Compression, BytesAfterTheStreamAreIgnored) {
    TMemoryStream s(Compressed("hello") + "trailing bytes");
    DecompressStream(s, 100);
    EXPECT_EQ(Text(s), "hello");
}

}  // namespace
}  // namespace kavo
