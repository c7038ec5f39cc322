// Resizing of the image surface: nearest pixel, or smoothed (bilinear where the picture grows, a box
// average where it shrinks), and the cuts to a rectangle or to the part that differs from a key.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/dib_surface.h"
#include "graphics/pixel_access.h"

namespace kavo {
namespace {

// Row y of the picture as blue, green and red bytes: a 24-bit row as it stands, others converted into
// the buffer.
const uint8_t* BgrRow(const TDIBSurface& image, int32_t y, std::vector<uint8_t>& buffer) {
    if (image.BitCount() == 24) return image.ScanLine(y);
    uint8_t* out = buffer.data();
    for (int32_t x = 0; x < image.Width(); ++x, out += 3)
        image.PixelToRGB(image.GetPixel(x, y), true, out[2], out[1], out[0]);
    return buffer.data();
}

// Round to nearest, ties to even, without a library call: adding 1.5 × 2^23 leaves no fraction bits,
// so the addition itself rounds in the default mode. Rounding before the clamp gives the same (the
// bounds are whole) and lets rows vectorise.
inline uint8_t RoundChannel(float v) {
    constexpr float kShift = 12582912.0f;
    v = (v + kShift) - kShift;
    return static_cast<uint8_t>(static_cast<int32_t>(std::min(std::max(v, 0.0f), 255.0f)));
}

// row[k] = the rounded sum of values[t][k] × weights[t][k], added in the order of t. Four sums at a
// time are rounded by the conversion itself (to nearest even, as RoundChannel) and the saturating packs
// are the clamp.
template <size_t Terms>
void BlendRow(uint8_t* __restrict row, size_t n, const std::array<const float*, Terms>& values,
              const std::array<const float*, Terms>& weights) {
    size_t k = 0;
#if defined(__SSE2__)
    auto four = [&](size_t i) {
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(values[0] + i), _mm_loadu_ps(weights[0] + i));
        for (size_t t = 1; t < Terms; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(values[t] + i), _mm_loadu_ps(weights[t] + i)));
        return _mm_cvtps_epi32(sum);
    };
    for (; k + 16 <= n; k += 16) {
        const __m128i low = _mm_packs_epi32(four(k), four(k + 4));
        const __m128i high = _mm_packs_epi32(four(k + 8), four(k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + k), _mm_packus_epi16(low, high));
    }
#endif
    for (; k < n; ++k) {
        float sum = values[0][k] * weights[0][k];
        for (size_t t = 1; t < Terms; ++t)
            sum += values[t][k] * weights[t][k];
        row[k] = RoundChannel(sum);
    }
}

#if defined(__x86_64__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// BlendRow with AVX2, where the processor has it: eight sums at a time, the same products and sums in
// the same order (no fused multiply-add), so the same bytes.
template <size_t Terms>
__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* __restrict row, size_t n,
                                                  const std::array<const float*, Terms>& values,
                                                  const std::array<const float*, Terms>& weights) {
    auto eight = [&](size_t i) __attribute__((target("avx2"))) {
        __m256 sum = _mm256_mul_ps(_mm256_loadu_ps(values[0] + i), _mm256_loadu_ps(weights[0] + i));
        for (size_t t = 1; t < Terms; ++t)
            sum = _mm256_add_ps(
                sum, _mm256_mul_ps(_mm256_loadu_ps(values[t] + i), _mm256_loadu_ps(weights[t] + i)));
        return _mm256_cvtps_epi32(sum);
    };
    // The packs work within the two 128-bit halves: the groups of four come out as 0, 2, 4, 6, 1, 3, 5, 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        const __m256i low = _mm256_packs_epi32(eight(k), eight(k + 8));
        const __m256i high = _mm256_packs_epi32(eight(k + 16), eight(k + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + k),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
    }
    std::array<const float*, Terms> restValues, restWeights;
    for (size_t t = 0; t < Terms; ++t) {
        restValues[t] = values[t] + k;
        restWeights[t] = weights[t] + k;
    }
    BlendRow<Terms>(row + k, n - k, restValues, restWeights);
}
#endif

template <size_t Terms>
void Blend(uint8_t* row, size_t n, const std::array<const float*, Terms>& values,
           const std::array<const float*, Terms>& weights) {
#if defined(__x86_64__)
    if (kHasAvx2) return BlendRowAvx2<Terms>(row, n, values, weights);
#endif
    BlendRow<Terms>(row, n, values, weights);
}

