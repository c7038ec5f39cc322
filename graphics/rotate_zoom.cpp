// The rotated and zoomed draws of TCustomDIBX: an inverse mapping that walks every destination pixel of the
// transformed bounding rectangle back into the source in 16.16 fixed point. The walk's positions are
// 32-bit numbers that wrap; a row whose positions do not wrap is cut to its drawn span in one step, the
// rare row that does wrap is tested pixel by pixel, with the same result.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "graphics/custom_dibx.h"
#include "graphics/pixel_rows.h"
#include "graphics/scaled_blit.h"
#include "graphics/surface_lock.h"

namespace kavo {

namespace {

int32_t TruncToInt32(double v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The i in [0, n) with lo <= a + i × step < hi, as [first, last).
void LinearSpan(int64_t a, int64_t step, int64_t lo, int64_t hi, int& first, int& last) {
    int64_t f = 0, l = 0;
    if (lo >= hi) {
        // nothing
    } else if (step == 0) {
        if (lo <= a && a < hi) l = last;
    } else if (step > 0) {
        f = -FloorDiv(a - lo, step);  // ceil((lo - a) / step)
        l = FloorDiv(hi - 1 - a, step) + 1;
    } else {
        f = -FloorDiv(hi - 1 - a, -step);  // ceil((a - hi + 1) / -step)
        l = FloorDiv(a - lo, -step) + 1;
    }
    first = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(f, first), 0, last));
    last = static_cast<int>(std::clamp<int64_t>(l, first, last));
}

// How the combined value of one sample is made.
enum class Combine : uint8_t {
    RowCopy,    // m = 255 copies, other non-zero values blend with m
    RowBlend,   // m = 255 weighs a, others (m × a) >> 8
    RowAdd,     // the same weights, additive
    RuleBlend,  // weight m at a = 255, else (m × a) >> 8
    RuleAdd,
    Copy,  // plain form: every sample drawn is copied
};

struct RotateJob {
    TCustomDIBX* mask = nullptr;
    bool useKey = false;
    uint32_t key = 0;
    bool flipH = false, flipV = false;
    // Sampled columns before mirroring lie in [cLo, cHi), rows in [rLo, rHi); mirrored c becomes cFlip - c.
    int64_t cLo = 0, cHi = 0, rLo = 0, rHi = 0;
    int32_t cFlip = 0, rFlip = 0;
    int32_t dux = 0, dvx = 0;
    Combine combine = Combine::Copy;
    uint32_t a = 255;
};

template <int Bpp>
inline uint32_t LoadPixel(const uint8_t* row, int32_t c) {
    if constexpr (Bpp == 2) return Pixels16(row)[c];
    if constexpr (Bpp == 3) return Load24(row + 3 * static_cast<ptrdiff_t>(c));
    return Pixels32(row)[c];
}

template <int Bpp>
inline void StorePixel(uint8_t* row, int32_t c, uint32_t v) {
    if constexpr (Bpp == 2) Pixels16(row)[c] = static_cast<uint16_t>(v);
    if constexpr (Bpp == 3) Store24(row + 3 * static_cast<ptrdiff_t>(c), v);
    if constexpr (Bpp == 4) Pixels32(row)[c] = v;
}

// Samples one destination row of n pixels from positions (u, v): s[i] and m[i] for i in [first, last);
// m[i] = 0 marks a pixel that is left alone.
template <int Bpp>
void SampleRow(const RotateJob& job, const TSurfaceLock& src, const std::optional<TSurfaceLock>& msk,
               uint32_t u, uint32_t v, int n, uint32_t* s, uint8_t* m, int& first, int& last) {
    const int64_t ua = static_cast<int32_t>(u), va = static_cast<int32_t>(v);
    const int64_t uz = ua + int64_t{n - 1} * job.dux, vz = va + int64_t{n - 1} * job.dvx;
    auto fits = [](int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; };
    auto sample = [&](int i, uint32_t uu, uint32_t vv) {
        int32_t c = static_cast<int32_t>(uu >> 16), r = static_cast<int32_t>(vv >> 16);
        if (job.flipH) c = job.cFlip - c;
        if (job.flipV) r = job.rFlip - r;
        const uint32_t px = LoadPixel<Bpp>(src.Row(r), c);
        s[i] = px;
        if (msk)
            m[i] = msk->Row(r)[c];
        else
            m[i] = job.useKey && px == job.key ? 0 : 255;
    };
    if (fits(uz) && fits(vz)) {
        // No position of the row wraps: the drawn pixels are one span, found from the bounds directly.
        first = 0;
        last = n;
        LinearSpan(ua, job.dux, std::max<int64_t>(job.cLo, 0) * 65536, std::max<int64_t>(job.cHi, 0) * 65536,
                   first, last);
        LinearSpan(va, job.dvx, std::max<int64_t>(job.rLo, 0) * 65536, std::max<int64_t>(job.rHi, 0) * 65536,
                   first, last);
        uint32_t uu = u + static_cast<uint32_t>(first) * static_cast<uint32_t>(job.dux);
        uint32_t vv = v + static_cast<uint32_t>(first) * static_cast<uint32_t>(job.dvx);
        for (int i = first; i < last; ++i) {
            sample(i, uu, vv);
            uu += static_cast<uint32_t>(job.dux);
            vv += static_cast<uint32_t>(job.dvx);
        }
        return;
    }
    first = 0;
    last = n;
    for (int i = 0; i < n; ++i) {
        const int32_t su = static_cast<int32_t>(u), sv = static_cast<int32_t>(v);
        if (su >= 0 && sv >= 0 && (su >> 16) >= job.cLo && (su >> 16) < job.cHi && (sv >> 16) >= job.rLo &&
            (sv >> 16) < job.rHi)
            sample(i, u, v);
        else
            m[i] = 0;
        u += static_cast<uint32_t>(job.dux);
        v += static_cast<uint32_t>(job.dvx);
    }
}

// Blend and add of one pixel at a depth: all four bytes at 32 bits, the masked channels otherwise.
template <int Bpp>
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t w, const rows_ref::Masks& k) {
    if constexpr (Bpp == 4) return rows_ref::BlendBytes(d, s, w);
    return rows_ref::BlendChannels(d, s, w, k);
}
template <int Bpp>
inline uint32_t AddPixel(uint32_t d, uint32_t s, uint32_t w, const rows_ref::Masks& k) {
    if constexpr (Bpp == 4) return rows_ref::AddBytes(d, s, w);
    return rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, w, k), k);
}

