// Resizing of the image surface: nearest pixel, or smoothed (bilinear where the picture grows, a box
// average where it shrinks), and the cuts to a rectangle or to the part that differs from a key.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

// The picture as rows of red, green and blue bytes.
std::vector<uint8_t> RgbRows(const TDIBSurface& image) {
    const int32_t width = image.Width(), height = image.Height();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image.ScanLine(y);
        for (int32_t x = 0; x < width; ++x, out += 3) {
            if (image.BitCount() == 24) {
                out[0] = row[3 * x + 2];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x];
            } else {
                image.PixelToRGB(image.GetPixel(x, y), true, out[0], out[1], out[2]);
            }
        }
    }
    return rgb;
}

// Round to nearest, ties to even, without a library call: adding 1.5 × 2^23 leaves no fraction bits,
// so the addition itself rounds in the default mode.
uint8_t RoundChannel(float v) {
    constexpr float kShift = 12582912.0f;
    const float r = (std::clamp(v, 0.0f, 255.0f) + kShift) - kShift;
    return static_cast<uint8_t>(r);
}

// Bilinear: destination (x, y) blends the four source pixels around (x / rx, y / ry), each weighted by
// the product of its two axis weights; those outside the picture count as black.
void Bilinear(const std::vector<uint8_t>& src, int32_t sw, int32_t sh, TDIB& out, float rx, float ry) {
    const int32_t w = out.Width(), h = out.Height();
    // The picture as floats with a black column at the right and a black row below.
    const size_t pw = static_cast<size_t>(sw) + 1;
    std::vector<float> pad(pw * (static_cast<size_t>(sh) + 1) * 3, 0.0f);
    for (size_t y = 0; y < static_cast<size_t>(sh); ++y)
        for (size_t i = 0; i < static_cast<size_t>(sw) * 3; ++i)
            pad[y * pw * 3 + i] = src[y * static_cast<size_t>(sw) * 3 + i];
    std::vector<size_t> at(static_cast<size_t>(w));
    std::vector<float> ax(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        const float fx = static_cast<float>(x) / rx;
        const int32_t ix = std::clamp(static_cast<int32_t>(fx), 0, sw - 1);
        at[static_cast<size_t>(x)] = static_cast<size_t>(ix) * 3;
        ax[static_cast<size_t>(x)] = fx - std::trunc(fx);
    }
    for (int32_t y = 0; y < h; ++y) {
        const float fy = static_cast<float>(y) / ry;
        const int32_t iy = std::clamp(static_cast<int32_t>(fy), 0, sh - 1);
        const float ay = fy - std::trunc(fy);
        const float* r0 = pad.data() + static_cast<size_t>(iy) * pw * 3;
        const float* r1 = r0 + pw * 3;
        uint8_t* row = out.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const float a = ax[static_cast<size_t>(x)];
            const float w00 = (1 - a) * (1 - ay), w10 = a * (1 - ay), w01 = (1 - a) * ay, w11 = a * ay;
            const float* p0 = r0 + at[static_cast<size_t>(x)];
            const float* p1 = r1 + at[static_cast<size_t>(x)];
            for (int c = 0; c < 3; ++c)
                row[3 * x + 2 - c] = RoundChannel(p0[c] * w00 + p0[3 + c] * w10 + p1[c] * w01 + p1[3 + c] * w11);
        }
    }
}

// The covered span of a shrinking axis: source indices [first, last) for destination i, kept inside
// the picture and never empty.
void Span(int32_t i, float ratio, int32_t size, int32_t& first, int32_t& last) {
    first = std::min(static_cast<int32_t>(static_cast<float>(i) / ratio), size - 1);
    last = std::clamp(static_cast<int32_t>(static_cast<float>(i + 1) / ratio), first + 1, size);
}

// Box average of the covered pixels that are not the key (a native value of the original picture);
// a pixel with none takes the key's colour.
void BoxAverage(const std::vector<uint8_t>& src, const TDIBSurface& original, int32_t key, TDIB& out, float rx,
                float ry) {
    const int32_t sw = original.Width(), sh = original.Height(), w = out.Width(), h = out.Height();
    uint8_t kr = 0, kg = 0, kb = 0;
    if (key >= 0) original.PixelToRGB(static_cast<uint32_t>(key), true, kr, kg, kb);
    for (int32_t y = 0; y < h; ++y) {
        int32_t top, bottom;
        Span(y, ry, sh, top, bottom);
        uint8_t* row = out.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            int32_t left, right;
            Span(x, rx, sw, left, right);
            uint32_t sum[3] = {}, count = 0;
            for (int32_t sy = top; sy < bottom; ++sy)
                for (int32_t sx = left; sx < right; ++sx) {
                    if (key >= 0 && original.GetPixel(sx, sy) == static_cast<uint32_t>(key)) continue;
                    const uint8_t* p = &src[(static_cast<size_t>(sy) * sw + sx) * 3];
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++count;
                }
            uint8_t* d = row + 3 * x;
            if (count == 0) {
                d[0] = kb, d[1] = kg, d[2] = kr;
                continue;
            }
            const float scale = 1.0f / static_cast<float>(count);
            d[2] = RoundChannel(static_cast<float>(sum[0]) * scale);
            d[1] = RoundChannel(static_cast<float>(sum[1]) * scale);
            d[0] = RoundChannel(static_cast<float>(sum[2]) * scale);
        }
    }
}

