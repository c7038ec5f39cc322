/*
 * Holds the drawing work that needs no knowledge of single pixels: the clip rectangle, cutting
 * blits to it, frames built from fills, copying between images and the bounds of a rotated
 * picture. The blit cuts take the rectangles of a planned draw, trim destination and source
 * together against DrawClipRect and tell whether anything is left, so a caller must draw with the
 * changed rectangles, and only after true. They compute in 64 bits and return to int32 at the end.
 */
#include "graphics/custom_dibx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "graphics/blit_clip.h"
#include "graphics/dibx.h"

namespace kavo {

void TCustomDIBX::SetSize(int32_t width, int32_t height, int32_t) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

// Grows the clip to the bounding box of itself and the part of rect inside the image: (0, 0, 10,
// 10) and (20, 20, 30, 30) give (0, 0, 30, 30), the space between included.
void TCustomDIBX::IncludeClip(const TRect& rect) {
    TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, GetWidth()),
            std::min(rect.Bottom, GetHeight())};
    if (RectIsEmpty(r)) return;
    // A Right of 0 means no clip yet. A clip stored here cannot look like that: r is not empty and
    // starts at 0 or more, so its Right is at least 1.
    if (clip_.Right == 0) {
        clip_ = r;
    } else {
        clip_ = {std::min(clip_.Left, r.Left), std::min(clip_.Top, r.Top), std::max(clip_.Right, r.Right),
                 std::max(clip_.Bottom, r.Bottom)};
    }
}

TRect TCustomDIBX::DrawClipRect() {
    return ClipRectToRect(GetClipRect(), GetBoundsRect());
}

// On false the caller's rectangles stay as they were. The source is tested against int32 because a
// cut can push it out of range, while the destination just takes clip edges.
bool TCustomDIBX::ClipBlit(TRect& dest, TRect& source, bool flipH, bool flipV) {
    Rect64 d = Rect64::From(dest), s = Rect64::From(source);
    if (!ClipBlit64(d, s, DrawClipRect(), flipH, flipV) || !s.FitsInt32()) return false;
    dest = d.ToRect();
    source = s.ToRect();
    return true;
}

namespace {

// trunc toward zero, kept far inside the int64 range.
int64_t TruncClamped(double t) {
    return static_cast<int64_t>(std::clamp(t, -4.0e18, 4.0e18));
}

// The cuts of a stretched blit on one axis; ratio converts destination distance to source distance.
void StretchAxis(int64_t& dLo, int64_t& dHi, int64_t& sLo, int64_t& sHi, int64_t cLo, int64_t cHi,
                 double ratio, bool flip, double& fraction) {
    // The low side goes first, since the high cut measures from the new dLo. Whole source pixels
    // are cut and the rest is kept in fraction: 3 destination pixels at ratio 0.5 are 1.5 source
    // pixels, so 1 is cut and 0.5 remains.
    if (dLo < cLo) {
        double t = static_cast<double>(cLo - dLo) * ratio;
        int64_t whole = TruncClamped(t);
        fraction = t - std::trunc(t);
        if (flip)
            sHi -= whole;
        else
            sLo += whole;
        dLo = cLo;
    }
    if (dHi > cHi) {
        // The source end is set from what stays visible: with destination 0..100, source 0..50 and
        // clip 10..60, the low cut has left sLo at 5, and 50 * 0.5 = 25 puts sHi at 30.
        int64_t whole = TruncClamped(static_cast<double>(cHi - dLo) * ratio);
        if (flip)
            sLo = sHi - whole;
        else
            sHi = sLo + whole;
        dHi = cHi;
    }
}

// Like StretchAxis, but in whole steps, so no fraction arises. On a flipped axis the low side of
// the destination shows the high end of the source, hence sHi gives way there.
void RatioAxis(int64_t& dLo, int64_t& dHi, int64_t& sLo, int64_t& sHi, int64_t cLo, int64_t cHi, int64_t step,
               bool flip) {
    if (dLo < cLo) {
        int64_t cut = (cLo - dLo) * step;
        if (flip)
            sHi -= cut;
        else
            sLo += cut;
        dLo = cLo;
    }
    if (dHi > cHi) {
        int64_t keep = (cHi - dLo) * step;
        if (flip)
            sLo = sHi - keep;
        else
            sHi = sLo + keep;
        dHi = cHi;
    }
}

}  // namespace

