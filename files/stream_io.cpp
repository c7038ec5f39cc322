/*
 * Turns integers, strings, flags and reals into stream bytes and back. The wider forms rest on
 * ReadStreamInt and WriteStreamInt, and these on ReadBuffer and WriteBuffer, which raise on a
 * short transfer. Lengths and counts are compared with Remaining before a caller allocates for
 * them, so reading them needs a stream that can tell its size.
 */
#include "files/stream_io.h"

#include <cstring>

#include "files/error.h"

namespace kavo {

void CheckStreamHolds(TStream& stream, int64_t count) {
    if (count < 0 || count > stream.Remaining())
        throw EStreamError("stream data damaged: a stored length runs past the end of the data");
}

std::string ReadStreamString(TStream& stream) {
    const int32_t n = ReadStreamInt(stream);
    if (n <= 0) return {};
    // Must come before the allocation: a damaged length could otherwise ask for up to 2 GB.
    CheckStreamHolds(stream, n);
    std::string s(static_cast<size_t>(n), '\0');
    stream.ReadBuffer(s.data(), n);
    return s;
}

int64_t WriteStreamString(TStream& stream, std::string_view s) {
    WriteStreamInt(stream, static_cast<int32_t>(s.size()));
    if (s.empty()) return 4;
    stream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
    return static_cast<int64_t>(s.size());
}

int32_t ReadStreamInt(TStream& stream) {
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteStreamInt(TStream& stream, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    stream.WriteBuffer(b, 4);
}

uint8_t ReadStreamByte(TStream& stream) {
    uint8_t b;
    stream.ReadBuffer(&b, 1);
    return b;
}

void WriteStreamByte(TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

bool ReadStreamBool(TStream& stream) { return ReadStreamByte(stream) != 0; }
void WriteStreamBool(TStream& stream, bool value) { WriteStreamByte(stream, value ? 1 : 0); }

int64_t ReadStreamInt64(TStream& stream) {
    // The unsigned cast matters: a low half of 0xFFFFFFFF would otherwise sign-extend and
    // overwrite the high half.
    const uint32_t low = static_cast<uint32_t>(ReadStreamInt(stream));
    const uint32_t high = static_cast<uint32_t>(ReadStreamInt(stream));
    return static_cast<int64_t>(uint64_t(high) << 32 | low);
}

// 0x100000002 is stored as 2, then 1.
void WriteStreamInt64(TStream& stream, int64_t value) {
    WriteStreamInt(stream, static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
    WriteStreamInt(stream, static_cast<int32_t>(static_cast<uint64_t>(value) >> 32));
}

Extended ReadStreamExtended(TStream& stream) {
    Extended value = 0;
    stream.ReadBuffer(&value, 10);  // x86-64 holds the 10 bytes first, little-endian, as stored
    return value;
}

void WriteStreamExtended(TStream& stream, Extended value) {
    uint8_t bytes[sizeof(Extended)];
    std::memcpy(bytes, &value, sizeof(Extended));
    // Only the 10 value bytes go out; the padding behind them is dropped.
    stream.WriteBuffer(bytes, 10);
}

int32_t ReadStreamCount(TStream& stream, int64_t minElementBytes) {
    const int32_t count = ReadStreamInt(stream);
    if (count <= 0) return 0;
    // Widened to 64 bits so the product cannot wrap. A count of 1000 at 8 bytes needs 8000; with
    // 500 left it raises. A minimum of 0 skips the check.
    if (minElementBytes > 0 && static_cast<int64_t>(count) * minElementBytes > stream.Remaining())
        throw EStreamError("stream data damaged: a stored count is larger than the data can hold");
    return count;
}

}  // namespace kavo
