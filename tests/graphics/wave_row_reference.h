#pragma once
// What a draw through a raster wave must leave on its target, written the slow way: for each row of the
// offset table, the whole draw made on the target with the destination moved by the row's offset and
// the target's clip narrowed to that row (inside the clip it had).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"

namespace kavo::test {

// draw(offset) makes the draw on the target, its destination moved right by offset.
template <typename Draw>
void DrawRowByRow(TCustomDIBX& target, int32_t originY, const std::vector<int32_t>& offsets, Draw draw) {
    const TRect saved = target.StoredClipRect();
    const TRect clip = ClipRectToRect(target.GetClipRect(), target.GetBoundsRect());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t y = int64_t{originY} + static_cast<int64_t>(i);
        if (y < clip.Top || y >= clip.Bottom) continue;
        target.SetClipRect({clip.Left, static_cast<int32_t>(y), clip.Right, static_cast<int32_t>(y + 1)});
        draw(offsets[i]);
    }
    target.SetClipRect(saved);
}

// The colour draw through a mask takes the whole draw or nothing, as on any surface: whether each row
// that DrawRowByRow draws takes only source pixels inside the mask (the destination of the row moved by
// its offset, the target's clip narrowed to the row).
inline bool MaskColorRowsInsideMask(TCustomDIBX& target, int32_t originY, const std::vector<int32_t>& offsets,
                                    int32_t x, int32_t y, const TRect& sourceRect, bool flipH, bool flipV,
                                    TCustomDIBX& mask) {
    const TRect clip = ClipRectToRect(target.GetClipRect(), target.GetBoundsRect());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t row = int64_t{originY} + static_cast<int64_t>(i);
        if (row < clip.Top || row >= clip.Bottom) continue;
        const int64_t left = std::clamp<int64_t>(int64_t{x} + offsets[i], INT32_MIN, INT32_MAX);
        Rect64 s = Rect64::From(sourceRect);
        Rect64 d{left, y, left + (s.R - s.L), y + (s.B - s.T)};
        const TRect line{clip.Left, static_cast<int32_t>(row), clip.Right, static_cast<int32_t>(row + 1)};
        if (!ClipBlit64(d, s, line, flipH, flipV)) continue;
        if (s.L < 0 || s.T < 0 || s.R > mask.GetWidth() || s.B > mask.GetHeight()) return false;
    }
    return true;
}

}  // namespace kavo::test