// Nearest pixel of the same storage: rows and columns dropped or repeated, each sample taken at the
// destination pixel's centre.
void Nearest(const TDIB& src, TDIB& out) {
    const int64_t sw = src.Width(), sh = src.Height(), w = out.Width(), h = out.Height();
    const int32_t bits = src.BitCount();
    for (int64_t y = 0; y < h; ++y) {
        const auto sy = static_cast<int32_t>((2 * y + 1) * sh / (2 * h));
        const uint8_t* in = src.ScanLine(sy);
        uint8_t* row = out.ScanLine(static_cast<int32_t>(y));
        for (int64_t x = 0; x < w; ++x) {
            const int64_t sx = (2 * x + 1) * sw / (2 * w);
            if (bits >= 8)
                std::memcpy(row + x * (bits / 8), in + sx * (bits / 8), static_cast<size_t>(bits / 8));
            else
                out.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y),
                             src.GetPixel(static_cast<int32_t>(sx), sy));
        }
    }
}

// The 8-bit plane resampled as grey.
void ResamplePlane(const TDIBSurface& plane, int32_t width, int32_t height, bool smooth, TDIBSurface& out) {
    TDIBSurface grey;
    grey.CopyFrom(plane);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        grey.ColorTable[i] = {v, v, v, 0};
    }
    grey.Resample(width, height, -1, smooth);
    out.SetSize(grey.Width(), grey.Height(), 8);
    for (int32_t y = 0; y < grey.Height(); ++y)
        for (int32_t x = 0; x < grey.Width(); ++x) {
            uint8_t r, g, b;
            grey.PixelToRGB(grey.GetPixel(x, y), true, r, g, b);
            out.SetPixel(x, y, g);
        }
}

}  // namespace

void TDIBSurface::Resample(int32_t width, int32_t height, int32_t key, bool smooth) {
    if (width == Width() && height == Height()) return;
    const int32_t bits = GetBitCount();
    // Nothing to sample from, or no pixels to make: an empty picture.
    if (Empty() || width <= 0 || height <= 0) {
        SetSize(0, 0, bits);
        return;
    }
    TDIBSurface plane;
    const bool hadPlane = AlphaPlane() != nullptr;
    if (hadPlane) ResamplePlane(*AlphaPlane(), width, height, smooth, plane);
    TDIBSurface copy;
    copy.CopyFrom(*this);
    copy.FreeAlphaPlane();
    if (!smooth) {
        SetSize(width, height, bits);
        Nearest(copy, *this);
    } else {
        TRGBQuad table[256];
        std::copy_n(ColorTable, 256, table);
        const std::vector<uint8_t> rgb = RgbRows(copy);
        SetSize(width, height, 24);
        const float rx = static_cast<float>(width) / static_cast<float>(copy.Width());
        const float ry = static_cast<float>(height) / static_cast<float>(copy.Height());
        if (width > copy.Width() || height > copy.Height())
            Bilinear(rgb, copy.Width(), copy.Height(), *this, rx, ry);
        else
            BoxAverage(rgb, copy, key, *this, rx, ry);
        if (bits <= 8) {
            TDIBSurface wide;
            wide.AssignSurface(*this);
            SetSize(width, height, bits);
            std::copy_n(table, 256, ColorTable);
            DrawConvert(0, 0, -1, wide);
        } else if (bits == 15 || bits == 16) {
            ConvertTo(16, bits == 15 ? kFormat555 : kFormat565);
        }
    }
    if (hadPlane) SetAlphaPlane(plane);
}

void TDIBSurface::CopyRect(const TDIBSurface& source, const TRect& rect, bool withAlpha) {
    SetSize(rect.Width(), rect.Height(), source.GetBitCount());
    std::copy_n(source.ColorTable, 256, ColorTable);
    Draw(0, 0, rect, source);
    if (withAlpha && source.AlphaPlane()) {
        NeedAlphaPlane();
        CopyAlphaRect(*source.AlphaPlane(), rect);
    }
}

void TDIBSurface::Crop(const TRect& rect) {
    TDIBSurface part;
    part.CopyRect(*this, rect, true);
    CopyRect(part, part.GetBoundsRect(), true);
}

TRect TDIBSurface::KeyBounds(int32_t key) const {
    if (key == -1) return GetBoundsRect();
    const auto k = static_cast<uint32_t>(key);
    int32_t left = Width(), top = Height(), right = 0, bottom = 0;
    for (int32_t y = 0; y < Height(); ++y) {
        int32_t first = -1, last = -1;
        if (BitCount() == 8) {
            const uint8_t* row = ScanLine(y);
            for (int32_t x = 0; x < Width(); ++x)
                if (row[x] != k) {
                    if (first < 0) first = x;
                    last = x;
                }
        } else {
            for (int32_t x = 0; x < Width(); ++x)
                if (GetPixel(x, y) != k) {
                    if (first < 0) first = x;
                    last = x;
                }
        }
        if (first < 0) continue;
        left = std::min(left, first);
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    return left < right ? TRect{left, top, right, bottom} : TRect{};
}

TRect TDIBSurface::CropToKey(int32_t key) {
    TRect rect = KeyBounds(key);
    if (rect == GetBoundsRect()) return rect;
    if (RectIsEmpty(rect)) rect = {0, 0, 1, 1};
    Crop(rect);
    return rect;
}

}  // namespace kavo
