#pragma once
// Bitmap files for the fuzz targets: inputs that do not begin with "BM" get a plausible header built from
// their first bytes, so that the smoke pass reaches the colour tables, bit fields and RLE decoders too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kavo::fuzz::bmp {

inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string WithHeader(const uint8_t* data, size_t size) {
    static const uint16_t kBits[] = {1, 4, 8, 16, 24, 32, 8, 4};
    uint8_t h[6] = {};
    if (size > 0) std::memcpy(h, data, size < 6 ? size : 6);  // an empty input may have no bytes at all
    const uint16_t bits = kBits[h[2] & 7];
    const uint32_t compression = h[3] % 4;
    std::string info;
    Put32(info, 40);
    Put32(info, 1 + h[0] % 40);
    Put32(info, static_cast<uint32_t>((h[1] & 0x80) ? -(1 + (h[1] & 0x3F)) : 1 + (h[1] & 0x3F)));
    info += std::string("\x01\x00", 2);
    info.push_back(static_cast<char>(bits & 0xFF));
    info.push_back(0);
    Put32(info, compression);
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, h[4] % 20);
    Put32(info, 0);
    std::string out = "BM";
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, (h[5] & 1) ? 0 : 14 + 40 + h[5]);
    out += info;
    if (size > 6) out.append(reinterpret_cast<const char*>(data + 6), size - 6);
    return out;
}

}  // namespace kavo::fuzz::bmp

namespace kavo::fuzz {

// The input itself when it is a bitmap file, else a plausible one made from it.
inline std::string BmpFromInput(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M' ? std::string(reinterpret_cast<const char*>(data), size)
                                                          : bmp::WithHeader(data, size);
}

}  // namespace kavo::fuzz
