// The tiled draws of TCustomDIBX: plain and zoomed tile fills, the straight and stretched draws repeated
// over a rect, and the tiled outline. The offsets give the pattern position of the rect's top-left corner.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"
#include "graphics/pixel_access.h"
#include "graphics/scaled_blit.h"
#include "graphics/surface_lock.h"

namespace kavo {

namespace {

// v mod m in [0, m), m > 0.
int64_t Wrap(int64_t v, int64_t m) {
    const int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// The tiles of one axis of the tiled straight draws: the first shows the source from the phase to its
// end, each later one the whole size, the next starting at the previous start + its size + gap; every
// tile is cut at hi. place(position, source start, size) is called for the parts inside [clipLo, clipHi).
template <typename Place>
void TileAxis(int64_t lo, int64_t hi, int64_t clipLo, int64_t clipHi, int64_t srcLo, int64_t size,
              int64_t phase, int64_t gap, Place place) {
    const int64_t step = size + gap;  // > 0, checked by the caller
    const int64_t end = std::min(hi, clipHi);
    int64_t pos = lo, src = srcLo + phase, len = size - phase;
    for (bool first = true; pos < end; first = false) {
        if (!first && pos + len <= clipLo)
            pos += ((clipLo - len - pos) / step + 1) * step;  // skip unseen tiles
        if (pos >= end) break;
        const int64_t a = std::max(pos, clipLo), b = std::min({pos + len, hi, clipHi});
        if (a < b) place(a, src + (a - pos), b - a);
        pos += len + gap;
        src = srcLo;
        len = size;
    }
}

// The layout of the tiled straight draws; draw(x, y, source rect) draws one tile.
template <typename Draw>
void DrawTiles(TCustomDIBX& dest, const TRect& clipNow, const TRect& savedClip, const TRect& destRect,
               int32_t gapX, int32_t gapY, const TRect& sourceRect, int32_t offsetX, int32_t offsetY,
               Draw draw) {
    const TRect clip = ClipRectToRect(destRect, clipNow);
    if (RectIsEmpty(clip)) return;
    const int64_t w = int64_t{sourceRect.Right} - sourceRect.Left,
                  h = int64_t{sourceRect.Bottom} - sourceRect.Top;
    // An empty tile, or a gap that keeps the next tile from moving on, has no pattern to repeat.
    if (w <= 0 || h <= 0 || w + gapX <= 0 || h + gapY <= 0) return;
    TClipSwap swap(dest, savedClip, clip);
    TileAxis(destRect.Top, destRect.Bottom, clip.Top, clip.Bottom, sourceRect.Top, h, Wrap(offsetY, h), gapY,
             [&](int64_t y, int64_t sy, int64_t th) {
                 TileAxis(destRect.Left, destRect.Right, clip.Left, clip.Right, sourceRect.Left, w,
                          Wrap(offsetX, w), gapX, [&](int64_t x, int64_t sx, int64_t tw) {
                              draw(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                   TRect{static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                                         static_cast<int32_t>(sx + tw), static_cast<int32_t>(sy + th)});
                          });
             });
}

int64_t RoundEven(double v) {
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -1.0e15, 1.0e15)));
}

// Start of the stretched tiling's pattern on one axis, in 16.16.
int64_t StretchTileStart(int64_t lo, int32_t offset, double pitch, bool wholePixels) {
    if (wholePixels) {
        const int64_t p = std::max<int64_t>(1, static_cast<int64_t>(std::min(pitch, 1.0e15)));
        const int64_t rem = offset % p;
        return (offset < 0 ? lo - p - rem : lo - rem) * 65536;
    }
    const double q = offset / pitch;
    const double f = q - std::trunc(q);
    return lo * 65536 - RoundEven(65536.0 * (offset < 0 ? pitch + f * pitch : f * pitch));
}

