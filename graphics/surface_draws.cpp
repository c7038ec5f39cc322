// The straight draws of TCustomDIBX: copy, masked, blended, additive, and the one-colour mask draw.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_rows.h"
#include "graphics/pixel_rows_ref.h"
#include "graphics/surface_lock.h"

namespace kavo {

namespace {

// A blit after clipping: destination and source rects of one size, inside their surfaces.
struct BlitArea {
    TRect d;
    TRect s;
    bool flipH = false;
    bool flipV = false;
    int32_t Width() const { return d.Width(); }
    int32_t Height() const { return d.Height(); }
};

bool PrepareBlit(int32_t x, int32_t y, const TRect& sourceRect, const TRect& clip, TCustomDIBX& source,
                 TCustomDIBX* mask, bool flipH, bool flipV, BlitArea& area) {
    Rect64 s = Rect64::From(sourceRect);
    Rect64 d{x, y, x + (s.R - s.L), y + (s.B - s.T)};
    if (!ClipBlit64(d, s, clip, flipH, flipV)) return false;
    if (!ClipBlitSource(d, s, source.GetWidth(), source.GetHeight(), flipH, flipV)) return false;
    if (mask && !ClipBlitSource(d, s, mask->GetWidth(), mask->GetHeight(), flipH, flipV)) return false;
    area = {d.ToRect(), s.ToRect(), flipH, flipV};
    return true;
}

rows_ref::Masks MasksOf(TCustomDIBX& s) {
    return {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()};
}

bool VectorPath(int32_t bits) {
    return UseMMX && (bits == 15 || bits == 16 || bits == 32);
}

uint32_t Clamp255(int32_t v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

void ReverseInto(uint8_t* out, const uint8_t* in, int32_t n, int32_t bpp) {
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(out + i * bpp, in + (n - 1 - i) * bpp, bpp);
}

// Whether two blocks of rows (first row, pitch, rows, bytes a row) share a byte.
bool RowsOverlap(const uint8_t* a, ptrdiff_t aPitch, const uint8_t* b, ptrdiff_t bPitch, int32_t rows,
                 size_t aBytes, size_t bBytes) {
    auto span = [rows](const uint8_t* first, ptrdiff_t pitch, size_t bytes) {
        const auto p = reinterpret_cast<uintptr_t>(first);
        const auto q = reinterpret_cast<uintptr_t>(first + (rows - 1) * pitch);
        return std::pair{std::min(p, q), std::max(p, q) + bytes};
    };
    const auto [aLo, aHi] = span(a, aPitch, aBytes);
    const auto [bLo, bHi] = span(b, bPitch, bBytes);
    return aLo < bHi && bLo < aHi;
}

// The common draw, unmirrored and without a mask, its rows at fixed steps: block(d, dPitch, s, sPitch, n, h)
// gets the first row to visit and the steps to the next, in the order ForBlitRows (below) visits them. A
// small picture's rows are a few vectors each, where the work per row weighs; a block op does it once.
template <typename Block>
bool ForBlitBlock(TCustomDIBX& dest, TCustomDIBX& source, const BlitArea& a, int32_t bpp, Block block) {
    TSurfaceLock dl(dest, a.d.Left, a.d.Top);
    if (!dl) return false;
    TSurfaceLock sl(source, a.s.Left, a.flipV ? a.s.Bottom - 1 : a.s.Top);
    if (!sl) return false;
    const int32_t n = a.Width(), h = a.Height();
    const ptrdiff_t dPitch = dl.Pitch(), sPitch = a.flipV ? -ptrdiff_t{sl.Pitch()} : sl.Pitch();
    const size_t rowBytes = static_cast<size_t>(n) * bpp;
    if (dPitch < 0 && !RowsOverlap(dl.Row(0), dPitch, sl.Row(0), sPitch, h, rowBytes, rowBytes))
        block(dl.Row(h - 1), -dPitch, sl.Row(0) + (h - 1) * sPitch, -sPitch, n, h);
    else
        block(dl.Row(0), dPitch, sl.Row(0), sPitch, n, h);
    return true;
}

// Runs row(dst, src, mask, n) over the locked rows of a blit; source and mask rows come in destination
// order (flips undone). The rows are visited in the order of their addresses, which the memory system
// streams fastest (a bottom-up surface from its last row up: half again as fast as against it), unless
// the source or the mask shares memory with the destination: a draw onto itself goes top to bottom.
// A mirrored row over its own source goes a pixel at a time, each source pixel read as the pixels
// before it left it, unless the row is moved as a whole (wholeRows: the plain copy's memmove).
// False when a surface could not be locked.
template <typename Row>
bool ForBlitRows(TCustomDIBX& dest, TCustomDIBX* source, TCustomDIBX* mask, const BlitArea& a, int32_t bpp,
                 Row row, bool wholeRows = false) {
    if (!a.flipH && source && !mask)
        return ForBlitBlock(dest, *source, a, bpp,
                            [&](uint8_t* d, ptrdiff_t dPitch, const uint8_t* s, ptrdiff_t sPitch, int n, int h) {
                                for (int j = 0; j < h; ++j)
                                    row(d + j * dPitch, s + j * sPitch, static_cast<const uint8_t*>(nullptr), n);
                            });
    TSurfaceLock dl(dest, a.d.Left, a.d.Top);
    if (!dl) return false;
    const int32_t firstRow = a.flipV ? a.s.Bottom - 1 : a.s.Top;
    std::optional<TSurfaceLock> sl, ml;
    if (source) {
        sl.emplace(*source, a.s.Left, firstRow);
        if (!*sl) return false;
    }
    if (mask) {
        ml.emplace(*mask, a.s.Left, firstRow);
        if (!*ml) return false;
    }
    const int32_t n = a.Width();
    std::vector<uint8_t> sRev, mRev;
    if (a.flipH) {
        sRev.resize(static_cast<size_t>(n) * bpp);
        mRev.resize(n);
    }
    const int32_t h = a.Height();
    const size_t rowBytes = static_cast<size_t>(n) * bpp;
    auto overlaps = [&](const std::optional<TSurfaceLock>& l, size_t bytes) {
        return l && RowsOverlap(dl.Row(0), dl.Pitch(), l->Row(0), a.flipV ? -l->Pitch() : l->Pitch(), h,
                                rowBytes, bytes);
    };
    const bool upward = dl.Pitch() < 0 && !overlaps(sl, rowBytes) && !overlaps(ml, static_cast<size_t>(n));
    for (int32_t k = 0; k < h; ++k) {
        const int32_t j = upward ? h - 1 - k : k;
        const ptrdiff_t sj = a.flipV ? -j : j;
        uint8_t* dp = dl.Row(j);
        const uint8_t* sp = sl ? sl->Row(sj) : nullptr;
        const uint8_t* mp = ml ? ml->Row(sj) : nullptr;
        if (a.flipH) {
            if (sp && !wholeRows && RowsOverlap(dp, 0, sp, 0, 1, rowBytes, rowBytes)) {
                alignas(4) uint8_t pixel[4];
                for (int32_t i = 0, from = n - 1; i < n; ++i, --from) {
                    std::memcpy(pixel, sp + static_cast<ptrdiff_t>(from) * bpp, bpp);
                    row(dp + static_cast<ptrdiff_t>(i) * bpp, pixel, mp ? mp + from : nullptr, 1);
                }
                continue;
            }
            if (sp) ReverseInto(sRev.data(), sp, n, bpp), sp = sRev.data();
            if (mp) ReverseInto(mRev.data(), mp, n, 1), mp = mRev.data();
        }
        row(dp, sp, mp, n);
    }
    return true;
}

// The per-pixel path: op(dx, dy, sx, sy, mask value) for every pixel of a blit, in destination order.
// Mask rows are still read directly from the mask's memory.
template <typename Op>
void ForBlitPixels(TCustomDIBX* mask, const BlitArea& a, Op op) {
    std::optional<TSurfaceLock> ml;
    if (mask) {
        ml.emplace(*mask, a.s.Left, a.s.Top);
        if (!*ml) return;
    }
    for (int32_t j = 0; j < a.Height(); ++j) {
        const int32_t sy = a.flipV ? a.s.Bottom - 1 - j : a.s.Top + j;
        const uint8_t* mrow = ml ? ml->Row(sy - a.s.Top) : nullptr;
        for (int32_t i = 0; i < a.Width(); ++i) {
            const int32_t sx = a.flipH ? a.s.Right - 1 - i : a.s.Left + i;
            op(a.d.Left + i, a.d.Top + j, sx, sy, mrow ? mrow[sx - a.s.Left] : 255);
        }
    }
}

// The straight draws take no format conversion: a source of another pixel size draws nothing.
bool SameStorage(TCustomDIBX& a, TCustomDIBX& b) {
    return a.GetNativeBitCount() == b.GetNativeBitCount();
}

bool IsByteMask(TCustomDIBX& mask) {
    return mask.GetBitCount() == 8;
}

}  // namespace

void TCustomDIBX::Draw(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                       bool flipH, bool flipV) {
    const int32_t bits = GetBitCount();
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return;
    BlitArea a;
    if (!SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, nullptr, flipH, flipV, a))
        return;
    const int32_t bpp = GetBytesPerPixel();
    const uint32_t key = static_cast<uint32_t>(source.ColorKey);
    auto copy = [&](uint8_t* d, const uint8_t* s, const uint8_t*, int n) {
        if (!useKey) {
            // The C library's copy. The string move (REP MOVSB) was measured slower on the AMD processor
            // it was meant for, once the work after it is counted: that work touches the rows again.
            std::memmove(d, s, static_cast<size_t>(n) * bpp);
            return;
        }
        switch (bpp) {
            case 1:
                for (int i = 0; i < n; ++i)
                    if (s[i] != (key & 0xFF)) d[i] = s[i];
                break;
            case 2: {
                const Pixel16* in = Pixels16(s);
                Pixel16* out = Pixels16(d);
                for (int i = 0; i < n; ++i)
                    if (in[i] != (key & 0xFFFF)) out[i] = in[i];
                break;
            }
            case 3:
                for (int i = 0; i < n; ++i)
                    if (Load24(s + 3 * i) != key) std::memcpy(d + 3 * i, s + 3 * i, 3);
                break;
            case 4:
                rows::CopyKeyed32(Pixels32(d), Pixels32(s), n, key);
                break;
        }
    };
    // A plain copy moves a row along itself as memmove does, whole, rather than smearing its first pixels
    // over it as a pixel-by-pixel copy would.
    ForBlitRows(*this, &source, nullptr, a, bpp, copy, !useKey);
}

void TCustomDIBX::DrawMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                           bool flipV, TCustomDIBX& mask) {
    BlitArea a;
    if (!IsByteMask(mask) || !SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, &mask, flipH, flipV, a))
        return;
    const int32_t bits = GetBitCount();
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, &source, &mask, a, GetBytesPerPixel(),
                    [&](uint8_t* d, const uint8_t* s, const uint8_t* m, int n) {
                        if (bits == 32)
                            rows::Mask32(Pixels32(d), Pixels32(s), m, n);
                        else
                            rows_ref::Mask16(Pixels16(d), Pixels16(s), m, n, k);
                    });
        return;
    }
    ForBlitPixels(&mask, a, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t m) {
        if (m == 0) return;
        uint32_t s = source.GetPixel(sx, sy);
        SetPixel(dx, dy, m == 255 ? s : rows_ref::BlendChannels(GetPixel(dx, dy), s, m, k));
    });
}

