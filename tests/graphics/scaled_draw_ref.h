/*
 * Gives a random test two things: the picture a draw must produce and the surfaces to try it on.
 * PixelDice and MakeRandomCase make a source, a mask and two equal destinations; the test runs the
 * real draw on one, a rule function on the other, and compares them. RefRotate carries its own
 * combining table, while RefStretch and RefZoomTile work out sample positions and leave the
 * combining to RefScaledPixel. The mmx argument picks the table of the path the draw will take, so
 * it must match the path switched on for the draw. The rules read the destination before writing
 * it, so pixels and clip must be equal on both surfaces beforehand.
 */
#pragma once
// The rotated, stretched and zoomed-tile draws written out pixel by pixel, the way their rules read:
// every destination pixel computes its own sample position from the start values, reads and writes
// through GetPixel/SetPixel, and combines by the table of its path. The draws are held to these on
// random inputs, so that the span cutting, column tables and row loops cannot drift from the rules.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/pixel_rows_ref.h"

namespace kavo::test {

// The callers here pass the destination, and source pixels are then split by the same masks, so
// both surfaces need the same pixel format.
inline rows_ref::Masks MasksOf(TCustomDIBX& s) {
    return {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()};
}

// The 32-bit rules work on the four bytes, the others on the channels.
inline uint32_t RefBlend(int bits, uint32_t d, uint32_t s, uint32_t w, const rows_ref::Masks& k) {
    return bits == 32 ? rows_ref::BlendBytes(d, s, w) : rows_ref::BlendChannels(d, s, w, k);
}
inline uint32_t RefAdd(int bits, uint32_t d, uint32_t s, uint32_t w, const rows_ref::Masks& k) {
    // AddBytes takes the weight itself; the channel form scales the source first and then adds it
    // at full strength.
    return bits == 32 ? rows_ref::AddBytes(d, s, w)
                      : rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, w, k), k);
}

// Zoom counts 256 as life size and angle counts 256 as a whole turn. Opacity up to 254 blends, 255
// copies, and from 256 it adds with factor opacity - 256. useKey is read only for draws without a
// mask.
struct RotateArgs {
    int32_t x = 0, y = 0, zoomX = 256, zoomY = 256;
    TRect sourceRect;
    int32_t pivotX = 0, pivotY = 0, angle = 0;
    bool useKey = false, flipH = false, flipV = false;
    int32_t opacity = 255;
};

