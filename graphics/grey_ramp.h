#pragma once
// Native pixel values of the grey RGB(i, i, i) at the screen's depths, with which the spotlight and the
// mask-tone transitions brighten and darken pixels: 16-bit (5-5-5 at depth 15, else 5-6-5) and 8-8-8.
#include <array>
#include <cstdint>

namespace kavo {

inline std::array<uint32_t, 256> GreyRamp16{};
inline std::array<uint32_t, 256> GreyRamp32{};

// Fills both ramps for a screen of the depth; the colour start-up calls it.
void FillGreyRamps(int32_t screenDepth);

}  // namespace kavo