void TCustomDIBX::DrawAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                            bool flipH, bool flipV, int32_t opacity) {
    BlitArea a;
    if (opacity <= 0 || !SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, nullptr, flipH, flipV, a))
        return;
    const uint32_t w = Clamp255(opacity);
    const uint32_t key = static_cast<uint32_t>(source.ColorKey);
    const int32_t bits = GetBitCount();
    // Only the 32-bit vector path reads useKey; the others always leave the key out.
    if (VectorPath(bits) && bits == 32 && !a.flipH) {
        ForBlitBlock(*this, source, a, 4,
                     [&](uint8_t* d, ptrdiff_t dPitch, const uint8_t* s, ptrdiff_t sPitch, int n, int h) {
                         rows::Blend32Rows(d, dPitch, s, sPitch, n, h, w, useKey, key);
                     });
        return;
    }
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, &source, nullptr, a, GetBytesPerPixel(),
                    [&](uint8_t* d, const uint8_t* s, const uint8_t*, int n) {
                        if (bits == 32)
                            rows::Blend32(Pixels32(d), Pixels32(s), n, w, useKey, key);
                        else
                            rows_ref::Blend16(Pixels16(d), Pixels16(s), n, w, key, k);
                    });
        return;
    }
    ForBlitPixels(nullptr, a, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t) {
        uint32_t s = source.GetPixel(sx, sy);
        if (s == key) return;
        uint32_t d = GetPixel(dx, dy);
        if (d != s) SetPixel(dx, dy, rows_ref::BlendChannels(d, s, w, k));
    });
}

