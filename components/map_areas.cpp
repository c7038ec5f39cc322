#include "components/map_areas.h"

#include "files/stream.h"
#include "files/stream_io.h"

namespace kavo {
namespace {

// Name length, shape byte and the smallest shape (a polygon's point count).
constexpr int64_t kSmallestArea = 4 + 1 + 4;
constexpr int64_t kPointBytes = 8;

}  // namespace

std::vector<TMapArea> ReadMapAreas(TStream& stream) {
    const int32_t count = ReadStreamCount(stream, kSmallestArea);
    std::vector<TMapArea> areas;
    areas.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        TMapArea area;
        area.name = ReadStreamString(stream);
        const uint8_t shape = ReadStreamByte(stream);
        if (shape == 0 || shape == 1) {
            const int64_t left = ReadStreamInt(stream), top = ReadStreamInt(stream);
            // Inclusive edges: one past them in 64 bits, so the largest coordinate does not wrap.
            const int64_t right = int64_t{ReadStreamInt(stream)} + 1,
                          bottom = int64_t{ReadStreamInt(stream)} + 1;
            area.region = shape == 0 ? TRegion::Rectangle(left, top, right, bottom)
                                     : TRegion::Ellipse(left, top, right, bottom);
        } else {
            const int32_t n = ReadStreamCount(stream, kPointBytes);
            std::vector<TPoint64> points(static_cast<size_t>(n));
            for (TPoint64& p : points) {
                p.x = ReadStreamInt(stream);
                p.y = ReadStreamInt(stream);
            }
            area.region = TRegion::Polygon(std::move(points));
        }
        areas.push_back(std::move(area));
    }
    return areas;
}

}  // namespace kavo
