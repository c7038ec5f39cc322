// The draws of sources that are not pictures in the destination's format: 1-bit and 2-bit coverage
// reduced by an integer factor (shapes rendered at a multiple of their size), and 4-bit and 8-bit
// indices through a colour table of native values. Both UseMMX paths give the same pixels: the work is
// done on locked memory, channel by channel, at every depth a draw takes.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_access.h"
#include "graphics/pixel_rows.h"
#include "graphics/surface_lock.h"

namespace kavo {
namespace {

// The channels of a destination pixel, each taken out as a small number and put back.
struct TChannels {
    int count = 0;
    uint32_t mask[4] = {};
    int shift[4] = {};
    // Bytes per pixel of the locked memory: 2, 3 or 4.
    int bytes = 0;

    uint32_t Get(uint32_t v, int k) const { return (v & mask[k]) >> shift[k]; }
    uint32_t Max(int k) const { return mask[k] >> shift[k]; }
    uint32_t Put(uint32_t c, int k) const { return (c << shift[k]) & mask[k]; }
};

// The destination's channels: those under its masks at 15/16 bits, bytes at 24 and 32 (the top byte
// only when allTop). An unsupported depth gives count 0.
TChannels ChannelsOf(TCustomDIBX& dest, bool with24, bool allTop) {
    TChannels c;
    const int32_t bits = dest.GetNativeBitCount();
    if (bits == 16) {
        c.bytes = 2;
        c.count = 3;
        const uint32_t masks[3] = {dest.GetBlueMask(), dest.GetGreenMask(), dest.GetRedMask()};
        for (int k = 0; k < 3; ++k) {
            c.mask[k] = masks[k];
            c.shift[k] = masks[k] ? std::countr_zero(masks[k]) : 0;
        }
    } else if (bits == 32 || (bits == 24 && with24)) {
        c.bytes = bits / 8;
        c.count = bits == 32 && allTop ? 4 : 3;
        for (int k = 0; k < c.count; ++k) {
            c.mask[k] = 0xFFu << (8 * k);
            c.shift[k] = 8 * k;
        }
    }
    return c;
}

uint32_t LoadPixel(const uint8_t* p, int bytes) {
    return bytes == 4 ? *Pixels32(p) : bytes == 2 ? *Pixels16(p) : Load24(p);
}

void StorePixel(uint8_t* p, int bytes, uint32_t v) {
    if (bytes == 4)
        *Pixels32(p) = v;
    else if (bytes == 2)
        *Pixels16(p) = static_cast<uint16_t>(v);
    else
        Store24(p, v);
}

// d + ((t × factor) >> 8) per channel, each limited to its maximum.
uint32_t AddChannels(const TChannels& c, uint32_t d, uint32_t t, uint64_t factor) {
    uint32_t out = d;
    for (int k = 0; k < c.count; ++k) {
        const uint64_t v = c.Get(d, k) + ((c.Get(t, k) * factor) >> 8);
        out = (out & ~c.mask[k]) | c.Put(static_cast<uint32_t>(std::min<uint64_t>(v, c.Max(k))), k);
    }
    return out;
}

// (t × a + d × (255 − a)) >> 8 per channel.
uint32_t BlendChannels(const TChannels& c, uint32_t d, uint32_t t, uint32_t a) {
    uint32_t out = d;
    for (int k = 0; k < c.count; ++k)
        out = (out & ~c.mask[k]) | c.Put((c.Get(t, k) * a + c.Get(d, k) * (255 - a)) >> 8, k);
    return out;
}

// Keeps a reduced draw's source rect inside the source: the rect is cut to the source's bounds and the
// destination moved by the whole blocks cut off before it.
bool FitReducedSource(TRect& sourceRect, int32_t& x, int32_t& y, TCustomDIBX& source, int64_t n, bool flipH,
                      bool flipV) {
    const TRect cut = ClipRectToRect(sourceRect, source.GetBoundsRect());
    if (RectIsEmpty(cut)) return false;
    const int64_t before =
        flipH ? int64_t{sourceRect.Right} - cut.Right : int64_t{cut.Left} - sourceRect.Left;
    const int64_t above = flipV ? int64_t{sourceRect.Bottom} - cut.Bottom : int64_t{cut.Top} - sourceRect.Top;
    const int64_t nx = x + (before + n - 1) / n, ny = y + (above + n - 1) / n;
    if (nx > INT32_MAX || ny > INT32_MAX) return false;
    // The blocks start a whole number of factors into the rect as passed.
    TRect s = cut;
    if (flipH)
        s.Right = static_cast<int32_t>(sourceRect.Right - (before + n - 1) / n * n);
    else
        s.Left = static_cast<int32_t>(sourceRect.Left + (before + n - 1) / n * n);
    if (flipV)
        s.Bottom = static_cast<int32_t>(sourceRect.Bottom - (above + n - 1) / n * n);
    else
        s.Top = static_cast<int32_t>(sourceRect.Top + (above + n - 1) / n * n);
    if (RectIsEmpty(s)) return false;
    sourceRect = s;
    x = static_cast<int32_t>(nx);
    y = static_cast<int32_t>(ny);
    return true;
}

// The reduced draws' walk: for each destination pixel, the n × n block of source codes is counted
// into counts[0 .. 3] (a 1-bit source counts clear bits in counts[0]), then paint(d, counts) gives
// the new pixel or false to leave it.
template <typename Paint>
void DrawReduced(TCustomDIBX& dest, int32_t x, int32_t y, TCustomDIBX& source, TRect sourceRect, bool flipH,
                 bool flipV, int32_t factor, int32_t sourceBits, const TChannels& c, Paint paint) {
    if (factor <= 0 || c.count == 0 || source.GetNativeBitCount() != sourceBits) return;
    const int64_t n = factor;
    if (!FitReducedSource(sourceRect, x, y, source, n, flipH, flipV)) return;
    const int64_t dw = sourceRect.Width() / n, dh = sourceRect.Height() / n;
    if (dw == 0 || dh == 0 || int64_t{x} + dw > INT32_MAX || int64_t{y} + dh > INT32_MAX) return;
    TRect d{x, y, static_cast<int32_t>(x + dw), static_cast<int32_t>(y + dh)};
    // Exactly n source pixels per destination pixel, the remainder left at the far end.
    TRect s = sourceRect;
    if (flipH)
        s.Left = static_cast<int32_t>(s.Right - dw * n);
    else
        s.Right = static_cast<int32_t>(s.Left + dw * n);
    if (flipV)
        s.Top = static_cast<int32_t>(s.Bottom - dh * n);
    else
        s.Bottom = static_cast<int32_t>(s.Top + dh * n);
    int32_t xStep = 0, yStep = 0;
    if (!dest.ClipRatioBlit(d, s, flipH, flipV, xStep, yStep)) return;
    // The walk reads n columns and rows per destination pixel from the rect's near end.
    TSurfaceLock dl(dest, 0, 0);
    if (!dl) return;
    TSurfaceLock sl(source, 0, 0);
    if (!sl) return;
    const int64_t w = d.Width(), h = d.Height();
    for (int64_t j = 0; j < h; ++j) {
        uint8_t* drow = dl.Row(d.Top + j) + static_cast<ptrdiff_t>(d.Left) * c.bytes;
        for (int64_t i = 0; i < w; ++i) {
            uint64_t counts[4] = {};
            for (int64_t bj = 0; bj < n; ++bj) {
                const int64_t sy = flipV ? s.Bottom - 1 - n * j - bj : s.Top + n * j + bj;
                const uint8_t* srow = sl.Row(sy);
                for (int64_t bi = 0; bi < n; ++bi) {
                    const int64_t sx = flipH ? s.Right - 1 - n * i - bi : s.Left + n * i + bi;
                    if (sourceBits == 1) {
                        counts[0] += ((srow[sx >> 3] >> (7 - (sx & 7))) & 1) ^ 1;
                    } else {
                        const uint8_t b = srow[sx >> 1];
                        ++counts[((sx & 1) ? b : b >> 4) & 3];
                    }
                }
            }
            uint8_t* p = drow + i * c.bytes;
            uint32_t out;
            if (paint(LoadPixel(p, c.bytes), counts, out)) StorePixel(p, c.bytes, out);
        }
    }
}

// Index of the source pixel walked i columns from the near end of a row of the given depth.
inline uint32_t IndexAt(const uint8_t* row, int64_t sx, int32_t bits) {
    if (bits == 8) return row[sx];
    const uint8_t b = row[sx >> 1];
    return (sx & 1) ? b & 15u : b >> 4;
}

// The 1:1 indexed draws' walk: paint(d, index) gives the new pixel or false.
template <typename Paint>
void DrawIndexedWalk(TCustomDIBX& dest, const TRect& clip, int32_t x, int32_t y, TCustomDIBX& source,
                     const TRect& sourceRect, bool flipH, bool flipV, int32_t sourceBits, const TChannels& c,
                     Paint paint) {
    if (c.count == 0 || source.GetNativeBitCount() != sourceBits) return;
    Rect64 d{x, y, int64_t{x} + sourceRect.Width(), int64_t{y} + sourceRect.Height()};
    Rect64 s = Rect64::From(sourceRect);
    if (d.R <= d.L || d.B <= d.T) return;
    if (!ClipBlit64(d, s, clip, flipH, flipV)) return;
    if (!ClipBlitSource(d, s, source.GetWidth(), source.GetHeight(), flipH, flipV)) return;
    TSurfaceLock dl(dest, 0, 0);
    if (!dl) return;
    TSurfaceLock sl(source, 0, 0);
    if (!sl) return;
    const int64_t w = d.R - d.L, h = d.B - d.T;
    for (int64_t j = 0; j < h; ++j) {
        const uint8_t* srow = sl.Row(flipV ? s.B - 1 - j : s.T + j);
        uint8_t* p = dl.Row(d.T + j) + d.L * c.bytes;
        for (int64_t i = 0; i < w; ++i, p += c.bytes) {
            uint32_t out;
            if (paint(LoadPixel(p, c.bytes), IndexAt(srow, flipH ? s.R - 1 - i : s.L + i, sourceBits), out))
                StorePixel(p, c.bytes, out);
        }
    }
}

// The additive rule of DrawIndexed: values at least the threshold that the table holds add their entry.
struct TIndexedAdd {
    const TChannels& c;
    std::span<const uint32_t> table;
    uint32_t threshold;
    uint64_t factor;