void TCustomDIBX::DrawMaskAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                                bool flipH, bool flipV, TCustomDIBX& mask, int32_t opacity) {
    BlitArea a;
    if (opacity <= 0 || !IsByteMask(mask) || !SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, &mask, flipH, flipV, a))
        return;
    const uint32_t op = Clamp255(opacity);
    const int32_t bits = GetBitCount();
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, &source, &mask, a, GetBytesPerPixel(),
                    [&](uint8_t* d, const uint8_t* s, const uint8_t* m, int n) {
                        if (bits == 32)
                            rows::MaskAlpha32(Pixels32(d), Pixels32(s), m, n, op);
                        else
                            rows_ref::MaskAlpha16(Pixels16(d), Pixels16(s), m, n, op, k);
                    });
        return;
    }
    ForBlitPixels(&mask, a, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t m) {
        if (m == 0) return;
        SetPixel(dx, dy,
                 rows_ref::BlendChannels(GetPixel(dx, dy), source.GetPixel(sx, sy), (m * op) >> 8, k));
    });
}

void TCustomDIBX::DrawAdd(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool,
                          bool flipH, bool flipV, int32_t factor) {
    BlitArea a;
    if (factor <= 0 || !SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, nullptr, flipH, flipV, a))
        return;
    const uint32_t f = Clamp255(factor);
    const uint32_t key = static_cast<uint32_t>(source.ColorKey);
    const int32_t bits = GetBitCount();
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, &source, nullptr, a, GetBytesPerPixel(),
                    [&](uint8_t* d, const uint8_t* s, const uint8_t*, int n) {
                        if (bits == 32)
                            rows::Add32(Pixels32(d), Pixels32(s), n, f, key);
                        else
                            rows_ref::Add16(Pixels16(d), Pixels16(s), n, f, key, k);
                    });
        return;
    }
    const bool indexed = GetNativeBitCount() <= 8;
    ForBlitPixels(nullptr, a, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t) {
        uint32_t s = source.GetPixel(sx, sy);
        if (s == key) return;
        uint32_t d = GetPixel(dx, dy);
        SetPixel(dx, dy,
                 indexed ? std::min<uint32_t>(d + s, 255)
                         : rows_ref::AddChannels(d, rows_ref::ScaleChannels(s, f, k), k));
    });
}

