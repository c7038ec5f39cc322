#pragma once
// Pixel words read and written in place in byte buffers (bitmap rows are byte arrays).
#include <cstdint>

namespace kavo {

using Pixel16 = uint16_t __attribute__((may_alias));
using Pixel32 = uint32_t __attribute__((may_alias));

inline Pixel16* Pixels16(uint8_t* p) {
    return reinterpret_cast<Pixel16*>(p);
}
inline const Pixel16* Pixels16(const uint8_t* p) {
    return reinterpret_cast<const Pixel16*>(p);
}
inline Pixel32* Pixels32(uint8_t* p) {
    return reinterpret_cast<Pixel32*>(p);
}
inline const Pixel32* Pixels32(const uint8_t* p) {
    return reinterpret_cast<const Pixel32*>(p);
}

// 24-bit pixels: three bytes, low byte first.
inline uint32_t Load24(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (uint32_t{p[2]} << 16);
}
inline void Store24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

}  // namespace kavo
