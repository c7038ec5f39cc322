/*
 * Describes pixel areas as rectangles, ellipses or polygons and turns them into horizontal runs,
 * one row at a time. The factories give an empty region for a box without width or height, so the
 * row code can divide by the box's size. ForEachSpanInRow does the geometry for every shape:
 * Contains asks it about a single pixel, and ForEachSpan calls it for each row left after
 * clipping. Paint turns those runs into fills one row high. Runs are computed afresh on each call
 * and nothing is cached.
 */
#include "graphics/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "graphics/custom_dibx.h"

namespace kavo {
namespace {

// Saturates instead of wrapping, so a box beyond the 32-bit range keeps its order of edges:
// 2147483648 becomes 2147483647.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The first pixel whose centre lies at or right of a boundary: ceil(edge - 0.5).
int64_t FirstPixelFrom(double edge) {
    // A centre exactly on the boundary counts as right of it: 2.5 gives pixel 2, while 2.6 gives
    // 3. Used for both ends of a run, this makes shapes sharing an edge neither overlap nor leave
    // a gap.
    return static_cast<int64_t>(std::ceil(edge - 0.5));
}

struct TCrossing {
    double x;
    int winding;
};

}  // namespace

TRegion TRegion::Rectangle(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    TRegion region;
    if (left >= right || top >= bottom) return region;
    region.shape_ = Shape::Rectangle;
    region.left_ = left;
    region.top_ = top;
    region.right_ = right;
    region.bottom_ = bottom;
    return region;
}

TRegion TRegion::Ellipse(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Rectangle does the check of the box, and its empty result must stay empty.
    TRegion region = Rectangle(left, top, right, bottom);
    if (region.shape_ != Shape::Empty) region.shape_ = Shape::Ellipse;
    return region;
}

TRegion TRegion::Polygon(std::vector<TPoint64> points) {
    TRegion region;
    if (points.size() < 3) return region;
    int64_t left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const TPoint64& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Points all on one row or one column enclose nothing. A slanted line gets past this test, but
    // its crossings coincide and give no runs.
    if (left >= right || top >= bottom) return region;
    region.shape_ = Shape::Polygon;
    region.left_ = left;
    region.top_ = top;
    region.right_ = right;
    region.bottom_ = bottom;
    region.points_ = std::move(points);
    return region;
}

bool TRegion::IsEmpty() const {
    return shape_ == Shape::Empty;
}

bool TRegion::RowRange(int64_t& first, int64_t& last) const {
    if (shape_ == Shape::Empty) return false;
    first = top_;
    last = bottom_ - 1;
    return true;
}

TRect TRegion::Bounds() const {
    if (shape_ == Shape::Empty) return {};
    return {Clamp32(left_), Clamp32(top_), Clamp32(right_), Clamp32(bottom_)};
}

bool TRegion::Contains(int64_t x, int64_t y) const {
    bool found = false;
    // Testing x first keeps x + 1 below from overflowing, because x is then less than right_. An
    // empty region has both edges at 0, so every x fails here.
    if (x < left_ || x >= right_) return false;
    ForEachSpanInRow(y, x, x + 1, [&](int64_t, int64_t) { found = true; });
    return found;
}

void TRegion::ForEachSpanInRow(int64_t y, int64_t left, int64_t right, const TSpanVisitor& visit) const {
    if (shape_ == Shape::Empty || y < top_ || y >= bottom_) return;
    left = std::max(left, left_);
    right = std::min(right, right_);
    if (left >= right) return;
    // Cuts a run to the narrowed left and right and drops it if nothing remains, so the visitor
    // never sees an empty run.
    auto emit = [&](int64_t a, int64_t b) {
        a = std::max(a, left);
        b = std::min(b, right);
        if (a < b) visit(a, b);
    };
    switch (shape_) {
        case Shape::Rectangle:
            emit(left_, right_);
            return;
        case Shape::Ellipse: {
            const double a = static_cast<double>(right_ - left_) / 2;
            const double b = static_cast<double>(bottom_ - top_) / 2;
            const double cx = static_cast<double>(left_) + a;
            const double cy = static_cast<double>(top_) + b;
            // Height of the row's centre relative to the ellipse's, in units of the half height.
            // For a box from 0 to 4 both ways, row 0 gives -0.75, half becomes about 1.32, the
            // edges lie near 0.68 and 3.32, and the run is [1, 3).
            const double dy = (static_cast<double>(y) + 0.5 - cy) / b;
            const double rest = 1.0 - dy * dy;
            if (rest < 0) return;
            const double half = a * std::sqrt(rest);
            // The right end uses floor plus 1 so that a centre exactly on the right edge is still
            // inside; FirstPixelFrom would leave it out.
            emit(FirstPixelFrom(cx - half), static_cast<int64_t>(std::floor(cx + half - 0.5)) + 1);
            return;
        }
        case Shape::Polygon: {
            const double yc = static_cast<double>(y) + 0.5;
            std::vector<TCrossing> crossings;
            const size_t n = points_.size();
            for (size_t i = 0; i < n; ++i) {
                const TPoint64& p = points_[i];
                // The modulo joins the last point to the first, so callers need not repeat the
                // starting point.
                const TPoint64& q = points_[(i + 1) % n];
                // A level edge cannot cross the centre line, and it would divide by zero below.
                if (p.y == q.y) continue;
                // Vertices lie on whole rows and the centre line between them, so no crossing is counted
                // twice at a vertex.
                const bool down = q.y > p.y;
                const double y0 = static_cast<double>(down ? p.y : q.y),
                             y1 = static_cast<double>(down ? q.y : p.y);
                if (yc < y0 || yc >= y1) continue;
                // Where the edge meets the row's centre line: from (0, 0) to (4, 8), row 2 has its
                // centre at 2.5 and x is 1.25.
                const double x = static_cast<double>(p.x) + (yc - static_cast<double>(p.y)) *
                                                                static_cast<double>(q.x - p.x) /
                                                                static_cast<double>(q.y - p.y);
                crossings.push_back({x, down ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const TCrossing& a, const TCrossing& b) { return a.x < b.x; });
            int winding = 0;
            double start = 0;
            int64_t pendingLeft = 0, pendingRight = 0;
            bool pending = false;
            // A run lasts from where the winding leaves 0 to where it returns. An inner outline in
            // the same direction counts 1, 2, 1, 0 and stays filled; in the opposite direction it
            // counts 1, 0, 1, 0 and leaves a hole.
            for (const TCrossing& c : crossings) {
                const int before = winding;
                winding += c.winding;
                if (before == 0 && winding != 0) {
                    start = c.x;
                } else if (before != 0 && winding == 0) {
                    const int64_t a = FirstPixelFrom(start), b = FirstPixelFrom(c.x);
                    // A sliver that covers no pixel centre gives no run.
                    if (a >= b) continue;
                    // Runs that touch are handed on as one.
                    if (pending && a <= pendingRight) {
                        pendingRight = std::max(pendingRight, b);
                        continue;
                    }
                    // A run is held back until the next one proves to lie apart from it: [2, 5)
                    // and [5, 9) go out as [2, 9). The last one is therefore emitted after the
                    // loop.
                    if (pending) emit(pendingLeft, pendingRight);
                    pendingLeft = a;
                    pendingRight = b;
                    pending = true;
                }
            }
            if (pending) emit(pendingLeft, pendingRight);
            return;
        }
        case Shape::Empty:
            return;
    }
}

void TRegion::ForEachSpan(const TRect& clip, int64_t dx, int64_t dy,
                          const std::function<void(int32_t, int32_t, int32_t)>& visit) const {
    int64_t first = 0, last = 0;
    if (RectIsEmpty(clip) || !RowRange(first, last)) return;
    // The clip is moved back into the shape's own coordinates. With dy = 10, clip rows 0 to 99
    // become -10 to 89. If the two do not meet, first exceeds last and the loop does not run.
    first = std::max(first, int64_t{clip.Top} - dy);
    last = std::min(last, int64_t{clip.Bottom} - 1 - dy);
    for (int64_t y = first; y <= last; ++y)
        ForEachSpanInRow(y, int64_t{clip.Left} - dx, int64_t{clip.Right} - dx, [&](int64_t a, int64_t b) {
            // The casts lose nothing, because the runs were cut to the shifted clip and moving
            // them back puts them inside the 32-bit clip.
            visit(static_cast<int32_t>(y + dy), static_cast<int32_t>(a + dx), static_cast<int32_t>(b + dx));
        });
}

void TRegion::Paint(TCustomDIBX& surface, uint32_t value, int64_t dx, int64_t dy) const {
    const TRect clip = ClipRectToRect(surface.GetClipRect(), surface.GetBoundsRect());
    ForEachSpan(clip, dx, dy, [&](int32_t y, int32_t left, int32_t right) {
        surface.FillRect({left, y, right, y + 1}, value);
    });
}

}  // namespace kavo
