#include "graphics/font_pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "graphics/font_pixel_manager.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp(v, kInt32Min, kInt32Max));
}

// Cells, borders and shadows come from scripts: positions are summed in 64 bits and clamped.
TRect Box(int64_t left, int64_t top, int64_t width, int64_t height) {
    return {Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height)};
}

// A locked surface: pixel (x, y) lies at origin + y * pitch + x * bytes.
struct TView {
    uint8_t* origin = nullptr;
    int64_t pitch = 0;
    int32_t bytes = 0;
    TRect clip;  // the surface's clip rectangle kept inside it

    uint8_t* At(int64_t x, int64_t y) const { return origin + y * pitch + x * bytes; }
};

// Unlocks what was locked when it goes out of scope.
struct TLockScope {
    TCustomDIBX* surface = nullptr;
    ~TLockScope() {
        if (surface) surface->Unlock();
    }
};

// A colour surface of 15, 16 or 32 bits, or an 8-bit one; false leaves the surface unchanged.
bool LockView(TCustomDIBX& surface, bool alpha, TView& view, TLockScope& scope) {
    if (typeid(surface) == typeid(TDIBX)) {
        // Text is painted into surfaces in memory, a glyph at a time: their image is read directly, as
        // TDIBX::Lock gives it, without a call for every property.
        TDIBSurface& im = static_cast<TDIBX&>(surface).Image();
        const int32_t bits = im.BitCount();  // 16 for 15-bit pixels too: both are two bytes
        if (alpha ? bits != 8 : bits != 16 && bits != 32) return false;
        const TRect bounds{0, 0, surface.TCustomDIBX::GetWidth(), surface.TCustomDIBX::GetHeight()};
        const TRect stored = surface.StoredClipRect();
        if (im.Empty() || bounds.Right > im.Width() || bounds.Bottom > im.Height()) return false;
        view.origin = im.ScanLine(0);
        view.pitch = im.Pitch();
        view.bytes = bits == 8 ? 1 : bits == 32 ? 4 : 2;
        view.clip = ClipRectToRect(stored.Right != 0 ? stored : bounds, bounds);
        return true;
    }
    const int32_t bits = surface.GetBitCount();
    if (alpha ? bits != 8 : bits != 15 && bits != 16 && bits != 32) return false;
    view.origin = surface.Lock(0, 0);
    if (!view.origin) return false;
    scope.surface = &surface;
    view.pitch = surface.GetPitch();
    view.bytes = bits == 8 ? 1 : bits == 32 ? 4 : 2;
    const TRect bounds = surface.GetBoundsRect(), stored = surface.StoredClipRect();
    view.clip = ClipRectToRect(stored.Right != 0 ? stored : bounds, bounds);
    return true;
}

// The part of a coverage box placed at (x, y) that lies inside clip: destination and source corners.
struct TSpan {
    int64_t dx, dy, sx, sy, w, h;
};

bool ClipBox(int64_t x, int64_t y, int64_t gw, int64_t gh, const TRect& clip, TSpan& span) {
    const int64_t left = std::max<int64_t>(x, clip.Left), top = std::max<int64_t>(y, clip.Top);
    const int64_t right = std::min<int64_t>(x + gw, clip.Right),
                  bottom = std::min<int64_t>(y + gh, clip.Bottom);
    if (left >= right || top >= bottom) return false;
    span = {left, top, left - x, top - y, right - left, bottom - top};
    return true;
}

struct TMasks {
    uint32_t r, g, b;
};

TMasks MasksOf(TCustomDIBX& surface) {
    return {surface.GetRedMask(), surface.GetGreenMask(), surface.GetBlueMask()};
}

// Per channel (w * c + (255 - w) * d) >> 8 on the channel bits in place.
inline uint32_t Mix(uint32_t c, uint32_t d, uint32_t w, const TMasks& k) {
    const uint32_t v = 255 - w;
    return ((((c & k.r) * w + (d & k.r) * v) >> 8) & k.r) | ((((c & k.g) * w + (d & k.g) * v) >> 8) & k.g) |
           ((((c & k.b) * w + (d & k.b) * v) >> 8) & k.b);
}

inline uint32_t LoadPixel(const uint8_t* p, int32_t bytes) {
    return bytes == 4 ? *Pixels32(p) : *Pixels16(p);
}

