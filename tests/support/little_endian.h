#pragma once
// Little-endian fields appended to bytes being built, for the writers of test files and the fuzz targets
// that build plausible inputs.
#include <cstdint>
#include <string>

namespace kavo::test {

inline void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace kavo::test
