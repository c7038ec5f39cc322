#include "graphics/grey_ramp.h"

#include "graphics/dibx.h"

namespace kavo {
namespace {

// Paints each grey into a 1 x 1 surface of the depth and reads the native value back.
void FillGreyRamp(std::array<uint32_t, 256>& ramp, int32_t bitCount) {
    TDIBX pixel;
    pixel.SetSize(1, 1, bitCount);
    for (int i = 0; i < 256; ++i) {
        pixel.FillRect(pixel.GetBoundsRect(), static_cast<uint32_t>(pixel.ColorToPixel(i | i << 8 | i << 16)));
        ramp[static_cast<size_t>(i)] = pixel.GetPixel(0, 0);
    }
}

}  // namespace

void FillGreyRamps(int32_t screenDepth) {
    FillGreyRamp(GreyRamp16, screenDepth == 15 ? 15 : 16);
    FillGreyRamp(GreyRamp32, 32);
}

}  // namespace kavo
