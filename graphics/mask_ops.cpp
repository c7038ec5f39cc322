/*
 * Changes masks in place: whole rows of bytes through a surface lock where the depth is 8 bits and
 * the lock succeeds, otherwise one pixel at a time through GetPixel and SetPixel.
 */
#include "graphics/mask_ops.h"

#include <algorithm>

#include "graphics/surface_lock.h"

namespace kavo {

void InvertMask(TCustomDIBX& mask) {
    const int32_t width = mask.GetWidth(), height = mask.GetHeight();
    if (width <= 0 || height <= 0) return;
    if (mask.GetBitCount() == 8) {
        if (TSurfaceLock lock(mask, 0, 0); lock) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* row = lock.Row(y);
                for (int32_t x = 0; x < width; ++x)
                    row[x] = static_cast<uint8_t>(255 - row[x]);
            }
            return;
        }
    }
    // Reached with no pixel changed yet, so none is inverted twice. Only the low byte counts:
    // 0x1C8 is cut to 200 and becomes 55.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            mask.SetPixel(x, y, 255u - (mask.GetPixel(x, y) & 0xFFu));
}

void AndMask(TCustomDIBX& target, TCustomDIBX& source) {
    // Target pixels beyond the source stay as they are: with widths 100 and 60, columns 60 to 99
    // are untouched.
    const int32_t width = std::min(target.GetWidth(), source.GetWidth());
    const int32_t height = std::min(target.GetHeight(), source.GetHeight());
    if (width <= 0 || height <= 0) return;
    if (target.GetBitCount() == 8 && source.GetBitCount() == 8) {
        TSurfaceLock to(target, 0, 0);
        TSurfaceLock from(source, 0, 0);
        // One failed lock sends the whole picture to the loop below, after both lock objects have
        // gone out of scope.
        if (to && from) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* out = to.Row(y);
                const uint8_t* in = from.Row(y);
                for (int32_t x = 0; x < width; ++x)
                    out[x] &= in[x];
            }
            return;
        }
    }
    // Unlike InvertMask, this ANDs the full pixel values, not just their low bytes.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            target.SetPixel(x, y, target.GetPixel(x, y) & source.GetPixel(x, y));
}

}  // namespace kavo