bool TCustomDIBX::ClipStretchBlit(TRect& dest, TRect& source, bool flipH, bool flipV, double& xRatio,
                                  double& yRatio, double& xFraction, double& yFraction) {
    // StretchAxis sets a fraction only when it cuts the low side, so both need a value beforehand.
    xFraction = yFraction = 0;
    Rect64 d = Rect64::From(dest), s = Rect64::From(source);
    if (d.R - d.L <= 0 || d.B - d.T <= 0) return false;
    // Taken from the uncut rectangles, so that clipping does not change the scale; the cut ones
    // are rounded to whole pixels.
    xRatio = static_cast<double>(s.R - s.L) / static_cast<double>(d.R - d.L);
    yRatio = static_cast<double>(s.B - s.T) / static_cast<double>(d.B - d.T);
    const TRect c = DrawClipRect();
    StretchAxis(d.L, d.R, s.L, s.R, c.Left, c.Right, xRatio, flipH, xFraction);
    StretchAxis(d.T, d.B, s.T, s.B, c.Top, c.Bottom, yRatio, flipV, yFraction);
    if (!(d.L < d.R && d.T < d.B) || !s.FitsInt32() || !d.FitsInt32()) return false;
    // The sign is put on after the cuts, which take the direction from the flip flags instead.
    if (flipH) xRatio = -xRatio;
    if (flipV) yRatio = -yRatio;
    dest = d.ToRect();
    source = s.ToRect();
    return true;
}

bool TCustomDIBX::ClipRatioBlit(TRect& dest, TRect& source, bool flipH, bool flipV, int32_t& xStep,
                                int32_t& yStep) {
    Rect64 d = Rect64::From(dest), s = Rect64::From(source);
    if (d.R - d.L <= 0 || d.B - d.T <= 0) return false;
    // The division drops the remainder: 100 source pixels over 30 destination pixels give a step
    // of 3.
    const int64_t xs = (s.R - s.L) / (d.R - d.L), ys = (s.B - s.T) / (d.B - d.T);
    // A source nearly 2^32 wide over one destination pixel gives a step beyond int32, which is
    // refused rather than truncated.
    if (xs != static_cast<int32_t>(xs) || ys != static_cast<int32_t>(ys)) return false;
    const TRect c = DrawClipRect();
    RatioAxis(d.L, d.R, s.L, s.R, c.Left, c.Right, xs, flipH);
    RatioAxis(d.T, d.B, s.T, s.B, c.Top, c.Bottom, ys, flipV);
    if (!(d.L < d.R && d.T < d.B) || !s.FitsInt32() || !d.FitsInt32()) return false;
    xStep = static_cast<int32_t>(flipH ? -xs : xs);
    yStep = static_cast<int32_t>(flipV ? -ys : ys);
    dest = d.ToRect();
    source = s.ToRect();
    return true;
}

// With no source rectangle to trim, the offsets take up what is cut at the left and top: a Left of
// -5 against a clip at 0 turns offset 2 into 7. The arguments change in place, even when nothing
// is left and the result is false.
bool TCustomDIBX::ClipTileRect(TRect& dest, int32_t& xOffset, int32_t& yOffset) {
    if (dest.Width() <= 0 || dest.Height() <= 0) return false;
    const TRect c = DrawClipRect();
    if (dest.Left < c.Left) {
        // Offsets only matter modulo the tile size: wrapping keeps them meaningful.
        xOffset = static_cast<int32_t>(static_cast<int64_t>(xOffset) + (int64_t{c.Left} - dest.Left));
        dest.Left = c.Left;
    }
    if (dest.Top < c.Top) {
        yOffset = static_cast<int32_t>(static_cast<int64_t>(yOffset) + (int64_t{c.Top} - dest.Top));
        dest.Top = c.Top;
    }
    dest.Right = std::min(dest.Right, c.Right);
    dest.Bottom = std::min(dest.Bottom, c.Bottom);
    return !RectIsEmpty(dest);
}

namespace {

// A band of a frame; coordinates beyond int32 are clamped (the fill clips them anyway).
TRect Band(int64_t l, int64_t t, int64_t r, int64_t b) {
    return Rect64{l, t, r, b}.Clamped();
}

// Top and bottom run the full width and the sides take just the rows between, so that blended or
// added corners are not painted twice by them. For (0, 0, 10, 8) and width 2, the bands cover rows
// 0..2 and 6..8, and h = 4 leaves rows 2..6 to the sides.
template <typename Fill>
void FrameBands(const TRect& rect, int32_t lineWidth, Fill fill) {
    const int64_t l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom, w = lineWidth;
    fill(Band(l, t, r, t + w));
    fill(Band(l, b - w, r, b));
    const int64_t h = b - t - 2 * w;
    if (h > 0) {
        fill(Band(l, t + w, l + w, t + w + h));
        fill(Band(r - w, t + w, r, t + w + h));
    }
}

}  // namespace

void TCustomDIBX::FrameRect(const TRect& rect, int32_t lineWidth, uint32_t value) {
    FrameBands(rect, lineWidth, [&](const TRect& band) { FillRect(band, value); });
}

