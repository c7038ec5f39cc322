#pragma once
// Points and half-open rectangles (Right and Bottom lie outside), int32 coordinates.
#include <algorithm>
#include <cstdint>

namespace kavo {

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint MakePoint(int32_t x, int32_t y) { return {x, y}; }
inline TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left, top, left + width, top + height};
}

inline bool RectIsEmpty(const TRect& r) { return !(r.Left < r.Right && r.Top < r.Bottom); }

// Touching edges do not overlap.
inline bool RectsOverlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline TRect UnionRect(const TRect& a, const TRect& b) {
    if (RectIsEmpty(b)) return a;
    if (RectIsEmpty(a)) return b;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

inline bool PointInRect(const TPoint& p, const TRect& r) {
    return r.Left <= p.x && p.x < r.Right && r.Top <= p.y && p.y < r.Bottom;
}

// The intersection, or (0, 0, 0, 0) when the rectangles do not overlap.
inline TRect ClipRectToRect(const TRect& source, const TRect& clip) {
    if (!RectsOverlap(source, clip)) return {};
    return {std::max(source.Left, clip.Left), std::max(source.Top, clip.Top), std::min(source.Right, clip.Right),
            std::min(source.Bottom, clip.Bottom)};
}

}  // namespace kavo
