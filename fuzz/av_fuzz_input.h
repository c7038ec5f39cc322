#pragma once
// Fuzz inputs for the decoders: the bytes as they come, or (the low three bits of the first byte clear) a
// small valid file with the bytes patched into it, so that short inputs reach past the container into the
// codecs. Opening a movie costs far more than refusing noise, so the smoke pass takes that way for one
// input in eight.
#include <cstdint>
#include <string>

namespace kavo::fuzz {

// The input's bytes after the first as (offset, byte) triples written over the valid bytes; offsets
// reach all of them.
inline void PatchFromInput(const uint8_t* data, size_t size, std::string& valid) {
    if (valid.empty()) return;
    for (size_t i = 1; i + 2 < size; i += 3) {
        const size_t at = (size_t{data[i]} << 8 | data[i + 1]) * 7 % valid.size();
        valid[at] = static_cast<char>(data[i + 2]);
    }
}

inline std::string AvFuzzInput(const uint8_t* data, size_t size, const std::string& valid) {
    if (size == 0 || (data[0] & 7) != 0 || valid.empty())
        return std::string(reinterpret_cast<const char*>(data), size);
    std::string bytes = valid;
    PatchFromInput(data, size, bytes);
    return bytes;
}

}  // namespace kavo::fuzz
