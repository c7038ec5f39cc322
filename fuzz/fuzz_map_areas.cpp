// A map image's area file from arbitrary bytes: reading fails with EStreamError or gives areas whose
// painted pixels in a small mask, moved by a few offsets, are exactly the pixels the point test holds,
// all inside the reported bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "components/map_areas.h"
#include "files/error.h"
#include "files/stream.h"
#include "graphics/dibx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<kavo::TMapArea> areas;
    try {
        areas = kavo::ReadMapAreas(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }
    kavo::TDIBX mask;
    mask.SetSize(16, 12, 8);
    for (const kavo::TMapArea& area : areas) {
        const kavo::TRegion& region = area.region;
        const kavo::TRect bounds = region.Bounds();
        if (region.IsEmpty() != kavo::RectIsEmpty(bounds)) std::abort();
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-3, 2}, std::pair{5, -4}}) {
            mask.Clear(0);
            region.Paint(mask, 255, dx, dy);
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 16; ++x) {
                    const bool painted = mask.GetPixel(x, y) == 255;
                    const int64_t px = int64_t{x} - dx, py = int64_t{y} - dy;
                    if (painted != region.Contains(px, py)) std::abort();
                    if (painted &&
                        !(px >= bounds.Left && px < bounds.Right && py >= bounds.Top && py < bounds.Bottom))
                        std::abort();
                }
        }
        region.Contains(INT32_MIN, INT32_MAX);
        region.Contains(INT64_MAX / 4, INT64_MIN / 4);
    }
    return 0;
}