template <int Bpp>
void CombineRow(const RotateJob& job, uint8_t* d, const uint32_t* s, const uint8_t* m, int n,
                const rows_ref::Masks& k) {
    const uint32_t a = job.a;
    if constexpr (Bpp == 4) {
        Pixel32* dp = Pixels32(d);
        const Pixel32* sp = reinterpret_cast<const Pixel32*>(s);
        switch (job.combine) {
            case Combine::RowCopy:
            case Combine::Copy:
                return rows::MaskCopy32(dp, sp, m, n);
            case Combine::RowBlend:
                return rows::MaskBlend32(dp, sp, m, n, a);
            case Combine::RowAdd:
                return rows::AddMask32(dp, sp, m, n, a);
            default:
                break;
        }
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t mi = m[i];
        if (mi == 0) continue;
        const uint32_t dv = LoadPixel<Bpp>(d, i);
        uint32_t out;
        switch (job.combine) {
            case Combine::Copy:
            default:
                out = s[i];
                break;
            case Combine::RowCopy:
                out = mi == 255 ? s[i] : BlendPixel<Bpp>(dv, s[i], mi, k);
                break;
            case Combine::RowBlend:
                out = BlendPixel<Bpp>(dv, s[i], mi == 255 ? a : (mi * a) >> 8, k);
                break;
            case Combine::RowAdd:
                out = AddPixel<Bpp>(dv, s[i], mi == 255 ? a : (mi * a) >> 8, k);
                break;
            case Combine::RuleBlend:
                out = BlendPixel<Bpp>(dv, s[i], a == 255 ? mi : (mi * a) >> 8, k);
                break;
            case Combine::RuleAdd:
                out = AddPixel<Bpp>(dv, s[i], a == 255 ? mi : (mi * a) >> 8, k);
                break;
        }
        StorePixel<Bpp>(d, i, out);
    }
}

