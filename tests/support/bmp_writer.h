#pragma once
// Bitmap files in the forms the player's own writer does not make: core and V4/V5 headers, top-down
// rows, RLE data, bit fields of any mask, and damaged header fields.
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

struct TBmpSpec {
    uint32_t headerSize = 40;  // 12 (core), 40, 52, 56, 108 or 124
    int32_t width = 0;
    int32_t height = 0;  // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t colorsUsed = 0;
    // Colour-table entries as 0x00RRGGBB (stored as three bytes in a core header, else four).
    std::vector<uint32_t> palette;
    // Red, green and blue masks: inside the header from 52 bytes on, else after a 40-byte header when
    // the compression is bit fields.
    uint32_t masks[3] = {0, 0, 0};
    // The pixel data exactly as stored.
    std::string pixels;
    // Overrides the stored offset of the pixel data (-1: where the data really starts).
    int64_t offBits = -1;
};

std::string WriteBmp(const TBmpSpec& desc);

}  // namespace kavo::test