inline void StorePixel(uint8_t* p, int32_t bytes, uint32_t value) {
    if (bytes == 4)
        *Pixels32(p) = value;
    else
        *Pixels16(p) = static_cast<uint16_t>(value);
}

// The glyph's coverage with its size, locked for reading.
struct TCoverage {
    const uint8_t* origin;
    int64_t pitch;
    int32_t width, height;

    const uint8_t* Row(int64_t y) const { return origin + y * pitch; }
};

// Calls f(destination row address, alpha-or-null, coverage row, count) over the clipped box, one row at
// a time; the destination view decides the clip.
template <typename F>
void ForRows(const TCoverage& cov, const TView& dest, int64_t x, int64_t y, F&& f) {
    TSpan s;
    if (!ClipBox(x, y, cov.width, cov.height, dest.clip, s)) return;
    for (int64_t j = 0; j < s.h; ++j)
        f(dest.At(s.dx, s.dy + j), cov.Row(s.sy + j) + s.sx, static_cast<int32_t>(s.w));
}

void PaintSolid(const TCoverage& cov, const TView& colour, int64_t x, int64_t y, uint32_t value) {
    ForRows(cov, colour, x, y, [&](uint8_t* d, const uint8_t* m, int32_t n) {
        // A few pixels at a time, the covered ones chosen by a select: a store on a test per pixel
        // mispredicts all along a glyph's edges.
        int32_t i = 0;
        if (colour.bytes == 4) {
            Pixel32* p = Pixels32(d);
#if defined(__SSE2__)
            const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
            for (; i + 4 <= n; i += 4) {
                int32_t four;
                std::memcpy(&four, m + i, 4);
                if (four == 0) continue;
                __m128i lanes = _mm_cvtsi32_si128(four);
                lanes = _mm_unpacklo_epi8(lanes, lanes);
                lanes = _mm_unpacklo_epi16(lanes, lanes);
                const __m128i bare = _mm_cmpeq_epi32(lanes, _mm_setzero_si128());
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                                 _mm_or_si128(_mm_and_si128(bare, old), _mm_andnot_si128(bare, v)));
            }
#endif
            for (; i < n; ++i)
                if (m[i]) p[i] = value;
        } else {
            Pixel16* p = Pixels16(d);
            const auto v16 = static_cast<uint16_t>(value);
#if defined(__SSE2__)
            const __m128i v = _mm_set1_epi16(static_cast<int16_t>(v16));
            for (; i + 8 <= n; i += 8) {
                uint64_t eight;
                std::memcpy(&eight, m + i, 8);
                if (eight == 0) continue;
                __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i));
                lanes = _mm_unpacklo_epi8(lanes, lanes);
                const __m128i bare = _mm_cmpeq_epi16(lanes, _mm_setzero_si128());
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i),
                                 _mm_or_si128(_mm_and_si128(bare, old), _mm_andnot_si128(bare, v)));
            }
#endif
            for (; i < n; ++i)
                if (m[i]) p[i] = v16;
        }
    });
}

#if defined(__SSE2__)
// Four pixels of plain text: the colour where the coverage is not 0, the larger coverage in the alpha.
struct TFour {
    __m128i colour;
    int32_t alpha;
};

inline TFour SolidMaxFour(const Pixel32* p, const uint8_t* a, const uint8_t* m, __m128i colour) {
    int32_t raw, old;
    std::memcpy(&raw, m, 4);
    std::memcpy(&old, a, 4);
    const __m128i lanes = _mm_cvtsi32_si128(raw);
    __m128i bare = _mm_cmpeq_epi8(lanes, _mm_setzero_si128());
    bare = _mm_unpacklo_epi8(bare, bare);
    bare = _mm_unpacklo_epi16(bare, bare);
    const __m128i kept = _mm_and_si128(bare, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    return {_mm_or_si128(kept, _mm_andnot_si128(bare, colour)),
            _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(old), lanes))};
}

inline void StoreFour(Pixel32* p, uint8_t* a, const TFour& four) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four.colour);
    std::memcpy(a, &four.alpha, 4);
}
#endif

