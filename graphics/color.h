#pragma once
// Colour values are 0x00BBGGRR (red in the low byte), -1 meaning none.
#include <cstdint>

namespace kavo {

// Each of the three channels c becomes (c * factor) >> 8 cut to 8 bits; the top byte is 0, and
// the factor 256 keeps the colour. Additive drawing uses it with factors 0..255.
constexpr int32_t ScaleColor(int32_t colour, int32_t factor) {
    const uint32_t c = static_cast<uint32_t>(colour);
    const uint32_t f = static_cast<uint32_t>(factor);  // wrapping products, as in 32-bit arithmetic
    const uint32_t r = ((c & 0xFF) * f >> 8) & 0xFF;
    const uint32_t g = (((c >> 8) & 0xFF) * f >> 8) & 0xFF;
    const uint32_t b = (((c >> 16) & 0xFF) * f >> 8) & 0xFF;
    return static_cast<int32_t>(r | g << 8 | b << 16);
}

}  // namespace kavo