inline void RefRotate(TDIBX& dst, TDIBX& src, TDIBX* mask, const RotateArgs& a, bool mmx) {
    // Zooms of 0 must stop here, since the steps below divide by them.
    if (a.opacity <= 0 || a.zoomX <= 0 || a.zoomY <= 0) return;
    const int bits = dst.GetBitCount();
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return;
    const double sx = a.zoomX / 256.0, sy = a.zoomY / 256.0;
    const double th = 2.0 * a.angle * std::numbers::pi / 256.0;
    const double c = std::cos(th), s = std::sin(th);
    // Source steps in 1/65536 pixel for one destination pixel: dux and dvx going right, duy and
    // dvy going down. They turn the opposite way to the corners below, because they lead from
    // destination to source. At zoom 512 and angle 0, dux is 32768, so each column shows twice; at
    // zoom 256 and angle 64, dvx is -65536, so going right climbs the source rows.
    const int32_t dux = static_cast<int32_t>(std::trunc(65536 * c / sx));
    const int32_t dvx = static_cast<int32_t>(std::trunc(-65536 * s / sy));
    const int32_t duy = static_cast<int32_t>(std::trunc(65536 * s / sx));
    const int32_t dvy = static_cast<int32_t>(std::trunc(65536 * c / sy));
    const TRect& sr = a.sourceRect;
    const double w = (sr.Right - sr.Left) * sx, h = (sr.Bottom - sr.Top) * sy;
    const double px = a.pivotX * sx, py = a.pivotY * sy;
    // Corners of the zoomed rect as offsets from the pivot. The - 1 makes them the last pixels,
    // not the edges behind them.
    const double cu[4] = {-px, w - px - 1, -px, w - px - 1}, cv[4] = {-py, -py, h - py - 1, h - py - 1};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double X = a.x + cu[i] * c - cv[i] * s, Y = a.y + cu[i] * s + cv[i] * c;
        minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y),
        maxY = std::max(maxY, Y);
    }
    // Truncation goes toward zero, not down, and must stay so: U and V below are measured from
    // this corner.
    const int32_t left = static_cast<int32_t>(std::trunc(minX)), top = static_cast<int32_t>(std::trunc(minY));
    // The + 1 makes these edges exclusive. A 2 x 1 source turned by 128 about pivot 0 at x = 3 has
    // corners at 3 and 2, so left is 2, right is 4, and columns 2 and 3 are drawn.
    const int32_t right = static_cast<int32_t>(std::trunc(maxX + 1)),
                  bottom = static_cast<int32_t>(std::trunc(maxY + 1));
    const TRect clip = dst.GetClipRect();
    if (!RectsOverlap({left, top, right, bottom}, clip)) return;
    // Source position of the box's top left corner, summed in 64 bits and then cut to 32, which is
    // where far pivots wrap. In the half turn above, left - x is -1 and dux is -65536, so U is
    // 65536 and the first pixel reads source column 1.
    const uint32_t U = static_cast<uint32_t>(int64_t{a.pivotX} * 65536 + int64_t{left - a.x} * dux +
                                             int64_t{top - a.y} * duy);
    const uint32_t V = static_cast<uint32_t>(int64_t{a.pivotY} * 65536 + int64_t{left - a.x} * dvx +
                                             int64_t{top - a.y} * dvy);
    const rows_ref::Masks k = MasksOf(dst);
    const uint32_t key = static_cast<uint32_t>(src.ColorKey);
    // Matters for masked pixels only. Mirrored and 24-bit draws follow the per-pixel rule even
    // with mmx on.
    const bool rowLoops = mmx && !a.flipH && !a.flipV && bits != 24;
    // The loops run over the clipped part, but positions count from left and top, so a clip hides
    // pixels without shifting the samples.
    for (int32_t row = std::max(top, clip.Top); row < std::min(bottom, clip.Bottom); ++row)
        for (int32_t col = std::max(left, clip.Left); col < std::min(right, clip.Right); ++col) {
            // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined
            // behaviour.
            const int32_t u =
                static_cast<int32_t>(U + static_cast<uint32_t>(col - left) * static_cast<uint32_t>(dux) +
                                     static_cast<uint32_t>(row - top) * static_cast<uint32_t>(duy));
            const int32_t v =
                static_cast<int32_t>(V + static_cast<uint32_t>(col - left) * static_cast<uint32_t>(dvx) +
                                     static_cast<uint32_t>(row - top) * static_cast<uint32_t>(dvy));
            // Needed besides the rect test below: with sr.Left at -4, a column of -1 would pass
            // that one.
            if (u < 0 || v < 0) continue;
            int32_t sc = u >> 16, rr = v >> 16;
            // Mirrors by counting back from the right edge: with Right at 3, column 0 reads column
            // 2. The mask is read at the mirrored position too, so it turns over with the source.
            if (a.flipH) sc = sr.Right - sc - 1;
            if (a.flipV) rr = sr.Bottom - rr - 1;
            if (sc < sr.Left || sc >= sr.Right || rr < sr.Top || rr >= sr.Bottom) continue;
            const uint32_t sv = src.GetPixel(sc, rr), d = dst.GetPixel(col, row);
            uint32_t out;
            if (!mask) {
                if (a.useKey && sv == key) continue;
                // 255 has to be a plain copy, since a blend at that weight turns 255 into 254.
                // Opacity 256 adds with factor 0, and values above 511 count as 511.
                out = a.opacity == 255  ? sv
                      : a.opacity < 255 ? RefBlend(bits, d, sv, a.opacity, k)
                                        : RefAdd(bits, d, sv, std::min(a.opacity - 256, 255), k);
            } else {
                const uint32_t m = mask->GetPixel(sc, rr);
                // Leaving the pixel alone differs from blending at weight 0, which would lower a
                // destination of 9 to (9 x 255) >> 8 = 8.
                if (m == 0) continue;
                const bool add = a.opacity >= 256;
                const uint32_t al = add ? std::min(a.opacity - 256, 255) : a.opacity;
                // The per-pixel weight: m at a = 255, else (m x a) >> 8.
                const uint32_t rule = al == 255 ? m : (m * al) >> 8;
                // Example at opacity 356, so al = 100: mask 255 weighs 100 here but (255 x 100) >>
                // 8 = 99 by the rule, while mask 128 weighs 50 either way.
                if (rowLoops && bits == 32) {
                    if (a.opacity == 255) {
                        out = m == 255 ? sv : RefBlend(bits, d, sv, m, k);
                    } else {
                        // Mask 255 weighs by a itself, other values by the per-pixel rule.
                        const uint32_t wt = m == 255 ? al : rule;
                        out = add ? RefAdd(bits, d, sv, wt, k) : RefBlend(bits, d, sv, wt, k);
                    }
                } else if (rowLoops && a.opacity == 255) {
                    // The 15- and 16-bit row loops leave the rule at opacity 255 only, by copying
                    // where the mask is 255.
                    out = m == 255 ? sv : RefBlend(bits, d, sv, m, k);
                } else {
                    out = add ? RefAdd(bits, d, sv, rule, k) : RefBlend(bits, d, sv, rule, k);
                }
            }
            dst.SetPixel(col, row, out);
        }
}

