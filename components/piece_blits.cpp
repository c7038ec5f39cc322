#include "components/piece_blits.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "components/coordinates.h"
#include "graphics/custom_dibx.h"
#include "graphics/dibx.h"
#include "graphics/vesk_collection.h"

namespace kavo {
namespace {

// The tiles of one axis: [first, end) of dest, the source extent and the phase inside it.
struct TTileAxis {
    int64_t destFirst;
    int64_t destEnd;
    int64_t size;
    int64_t phase;
    bool flip;
    // The part of dest seen through the clip, in the unmirrored frame the tiles are laid out in.
    int64_t visibleFirst;
    int64_t visibleEnd;
};

TTileAxis MakeAxis(int32_t destFirst, int32_t destEnd, int32_t sourceFirst, int32_t sourceEnd, int32_t phase,
                   bool flip, int32_t clipFirst, int32_t clipEnd) {
    TTileAxis axis{destFirst, destEnd, int64_t{sourceEnd} - sourceFirst, 0, flip, 0, 0};
    if (axis.size > 0) {
        const int64_t p = int64_t{phase} % axis.size;
        axis.phase = p < 0 ? p + axis.size : p;
    }
    int64_t first = std::max<int64_t>(clipFirst, destFirst);
    int64_t end = std::min<int64_t>(clipEnd, destEnd);
    if (flip) {
        const int64_t mirror = int64_t{destFirst} + destEnd;
        std::tie(first, end) = std::pair(mirror - end, mirror - first);
    }
    axis.visibleFirst = first;
    axis.visibleEnd = end;
    return axis;
}

// Walks the tiles of an axis that reach the visible part: (position in the unmirrored frame, offset in
// the source, length, drawn position).
template <typename Visit>
void ForEachTile(const TTileAxis& axis, Visit visit) {
    if (axis.size <= 0 || axis.visibleFirst >= axis.visibleEnd) return;
    int64_t at = axis.destFirst;
    int64_t offset = axis.phase;
    // Whole tiles that end before the visible part are stepped over at once.
    const int64_t firstEnd = at + axis.size - offset;
    if (firstEnd <= axis.visibleFirst) {
        const int64_t skipped = (axis.visibleFirst - firstEnd) / axis.size;
        at = firstEnd + skipped * axis.size;
        offset = 0;
    }
    while (at < axis.destEnd && at < axis.visibleEnd) {
        const int64_t length = std::min(axis.size - offset, axis.destEnd - at);
        const int64_t drawn = axis.flip ? axis.destFirst + axis.destEnd - at - length : at;
        visit(offset, length, drawn);
        at += length;
        offset = 0;
    }
}

}  // namespace

void DrawPiece(const TVeskItemFrame& frame, TCustomDIBX& target, int32_t x, int32_t y,
               const TRect& sourceRect, bool flipV, bool flipH, int32_t alpha) {
    TCustomDIBX* surface = frame.Surface.get();
    if (!surface) return;
    if (TDIBX* mask = frame.Mask.get()) {
        if (alpha <= 254)
            target.DrawMaskAlpha(x, y, *surface, sourceRect, flipH, flipV, *mask, alpha);
        else if (alpha == 255)
            target.DrawMask(x, y, *surface, sourceRect, flipH, flipV, *mask);
        else
            target.DrawAddMask(x, y, *surface, sourceRect, flipH, flipV, *mask, alpha - 256);
        return;
    }
    const bool useKey = surface->ColorKey != -1;
    if (alpha <= 254)
        target.DrawAlpha(x, y, *surface, sourceRect, useKey, flipH, flipV, alpha);
    else if (alpha == 255)
        target.Draw(x, y, *surface, sourceRect, useKey, flipH, flipV);
    else
        target.DrawAdd(x, y, *surface, sourceRect, useKey, flipH, flipV, alpha - 256);
}

void TilePiece(const TVeskItemFrame& frame, TCustomDIBX& target, const TRect& dest, const TRect& sourceRect,
               int32_t phaseX, int32_t phaseY, bool flipH, bool flipV, int32_t alpha) {
    // Only what the clip lets through is walked, so a huge area of tiny tiles costs no more than the
    // surface it lands on.
    const TRect clip = ClipRectToRect(target.GetClipRect(), target.GetBoundsRect());
    if (RectIsEmpty(clip)) return;
    const TTileAxis rows = MakeAxis(dest.Top, dest.Bottom, sourceRect.Top, sourceRect.Bottom, phaseY, flipV,
                                    clip.Top, clip.Bottom);
    const TTileAxis columns = MakeAxis(dest.Left, dest.Right, sourceRect.Left, sourceRect.Right, phaseX,
                                       flipH, clip.Left, clip.Right);
    ForEachTile(rows, [&](int64_t oy, int64_t h, int64_t ty) {
        ForEachTile(columns, [&](int64_t ox, int64_t w, int64_t tx) {
            const TRect piece =
                ClampedBounds(int64_t{sourceRect.Left} + ox, int64_t{sourceRect.Top} + oy, w, h);
            DrawPiece(frame, target, ClampToInt32(tx), ClampToInt32(ty), piece, flipV, flipH, alpha);
        });
    });
}

}  // namespace kavo