struct WalkStart {
    int32_t rowLo, rowHi, colLo, colHi;
    uint32_t u, v;  // at (colLo, rowLo)
    int32_t duy, dvy;
};

template <int Bpp>
void WalkRotated(TCustomDIBX& dest, TCustomDIBX& source, const RotateJob& job, const WalkStart& w) {
    TSurfaceLock dl(dest, 0, 0);
    if (!dl) return;
    TSurfaceLock sl(source, 0, 0);
    if (!sl) return;
    std::optional<TSurfaceLock> ml;
    if (job.mask) {
        ml.emplace(*job.mask, 0, 0);
        if (!*ml) return;
    }
    const rows_ref::Masks k{dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()};
    const int n = w.colHi - w.colLo;
    std::vector<uint32_t> s(static_cast<size_t>(n));
    std::vector<uint8_t> m(static_cast<size_t>(n));
    uint32_t u = w.u, v = w.v;
    for (int32_t y = w.rowLo; y < w.rowHi; ++y) {
        int first, last;
        SampleRow<Bpp>(job, sl, ml, u, v, n, s.data(), m.data(), first, last);
        if (first < last)
            CombineRow<Bpp>(job, dl.Row(y) + static_cast<ptrdiff_t>(w.colLo + first) * Bpp, s.data() + first,
                            m.data() + first, last - first, k);
        u += static_cast<uint32_t>(w.duy);
        v += static_cast<uint32_t>(w.dvy);
    }
}

