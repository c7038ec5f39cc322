#pragma once
// Writes map-image area files: the count, then per area its name, its shape byte and the shape's
// integers (inclusive left, top, right, bottom for a rectangle or an ellipse; a point count and the
// points for a polygon). The count, name lengths and point counts may be overridden to make damaged
// files.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavo::test {

struct MapAreaSpec {
    std::string name;
    uint8_t shape = 0;  // 0 rectangle, 1 ellipse, anything else a polygon
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<std::pair<int32_t, int32_t>> points;
    std::optional<int32_t> storedNameLength;
    std::optional<int32_t> storedPointCount;
};

std::string WriteMapAreas(const std::vector<MapAreaSpec>& areas, std::optional<int32_t> storedCount = {});

// The areas of the usual shapes.
inline MapAreaSpec RectangleArea(std::string name, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {std::move(name), 0, left, top, right, bottom, {}, {}, {}};
}
inline MapAreaSpec EllipseArea(std::string name, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {std::move(name), 1, left, top, right, bottom, {}, {}, {}};
}
inline MapAreaSpec PolygonArea(std::string name, std::vector<std::pair<int32_t, int32_t>> points) {
    return {std::move(name), 2, 0, 0, 0, 0, std::move(points), {}, {}};
}

}  // namespace kavo::test