// The cells of the stretched tilings; cell(rect) draws one.
template <typename Cell>
void StretchTiles(const TRect& destRect, const TRect& clip, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                  int32_t zoomY, const TRect& sourceRect, int32_t offsetX, int32_t offsetY, bool wholePixels,
                  Cell cell) {
    const int64_t sw = int64_t{sourceRect.Right} - sourceRect.Left,
                  sh = int64_t{sourceRect.Bottom} - sourceRect.Top;
    // A zero zoom or pitch has no cell size; a cell wider than any surface has no use.
    if (zoomX <= 0 || zoomY <= 0 || pitchX <= 0 || pitchY <= 0 || sw <= 0 || sh <= 0) return;
    const double px = zoomX * static_cast<double>(pitchX) / 256,
                 py = zoomY * static_cast<double>(pitchY) / 256;
    const int64_t tw = std::max<int64_t>(1, static_cast<int64_t>(zoomX * static_cast<double>(sw) / 256));
    const int64_t th = std::max<int64_t>(1, static_cast<int64_t>(zoomY * static_cast<double>(sh) / 256));
    constexpr int64_t kMaxCell = int64_t{1} << 30;
    if (tw > kMaxCell || th > kMaxCell) return;
    const int64_t stepX = std::max<int64_t>(65536, RoundEven(px * 65536));
    const int64_t stepY = std::max<int64_t>(65536, RoundEven(py * 65536));
    const int64_t x0 = StretchTileStart(destRect.Left, offsetX, px, wholePixels);
    const int64_t y0 = StretchTileStart(destRect.Top, offsetY, py, wholePixels);
    // The first cell that can reach into the clip on an axis.
    auto firstSeen = [](int64_t start, int64_t step, int64_t size, int64_t clipLo) {
        const int64_t need = (clipLo - size) * 65536 - start;
        return need > 0 ? start + need / step * step : start;
    };
    const int64_t xEnd = int64_t{destRect.Right} * 65536, yEnd = int64_t{destRect.Bottom} * 65536;
    for (int64_t y = firstSeen(y0, stepY, th, clip.Top); y < yEnd && y / 65536 < clip.Bottom; y += stepY) {
        const int64_t top = y / 65536;
        if (top + th <= clip.Top) continue;
        for (int64_t x = firstSeen(x0, stepX, tw, clip.Left); x < xEnd && x / 65536 < clip.Right;
             x += stepX) {
            const int64_t left = x / 65536;
            if (left + tw <= clip.Left) continue;
            cell(Rect64{left, top, left + tw, top + th}.Clamped());
        }
    }
}

// trunc(65536 × 256 / zoom), at most the tile span, negated for a mirrored axis.
int64_t ZoomStep(int32_t zoom, int64_t size, bool flip) {
    const int64_t step = std::min<int64_t>(static_cast<int64_t>(65536.0 * 256 / zoom), size * 65536);
    return flip ? -step : step;
}

// The pattern position of the rect's first pixel on one axis of a zoomed tile fill, in 16.16, inside the
// tile.
int64_t ZoomTileStart(int32_t offset, int64_t size, int32_t zoom, bool flip) {
    const double tile = static_cast<double>(size) * zoom / 256;
    const double q = offset / tile;
    double v = (q - std::trunc(q)) * static_cast<double>(size);
    if (offset < 0) v += static_cast<double>(size);
    if (flip) v = static_cast<double>(size) - v;
    if (v >= static_cast<double>(size)) v -= static_cast<double>(size);
    int64_t p = RoundEven(v * 65536);
    // Rounding may land on the tile's end, which is its start again.
    if (p >= size * 65536) p -= size * 65536;
    return std::max<int64_t>(p, 0);
}

// The sampled tile positions of one axis: start, then steps wrapped into the tile.
std::vector<int32_t> ZoomTileTable(int32_t count, int64_t start, int64_t step, int64_t size) {
    std::vector<int32_t> table(static_cast<size_t>(count));
    const int64_t span = size * 65536;
    int64_t p = start;
    for (int32_t& entry : table) {
        entry = static_cast<int32_t>(p >> 16);
        p += step;
        if (p >= span) p -= span;
        if (p < 0) p += span;
    }
    return table;
}

}  // namespace

