#pragma once
// Layered images for the fuzz targets: inputs that do not begin with "Vesk" become a plausible file built
// from their first bytes (version, coding, tiles, key order, frame size and bit count), the rest serving
// as the pixel blocks, so that the smoke pass reaches the row, tile and alpha decoders too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kavo::fuzz {

inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string Zlib(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(size);
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    return std::string(reinterpret_cast<const char*>(packed.data()), size);
}

struct TPlausibleVesk {
    std::string bytes;
    int32_t key = 0;
};

inline TPlausibleVesk Plausible(const uint8_t* data, size_t size) {
    static const int32_t kVersions[] = {0, 100, 101, 102, 103, 104, 105, 106};
    static const int32_t kBits[] = {1, 4, 8, 15, 16, 24, 32, 8};
    uint8_t h[12] = {};
    if (size > 0) std::memcpy(h, data, size < 12 ? size : 12);  // an empty input may have no bytes at all
    const std::string rest =
        size > 12 ? std::string(reinterpret_cast<const char*>(data + 12), size - 12) : "";
    const int32_t version = kVersions[h[0] & 7];
    const uint8_t coding = h[0] >> 6 == 0 ? 1 : h[0] >> 6 == 1 ? 0 : 2;
    const int32_t width = 1 + h[1] % 9, height = 1 + h[2] % 9, bits = kBits[h[3] & 7];
    const int32_t layers = 1 + (h[3] >> 6) % 2;
    TPlausibleVesk built;
    built.key = h[4] & 1 ? 0 : h[5];
    std::string& out = built.bytes;
    if (version) out += "Vesk" + std::to_string(version);
    if (version >= 103) {
        Put32(out, 40);
        std::string header(40, '\0');
        header[16] = static_cast<char>(1 + (h[4] >> 7));
        header[21] = static_cast<char>((h[4] >> 1) & 1);
        header[22] = static_cast<char>(coding);
        header[28] = static_cast<char>(h[6] % 5);
        header[32] = static_cast<char>(h[7] % 5);
        header[36] = static_cast<char>(h[8] & 1);
        out += header;
    } else {
        Put32(out, 1 + (h[4] >> 7));
        out.push_back(0);
        if (version == 102) Put32(out, h[9]);
    }
    // The blocks of every layer and frame share the rest of the input.
    const size_t blocks = 4 * static_cast<size_t>(layers) * 2;
    const size_t share = rest.size() / blocks;
    size_t at = 0;
    for (int frame = 0; frame < 2; ++frame) {
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(h[10] % 3) - 1);
        Put32(out, 50);
        out.append(5, '\0');
        Put32(out, static_cast<uint32_t>(layers));
        Put32(out, static_cast<uint32_t>(width));
        Put32(out, static_cast<uint32_t>(height));
        Put32(out, static_cast<uint32_t>(bits));
        if (bits <= 8) out.append(4u << bits, '\x40');
        for (int layer = 0; layer < layers; ++layer) {
            Put32(out, 0);
            Put32(out, 0);
            out.push_back(1);
            Put32(out, h[11] & 1 ? 0xFFFFFFFF : 0);
            Put32(out, h[11] & 2 ? 255 : 128);
            if (version >= 101) out.push_back(static_cast<char>((h[11] >> 2) & 1));
            Put32(out, 0);
            for (int block = 0; block < (version >= 100 ? 2 : 1); ++block) {
                // Blocks that the reader inflates are compressed, so that their contents are reached.
                const bool inflated = version < 103 || coding == 0 || (block == 1 && coding == 2);
                const std::string bytes = inflated ? Zlib(rest.substr(at, share)) : rest.substr(at, share);
                Put32(out, static_cast<uint32_t>(bytes.size()));
                out += bytes;
                at += share;
            }
        }
        if (version >= 104) {
            Put32(out, 1);
            Put32(out, static_cast<uint32_t>(-5));
            Put32(out, 1);
            Put32(out, 3);
            Put32(out, 99);
            Put32(out, 0);
        }
    }
    return built;
}

// The input itself when it is a layered image, else a plausible one made from it.
inline TPlausibleVesk VeskFromInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "Vesk", 4) == 0)
        return {std::string(reinterpret_cast<const char*>(data), size), 0};
    return Plausible(data, size);
}

}  // namespace kavo::fuzz
