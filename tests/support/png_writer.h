#pragma once
// PNG files for the loader tests, through libpng: any colour type and bit depth, palettes,
// transparency chunks and interlacing.
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

struct PngSpec {
    int32_t width = 0;
    int32_t height = 0;
    int bitDepth = 8;
    int colorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    std::vector<uint32_t> palette;      // 0x00RRGGBB
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette picture
    bool hasColorKey = false;           // tRNS of a grey or RGB picture
    uint16_t keyRed = 0, keyGreen = 0, keyBlue = 0, keyGrey = 0;
    // Samples as PNG stores them (red first, big-endian 16-bit), rows packed, top first, no filter byte.
    std::string rows;
    int compressionLevel = 6;
};

std::string WritePng(const PngSpec& desc);

}  // namespace kavo::test