// Bilinear: destination (x, y) blends the four source pixels around (x / rx, y / ry), each weighted by
// the product of its two axis weights; those outside the picture count as black. Every destination
// byte has its own left and right source byte, so two source rows spread to destination bytes (as
// floats) make each destination row one straight loop; consecutive rows mostly share their source rows
// and their vertical weight.
void Bilinear(const TDIBSurface& src, TDIB& out, float rx, float ry) {
    const int32_t sw = src.Width(), sh = src.Height(), w = out.Width(), h = out.Height();
    const size_t n = static_cast<size_t>(w) * 3;
    std::vector<uint32_t> at(static_cast<size_t>(w));  // the first float of each left neighbour
    std::vector<float> weights(6 * n);  // left, right, then the four corners of the last vertical weight
    float* const left = weights.data();
    float* const right = left + n;
    const std::array<float*, 4> corners{right + n, right + 2 * n, right + 3 * n, right + 4 * n};
    for (int32_t x = 0; x < w; ++x) {
        const float fx = static_cast<float>(x) / rx;
        const int32_t ix = std::clamp(static_cast<int32_t>(fx), 0, sw - 1);
        const float a = fx - std::trunc(fx);
        at[static_cast<size_t>(x)] = static_cast<uint32_t>(ix) * 3;
        for (size_t c = 0; c < 3; ++c) {
            const size_t k = static_cast<size_t>(x) * 3 + c;
            right[k] = a;
            left[k] = 1 - a;
        }
    }
    std::vector<uint8_t> line(static_cast<size_t>(sw) * 3);
    // A black pixel past the right edge, and a float of room for the four-float moves below.
    std::vector<float> wide(line.size() + 4, 0.0f);
    // Two rows of left and right neighbours, each followed by a float of room.
    std::vector<float> spread(4 * n + 2);
    float* top = spread.data();  // left and right neighbours of source row topRow
    float* bottom = top + 2 * n + 1;
    int32_t topRow = -1, bottomRow = -1;
    float cornersAy = -1;
    auto spreadRow = [&](int32_t sy, float* to) {
        if (sy >= sh) {
            std::fill_n(to, 2 * n, 0.0f);
            return;
        }
        const uint8_t* bgr = BgrRow(src, sy, line);
        std::copy_n(bgr, line.size(), wide.begin());
        const float* p = wide.data();
        // A destination pixel takes its neighbours' three channels whole: four floats moved at once,
        // the fourth overwritten by the next pixel's (the last one's lands in the room after the row).
        for (size_t x = 0; x < at.size(); ++x)
            std::memcpy(to + 3 * x, p + at[x], 4 * sizeof(float));
        for (size_t x = 0; x < at.size(); ++x)
            std::memcpy(to + n + 3 * x, p + at[x] + 3, 4 * sizeof(float));
    };
    for (int32_t y = 0; y < h; ++y) {
        const float fy = static_cast<float>(y) / ry;
        const int32_t iy = std::clamp(static_cast<int32_t>(fy), 0, sh - 1);
        const float ay = fy - std::trunc(fy), oy = 1 - ay;
        if (iy != topRow) {
            if (iy == bottomRow)
                std::swap(top, bottom);
            else
                spreadRow(iy, top);
            topRow = iy;
            bottomRow = -1;
        }
        uint8_t* row = out.ScanLine(y);
        // On a source row the row below weighs exactly +0 and adds nothing.
        if (ay == 0) {
            Blend<2>(row, n, {top, top + n}, {left, right});
            continue;
        }
        if (bottomRow != iy + 1) {
            spreadRow(iy + 1, bottom);
            bottomRow = iy + 1;
        }
        if (ay != cornersAy) {
            for (size_t k = 0; k < n; ++k) {
                corners[0][k] = left[k] * oy;
                corners[1][k] = right[k] * oy;
                corners[2][k] = left[k] * ay;
                corners[3][k] = right[k] * ay;
            }
            cornersAy = ay;
        }
        Blend<4>(row, n, {top, top + n, bottom, bottom + n},
                 {corners[0], corners[1], corners[2], corners[3]});
    }
}

// The covered span of a shrinking axis: source indices [first, last) for destination i, kept inside
// the picture and never empty.
void Span(int32_t i, float ratio, int32_t size, int32_t& first, int32_t& last) {
    first = std::min(static_cast<int32_t>(static_cast<float>(i) / ratio), size - 1);
    last = std::clamp(static_cast<int32_t>(static_cast<float>(i + 1) / ratio), first + 1, size);
}

