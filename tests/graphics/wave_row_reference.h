#pragma once
// What a draw through a raster wave must leave on its target, written the slow way: for each row of the
// offset table, the whole draw made on the target with the destination moved by the row's offset and
// the target's clip narrowed to that row (inside the clip it had).
#include <cstdint>
#include <vector>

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

}  // namespace kavo::test
