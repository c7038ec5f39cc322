#pragma once
// TRegion: an area of pixels given by a shape, kept as the shape itself rather than as rows of pixels, so
// that a shape far larger than any surface costs nothing until it is painted or tested, and then only
// within the rows asked for. A pixel belongs to the area when its centre lies inside the shape: a
// rectangle (half-open), the ellipse inscribed in a half-open box, or a polygon filled by the non-zero
// winding rule. Coordinates are 64-bit, so a box built from 32-bit values plus one never wraps.
#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/geometry.h"

namespace kavo {

class TCustomDIBX;

struct TPoint64 {
    int64_t x = 0;
    int64_t y = 0;
};

class TRegion {
public:
    // The empty area.
    TRegion() = default;
    static TRegion Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom);
    static TRegion Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom);
    static TRegion Polygon(std::vector<TPoint64> points);

    bool IsEmpty() const;
    bool Contains(int64_t x, int64_t y) const;
    // The smallest rectangle holding every pixel of the area, clamped to 32 bits; empty for an empty area.
    TRect Bounds() const;

    // The pixels of row y, as half-open runs in increasing x that neither touch nor overlap, cut to
    // [left, right).
    using TSpanVisitor = std::function<void(int64_t left, int64_t right)>;
    void ForEachSpanInRow(int64_t y, int64_t left, int64_t right, const TSpanVisitor& visit) const;
    // Every run of the area moved by (dx, dy) that lies inside clip: visit(y, left, right).
    void ForEachSpan(const TRect& clip, int64_t dx, int64_t dy,
                     const std::function<void(int32_t y, int32_t left, int32_t right)>& visit) const;
    // Sets the pixels of the area moved by (dx, dy) to value, within the surface's clip rectangle.
    void Paint(TCustomDIBX& surface, uint32_t value, int64_t dx = 0, int64_t dy = 0) const;

private:
    enum class Shape : uint8_t { Empty, Rectangle, Ellipse, Polygon };
    // [first, last] rows that may hold pixels.
    bool RowRange(int64_t& first, int64_t& last) const;

    Shape shape_ = Shape::Empty;
    // The box of a rectangle or ellipse, or the bounding box of a polygon's points; half-open.
    int64_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::vector<TPoint64> points_;
};

}  // namespace kavo