// Exact halving without a key: each byte is the mean of four, rounded to nearest even as the general
// path's float product rounds it (a quarter of a sum below 1021 is exact in a float).
void Halve(const TDIBSurface& src, TDIB& out) {
    const size_t w = static_cast<size_t>(out.Width()), n = static_cast<size_t>(src.Width()) * 3;
    std::vector<uint8_t> line(n), secondLine(n);
    for (int32_t y = 0; y < out.Height(); ++y) {
        const uint8_t* __restrict p = BgrRow(src, 2 * y, line);
        const uint8_t* __restrict q = BgrRow(src, 2 * y + 1, secondLine);
        uint8_t* __restrict row = out.ScanLine(y);
        size_t x = 0;
#if defined(__SSE2__)
        // Four pixels from eight: the two rows' bytes summed at 16 bits, each summed with the byte three
        // further on, rounded, packed, and the sums that start a source pair moved together.
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        const __m128i keep = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        auto round = [&](__m128i sum) {
            const __m128i odd = _mm_and_si128(_mm_srli_epi16(sum, 2), one);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, one), odd), 2);
        };
        for (; x + 4 <= w; x += 4, p += 24, q += 24, row += 12) {
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + 16));
            const __m128i v0 = _mm_add_epi16(_mm_unpacklo_epi8(p0, zero), _mm_unpacklo_epi8(q0, zero));
            const __m128i v1 = _mm_add_epi16(_mm_unpackhi_epi8(p0, zero), _mm_unpackhi_epi8(q0, zero));
            const __m128i v2 = _mm_add_epi16(_mm_unpacklo_epi8(p1, zero), _mm_unpacklo_epi8(q1, zero));
            const __m128i h0 = _mm_add_epi16(v0, _mm_or_si128(_mm_srli_si128(v0, 6), _mm_slli_si128(v1, 10)));
            const __m128i h1 = _mm_add_epi16(v1, _mm_or_si128(_mm_srli_si128(v1, 6), _mm_slli_si128(v2, 10)));
            const __m128i h2 = _mm_add_epi16(v2, _mm_srli_si128(v2, 6));
            const __m128i low = _mm_packus_epi16(round(h0), round(h1));  // sums from bytes 0 to 15
            const __m128i high = _mm_packus_epi16(round(h2), zero);      // from bytes 16 to 23
            const __m128i packed =
                _mm_or_si128(_mm_or_si128(_mm_and_si128(low, keep),
                                          _mm_and_si128(_mm_srli_si128(low, 3), _mm_slli_si128(keep, 3))),
                             _mm_or_si128(_mm_and_si128(_mm_srli_si128(low, 6), _mm_slli_si128(keep, 6)),
                                          _mm_and_si128(_mm_slli_si128(high, 7), _mm_slli_si128(keep, 9))));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row), packed);
            const auto last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
            std::memcpy(row + 8, &last, 4);
        }
#endif
        for (; x < w; ++x, p += 6, q += 6, row += 3)
            for (size_t c = 0; c < 3; ++c) {
                const uint32_t sum = uint32_t{p[c]} + p[c + 3] + q[c] + q[c + 3];
                row[c] = static_cast<uint8_t>((sum + 1 + ((sum >> 2) & 1)) >> 2);
            }
    }
}