void RotateZoom(TCustomDIBX& dest, int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                const TRect& sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool useKey,
                bool flipH, bool flipV, TCustomDIBX* mask, int32_t opacity) {
    if (opacity <= 0 || zoomX <= 0 || zoomY <= 0) return;
    const int32_t bits = dest.GetBitCount();
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return;
    if (!SameStorage(dest, source) || (mask && !IsByteMask(*mask))) return;

    const double sx = zoomX / 256.0, sy = zoomY / 256.0;
    const double theta = 2.0 * angle * std::numbers::pi / 256.0;
    const double cs = std::cos(theta), sn = std::sin(theta);
    const int32_t dux = TruncToInt32(65536.0 * cs / sx), dvx = TruncToInt32(-65536.0 * sn / sy);
    const int32_t duy = TruncToInt32(65536.0 * sn / sx), dvy = TruncToInt32(65536.0 * cs / sy);

    // The bounding rectangle, the source measured from 0.
    const double w = (static_cast<double>(sourceRect.Right) - sourceRect.Left) * sx;
    const double h = (static_cast<double>(sourceRect.Bottom) - sourceRect.Top) * sy;
    const double px = pivotX * sx, py = pivotY * sy;
    const double us[4] = {-px, w - px - 1, -px, w - px - 1};
    const double vs[4] = {-py, -py, h - py - 1, h - py - 1};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double mx = x + us[i] * cs - vs[i] * sn, my = y + us[i] * sn + vs[i] * cs;
        minX = i == 0 ? mx : std::min(minX, mx);
        maxX = i == 0 ? mx : std::max(maxX, mx);
        minY = i == 0 ? my : std::min(minY, my);
        maxY = i == 0 ? my : std::max(maxY, my);
    }
    const TRect bounds{TruncToInt32(minX), TruncToInt32(minY), TruncToInt32(maxX + 1),
                       TruncToInt32(maxY + 1)};
    const TRect clip = ClipRectToRect(dest.GetClipRect(), dest.GetBoundsRect());
    if (RectIsEmpty(clip) || !RectsOverlap(bounds, clip)) return;
    const TRect readable = ReadableRect(sourceRect, source, mask);
    if (RectIsEmpty(readable)) return;

    RotateJob job;
    job.mask = mask;
    job.useKey = useKey && !mask;
    job.key = static_cast<uint32_t>(source.ColorKey);
    job.flipH = flipH;
    job.flipV = flipV;
    // A mirrored sample c' = Right - c - 1 lies in [a, b) exactly when c lies in [Right - b, Right - a).
    job.cFlip = static_cast<int32_t>(static_cast<uint32_t>(sourceRect.Right) - 1u);
    job.rFlip = static_cast<int32_t>(static_cast<uint32_t>(sourceRect.Bottom) - 1u);
    job.cLo = flipH ? int64_t{sourceRect.Right} - readable.Right : readable.Left;
    job.cHi = flipH ? int64_t{sourceRect.Right} - readable.Left : readable.Right;
    job.rLo = flipV ? int64_t{sourceRect.Bottom} - readable.Bottom : readable.Top;
    job.rHi = flipV ? int64_t{sourceRect.Bottom} - readable.Top : readable.Bottom;
    job.dux = dux;
    job.dvx = dvx;
    const bool additive = opacity >= 256;
    job.a = additive ? static_cast<uint32_t>(std::min(opacity - 256, 255))
                     : static_cast<uint32_t>(std::min(opacity, 255));
    const bool rows = UseMMX && !flipH && !flipV && bits != 24;
    // Adding at full strength every mask value weighs itself, as the per-pixel rule has it; the row
    // loop's (m x 255) >> 8 would leave the picture a step too dark.
    const bool fullAdd = additive && job.a == 255;
    if (!mask) {
        // The plain form gives the same results on the row loops and on the per-pixel rule.
        job.combine = opacity == 255 ? Combine::RowCopy : additive ? Combine::RowAdd : Combine::RowBlend;
        if (bits != 32 && opacity == 255) job.combine = Combine::Copy;
    } else if (rows && (bits == 32 || job.a == 255) && !(bits != 32 && additive) && !fullAdd) {
        job.combine = !additive && job.a == 255 ? Combine::RowCopy
                      : additive                ? Combine::RowAdd
                                                : Combine::RowBlend;
    } else {
        job.combine = additive ? Combine::RuleAdd : Combine::RuleBlend;
    }

    WalkStart ws;
    ws.rowLo = std::max(bounds.Top, clip.Top);
    ws.rowHi = std::min(bounds.Bottom, clip.Bottom);
    ws.colLo = std::max(bounds.Left, clip.Left);
    ws.colHi = std::min(bounds.Right, clip.Right);
    ws.duy = duy;
    ws.dvy = dvy;
    auto wrap = [](int64_t v) { return static_cast<uint32_t>(v); };
    const uint32_t u0 = wrap(int64_t{pivotX} * 65536) + wrap(int64_t{bounds.Left} - x) * wrap(dux) +
                        wrap(int64_t{bounds.Top} - y) * wrap(duy);
    const uint32_t v0 = wrap(int64_t{pivotY} * 65536) + wrap(int64_t{bounds.Left} - x) * wrap(dvx) +
                        wrap(int64_t{bounds.Top} - y) * wrap(dvy);
    const uint32_t skipX = wrap(int64_t{ws.colLo} - bounds.Left),
                   skipY = wrap(int64_t{ws.rowLo} - bounds.Top);
    ws.u = u0 + skipX * wrap(dux) + skipY * wrap(duy);
    ws.v = v0 + skipX * wrap(dvx) + skipY * wrap(dvy);

    switch (bits) {
        case 15:
        case 16:
            return WalkRotated<2>(dest, source, job, ws);
        case 24:
            return WalkRotated<3>(dest, source, job, ws);
        default:
            return WalkRotated<4>(dest, source, job, ws);
    }
}

}  // namespace

void TCustomDIBX::DrawRotateZoom(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                 TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool useKey,
                                 bool flipH, bool flipV, int32_t opacity) {
    RotateZoom(*this, x, y, zoomX, zoomY, source, sourceRect, pivotX, pivotY, angle, useKey, flipH, flipV,
               nullptr, opacity);
}

void TCustomDIBX::DrawRotateZoomMask(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                     TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle,
                                     bool flipH, bool flipV, TCustomDIBX& mask, int32_t opacity) {
    RotateZoom(*this, x, y, zoomX, zoomY, source, sourceRect, pivotX, pivotY, angle, false, flipH, flipV,
               &mask, opacity);
}

}  // namespace kavo
