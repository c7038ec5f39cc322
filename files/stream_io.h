#pragma once
// The stream conventions shared by every binary format: 32-bit little-endian integers, strings as a
// 32-bit byte count and the bytes, booleans and small codes as one byte, reals as 10-byte extended
// floats, 64-bit integers as two halves, low first.
//
// Nothing read is trusted: a short read, or a count or length larger than what the stream still
// holds, raises EStreamError instead of allocating or reading past the end.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "files/stream.h"

namespace kavo {

static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "script reals are the x87 80-bit extended type");
using Extended = long double;

std::string ReadStreamString(TStream& stream);
int64_t WriteStreamString(TStream& stream, std::string_view s);  // bytes written by the last write
int32_t ReadStreamInt(TStream& stream);
void WriteStreamInt(TStream& stream, int32_t value);
uint8_t ReadStreamByte(TStream& stream);
void WriteStreamByte(TStream& stream, uint8_t value);
bool ReadStreamBool(TStream& stream);
void WriteStreamBool(TStream& stream, bool value);
int64_t ReadStreamInt64(TStream& stream);
void WriteStreamInt64(TStream& stream, int64_t value);
Extended ReadStreamExtended(TStream& stream);
void WriteStreamExtended(TStream& stream, Extended value);

// Reads a stored element count and checks it: negative counts read as 0, and a count whose elements
// (each at least minElementBytes long) cannot fit in the rest of the stream raises EStreamError.
int32_t ReadStreamCount(TStream& stream, int64_t minElementBytes);
// Raises EStreamError unless count bytes remain in the stream.
void CheckStreamHolds(TStream& stream, int64_t count);

}  // namespace kavo