// How a stretched or zoomed-tile sample meets the destination.
enum class RefKind { Alpha, Add, Mask, AddMask };

// weight: opacity (Alpha, Mask) or factor (Add, AddMask).
inline bool RefScaledPixel(RefKind kind, int bits, bool rowLoops, uint32_t d, uint32_t s, uint32_t m,
                           bool useKey, uint32_t key, uint32_t weight, const rows_ref::Masks& k,
                           uint32_t& out) {
    // The per-pixel path blends by channels at every depth, 32 bits included, unlike RefRotate. A
    // false result means the destination stays as it is and out is not set.
    if (!rowLoops) {
        switch (kind) {
            case RefKind::Alpha:
                if (useKey && s == key) return false;
                out = weight >= 255 ? s : rows_ref::BlendChannels(d, s, weight, k);
                return true;
            case RefKind::Add:
                if (useKey && s == key) return false;
                out = rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, weight, k), k);
                return true;
            case RefKind::Mask:
                if (m == 0) return false;
                // Full mask at full weight gives (255 x 255) >> 8 = 254, so this path blends where
                // the row loops copy.
                out = rows_ref::BlendChannels(d, s, (m * weight) >> 8, k);
                return true;
            case RefKind::AddMask:
                if (m == 0) return false;
                out = rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, (m * weight) >> 8, k), k);
                return true;
        }
    }
    switch (kind) {
        case RefKind::Alpha:
            if (useKey && s == key) return false;
            if (weight >= 255) {
                out = s;
                return true;
            }
            // Equal pixels are skipped, as the blend would change them: 200 over 200 at weight 128
            // gives (200 x 127 + 200 x 128) >> 8 = 199. RefRotate has no such skip.
            if (s == d) return false;
            out = RefBlend(bits, d, s, weight, k);
            return true;
        case RefKind::Add:
            if (useKey && s == key) return false;
            out = RefAdd(bits, d, s, weight, k);
            return true;
        case RefKind::Mask: {
            if (m == 0) return false;
            if (weight >= 255) {
                out = m == 255 ? s : RefBlend(bits, d, s, m, k);
                return true;
            }
            // Placed after the full-weight case, so equal pixels are skipped at lower weights
            // only, and at 32 bits they are blended.
            if (bits != 32 && s == d) return false;
            const uint32_t w = bits == 32 && m == 255 ? weight : (m * weight) >> 8;
            out = RefBlend(bits, d, s, w, k);
            return true;
        }
        case RefKind::AddMask: {
            if (m == 0) return false;
            const uint32_t w = bits == 32 && m == 255 ? weight : (m * weight) >> 8;
            // Small masks reach this: mask 1 at factor 255 gives 255 >> 8 = 0.
            if (bits == 32 && w == 0) return false;
            out = RefAdd(bits, d, s, w, k);
            return true;
        }
    }
    // Reached only by a value outside the enum, as each case above returns.
    return false;
}