// Plain text into a 32-bit colour and an alpha surface of the same clip, both in one pass over the
// coverage. Branch-free: a glyph's rows are short and their blank stretches irregular, so a test per
// pixel or per group mispredicts. A row's last four pixels are worked out first and stored last, over
// pixels the steps before may have done already, which the select and the maximum leave as they are:
// read after those steps, they would wait for stores that only partly cover them.
void PaintSolidMax32(const TCoverage& cov, const TView& colour, const TView& alpha, int64_t x, int64_t y,
                     uint32_t value) {
    TSpan s;
    if (!ClipBox(x, y, cov.width, cov.height, colour.clip, s)) return;
    const auto n = static_cast<int32_t>(s.w);
    const uint8_t* m = cov.Row(s.sy) + s.sx;
    uint8_t* d = colour.At(s.dx, s.dy);
    uint8_t* a = alpha.At(s.dx, s.dy);
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
        const __m128i zero = _mm_setzero_si128();
        const int32_t last = n - 4;
        for (int64_t j = 0; j < s.h; ++j, m += cov.pitch, d += colour.pitch, a += alpha.pitch) {
            Pixel32* p = Pixels32(d);
            const TFour tail = SolidMaxFour(p + last, a + last, m + last, v);
            int32_t i = 0;
            for (; i + 16 <= n; i += 16) {
                const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
                __m128i* at = reinterpret_cast<__m128i*>(a + i);
                _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at), mv));
                const __m128i bare = _mm_cmpeq_epi8(mv, zero);
                const __m128i lo = _mm_unpacklo_epi8(bare, bare), hi = _mm_unpackhi_epi8(bare, bare);
                const __m128i lanes[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                                          _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
                for (int k = 0; k < 4; ++k) {
                    __m128i* pk = reinterpret_cast<__m128i*>(p + i + 4 * k);
                    _mm_storeu_si128(pk, _mm_or_si128(_mm_and_si128(lanes[k], _mm_loadu_si128(pk)),
                                                      _mm_andnot_si128(lanes[k], v)));
                }
            }
            for (; i < last; i += 4)
                StoreFour(p + i, a + i, SolidMaxFour(p + i, a + i, m + i, v));
            StoreFour(p + last, a + last, tail);
        }
        return;
    }
#endif
    for (int64_t j = 0; j < s.h; ++j, m += cov.pitch, d += colour.pitch, a += alpha.pitch) {
        Pixel32* p = Pixels32(d);
        for (int32_t i = 0; i < n; ++i) {
            p[i] = m[i] != 0 ? value : p[i];
            a[i] = std::max(a[i], m[i]);
        }
    }
}

void MaxCoverage(const TCoverage& cov, const TView& alpha, int64_t x, int64_t y) {
    ForRows(cov, alpha, x, y, [](uint8_t* d, const uint8_t* m, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            d[i] = std::max(d[i], m[i]);
    });
}

void CopyCoverage(const TCoverage& cov, const TView& alpha, int64_t x, int64_t y) {
    ForRows(cov, alpha, x, y, [](uint8_t* d, const uint8_t* m, int32_t n) { std::copy_n(m, n, d); });
}

void MarkOpaque(const TCoverage& cov, const TView& alpha, int64_t x, int64_t y) {
    ForRows(cov, alpha, x, y, [](uint8_t* d, const uint8_t* m, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            if (m[i]) d[i] = 255;
    });
}

void PaintOverBorder(const TCoverage& cov, const TView& colour, const TMasks& k, int64_t x, int64_t y,
                     uint32_t text, uint32_t border) {
    ForRows(cov, colour, x, y, [&](uint8_t* d, const uint8_t* m, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            if (!m[i]) continue;
            uint8_t* p = d + i * colour.bytes;
            StorePixel(p, colour.bytes, m[i] == 255 ? text : Mix(text, border, m[i], k));
        }
    });
}