    bool operator()(uint32_t d, uint32_t v, uint32_t& out) const {
        if (v < threshold || v >= table.size()) return false;
        out = AddChannels(c, d, table[v], factor);
        return true;
    }
};

// Sample positions of a stretched axis in 16.16 fixed point on 32-bit numbers, as the stretched draws
// take them: entry i is (start + i × step) / 65536, or -1 outside [lo, hi).
uint32_t Fixed(double value) {
    const double t = std::trunc(std::clamp(65536.0 * value, -9.0e18, 9.0e18));
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

void StretchSampleTable(std::vector<int32_t>& table, int32_t count, int32_t lo, int32_t hi, double ratio,
                        double fraction, bool flip, int32_t readLo, int32_t readHi) {
    // A flipped axis already carries a negative ratio.
    uint32_t p = flip ? static_cast<uint32_t>(hi) * 65536u - 1u - Fixed(fraction)
                      : static_cast<uint32_t>(lo) * 65536u + Fixed(fraction);
    const uint32_t step = Fixed(ratio);
    table.resize(static_cast<size_t>(count));
    for (int32_t& entry : table) {
        const int32_t v = static_cast<int32_t>(p) / 65536;
        entry = v >= readLo && v < readHi ? v : -1;
        p += step;
    }
}

uint32_t ThresholdOf(int32_t threshold) {
    return static_cast<uint32_t>(std::max(threshold, 0));
}

}  // namespace

void TCustomDIBX::DrawMonoMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                               uint32_t colour, bool flipH, bool flipV, int32_t opacity, int32_t factor) {
    if (opacity <= 0) return;
    const TChannels c = ChannelsOf(*this, false, true);
    const uint64_t n2 =
        static_cast<uint64_t>(std::max(factor, 0)) * static_cast<uint64_t>(std::max(factor, 0));
    const auto a = static_cast<uint64_t>(opacity);
    DrawReduced(*this, x, y, source, sourceRect, flipH, flipV, factor, 1, c,
                [&](uint32_t d, const uint64_t* counts, uint32_t& out) {
                    uint64_t cover = counts[0];
                    if (a < 255) cover = (cover * a) >> 8;
                    out = d;
                    for (int k = 0; k < c.count; ++k) {
                        const uint64_t v = (c.Get(colour, k) * cover + c.Get(d, k) * (n2 - cover)) >> 4;
                        out = (out & ~c.mask[k]) |
                              c.Put(static_cast<uint32_t>(std::min<uint64_t>(v, c.Max(k))), k);
                    }
                    return true;
                });
}

void TCustomDIBX::DrawTriColorMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                                   const std::array<uint32_t, 3>& colours, bool flipH, bool flipV,
                                   int32_t opacity, int32_t factor) {
    if (opacity <= 0 || factor <= 0) return;
    const TChannels c = ChannelsOf(*this, false, false);
    const uint64_t n2 = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
    const uint64_t full = n2 * 256;
    const int s = std::bit_width(full) - 1;
    const bool additive = opacity > 255;
    const uint64_t weight = opacity == 255 ? 256 : static_cast<uint64_t>(opacity) & 0xFF;
    DrawReduced(*this, x, y, source, sourceRect, flipH, flipV, factor, 4, c,
                [&](uint32_t d, const uint64_t* counts, uint32_t& out) {
                    if (counts[0] == n2) return false;
                    if (opacity == 255 && (counts[1] == n2 || counts[2] == n2)) {
                        out = colours[counts[1] == n2 ? 0 : 1];
                        if (c.bytes == 4) out = (out & 0xFFFFFF) | (d & 0xFF000000);
                        return true;
                    }
                    const uint64_t w1 = counts[1] * weight, w2 = counts[2] * weight, w3 = counts[3] * weight;
                    out = d;
                    for (int k = 0; k < c.count; ++k) {
                        const uint64_t mix =
                            c.Get(colours[0], k) * w1 + c.Get(colours[1], k) * w2 + c.Get(colours[2], k) * w3;
                        const uint64_t dk = c.Get(d, k);
                        const uint64_t v = additive ? std::min(mix + dk * full, uint64_t{c.Max(k)} << s) >> s
                                                    : (mix + dk * (full - w1 - w2 - w3)) >> s;
                        out = (out & ~c.mask[k]) |
                              c.Put(static_cast<uint32_t>(std::min<uint64_t>(v, c.Max(k))), k);
                    }
                    return true;
                });
}

