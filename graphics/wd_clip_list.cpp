/*
 * Places each float against the edge of the span still free at its top row, then narrows that span
 * for later rows. Sides and rectangles are parallel lists, filled and cleared together.
 */
#include "graphics/wd_clip_list.h"

#include "graphics/wd_glyph.h"

namespace kavo {

TRect TWdClipList::AddFloat(int32_t y, int32_t width, int32_t height, bool right) {
    const TFreeSpan span = FreeSpan(y);
    const int32_t left = right ? AddClamped(span.right, -int64_t{width}) : span.left;
    const TRect rect{left, y, AddClamped(left, width), AddClamped(y, height)};
    sides_.push_back(right ? kSideRight : kSideLeft);
    rects_.push_back(rect);
    return rect;
}

TFreeSpan TWdClipList::FreeSpan(int32_t y) const {
    TFreeSpan span{0, width_};
    for (size_t i = 0; i < rects_.size(); ++i) {
        const TRect& rect = rects_[i];
        // Bottom is exclusive: a float at y 10 with height 5 covers rows 10 to 14.
        if (y < rect.Top || y >= rect.Bottom) continue;
        if (sides_[i] == kSideLeft) {
            if (rect.Right > span.left) span.left = rect.Right;
        } else if (rect.Left < span.right) {
            span.right = rect.Left;
        }
    }
    return span;
}

void TWdClipList::Clear() {
    sides_.clear();
    rects_.clear();
}

}  // namespace kavo
