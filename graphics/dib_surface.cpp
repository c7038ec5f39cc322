/*
 * Draws, fills, blends and copies pixel surfaces of 1 to 32 bits per pixel, with an optional 8-bit
 * alpha plane owned by the surface. The draw methods first compare storage depths and pass their
 * rectangle through ClipDraw, then work row by row on raw pixel values without converting colours
 * or palettes. DrawWithAlpha falls back to DrawAlpha when the source has no plane, and DrawAlpha
 * to DrawKeyed when nothing needs blending. Pixel storage and the colour table come from TDIB; the
 * alpha plane has to follow the surface's size, which SetSize and NeedAlphaPlane see to.
 */
#include "graphics/dib_surface.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_access.h"

namespace kavo {

namespace {

// The 4 x 4 ordered-dither matrix of the screen-door blend.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A draw's area after clipping: destination (x, y) and the source rect, both inside their images.
struct DrawArea {
    int32_t x = 0;
    int32_t y = 0;
    TRect s;
    int32_t Width() const { return s.Right - s.Left; }
    int32_t Height() const { return s.Bottom - s.Top; }
};

// The destination clipping of the image draws, then the same against the source (and its alpha plane),
// keeping every drawn pixel in register: no rect a caller passes reads or writes outside an image.
bool ClipDraw(int64_t x, int64_t y, const TRect& sourceRect, const TDIB& dest, const TDIB& source,
              const TDIB* plane, DrawArea& area) {
    // The arithmetic is 64-bit so that extreme coordinates do not overflow before they are
    // clipped. Example: a 50-wide rect from 0 drawn at x = -10 starts at source column 10 and x =
    // 0; if the source is only 30 wide, r drops to 30 and 20 columns remain.
    int64_t l = sourceRect.Left, t = sourceRect.Top, r = sourceRect.Right, b = sourceRect.Bottom;
    const int64_t width = dest.Width(), height = dest.Height();
    if (x < 0) {
        l += -x;
        x = 0;
    }
    if (x + (r - l) > width) r = width + l - x;
    if (y < 0) {
        t += -y;
        y = 0;
    }
    if (y + (b - t) > height) b = height + t - y;
    int64_t sw = source.Width(), sh = source.Height();
    // The plane is read with the source's coordinates, so the usable area is what both images
    // have.
    if (plane) {
        sw = std::min<int64_t>(sw, plane->Width());
        sh = std::min<int64_t>(sh, plane->Height());
    }
    // Moving l and x by the same amount leaves the right edge on the destination where it was, so
    // the clipping done above still holds.
    if (l < 0) {
        x += -l;
        l = 0;
    }
    if (t < 0) {
        y += -t;
        t = 0;
    }
    r = std::min(r, sw);
    b = std::min(b, sh);
    // Also catches empty and reversed rects. The caller's area is not filled in then, so it must
    // not be used after a false result.
    if (!(l < r && t < b)) return false;
    area.x = static_cast<int32_t>(x);
    area.y = static_cast<int32_t>(y);
    area.s = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
              static_cast<int32_t>(b)};
    return true;
}

uint32_t Load16(const uint8_t* p) {
    return *Pixels16(p);
}
void Store16(uint8_t* p, uint32_t v) {
    *Pixels16(p) = static_cast<uint16_t>(v);
}
uint32_t Load32(const uint8_t* p) {
    return *Pixels32(p);
}
void Store32(uint8_t* p, uint32_t v) {
    *Pixels32(p) = v;
}

// A 32-bit blend of red with blue and of green, shifting by 8; the top byte becomes 0.
uint32_t BlendRBG(uint32_t d, uint32_t s, uint32_t w) {
    // Red and blue are computed in one multiplication, with the gap between them taking the carry;
    // the largest sum, 0xFF00FF * 255, still fits 32 bits. The weights add up to 255 but the shift
    // divides by 256, so white over white gives 254. DrawWithAlpha therefore handles weights 0 and
    // 255 without calling this.
    const uint32_t rb = (((d & 0xFF00FF) * (255 - w) + (s & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    const uint32_t g = (((d & 0xFF00) * (255 - w) + (s & 0xFF00) * w) >> 8) & 0xFF00;
    return rb | g;
}

// Whether a 1-bit source pixel is left out by a key: key 0 leaves out 0-bits, key 1 the 1-bits.
bool BitKeyed(uint32_t bit, int32_t key) {
    // A key other than 0 or 1, such as -1, leaves out nothing.
    return (key == 0 || key == 1) && bit == static_cast<uint32_t>(key);
}

}  // namespace

TDIBSurface::~TDIBSurface() = default;

int32_t TDIBSurface::GetBitCount() const {
    // 5-5-5 and 5-6-5 pixels are both stored in 16 bits, and the green mask tells them apart.
    // BitCount() gives the storage depth, this method the colour depth; code that computes byte
    // offsets needs the former.
    return BitCount() == 16 && PixelFormat().GMask() == 0x03E0 ? 15 : BitCount();
}

void TDIBSurface::SetSize(int32_t width, int32_t height, int32_t bitCount) {
    // Depth 15 exists only in this interface: it picks the 5-5-5 format and is passed on as 16
    // bits of storage.
    SetPixelFormat(bitCount == 15 ? kFormat555 : bitCount == 16 ? kFormat565 : kFormat888);
    TDIB::SetSize(width, height, bitCount == 15 ? 16 : bitCount);
    // An existing plane follows the new size, because the drawing code indexes it with surface
    // coordinates.
    if (alpha_) alpha_->SetSize(Width(), Height(), 8);
}

void TDIBSurface::Clear() {
    TDIB::Clear();
    alpha_.reset();
}

void TDIBSurface::PixelToRGB(uint32_t v, bool expand, uint8_t& red, uint8_t& green, uint8_t& blue) const {
    red = green = blue = 0;
    switch (GetBitCount()) {
        case 1:
        case 4:
        case 8:
            // Palette depths treat v as an index; one outside the table yields black, and expand
            // has no effect on them.
            if (v < 256) {
                red = ColorTable[v].rgbRed;
                green = ColorTable[v].rgbGreen;
                blue = ColorTable[v].rgbBlue;
            }
            return;
        case 15:
            // Each channel is shifted so that its top bit lands on bit 7: 0x7C00 >> 7 is 0xF8. The
            // low bits stay 0 unless expand is set.
            red = static_cast<uint8_t>((v & 0x7C00) >> 7);
            green = static_cast<uint8_t>((v & 0x03E0) >> 2);
            blue = static_cast<uint8_t>((v & 0x1F) << 3);
            break;
        case 16:
            red = static_cast<uint8_t>((v & 0xF800) >> 8);
            green = static_cast<uint8_t>((v & 0x07E0) >> 3);
            blue = static_cast<uint8_t>((v & 0x1F) << 3);
            break;
        case 24:
        case 32:
            red = static_cast<uint8_t>(v >> 16);
            green = static_cast<uint8_t>(v >> 8);
            blue = static_cast<uint8_t>(v);
            return;
        default:
            return;
    }
    // Fills the low bits of non-zero channels, so that full intensity becomes 255 (0xF8 | 7) while
    // black stays exactly 0. Green has six bits at depth 16, leaving only two to fill.
    if (expand) {
        if (red) red |= 7;
        if (blue) blue |= 7;
        if (green) green |= GetBitCount() == 15 ? 7 : 3;
    }
}

uint32_t TDIBSurface::RGBToPixel(uint8_t red, uint8_t green, uint8_t blue) const {
    switch (GetBitCount()) {
        case 1:
        case 4:
        case 8:
            return static_cast<uint32_t>(NearestPaletteIndex(red, green, blue));
        case 15:
            // Low bits are cut off, not rounded. Red 255, green 128, blue 0 gives 0x7C00 | 0x0200
            // = 0x7E00 here and 0xF800 | 0x0400 = 0xFC00 at depth 16.
            return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
        case 16:
            return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
        case 24:
        case 32:
            return (uint32_t{red} << 16) | (green << 8) | blue;
        default:
            return 0;
    }
}

void TDIBSurface::NeedAlphaPlane() {
    if (!alpha_) alpha_ = std::make_unique<TDIBSurface>();
    // Resizes only on a mismatch, so a plane that already fits keeps its values and the call can
    // be repeated freely.
    if (alpha_->Width() != Width() || alpha_->Height() != Height() || alpha_->BitCount() != 8)
        alpha_->SetSize(Width(), Height(), 8);
}

void TDIBSurface::FreeAlphaPlane() {
    alpha_.reset();
}

void TDIBSurface::SetAlphaPlane(const TDIB& source) {
    NeedAlphaPlane();
    if (source.BitCount() != 8) return;
    // Only the common area is copied from the top left corner; plane values outside it are left as
    // they are.
    const int32_t w = std::min(source.Width(), Width()), h = std::min(source.Height(), Height());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(alpha_->ScanLine(y), source.ScanLine(y), w);
}

void TDIBSurface::CopyAlphaRect(const TDIB& sourcePlane, const TRect& rect) {
    if (!alpha_ || sourcePlane.BitCount() != 8) return;
    // Only the part that lies inside the source plane and lands inside this plane is copied.
    const int64_t left = std::max<int64_t>(rect.Left, 0);
    const int64_t right =
        std::min<int64_t>({int64_t{rect.Right}, sourcePlane.Width(), left + alpha_->Width()});
    for (int64_t y = std::max<int64_t>(rect.Top, 0); y < rect.Bottom && y < sourcePlane.Height(); ++y) {
        // Source row rect.Top lands on row 0 of this plane: with Top = 10, row 12 goes to row 2.
        // Since the target row only grows, the loop can stop at the first one below the plane.
        const int64_t to = y - rect.Top;
        if (to >= alpha_->Height()) break;
        if (right > left)
            std::memcpy(alpha_->ScanLine(static_cast<int32_t>(to)),
                        sourcePlane.ScanLine(static_cast<int32_t>(y)) + left,
                        static_cast<size_t>(right - left));
    }
}

void TDIBSurface::MakeAlphaOpaque() {
    if (alpha_ && alpha_->Size()) std::memset(alpha_->Bits(), 0xFF, alpha_->Size());
}

// The value is a raw pixel in this surface's own format, as RGBToPixel returns it, not an RGB
// colour. The rect is cut to the surface first, and an empty or reversed one fills nothing.
void TDIBSurface::FillRect(const TRect& rect, uint32_t value) {
    const int32_t l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
    const int32_t r = std::min(rect.Right, Width()), b = std::min(rect.Bottom, Height());
    if (!(l < r && t < b)) return;
    const int32_t bits = GetBitCount();
    for (int32_t y = t; y < b; ++y) {
        uint8_t* row = ScanLine(y);
        switch (bits) {
            case 1:
            case 4:
                // Pixels at these depths share bytes, so they are set one at a time instead of by
                // filling memory.
                for (int32_t x = l; x < r; ++x)
                    SetPixel(x, y, value);
                break;
            case 8:
                std::memset(row + l, static_cast<uint8_t>(value), r - l);
                break;
            case 15:
            case 16: {
                // The unused top bit of a 5-5-5 pixel is cleared, which keeps later comparisons
                // with a colour key exact.
                uint16_t v = static_cast<uint16_t>(bits == 15 ? value & 0x7FFF : value);
                std::fill_n(Pixels16(row) + l, r - l, v);
                break;
            }
            case 24:
                for (int32_t x = l; x < r; ++x)
                    Store24(row + 3 * x, value);
                break;
            case 32:
                std::fill_n(Pixels32(row) + l, r - l, value);
                break;
        }
    }
}

void TDIBSurface::Draw(int32_t x, int32_t y, const TRect& sourceRect, const TDIBSurface& source) {
    DrawArea a;
    // Storage depths must match, otherwise nothing is drawn. Palette indices are copied as they
    // are, without looking at either colour table.
    if (BitCount() != source.BitCount() || !ClipDraw(x, y, sourceRect, *this, source, nullptr, a)) return;
    const int32_t bits = BitCount();
    for (int32_t j = 0; j < a.Height(); ++j) {
        const int32_t sy = a.s.Top + j, dy = a.y + j;
        if (bits < 8) {
            for (int32_t i = 0; i < a.Width(); ++i)
                SetPixel(a.x + i, dy, source.GetPixel(a.s.Left + i, sy));
        } else {
            const int32_t bpp = bits / 8;
            // memmove, because source may be this same surface and the two spans of a row may then
            // overlap.
            std::memmove(ScanLine(dy) + a.x * bpp, source.ScanLine(sy) + a.s.Left * bpp,
                         static_cast<size_t>(a.Width()) * bpp);
        }
    }
}

void TDIBSurface::DrawAll(int32_t x, int32_t y, const TDIBSurface& source) {
    Draw(x, y, source.GetBoundsRect(), source);
}

void TDIBSurface::DrawKeyed(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect,
                            int32_t key) {
    DrawArea a;
    if (BitCount() != source.BitCount() || !ClipDraw(x, y, sourceRect, *this, source, nullptr, a)) return;
    const int32_t bits = BitCount();
    // Keys are compared with raw pixel values. A key of -1 becomes 0xFFFFFFFF, which an 8-bit or
    // 16-bit pixel can never equal, so it switches keying off at those depths.
    const uint32_t ukey = static_cast<uint32_t>(key);
    for (int32_t j = 0; j < a.Height(); ++j) {
        const int32_t sy = a.s.Top + j, dy = a.y + j;
        const uint8_t* in = source.ScanLine(sy);
        uint8_t* out = ScanLine(dy);
        for (int32_t i = 0; i < a.Width(); ++i) {
            const int32_t sx = a.s.Left + i, dx = a.x + i;
            switch (bits) {
                case 1: {
                    uint32_t v = source.GetPixel(sx, sy);
                    if (!BitKeyed(v, key)) SetPixel(dx, dy, v);
                    break;
                }
                case 4: {
                    uint32_t v = source.GetPixel(sx, sy);
                    if (v != ukey) SetPixel(dx, dy, v);
                    break;
                }
                case 8:
                    if (in[sx] != ukey) out[dx] = in[sx];
                    break;
                case 16:
                    if (Load16(in + 2 * sx) != ukey) std::memcpy(out + 2 * dx, in + 2 * sx, 2);
                    break;
                case 24: {
                    const uint8_t* p = in + 3 * sx;
                    if (Load24(p) != ukey) std::memcpy(out + 3 * dx, p, 3);
                    break;
                }
                case 32:
                    if (Load32(in + 4 * sx) != ukey) std::memcpy(out + 4 * dx, in + 4 * sx, 4);
                    break;
            }
        }
    }
}

void TDIBSurface::DrawAlpha(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect,
                            int32_t key, int32_t opacity) {
    int32_t a = opacity;
    if (a == 0) return;
    const int32_t bits = GetBitCount();
    // Palette pixels cannot be mixed, so opacity becomes a dither level from 0 to 15 to compare
    // with the matrix. Level 15 passes all thresholds and is the same as a plain keyed draw,
    // reached from opacity 240 on.
    if (bits <= 8) a /= 16;
    if (a >= 255 || (bits <= 8 && a >= 15) || a < 0) {
        DrawKeyed(x, y, source, sourceRect, key);
        return;
    }
    DrawArea area;
    if (BitCount() != source.BitCount() || !ClipDraw(x, y, sourceRect, *this, source, nullptr, area)) return;
    const uint32_t ukey = static_cast<uint32_t>(key);
    // From here the weight is between 0 and 254, and the two weights add up to 255.
    const uint32_t wa = static_cast<uint32_t>(a), wd = 255 - wa;
    const TPixelFormat& f = PixelFormat();
    const uint32_t masks[3] = {f.RMask(), f.GMask(), f.BMask()};
    for (int32_t j = 0; j < area.Height(); ++j) {
        const int32_t sy = area.s.Top + j, dy = area.y + j;
        const uint8_t* in = source.ScanLine(sy);
        uint8_t* out = ScanLine(dy);
        for (int32_t i = 0; i < area.Width(); ++i) {
            const int32_t sx = area.s.Left + i, dx = area.x + i;
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    // A pixel is drawn when its threshold is not above the level. Opacity 128
                    // gives level 8, so the thresholds 0 to 8 pass and 9 of 16 pixels are drawn.
                    // Destination coordinates select the threshold, which keeps the pattern in
                    // line across neighbouring draws.
                    if (kBayer[dy & 3][dx & 3] > a) break;
                    uint32_t v = source.GetPixel(sx, sy);
                    if (bits == 1 ? BitKeyed(v, key) : v == ukey) break;
                    SetPixel(dx, dy, v);
                    break;
                }
                case 15:
                case 16: {
                    uint32_t s = Load16(in + 2 * sx);
                    if (s == ukey) break;
                    uint32_t d = Load16(out + 2 * dx), v = 0;
                    for (uint32_t m : masks)
                        v |= (((d & m) * wd + (s & m) * wa) / 255) & m;
                    Store16(out + 2 * dx, v);
                    break;
                }
                case 24: {
                    const uint8_t* s = in + 3 * sx;
                    // A negative key means no key here; it has to be tested separately, because
                    // masking -1 to 24 bits would give white.
                    if (key >= 0 && Load24(s) == (ukey & 0xFFFFFF)) break;
                    uint8_t* d = out + 3 * dx;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint8_t>((d[c] * wd + s[c] * wa) / 255);
                    break;
                }
                case 32: {
                    uint32_t s = Load32(in + 4 * sx);
                    if (s == ukey) break;
                    // The stored pixel has a top byte of 0, whatever the source or destination
                    // held there.
                    Store32(out + 4 * dx, BlendRBG(Load32(out + 4 * dx), s, wa));
                    break;
                }
            }
        }
    }
}

void TDIBSurface::DrawWithAlpha(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect,
                                int32_t opacity) {
    const TDIBSurface* plane = source.AlphaPlane();
    // Without a plane the whole image shares one opacity, and the key of -1 stands for no keyed
    // colour.
    if (!plane) {
        DrawAlpha(x, y, source, sourceRect, -1, opacity);
        return;
    }
    DrawArea area;
    if (BitCount() != source.BitCount() || !ClipDraw(x, y, sourceRect, *this, source, plane, area)) return;
    const int32_t bits = GetBitCount();
    const TPixelFormat& f = PixelFormat();
    const uint32_t masks[3] = {f.RMask(), f.GMask(), f.BMask()};
    for (int32_t j = 0; j < area.Height(); ++j) {
        const int32_t sy = area.s.Top + j, dy = area.y + j;
        const uint8_t* in = source.ScanLine(sy);
        const uint8_t* alpha = plane->ScanLine(sy);
        uint8_t* out = ScanLine(dy);
        for (int32_t i = 0; i < area.Width(); ++i) {
            const int32_t sx = area.s.Left + i, dx = area.x + i;
            uint32_t w = alpha[sx];
            switch (bits) {
                case 1:
                case 4:
                case 8:
                    // An index cannot be blended, so the plane works as a mask cut at the middle
                    // of its range.
                    if (w >= 128) SetPixel(dx, dy, source.GetPixel(sx, sy));
                    break;
                case 15:
                case 16: {
                    if (w == 0) break;
                    uint32_t s = Load16(in + 2 * sx), v = s;
                    // Full weight copies the source, since the blend's shift by 8 would darken it
                    // slightly.
                    if (w != 255) {
                        uint32_t d = Load16(out + 2 * dx);
                        v = 0;
                        for (uint32_t m : masks)
                            v |= (((d & m) * (255 - w) + (s & m) * w) >> 8) & m;
                    }
                    Store16(out + 2 * dx, v);
                    break;
                }
                case 24: {
                    if (opacity < 255) {
                        // The product is divided by 256, so anything below 256 would become weight
                        // 0 and is skipped. Opacity 128 with a plane value of 200 gives 25600 >> 8
                        // = 100. A scaled weight never reaches 255, so the straight copy below is
                        // used only when opacity is 255 or more.
                        if (opacity * static_cast<int32_t>(w) < 256) break;
                        w = (static_cast<uint32_t>(opacity) * w) >> 8;
                    } else if (w == 0) {
                        break;
                    }
                    const uint8_t* s = in + 3 * sx;
                    uint8_t* d = out + 3 * dx;
                    if (w == 255) {
                        std::memcpy(d, s, 3);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            d[c] = static_cast<uint8_t>((d[c] * (255 - w) + s[c] * w) >> 8);
                    }
                    break;
                }
                case 32: {
                    if (w == 0) break;
                    uint32_t s = Load32(in + 4 * sx);
                    if (w == 255) {
                        Store32(out + 4 * dx, s);
                        break;
                    }
                    Store32(out + 4 * dx, BlendRBG(Load32(out + 4 * dx), s, w));
                    break;
                }
            }
        }
    }
}

void TDIBSurface::AssignSurface(const TDIBSurface& source) {
    // Copying a surface onto itself would resize it before its pixels are read, and memcpy does
    // not allow source and target to be the same memory.
    if (&source == this) return;
    SetSize(source.Width(), source.Height(), source.GetBitCount());
    std::memcpy(ColorTable, source.ColorTable, sizeof(ColorTable));
    // SetSize must come first: it gives both surfaces the same storage depth and size, without
    // which the draw would do nothing or be clipped.
    DrawAll(0, 0, source);
    // The plane is duplicated, not shared, so later changes to either surface's alpha do not show
    // in the other. A source without one removes the plane here too.
    if (source.AlphaPlane()) {
        NeedAlphaPlane();
        SetAlphaPlane(*source.AlphaPlane());
    } else {
        FreeAlphaPlane();
    }
}

void TDIBSurface::CopyFrom(const TDIB& source) {
    if (&source == this) return;
    // Takes over the exact pixel format, where SetSize would choose one from the bit count. The
    // base SetSize is called directly for that reason; it does not touch the alpha plane, which
    // NeedAlphaPlane fits to the new size below.
    SetPixelFormat(source.PixelFormat());
    TDIB::SetSize(source.Width(), source.Height(), source.BitCount());
    std::memcpy(ColorTable, source.ColorTable, sizeof(ColorTable));
    // One block copy is enough because size, depth and thus row layout are now equal on both
    // sides.
    if (Size()) std::memcpy(Bits(), source.Bits(), Size());
    // A plain TDIB has no alpha plane, so the cast gives null and any plane left from the previous
    // picture is dropped.
    const auto* surface = dynamic_cast<const TDIBSurface*>(&source);
    if (surface && surface->AlphaPlane()) {
        NeedAlphaPlane();
        SetAlphaPlane(*surface->AlphaPlane());
    } else {
        FreeAlphaPlane();
    }
}

}  // namespace kavo
