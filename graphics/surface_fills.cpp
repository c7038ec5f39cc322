// The fills of TCustomDIBX: plain, blended, additive and subtractive.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_rows.h"
#include "graphics/pixel_rows_ref.h"
#include "graphics/surface_lock.h"

namespace kavo {

// FillRect passes a pixel count to wmemset, which counts in wchar_t. With a 2-byte wchar_t, as on
// Windows, that would cover half of each row, so such a build stops here.
static_assert(sizeof(wchar_t) == sizeof(uint32_t), "32-bit rows are filled as wide characters");

namespace {

// The fill area: the rect clipped as a blit onto itself.
bool ClipFill(const TRect& rect, const TRect& clip, TRect& area) {
    // The source rect is only there to satisfy the blit clipper and is then dropped. False means
    // nothing of the rect is left to draw, and area is then not set.
    Rect64 d = Rect64::From(rect), s = d;
    if (!ClipBlit64(d, s, clip, false, false)) return false;
    area = d.ToRect();
    return true;
}

rows_ref::Masks MasksOf(TCustomDIBX& s) {
    return {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()};
}

// Depths of 8 and 24 bits have no row routines and go through EachPixel, as does every depth when
// UseMMX is off.
bool VectorPath(int32_t bits) {
    return UseMMX && (bits == 15 || bits == 16 || bits == 32);
}

// Runs a row operation over the locked area: 16-bit rows for 15/16 bits, 32-bit rows for 32 bits.
template <typename Row16, typename Row32>
void VectorRows(TCustomDIBX& surface, const TRect& area, Row16 row16, Row32 row32) {
    // The lock is taken at the area's top-left pixel, so rows and widths below count from there,
    // not from the surface's corner. If it fails, nothing is drawn.
    TSurfaceLock lock(surface, area.Left, area.Top);
    if (!lock) return;
    // Anything other than 32 bits is treated as 16-bit pixels, so callers must check VectorPath
    // first.
    const bool wide = surface.GetBitCount() == 32;
    for (int32_t j = 0; j < area.Height(); ++j) {
        if (wide)
            row32(Pixels32(lock.Row(j)), area.Width());
        else
            row16(Pixels16(lock.Row(j)), area.Width());
    }
}

// The per-pixel path: every pixel through GetPixel/SetPixel.
template <typename Op>
void EachPixel(TCustomDIBX& surface, const TRect& area, Op op) {
    // Right and Bottom are exclusive: Left 2 and Right 5 touch columns 2, 3 and 4.
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            // Pixels the operation leaves unchanged are not written back.
            uint32_t d = surface.GetPixel(x, y), v = op(d);
            if (v != d) surface.SetPixel(x, y, v);
        }
}

}  // namespace

// Goes through FillRect, so it is still limited by the draw clip rect and may not reach the whole
// surface.
void TCustomDIBX::Clear(uint32_t value) {
    FillRect(GetBoundsRect(), value);
}

// The value is a native pixel, stored without colour conversion and cut to the pixel's width: at 8
// bits, 0x1234 writes 0x34. A depth not listed in the switch writes nothing.
void TCustomDIBX::FillRect(const TRect& rect, uint32_t value) {
    TRect a;
    if (!ClipFill(rect, DrawClipRect(), a)) return;
    TSurfaceLock lock(*this, a.Left, a.Top);
    if (!lock) return;
    const int32_t bits = GetBitCount(), w = a.Width();
    for (int32_t j = 0; j < a.Height(); ++j) {
        uint8_t* row = lock.Row(j);
        switch (bits) {
            case 8:
                std::memset(row, static_cast<uint8_t>(value), w);
                break;
            case 15:
            case 16:
                std::fill_n(Pixels16(row), w, static_cast<uint16_t>(value));
                break;
            case 24:
                // Pixels are three bytes apart with no padding between them, so pixel 2 starts at
                // byte 6.
                for (int32_t i = 0; i < w; ++i)
                    Store24(row + 3 * i, value);
                break;
            case 32:
                // The C library's wide fill picks the widest stores the processor has.
                std::wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(value), w);
                break;
        }
    }
}

void TCustomDIBX::FillRectAlpha(const TRect& rect, uint32_t colour, int32_t opacity) {
    TRect a;
    if (opacity <= 0 || !ClipFill(rect, DrawClipRect(), a)) return;
    // Opacity above 255 counts as 255; zero and below have already returned, so the weight is 1 to
    // 255.
    const uint32_t w = static_cast<uint32_t>(std::min(opacity, 255));
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(GetBitCount())) {
        // The 16-bit routine needs the masks because 15- and 16-bit surfaces share it while their
        // channels can sit at different bits; the 32-bit one takes none.
        VectorRows(
            *this, a, [&](Pixel16* d, int n) { rows_ref::FillAlpha16(d, n, colour, w, k); },
            [&](Pixel32* d, int n) { rows::FillAlpha32(d, n, colour, w); });
        return;
    }
    // A pixel already equal to colour is returned as it is, which skips the blend and, in
    // EachPixel, the write.
    EachPixel(*this, a,
              [&](uint32_t d) { return d == colour ? d : rows_ref::BlendChannels(d, colour, w, k); });
}

// The colour is a native pixel value, since it is combined with stored pixels under the surface's
// own masks. The same holds for FillRectSub.
void TCustomDIBX::FillRectAdd(const TRect& rect, uint32_t colour) {
    TRect a;
    if (!ClipFill(rect, DrawClipRect(), a)) return;
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(GetBitCount())) {
        VectorRows(
            *this, a, [&](Pixel16* d, int n) { rows_ref::FillAdd16(d, n, colour, k); },
            [&](Pixel32* d, int n) { rows::FillAdd32(d, n, colour); });
        return;
    }
    // The masks let each channel be added separately instead of summing the packed values, where a
    // carry could run into the neighbouring channel.
    EachPixel(*this, a, [&](uint32_t d) { return rows_ref::AddChannels(d, colour, k); });
}

void TCustomDIBX::FillRectSub(const TRect& rect, uint32_t colour) {
    TRect a;
    if (!ClipFill(rect, DrawClipRect(), a)) return;
    const rows_ref::Masks k = MasksOf(*this);
    if (VectorPath(GetBitCount())) {
        VectorRows(
            *this, a, [&](Pixel16* d, int n) { rows_ref::FillSub16(d, n, colour, k); },
            [&](Pixel32* d, int n) { rows::FillSub32(d, n, colour); });
        return;
    }
    // The argument order matters here, unlike in an addition: the stored pixel comes first and the
    // colour second.
    EachPixel(*this, a, [&](uint32_t d) { return rows_ref::SubChannels(d, colour, k); });
}

}  // namespace kavo
