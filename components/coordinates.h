#pragma once
// Positions and sizes come from script values of any size, so the geometry of components is summed in
// 64 bits and clamped to 32 bits: a far-off control lands at the edge of the coordinate range instead of
// wrapping round to the other side.
#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/geometry.h"

namespace kavo {

constexpr int32_t ClampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A real value at the nearest integer, saturating; NaN counts 0. Truncating when asked.
inline int32_t SaturateReal(double value, bool truncate = false) {
    if (value != value) return 0;
    value = truncate ? std::trunc(value) : std::nearbyint(value);
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The rectangle of a width and a height at (left, top).
constexpr TRect ClampedBounds(int64_t left, int64_t top, int64_t width, int64_t height) {
    return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width), ClampToInt32(top + height)};
}

}  // namespace kavo
