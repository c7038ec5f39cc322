// Inflating arbitrary bytes: a clear error or a result within the limit, never more; and every input
// survives a compression round trip.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/compression.h"
#include "files/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int64_t limit = int64_t{data[0]} * 256;
    // A valid header half of the time, so that the inflater itself sees the bytes.
    kavo::TMemoryStream stream(data[0] & 1 ? std::string("\x78\x01", 2) + bytes : bytes);
    try {
        kavo::DecompressStream(stream, limit);
        if (stream.GetSize() > limit) std::abort();
    } catch (const kavo::EStreamError&) {
    }

    kavo::TMemoryStream roundTrip(bytes);
    kavo::CompressStream(roundTrip);
    kavo::DecompressStream(roundTrip, static_cast<int64_t>(bytes.size()));
    if (std::string(roundTrip.Bytes().begin(), roundTrip.Bytes().end()) != bytes) std::abort();
    return 0;
}