void TCustomDIBX::FrameRectAlpha(const TRect& rect, int32_t lineWidth, uint32_t colour, int32_t opacity) {
    if (opacity == 0) return;
    FrameBands(rect, lineWidth, [&](const TRect& band) { FillRectAlpha(band, colour, opacity); });
}

void TCustomDIBX::FrameRectAdd(const TRect& rect, int32_t lineWidth, uint32_t colour) {
    FrameBands(rect, lineWidth, [&](const TRect& band) { FillRectAdd(band, colour); });
}

// Two TDIBX of equal width, height and pitch are copied as one block; anything else goes through
// Draw. An image assigned to itself is kept from memcpy, whose blocks must not overlap.
void TCustomDIBX::Assign(TCustomDIBX& source) {
    auto* from = dynamic_cast<TDIBX*>(&source);
    auto* to = dynamic_cast<TDIBX*>(this);
    if (from && to && from != to && GetWidth() == source.GetWidth() && GetHeight() == source.GetHeight() &&
        GetPitch() == source.GetPitch()) {
        const TDIBSurface& a = from->Image();
        TDIBSurface& b = to->Image();
        // Width, height and pitch agree with the images', so both blocks hold |pitch| x height bytes.
        const size_t bytes = std::min(a.Size(), b.Size());
        if (bytes) std::memcpy(b.Bits(), a.Bits(), bytes);
        return;
    }
    Draw(0, 0, source, source.GetBoundsRect(), false, false, false);
}

// Sides beyond int32 are moved to its ends, so the box can be smaller than that of
// RotatedBounds64.
TRect RotatedBounds(int32_t x, int32_t y, int32_t pivotX, int32_t pivotY, int32_t angle,
                    const TRect& sourceRect, int32_t zoomX, int32_t zoomY, int32_t flipWidth,
                    int32_t flipHeight, bool flipH, bool flipV) {
    return RotatedBounds64(x, y, pivotX, pivotY, angle, sourceRect, zoomX, zoomY, flipWidth, flipHeight,
                           flipH, flipV)
        .Clamped();
}

// An angle of 256 is a full turn and a zoom of 256 natural size. The corners are scaled, taken
// relative to the pivot, turned about it and moved to (x, y); the result is the box around them.
Rect64 RotatedBounds64(int32_t x, int32_t y, int32_t pivotX, int32_t pivotY, int32_t angle,
                       const TRect& sourceRect, int32_t zoomX, int32_t zoomY, int32_t flipWidth,
                       int32_t flipHeight, bool flipH, bool flipV) {
    // On a flipped axis the pivot is mirrored with the picture: 2 in a width of 10 becomes 10 - 1
    // - 2 = 7.
    long double px0 = flipH ? static_cast<long double>(flipWidth) - 1 - pivotX : pivotX;
    long double py0 = flipV ? static_cast<long double>(flipHeight) - 1 - pivotY : pivotY;
    const long double sx = zoomX / 256.0L, sy = zoomY / 256.0L;
    const long double theta = angle * 2 * std::numbers::pi_v<long double> / 256;
    const long double s = std::sin(theta), c = std::cos(theta);
    const long double w = (static_cast<long double>(sourceRect.Right) - sourceRect.Left) * sx;
    const long double h = (static_cast<long double>(sourceRect.Bottom) - sourceRect.Top) * sy;
    const long double px = px0 * sx, py = py0 * sy;
    // The far corners are the last pixels, hence the - 1; the + 1 in the return makes right and
    // bottom exclusive again. An unturned 10 x 4 picture at natural size, pivot and position 0,
    // spans 0..9 and 0..3 and gives (0, 0, 10, 4).
    const long double us[4] = {-px, w - px - 1, -px, w - px - 1};
    const long double vs[4] = {-py, -py, h - py - 1, h - py - 1};
    long double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        long double mx = x + us[i] * c - vs[i] * s;
        long double my = y + us[i] * s + vs[i] * c;
        // The first corner sets all four limits; starting from 0 would stretch a box at x = 100
        // back to the origin.
        if (i == 0 || mx < minX) minX = mx;
        if (i == 0 || my < minY) minY = my;
        if (i == 0 || mx > maxX) maxX = mx;
        if (i == 0 || my > maxY) maxY = my;
    }
    // Corners lie within 2^55 of the origin (a 32-bit size zoomed at most 2^23 times).
    auto trunc64 = [](long double v) {
        constexpr long double kFar = static_cast<long double>(int64_t{1} << 62);
        return static_cast<int64_t>(std::clamp<long double>(std::trunc(v), -kFar, kFar));
    };
    return {trunc64(minX), trunc64(minY), trunc64(maxX + 1), trunc64(maxY + 1)};
}

}  // namespace kavo