void TCustomDIBX::TileRect(TRect destRect, TCustomDIBX& source, int32_t offsetX, int32_t offsetY, bool flipH,
                           bool flipV) {
    const int32_t w = source.GetWidth(), h = source.GetHeight();
    if (w <= 0 || h <= 0 || !SameStorage(*this, source)) return;
    TRect d = destRect;
    int32_t clippedX = offsetX, clippedY = offsetY;
    if (!ClipTileRect(d, clippedX, clippedY)) return;
    // The phase of the first pixel drawn, from the offsets and what the clip cut in 64 bits: the offsets
    // moved on in 32 bits would wrap near their range's end and jump the pattern at the clip's edge.
    const int32_t x0 = static_cast<int32_t>(Wrap(int64_t{offsetX} + (int64_t{d.Left} - destRect.Left), w));
    const int32_t y0 = static_cast<int32_t>(Wrap(int64_t{offsetY} + (int64_t{d.Top} - destRect.Top), h));
    const int32_t n = d.Width();
    const int32_t bits = GetBitCount();
    auto sourceRow = [&](int32_t j) {
        const int32_t r = static_cast<int32_t>((int64_t{y0} + j) % h);
        return flipV ? h - 1 - r : r;
    };
    if (bits == 15 || bits == 16 || bits == 32) {
        TSurfaceLock dl(*this, d.Left, d.Top);
        if (!dl) return;
        TSurfaceLock sl(source, 0, 0);
        if (!sl) return;
        const int32_t bpp = bits == 32 ? 4 : 2;
        if (!flipH) {
            // Each row: from the start column to the tile's edge, whole tiles, the last one cut to the rect.
            // memmove: a surface tiled onto itself moves runs along their own rows (the C library's copy
            // and move are one routine here, so the separate surfaces pay nothing for it).
            const size_t rowBytes = static_cast<size_t>(n) * bpp, tileBytes = static_cast<size_t>(w) * bpp;
            const size_t start = static_cast<size_t>(x0) * bpp;
            for (int32_t j = 0; j < d.Height(); ++j) {
                uint8_t* out = dl.Row(j);
                const uint8_t* in = sl.Row(sourceRow(j));
                size_t done = std::min(tileBytes - start, rowBytes);
                std::memmove(out, in + start, done);
                for (size_t piece; done < rowBytes; done += piece) {
                    piece = std::min(tileBytes, rowBytes - done);
                    std::memmove(out + done, in, piece);
                }
            }
            return;
        }
        for (int32_t j = 0; j < d.Height(); ++j) {
            uint8_t* out = dl.Row(j);
            const uint8_t* in = sl.Row(sourceRow(j));
            // The runs as above, each mirrored.
            for (int32_t i = 0, col = x0; i < n; col = 0) {
                const int32_t run = std::min(w - col, n - i);
                if (bpp == 4) {
                    const Pixel32* s = Pixels32(in);
                    Pixel32* o = Pixels32(out);
                    for (int32_t k = 0; k < run; ++k)
                        o[i + k] = s[w - 1 - (col + k)];
                } else {
                    const Pixel16* s = Pixels16(in);
                    Pixel16* o = Pixels16(out);
                    for (int32_t k = 0; k < run; ++k)
                        o[i + k] = s[w - 1 - (col + k)];
                }
                i += run;
            }
        }
        return;
    }
    for (int32_t j = 0; j < d.Height(); ++j) {
        const int32_t r = sourceRow(j);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = static_cast<int32_t>((int64_t{x0} + i) % w);
            SetPixel(d.Left + i, d.Top + j, source.GetPixel(flipH ? w - 1 - c : c, r));
        }
    }
}

namespace {

void ZoomTile(TCustomDIBX& dest, TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
              int32_t offsetX, int32_t offsetY, bool useKey, bool flipH, bool flipV, TCustomDIBX* mask,
              int32_t opacity) {
    ScaledMode mode;
    if (opacity <= 0) return;
    if (opacity < 255) {
        mode.op = mask ? ScaledOp::MaskBlend : ScaledOp::Blend;
        mode.weight = static_cast<uint32_t>(opacity);
    } else if (opacity == 255) {
        mode.op = mask ? ScaledOp::MaskCopy : ScaledOp::Copy;
    } else {
        mode.op = mask ? ScaledOp::MaskAdd : ScaledOp::Add;
        mode.weight = static_cast<uint32_t>(std::min(opacity - 256, 255));
        if (mode.weight == 0) return;
    }
    mode.keyed = useKey && !mask;
    mode.key = static_cast<uint32_t>(source.ColorKey);
    const int64_t w = source.GetWidth(), h = source.GetHeight();
    // A zero zoom has no step; an empty tile nothing to repeat.
    if (w <= 0 || h <= 0 || zoomX <= 0 || zoomY <= 0 || !SameStorage(dest, source)) return;
    if (mask && (!IsByteMask(*mask) || mask->GetWidth() < w || mask->GetHeight() < h)) return;
    TRect d = destRect;
    if (!dest.ClipTileRect(d, offsetX, offsetY)) return;
    const std::vector<int32_t> cols =
        ZoomTileTable(d.Width(), ZoomTileStart(offsetX, w, zoomX, flipH), ZoomStep(zoomX, w, flipH), w);
    const std::vector<int32_t> rows =
        ZoomTileTable(d.Height(), ZoomTileStart(offsetY, h, zoomY, flipV), ZoomStep(zoomY, h, flipV), h);
    DrawScaled(dest, d, source, mask, cols, rows, mode);
}

}  // namespace

void TCustomDIBX::ZoomTileRect(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                               int32_t offsetX, int32_t offsetY, bool useKey, bool flipH, bool flipV,
                               int32_t opacity) {
    ZoomTile(*this, destRect, zoomX, zoomY, source, offsetX, offsetY, useKey, flipH, flipV, nullptr, opacity);
}