void TCustomDIBX::DrawAddMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                              bool flipV, TCustomDIBX& mask, int32_t factor) {
    BlitArea a;
    if (factor <= 0 || !IsByteMask(mask) || !SameStorage(*this, source) ||
        !PrepareBlit(x, y, sourceRect, DrawClipRect(), source, &mask, flipH, flipV, a))
        return;
    const uint32_t f = Clamp255(factor);
    const int32_t bits = GetBitCount();
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, &source, &mask, a, GetBytesPerPixel(),
                    [&](uint8_t* d, const uint8_t* s, const uint8_t* m, int n) {
                        if (bits == 32)
                            rows::AddMask32(Pixels32(d), Pixels32(s), m, n, f);
                        else
                            rows_ref::AddMask16(Pixels16(d), Pixels16(s), m, n, f, k);
                    });
        return;
    }
    ForBlitPixels(&mask, a, [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, uint32_t m) {
        if (m == 0) return;
        uint32_t addend = rows_ref::ScaleChannels(source.GetPixel(sx, sy), (m * f) >> 8, k);
        SetPixel(dx, dy, rows_ref::AddChannels(GetPixel(dx, dy), addend, k));
    });
}

void TCustomDIBX::DrawMaskColor(int32_t x, int32_t y, TCustomDIBX& mask, const TRect& sourceRect, bool flipH,
                                bool flipV, uint32_t colour, int32_t opacity) {
    if (opacity <= 0 || !IsByteMask(mask)) return;
    Rect64 s = Rect64::From(sourceRect);
    Rect64 d{x, y, x + (s.R - s.L), y + (s.B - s.T)};
    if (!ClipBlit64(d, s, DrawClipRect(), flipH, flipV)) return;
    // A source rect reaching outside the mask draws nothing (rather than a part).
    if (s.L < 0 || s.T < 0 || s.R > mask.GetWidth() || s.B > mask.GetHeight()) return;
    const BlitArea a{d.ToRect(), s.ToRect(), flipH, flipV};
    const uint32_t op = Clamp255(opacity);
    const int32_t bits = GetBitCount();
    if (VectorPath(bits) && bits == 32 && !flipH && !flipV) {
        // Labels are drawn this way, a screenful a frame: the whole area in one call, its rows in the
        // order of their addresses (the 8-bit mask is never the 32-bit destination's memory).
        TSurfaceLock dl(*this, a.d.Left, a.d.Top);
        if (!dl) return;
        TSurfaceLock ml(mask, a.s.Left, a.s.Top);
        if (!ml) return;
        const int32_t first = dl.Pitch() < 0 ? a.Height() - 1 : 0;
        const ptrdiff_t step = dl.Pitch() < 0 ? -1 : 1;
        rows::MaskColor32Rows(dl.Row(first), step * dl.Pitch(), ml.Row(first), step * ml.Pitch(), a.Width(),
                              a.Height(), colour, op);
        return;
    }
    // 32-bit vector rows need no channel masks.
    const rows_ref::Masks k = VectorPath(bits) && bits == 32 ? rows_ref::Masks{} : MasksOf(*this);
    if (VectorPath(bits)) {
        ForBlitRows(*this, nullptr, &mask, a, GetBytesPerPixel(),
                    [&](uint8_t* dp, const uint8_t*, const uint8_t* m, int n) {
                        if (bits == 32)
                            rows::MaskColor32(Pixels32(dp), m, n, colour, op);
                        else
                            rows_ref::MaskColor16(Pixels16(dp), m, n, colour, op, k);
                    });
        return;
    }
    ForBlitPixels(&mask, a, [&](int32_t dx, int32_t dy, int32_t, int32_t, uint32_t m) {
        if (m == 0) return;
        SetPixel(dx, dy, rows_ref::BlendChannels(GetPixel(dx, dy), colour, (m * op) >> 8, k));
    });
}

}  // namespace kavo