// Box average of the covered pixels that are not the key (a native value of the picture); a pixel
// with none takes the key's colour. The covered rows are summed per column first, then the columns
// per destination pixel, and a row of sums is scaled and rounded at once.
void BoxAverage(const TDIBSurface& src, int32_t key, TDIB& out, float rx, float ry) {
    const int32_t sw = src.Width(), sh = src.Height(), w = out.Width(), h = out.Height();
    if (key < 0 && 2 * w == sw && 2 * h == sh) {
        Halve(src, out);
        return;
    }
    uint8_t kr = 0, kg = 0, kb = 0;
    if (key >= 0) src.PixelToRGB(static_cast<uint32_t>(key), true, kr, kg, kb);
    std::vector<int32_t> lefts(static_cast<size_t>(w)), rights(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        Span(x, rx, sw, lefts[static_cast<size_t>(x)], rights[static_cast<size_t>(x)]);
    const size_t n = static_cast<size_t>(sw) * 3, m = static_cast<size_t>(w) * 3;
    std::vector<uint8_t> line(n), secondLine(n);
    std::vector<uint32_t> sums(n), counts(static_cast<size_t>(sw));
    std::vector<float> totals(m), scales(m);
    // Where every span has one width, the column sums are first summed over that width in straight
    // passes, and a pixel's total is one pick.
    const int32_t spanWidth = rights[0] - lefts[0];
    bool even = key < 0;
    for (int32_t x = 0; x < w && even; ++x)
        even = rights[static_cast<size_t>(x)] - lefts[static_cast<size_t>(x)] == spanWidth;
    const size_t reach = n - 3 * static_cast<size_t>(spanWidth - 1);
    std::vector<uint32_t> spanSums(even ? reach : 0);
    int32_t scaledRows = 0;  // the rows the scales were made for, without a key
    for (int32_t y = 0; y < h; ++y) {
        int32_t top, bottom;
        Span(y, ry, sh, top, bottom);
        if (key >= 0) {
            std::fill(sums.begin(), sums.end(), 0u);
            std::fill(counts.begin(), counts.end(), 0u);
        }
        int32_t sy = top;
        if (key < 0) {
            // The first two rows in one pass (the second read into its own buffer where converted).
            uint32_t* __restrict sum = sums.data();
            const uint8_t* __restrict p = BgrRow(src, sy++, line);
            if (sy < bottom) {
                const uint8_t* __restrict q = BgrRow(src, sy++, secondLine);
                for (size_t i = 0; i < n; ++i)
                    sum[i] = uint32_t{p[i]} + q[i];
            } else {
                std::copy_n(p, n, sum);
            }
        }
        for (; sy < bottom; ++sy) {
            uint32_t* __restrict sum = sums.data();
            const uint8_t* __restrict p = BgrRow(src, sy, line);
            if (key < 0) {
                for (size_t i = 0; i < n; ++i)
                    sum[i] += p[i];
                continue;
            }
            for (int32_t sx = 0; sx < sw; ++sx) {
                if (src.GetPixel(sx, sy) == static_cast<uint32_t>(key)) continue;
                const size_t i = static_cast<size_t>(sx) * 3;
                sum[i] += p[i], sum[i + 1] += p[i + 1], sum[i + 2] += p[i + 2];
                ++counts[static_cast<size_t>(sx)];
            }
        }
        if (even) {
            uint32_t* __restrict to = spanSums.data();
            const uint32_t* __restrict from = sums.data();
            std::copy_n(from, reach, to);
            for (int32_t j = 1; j < spanWidth; ++j)
                for (size_t i = 0; i < reach; ++i)
                    to[i] += from[i + 3 * static_cast<size_t>(j)];
        }
        const bool rescale = key >= 0 || scaledRows != bottom - top;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t left = lefts[static_cast<size_t>(x)], right = rights[static_cast<size_t>(x)];
            uint32_t blue = 0, green = 0, red = 0;
            if (even) {
                const uint32_t* s = &spanSums[static_cast<size_t>(left) * 3];
                blue = s[0], green = s[1], red = s[2];
            } else {
                for (int32_t sx = left; sx < right; ++sx) {
                    const uint32_t* s = &sums[static_cast<size_t>(sx) * 3];
                    blue += s[0], green += s[1], red += s[2];
                }
            }
            float* total = &totals[static_cast<size_t>(x) * 3];
            total[0] = static_cast<float>(blue), total[1] = static_cast<float>(green);
            total[2] = static_cast<float>(red);
            if (!rescale) continue;
            uint32_t count = static_cast<uint32_t>((bottom - top) * (right - left));
            if (key >= 0) {
                count = 0;
                for (int32_t sx = left; sx < right; ++sx)
                    count += counts[static_cast<size_t>(sx)];
            }
            const float scale = count == 0 ? 0.0f : 1.0f / static_cast<float>(count);
            std::fill_n(&scales[static_cast<size_t>(x) * 3], 3, scale);
        }
        scaledRows = key >= 0 ? 0 : bottom - top;
        uint8_t* row = out.ScanLine(y);
        BlendRow<1>(row, m, {totals.data()}, {scales.data()});
        if (key < 0) continue;
        for (int32_t x = 0; x < w; ++x)
            if (scales[static_cast<size_t>(x) * 3] == 0.0f) {
                uint8_t* d = row + 3 * x;
                d[0] = kb, d[1] = kg, d[2] = kr;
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
    if (!smooth) {
        TDIBSurface copy;
        copy.CopyFrom(*this);
        copy.FreeAlphaPlane();
        SetSize(width, height, bits);
        Nearest(copy, *this);
    } else {
        TDIBSurface wide;
        wide.SetSize(width, height, 24);
        const float rx = static_cast<float>(width) / static_cast<float>(Width());
        const float ry = static_cast<float>(height) / static_cast<float>(Height());
        if (width > Width() || height > Height())
            Bilinear(*this, wide, rx, ry);
        else
            BoxAverage(*this, key, wide, rx, ry);
        if (bits <= 8) {
            SetSize(width, height, bits);
            DrawConvert(0, 0, -1, wide);
        } else {
            SwapPixels(wide);
            if (bits == 15 || bits == 16) ConvertTo(16, bits == 15 ? kFormat555 : kFormat565);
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