inline void RefStretch(TDIBX& dst, TRect destRect, TDIBX& src, TRect sourceRect, TDIBX* mask, RefKind kind,
                       bool useKey, bool flipH, bool flipV, int32_t weight, bool mmx) {
    if (weight <= 0) return;
    const int bits = dst.GetBitCount();
    double rx, ry, fx, fy;
    TRect d = destRect, s = sourceRect;
    // d and s are copies that the clipping may cut; the steps and start fractions below belong to
    // the cut rects, so nothing may be computed before this call.
    if (!dst.ClipStretchBlit(d, s, flipH, flipV, rx, ry, fx, fy)) return;
    const int32_t dx = static_cast<int32_t>(std::trunc(65536 * rx)),
                  dy = static_cast<int32_t>(std::trunc(65536 * ry));
    const int32_t Fx = static_cast<int32_t>(std::trunc(65536 * fx)),
                  Fy = static_cast<int32_t>(std::trunc(65536 * fy));
    // Mirrored, the start is the last 1/65536 before the right edge. With s.Right = 3, Fx = 0 and
    // a step of -65536, X0 is 196607 and the columns read are 2, 1, 0; without the - 1 the first
    // would be 3.
    const int32_t X0 = flipH ? s.Right * 65536 - 1 - Fx : s.Left * 65536 + Fx;
    const int32_t Y0 = flipV ? s.Bottom * 65536 - 1 - Fy : s.Top * 65536 + Fy;
    const bool rowLoops = mmx && (bits == 15 || bits == 16 || bits == 32);
    const rows_ref::Masks k = MasksOf(dst);
    for (int32_t j = 0; j < d.Height(); ++j) {
        // Division rounds toward zero, so a position of -1 reads row 0, where a shift would give
        // -1. The test after it uses the uncut source rect.
        const int32_t r = (Y0 + j * dy) / 65536;
        if (r < sourceRect.Top || r >= sourceRect.Bottom) continue;
        for (int32_t i = 0; i < d.Width(); ++i) {
            const int32_t c = (X0 + i * dx) / 65536;
            uint32_t out;
            // Without a mask, 255 is passed as a filler that the unmasked kinds ignore. Weights
            // above 255 count as 255; adding is chosen by kind here, not by the opacity range.
            if (RefScaledPixel(kind, bits, rowLoops, dst.GetPixel(d.Left + i, d.Top + j), src.GetPixel(c, r),
                               mask ? mask->GetPixel(c, r) : 255, useKey, static_cast<uint32_t>(src.ColorKey),
                               std::min(weight, 255), k, out))
                dst.SetPixel(d.Left + i, d.Top + j, out);
        }
    }
}

// The draw under test that RefStretch stands for: the stretched draw of the kind.
inline void StretchOfKind(TDIBX& dst, TRect destRect, TDIBX& src, TRect sourceRect, TDIBX* mask, RefKind kind,
                          bool useKey, bool flipH, bool flipV, int32_t weight) {
    // The masked kinds dereference mask, so it must not be null for them. They drop useKey, just
    // as RefScaledPixel ignores it for them.
    switch (kind) {
        case RefKind::Alpha:
            dst.StretchDrawAlpha(destRect, src, sourceRect, useKey, flipH, flipV, weight);
            break;
        case RefKind::Add:
            dst.StretchDrawAdd(destRect, src, sourceRect, useKey, flipH, flipV, weight);
            break;
        case RefKind::Mask:
            dst.StretchDrawMask(destRect, src, sourceRect, flipH, flipV, *mask, weight);
            break;
        case RefKind::AddMask:
            dst.StretchDrawAddMask(destRect, src, sourceRect, flipH, flipV, *mask, weight);
            break;
    }
}