void TCustomDIBX::DrawIndexed4(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                               bool flipV, int32_t opacity, std::span<const uint32_t> table) {
    if (opacity <= 0) return;
    const TChannels c = ChannelsOf(*this, false, true);
    const int64_t key = source.ColorKey;
    const uint32_t full = c.bytes == 4 ? 0x00FFFFFF : 0xFFFF;
    const uint32_t valid = c.bytes == 4 ? 0xFFFFFFFF : 0xFFFF;
    const auto a = static_cast<uint32_t>(std::min(opacity, 255));
    const uint64_t factor = opacity > 255 ? static_cast<uint64_t>(opacity) - 256 : 0;
    DrawIndexedWalk(*this, DrawClipRect(), x, y, source, sourceRect, flipH, flipV, 4, c,
                    [&](uint32_t d, uint32_t v, uint32_t& out) {
                        if (v == key || v >= table.size()) return false;
                        const uint32_t t = table[v] & valid;
                        if (opacity == 255) {
                            out = t;
                        } else if (opacity > 255) {
                            if (t == 0 || d >= full) return false;
                            out = AddChannels(c, d, t, factor);
                        } else {
                            if (t == d) return false;
                            out = BlendChannels(c, d, t, a);
                        }
                        return true;
                    });
}

void TCustomDIBX::DrawIndexed(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                              int32_t threshold, bool flipH, bool flipV, int32_t factor,
                              std::span<const uint32_t> table) {
    if (factor <= 0) return;
    const TChannels c = ChannelsOf(*this, true, true);
    DrawIndexedWalk(*this, DrawClipRect(), x, y, source, sourceRect, flipH, flipV, 8, c,
                    TIndexedAdd{c, table, ThresholdOf(threshold), static_cast<uint64_t>(factor)});
}