void TCustomDIBX::ZoomTileRectMask(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                   int32_t offsetX, int32_t offsetY, bool flipH, bool flipV,
                                   TCustomDIBX& mask, int32_t opacity) {
    ZoomTile(*this, destRect, zoomX, zoomY, source, offsetX, offsetY, false, flipH, flipV, &mask, opacity);
}

void TCustomDIBX::DrawTiled(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source, TRect sourceRect,
                            bool useKey, int32_t offsetX, int32_t offsetY) {
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) { Draw(x, y, source, s, useKey, false, false); });
}

void TCustomDIBX::DrawTiledAlpha(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                 TRect sourceRect, bool useKey, int32_t opacity, int32_t offsetX,
                                 int32_t offsetY) {
    if (opacity <= 0) return;
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) {
                  DrawAlpha(x, y, source, s, useKey, false, false, opacity);
              });
}

void TCustomDIBX::DrawTiledAdd(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                               TRect sourceRect, bool useKey, int32_t factor, int32_t offsetX,
                               int32_t offsetY) {
    if (factor <= 0) return;
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) {
                  DrawAdd(x, y, source, s, useKey, false, false, factor);
              });
}

void TCustomDIBX::DrawTiledMask(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                TRect sourceRect, TCustomDIBX& mask, int32_t offsetX, int32_t offsetY) {
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) { DrawMask(x, y, source, s, false, false, mask); });
}

void TCustomDIBX::DrawTiledMaskAlpha(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                     TRect sourceRect, TCustomDIBX& mask, int32_t opacity, int32_t offsetX,
                                     int32_t offsetY) {
    if (opacity <= 0) return;
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) {
                  DrawMaskAlpha(x, y, source, s, false, false, mask, opacity);
              });
}

void TCustomDIBX::DrawTiledAddMask(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                   TRect sourceRect, TCustomDIBX& mask, int32_t factor, int32_t offsetX,
                                   int32_t offsetY) {
    if (factor <= 0) return;
    DrawTiles(*this, DrawClipRect(), clip_, destRect, gapX, gapY, sourceRect, offsetX, offsetY,
              [&](int32_t x, int32_t y, const TRect& s) {
                  DrawAddMask(x, y, source, s, false, false, mask, factor);
              });
}

void TCustomDIBX::StretchDrawTiled(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                                   int32_t zoomY, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                   bool flipH, bool flipV, int32_t opacity, int32_t offsetX,
                                   int32_t offsetY) {
    const TRect clip = ClipRectToRect(destRect, DrawClipRect());
    if (RectIsEmpty(clip) || opacity <= 0) return;
    TClipSwap swap(*this, clip_, clip);
    StretchTiles(destRect, clip, pitchX, pitchY, zoomX, zoomY, sourceRect, offsetX, offsetY, false,
                 [&](const TRect& cell) {
                     if (opacity <= 255)
                         StretchDrawAlpha(cell, source, sourceRect, useKey, flipH, flipV, opacity);
                     else
                         StretchDrawAdd(cell, source, sourceRect, useKey, flipH, flipV, opacity - 256);
                 });
}

void TCustomDIBX::StretchDrawTiledMask(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                                       int32_t zoomY, TCustomDIBX& source, TRect sourceRect,
                                       TCustomDIBX& mask, bool flipH, bool flipV, int32_t opacity,
                                       int32_t offsetX, int32_t offsetY) {
    const TRect clip = ClipRectToRect(destRect, DrawClipRect());
    if (RectIsEmpty(clip) || opacity <= 0) return;
    TClipSwap swap(*this, clip_, clip);
    StretchTiles(destRect, clip, pitchX, pitchY, zoomX, zoomY, sourceRect, offsetX, offsetY, true,
                 [&](const TRect& cell) {
                     if (opacity <= 255)
                         StretchDrawMask(cell, source, sourceRect, flipH, flipV, mask, opacity);
                     else
                         StretchDrawAddMask(cell, source, sourceRect, flipH, flipV, mask, opacity - 256);
                 });
}

void TCustomDIBX::FrameRectTiled(TRect rect, int32_t bandWidth, TCustomDIBX& source, int32_t offsetX,
                                 int32_t offsetY) {
    const int64_t l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom, w = bandWidth;
    const Rect64 bands[] = {{l, t, r, t + w}, {l, b - w, r, b}, {l, t, l + w, b}, {r - w, t, r, b}};
    for (const Rect64& band : bands)
        TileRect(band.Clamped(), source, offsetX, offsetY, false, false);
}

}  // namespace kavo