// The zoomed tile fill, each pixel's position computed from the start by repeated steps.
inline void RefZoomTile(TDIBX& dst, TRect destRect, int32_t zoomX, int32_t zoomY, TDIBX& src, int32_t offsetX,
                        int32_t offsetY, bool useKey, bool flipH, bool flipV, TDIBX* mask, int32_t opacity,
                        bool mmx) {
    if (opacity <= 0) return;
    RefKind kind = mask ? RefKind::Mask : RefKind::Alpha;
    int32_t weight = std::min(opacity, 255);
    // Opacity 400 adds with factor 144. Opacity 256 would add nothing and returns before any pixel
    // is visited.
    if (opacity > 255) {
        kind = mask ? RefKind::AddMask : RefKind::Add;
        weight = std::min(opacity - 256, 255);
        if (weight == 0) return;
    }
    const int32_t w = src.GetWidth(), h = src.GetHeight();
    TRect d = destRect;
    if (!dst.ClipTileRect(d, offsetX, offsetY)) return;
    // Turns an offset in zoomed pixels into a source position within one tile. With size 4 and
    // zoom 512 a tile is 8 wide: offset 10 gives 0.25 x 4 = 1, and offset -2 gives -1, lifted to
    // 3. Offset -8 gives 0, lifted to 4, which the last test brings back to 0.
    auto start = [](int32_t off, int32_t size, int32_t zoom, bool flip) {
        const double tw = size * zoom / 256.0;
        double v = std::fmod(off / tw, 1.0) * size;
        if (off < 0) v += size;
        if (flip) v = size - v;
        if (v >= size) v -= size;
        return static_cast<int32_t>(std::nearbyint(v * 65536));
    };
    // One correction per step is enough because the step is at most one tile. With size 4 and a
    // step of 1.5 the columns run 0, 1, 3, 0, 2, 3. Sizes up to 16384 keep p + step within 32
    // bits.
    auto positions = [](int32_t n, int32_t p, int32_t step, int32_t size) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i) {
            out.push_back(p >> 16);
            p += step;
            if (step >= 0 && p >= size * 65536) p -= size * 65536;
            if (step < 0 && p < 0) p += size * 65536;
        }
        return out;
    };
    // The cap at one tile is what positions relies on, so the sign is applied after it. Zooms must
    // be above 0. At zoom 128 the step is two columns, but a source one column wide is held to
    // one.
    const int32_t sx = std::min(static_cast<int32_t>(65536.0 * 256 / zoomX), w * 65536) * (flipH ? -1 : 1);
    const int32_t sy = std::min(static_cast<int32_t>(65536.0 * 256 / zoomY), h * 65536) * (flipV ? -1 : 1);
    const std::vector<int32_t> cols = positions(d.Width(), start(offsetX, w, zoomX, flipH), sx, w);
    const std::vector<int32_t> rows = positions(d.Height(), start(offsetY, h, zoomY, flipV), sy, h);
    const int bits = dst.GetBitCount();
    const bool rowLoops = mmx && (bits == 15 || bits == 16 || bits == 32);
    const rows_ref::Masks k = MasksOf(dst);
    for (int32_t j = 0; j < d.Height(); ++j)
        for (int32_t i = 0; i < d.Width(); ++i) {
            const int32_t c = cols[i], r = rows[j];
            uint32_t out;
            if (RefScaledPixel(kind, bits, rowLoops, dst.GetPixel(d.Left + i, d.Top + j), src.GetPixel(c, r),
                               mask ? mask->GetPixel(c, r) : 255, useKey, static_cast<uint32_t>(src.ColorKey),
                               weight, k, out))
                dst.SetPixel(d.Left + i, d.Top + j, out);
        }
}

// Random pixels from a small set, so that equal source and destination pixels and key pixels occur.
class PixelDice {
public:
    // The generator is shared by reference, so each draw from the dice advances the caller's
    // sequence, and the order of calls decides which case a seed produces.
    PixelDice(std::mt19937& rng, int bits) : rng_(rng) {
        const uint32_t range = bits == 15 ? 0x7FFF : bits == 16 ? 0xFFFF : bits == 24 ? 0xFFFFFF : 0xFFFFFFFF;
        for (uint32_t& v : values_)
            v = rng_() & range;
    }
    uint32_t Pixel() { return values_[rng_() % 6]; }
    // 0 and 255 come up often, about a quarter each and a little more from the last branch,
    // because the rules give these two values branches of their own.
    uint32_t MaskValue() {
        const uint32_t r = rng_() % 4;
        return r == 0 ? 0 : r == 1 ? 255 : rng_() % 256;
    }
    void Fill(TDIBX& s) {
        for (int32_t y = 0; y < s.GetHeight(); ++y)
            for (int32_t x = 0; x < s.GetWidth(); ++x)
                s.SetPixel(x, y, s.GetBitCount() == 8 ? MaskValue() : Pixel());
    }
    // One of the six values in use, so about a sixth of the filled pixels equal the key.
    uint32_t Key() { return values_[0]; }

private:
    std::mt19937& rng_;
    uint32_t values_[6];
};

// The surfaces of one random case: a source carrying the dice's key, a mask of its size, and two equal
// destinations, one for the draw and one for the rules.
struct RandomCase {
    // The test unpacks these by position, so the order src, mask, a, b must stay.
    std::unique_ptr<TDIBX> src, mask, a, b;
};

inline std::unique_ptr<TDIBX> NewSurface(int bits, int32_t w, int32_t h) {
    auto s = std::make_unique<TDIBX>();
    s->SetSize(w, h, bits);
    return s;
}

inline RandomCase MakeRandomCase(PixelDice& dice, int bits, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
    RandomCase c{NewSurface(bits, sw, sh), NewSurface(8, sw, sh), NewSurface(bits, dw, dh),
                 NewSurface(bits, dw, dh)};
    dice.Fill(*c.src);
    // The key is set in every case; a test that wants none must overwrite ColorKey afterwards.
    c.src->ColorKey = static_cast<int32_t>(dice.Key());
    dice.Fill(*c.mask);
    dice.Fill(*c.a);
    // Copied rather than filled again, since a second Fill would roll different pixels.
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            c.b->SetPixel(x, y, c.a->GetPixel(x, y));
    return c;
}

}  // namespace kavo::test