void TCustomDIBX::StretchDrawIndexed(TRect destRect, TCustomDIBX& source, TRect sourceRect, int32_t threshold,
                                     bool flipH, bool flipV, int32_t factor,
                                     std::span<const uint32_t> table) {
    if (factor <= 0) return;
    const TChannels c = ChannelsOf(*this, true, true);
    if (c.count == 0 || source.GetNativeBitCount() != 8) return;
    const TRect readable = ClipRectToRect(sourceRect, source.GetBoundsRect());
    if (RectIsEmpty(readable)) return;
    double rx, ry, fx, fy;
    TRect d = destRect, s = sourceRect;
    if (!ClipStretchBlit(d, s, flipH, flipV, rx, ry, fx, fy)) return;
    // Kept from call to call: a draw of a size seen before allocates nothing.
    thread_local std::vector<int32_t> cols, rows;
    StretchSampleTable(cols, d.Width(), s.Left, s.Right, rx, fx, flipH, readable.Left, readable.Right);
    StretchSampleTable(rows, d.Height(), s.Top, s.Bottom, ry, fy, flipV, readable.Top, readable.Bottom);
    TSurfaceLock dl(*this, 0, 0);
    if (!dl) return;
    TSurfaceLock sl(source, 0, 0);
    if (!sl) return;
    const TIndexedAdd add{c, table, ThresholdOf(threshold), static_cast<uint64_t>(factor)};
    if (c.bytes == 4 && c.count == 4) {
        // Every byte adds its entry's byte × factor / 256: the entries scaled once, each source row
        // sampled once into a row of them (0 where nothing is drawn), then added row by row.
        std::array<uint32_t, 256> scaled{};
        for (uint32_t v = add.threshold; v < std::min<size_t>(table.size(), scaled.size()); ++v)
            scaled[v] = AddChannels(c, 0, table[v], add.factor);
        // A zoomed row repeats each column: the columns as runs, each source pixel looked up once.
        thread_local std::vector<std::pair<int32_t, int32_t>> runs;
        runs.clear();
        for (const int32_t column : cols) {
            if (!runs.empty() && runs.back().first == column)
                ++runs.back().second;
            else
                runs.push_back({column, 1});
        }
        thread_local std::vector<uint32_t> sampled;
        sampled.resize(cols.size());
        int32_t sampledRow = -1;
        // The span of the sampled row that adds anything: cold ends (most of a fire) are left alone.
        size_t first = 0, last = 0;
        for (size_t j = 0; j < rows.size(); ++j) {
            if (rows[j] < 0) continue;
            if (rows[j] != sampledRow) {
                const uint8_t* srow = sl.Row(rows[j]);
                uint32_t* out = sampled.data();
                first = sampled.size();
                last = 0;
                for (const auto& [column, count] : runs) {
                    const uint32_t value = column >= 0 ? scaled[srow[column]] : 0u;
                    if (value != 0) {
                        first = std::min(first, static_cast<size_t>(out - sampled.data()));
                        last = static_cast<size_t>(out - sampled.data()) + static_cast<size_t>(count);
                    }
                    // Runs are a few pixels long: a plain loop beats a vectorised fill's set-up.
                    for (int32_t k = 0; k < count; ++k)
                        *out++ = value;
                }
                sampledRow = rows[j];
            }
            if (first >= last) continue;
            uint8_t* p = dl.Row(d.Top + static_cast<ptrdiff_t>(j)) + static_cast<ptrdiff_t>(d.Left) * 4;
            rows::AddUnkeyed32(Pixels32(p) + first, sampled.data() + first, static_cast<int>(last - first),
                               256);
        }
        return;
    }
    for (size_t j = 0; j < rows.size(); ++j) {
        if (rows[j] < 0) continue;
        const uint8_t* srow = sl.Row(rows[j]);
        uint8_t* p = dl.Row(d.Top + static_cast<ptrdiff_t>(j)) + static_cast<ptrdiff_t>(d.Left) * c.bytes;
        for (size_t i = 0; i < cols.size(); ++i, p += c.bytes) {
            uint32_t out;
            if (cols[i] >= 0 && add(LoadPixel(p, c.bytes), srow[cols[i]], out)) StorePixel(p, c.bytes, out);
        }
    }
}

}  // namespace kavo