// The colour surface decides the clip; the alpha surface, of the same size, is cut to its own bounds
// as well so that a caller's mismatch never writes outside it.
void PaintOver(const TCoverage& cov, const TView& colour, const TView& alpha, const TMasks& k, int64_t x,
               int64_t y, uint32_t c) {
    TSpan s;
    if (!ClipBox(x, y, cov.width, cov.height, ClipRectToRect(colour.clip, alpha.clip), s)) return;
    for (int64_t j = 0; j < s.h; ++j) {
        const uint8_t* m = cov.Row(s.sy + j) + s.sx;
        uint8_t* d = colour.At(s.dx, s.dy + j);
        uint8_t* a = alpha.At(s.dx, s.dy + j);
        for (int64_t i = 0; i < s.w; ++i) {
            const uint32_t cm = m[i];
            if (cm == 0) continue;
            uint8_t* p = d + i * colour.bytes;
            if (cm == 255) {
                StorePixel(p, colour.bytes, c);
                a[i] = 255;
                continue;
            }
            const uint32_t old = a[i];
            const uint32_t now = old + cm * (255 - old) / 255;
            const uint32_t w = cm * 255 / now;
            StorePixel(p, colour.bytes, Mix(c, LoadPixel(p, colour.bytes), w, k));
            a[i] = static_cast<uint8_t>(now);
        }
    }
}

// PaintOver at every offset within the radius but the centre, rows of offsets from the top. Offsets
// whose stamp cannot reach the clip rectangle are not walked: a huge radius costs no more than the
// area it can paint.
void PaintDilated(const TCoverage& cov, const TView& colour, const TView& alpha, const TMasks& k, int64_t x,
                  int64_t y, uint32_t c, int64_t radius) {
    const TRect clip = ClipRectToRect(colour.clip, alpha.clip);
    const int64_t dyFrom = std::max(-radius, int64_t{clip.Top} - cov.height - y + 1);
    const int64_t dyTo = std::min(radius, int64_t{clip.Bottom} - y - 1);
    const int64_t dxFrom = std::max(-radius, int64_t{clip.Left} - cov.width - x + 1);
    const int64_t dxTo = std::min(radius, int64_t{clip.Right} - x - 1);
    for (int64_t dy = dyFrom; dy <= dyTo; ++dy)
        for (int64_t dx = dxFrom; dx <= dxTo; ++dx)
            if (dx != 0 || dy != 0) PaintOver(cov, colour, alpha, k, x + dx, y + dy, c);
}

}  // namespace

TFontPixel::TFontPixel(TFontPixelManager& manager, uint16_t code, std::string face, int32_t height,
                       uint8_t style, int32_t quality)
    : manager_(manager),
      code_(code),
      face_(std::move(face)),
      height_(height),
      style_(style),
      quality_(quality) {
    coverage_.SetSize(1, 1, 8);
    coverage_.Clear(0);
}

int64_t TFontPixel::CentringOffset(int64_t cellWidth) {
    if (centredKnown_ && cellWidth == centredCell_) return centred_;
    centred_ = Centring(cellWidth);
    centredCell_ = cellWidth;
    centredKnown_ = true;
    return centred_;
}

int64_t TFontPixel::Centring(int64_t cellWidth) {
    const int64_t g = std::min<int64_t>(cellWidth, height_) - GetWidth();
    if (int64_t{OriginX} + RightRest >= g) return 0;
    if (!abcKnown_) {
        const platform::TAbcWidths abc = manager_.GetAbcWidths(code_, face_, height_, style_);
        abcA_ = abc.A;
        abcB_ = abc.B;
        abcC_ = abc.C;
        abcKnown_ = true;
    }
    const int64_t a = abcA_, b = abcB_, c = abcC_;
    int64_t xo;
    // A zero total would divide by zero: such widths centre like a glyph without side bearings.
    if (a + c != 0 && a + b + c != 0) {
        const double v =
            static_cast<double>(a + b / 2) * static_cast<double>(g) / static_cast<double>(a + b + c);
        xo = static_cast<int64_t>(std::nearbyint(std::clamp(v, -1e15, 1e15)));
    } else {
        xo = g / 2;
    }
    return std::max<int64_t>(0, xo - OriginX);
}

