#pragma once
// Blit clipping in 64-bit coordinates, so that positions near the ends of the int32 range (script values
// reach them) cannot overflow while a rectangle is built or cut.
#include <algorithm>
#include <cstdint>

#include "graphics/geometry.h"

namespace kavo {

struct Rect64 {
    int64_t L = 0, T = 0, R = 0, B = 0;

    static Rect64 From(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
    bool FitsInt32() const {
        auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
        return fits(L) && fits(T) && fits(R) && fits(B);
    }
    TRect ToRect() const {
        return {static_cast<int32_t>(L), static_cast<int32_t>(T), static_cast<int32_t>(R),
                static_cast<int32_t>(B)};
    }
    TRect Clamped() const {
        auto c = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        return {c(L), c(T), c(R), c(B)};
    }
};

// The destination is cut to the clip rect C; the source loses the same amounts, from its far end on
// a flipped axis. On true, source and destination have the same size.
inline bool ClipBlit64(Rect64& d, Rect64& s, const TRect& c, bool flipH, bool flipV) {
    if (RectIsEmpty(c)) return false;
    if (d.L < c.Left) {
        int64_t cut = c.Left - d.L;
        if (flipH)
            s.R -= cut;
        else
            s.L += cut;
        d.L = c.Left;
    }
    if (d.T < c.Top) {
        int64_t cut = c.Top - d.T;
        if (flipV)
            s.B -= cut;
        else
            s.T += cut;
        d.T = c.Top;
    }
    if (d.L + (s.R - s.L) > c.Right) {
        int64_t keep = c.Right - d.L;
        if (flipH)
            s.L = s.R - keep;
        else
            s.R = s.L + keep;
        d.R = c.Right;
    }
    if (d.T + (s.B - s.T) > c.Bottom) {
        int64_t keep = c.Bottom - d.T;
        if (flipV)
            s.T = s.B - keep;
        else
            s.B = s.T + keep;
        d.B = c.Bottom;
    }
    return d.L < d.R && d.T < d.B;
}

// Cuts a clipped blit further so that its source lies inside (0, 0, width, height), keeping every
// remaining pixel where it was.
inline bool ClipBlitSource(Rect64& d, Rect64& s, int64_t width, int64_t height, bool flipH, bool flipV) {
    auto axis = [](int64_t& dLo, int64_t& dHi, int64_t& sLo, int64_t& sHi, int64_t size, bool flip) {
        const int64_t lowCut = std::max<int64_t>(0, -sLo), highCut = std::max<int64_t>(0, sHi - size);
        sLo += lowCut;
        sHi -= highCut;
        if (flip) {
            dLo += highCut;
            dHi -= lowCut;
        } else {
            dLo += lowCut;
            dHi -= highCut;
        }
    };
    axis(d.L, d.R, s.L, s.R, width, flipH);
    axis(d.T, d.B, s.T, s.B, height, flipV);
    return d.L < d.R && d.T < d.B && s.L < s.R && s.T < s.B;
}

}  // namespace kavo