void TFontPixel::Draw(TCustomDIBX& colour, TCustomDIBX& alpha, const TRect& cell, int32_t border,
                      int32_t shadow, bool first, bool last, uint32_t text, uint32_t borderColour,
                      uint32_t shadowColour, TRect& covered) {
    covered = {};
    const int32_t gw = GetWidth(), gh = GetHeight();
    if (gw <= 0 || gh <= 0) return;
    const int64_t L = cell.Left, T = cell.Top, W = int64_t{cell.Right} - cell.Left;
    const int64_t H = int64_t{cell.Bottom} - cell.Top;
    const int64_t B = border, S = shadow, U = Underline, K = StrikeSize, ST = StrikeTop;
    const int64_t ox = OriginX, oy = OriginY;
    const int64_t xo = CentringOffset(W);
    covered = Box(L + ox + xo, T + oy, gw + 2 * B + S, gh + 2 * B + S);

    TView cv, av;
    TLockScope colourLock, alphaLock;
    const bool hasColour = LockView(colour, false, cv, colourLock);
    const bool hasAlpha = LockView(alpha, true, av, alphaLock);
    // The glyph's own coverage, read from its image: every glyph reaches here, and no other surface
    // stands in for it.
    const TDIBSurface& image = coverage_.Image();
    if (image.BitCount() != 8 || image.Width() < gw || image.Height() < gh) return;
    const TCoverage cov{image.ScanLine(0), image.Pitch(), gw, gh};

    if (B == 0 && S == 0) {
        const int64_t x = L + ox + xo, y = T + oy;
        if (hasColour && hasAlpha && cv.bytes == 4 && cv.clip == av.clip) {
            PaintSolidMax32(cov, cv, av, x, y, text);
        } else {
            if (hasColour) PaintSolid(cov, cv, x, y, text);
            if (hasAlpha) MaxCoverage(cov, av, x, y);
        }
        // Lines go to alpha only: such text is drawn in one colour through the alpha surface.
        auto line = [&](int64_t top, int64_t height) {
            const TRect r = Box(L, top, W, height);
            alpha.FillRect(r, 255);
            covered = UnionRect(covered, r);
        };
        if (U > 0) line(T + H - U, U);
        if (K > 0) line(T + ST, K);
        return;
    }

    const TMasks k = MasksOf(colour);
    auto strip = [&](int64_t left, int64_t right, int64_t top, int64_t height, uint32_t value) {
        const TRect r = Box(left, top, right - left, height);
        colour.FillRect(r, value);
        alpha.FillRect(r, 255);
        covered = UnionRect(covered, r);
    };
    const bool both = hasColour && hasAlpha;
    if (S > 0) {
        const int64_t left = first ? L + S : L, right = L + W;
        if (U > 0) strip(left, right, T + H - 2 * B - U, 2 * B + U, shadowColour);
        const int64_t x = L + B + ox + S + xo, y = T + B + oy + S;
        if (B > 0) {
            if (both) PaintDilated(cov, cv, av, k, x, y, shadowColour, B);
            covered = UnionRect(covered, Box(x - B, y - B, gw + 2 * B, gh + 2 * B));
        } else {
            if (hasAlpha) CopyCoverage(cov, av, x, y);
            if (hasColour) PaintSolid(cov, cv, x, y, shadowColour);
            covered = UnionRect(covered, Box(x, y, gw, gh));
        }
        if (K > 0) strip(left, right, T + S + ST, 2 * B + K, shadowColour);
    }

    const int64_t left = L, right = last ? L + W - S : L + W;
    const int64_t x = L + B + ox + xo, y = T + B + oy;
    if (U > 0) {
        strip(left, right, T + H - S - B - U, U, text);
        if (B > 0) {
            strip(left, right, T + H - S - 2 * B - U, B, borderColour);
            strip(left, right, T + H - S - B, B, borderColour);
        }
    }
    if (B > 0) {
        if (both) PaintDilated(cov, cv, av, k, x, y, borderColour, B);
        if (hasAlpha) MarkOpaque(cov, av, x, y);
        if (hasColour) PaintOverBorder(cov, cv, k, x, y, text, borderColour);
        covered = UnionRect(covered, Box(x - B, y - B, gw + 2 * B, gh + 2 * B));
    } else {
        if (both) PaintOver(cov, cv, av, k, x, y, text);
        covered = UnionRect(covered, Box(x, y, gw, gh));
    }
    if (K > 0) {
        strip(left, right, T + B + ST, K, text);
        if (B > 0) {
            strip(left, right, T + ST, B, borderColour);
            strip(left, right, T + ST + B + K, B, borderColour);
        }
    }
}

}  // namespace kavo
