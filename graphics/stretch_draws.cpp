// The stretched draws of TCustomDIBX: nearest-pixel sampling in 16.16 fixed point through a column table
// built once per call, one entry per column of the clipped destination.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/custom_dibx.h"
#include "graphics/scaled_blit.h"

namespace kavo {

namespace {

// trunc(65536 × value) as a 32-bit two's-complement number (out-of-range values wrap as 32-bit
// arithmetic would; every sample is checked against the source afterwards).
uint32_t Fixed(double value) {
    const double t = std::trunc(std::clamp(65536.0 * value, -9.0e18, 9.0e18));
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

// Sample positions of one axis: entry i is (start + i × step) / 65536 on 32-bit numbers, truncated toward
// zero, or -1 where it falls outside [lo, hi). The table keeps its room from call to call, so that draws
// of the sizes seen before allocate nothing (a transition stretches every frame).
void SampleTable(std::vector<int32_t>& table, int32_t count, uint32_t start, uint32_t step, int32_t lo,
                 int32_t hi) {
    table.resize(static_cast<size_t>(count));
    uint32_t p = start;
    for (int32_t& entry : table) {
        const int32_t v = static_cast<int32_t>(p) / 65536;
        entry = v >= lo && v < hi ? v : -1;
        p += step;
    }
}

void Stretch(TCustomDIBX& dest, TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH, bool flipV,
             TCustomDIBX* mask, const ScaledMode& mode) {
    if (!SameStorage(dest, source) || (mask && !IsByteMask(*mask))) return;
    // The rect as passed bounds the rows sampled; the surfaces bound every read.
    const TRect readable = ReadableRect(sourceRect, source, mask);
    if (RectIsEmpty(readable)) return;
    double rx, ry, fx, fy;
    TRect d = destRect, s = sourceRect;
    if (!dest.ClipStretchBlit(d, s, flipH, flipV, rx, ry, fx, fy)) return;
    const uint32_t x0 = flipH ? static_cast<uint32_t>(s.Right) * 65536u - 1u - Fixed(fx)
                              : static_cast<uint32_t>(s.Left) * 65536u + Fixed(fx);
    const uint32_t y0 = flipV ? static_cast<uint32_t>(s.Bottom) * 65536u - 1u - Fixed(fy)
                              : static_cast<uint32_t>(s.Top) * 65536u + Fixed(fy);
    thread_local std::vector<int32_t> cols, rows;
    SampleTable(cols, d.Width(), x0, Fixed(rx), readable.Left, readable.Right);
    SampleTable(rows, d.Height(), y0, Fixed(ry), readable.Top, readable.Bottom);
    DrawScaled(dest, d, source, mask, cols, rows, mode);
}

ScaledMode Mode(ScaledOp op, int32_t weight, bool useKey, const TCustomDIBX& source) {
    ScaledMode mode;
    mode.op = op;
    mode.weight = static_cast<uint32_t>(std::min(weight, 255));
    mode.keyed = useKey;
    mode.key = static_cast<uint32_t>(source.ColorKey);
    return mode;
}

}  // namespace

void TCustomDIBX::StretchDrawAlpha(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                   bool flipH, bool flipV, int32_t opacity) {
    if (opacity <= 0) return;
    Stretch(*this, destRect, source, sourceRect, flipH, flipV, nullptr,
            Mode(opacity >= 255 ? ScaledOp::Copy : ScaledOp::Blend, opacity, useKey, source));
}

void TCustomDIBX::StretchDrawMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH,
                                  bool flipV, TCustomDIBX& mask, int32_t opacity) {
    if (opacity <= 0) return;
    Stretch(*this, destRect, source, sourceRect, flipH, flipV, &mask,
            Mode(opacity >= 255 ? ScaledOp::MaskCopy : ScaledOp::MaskBlend, opacity, false, source));
}

void TCustomDIBX::StretchDrawAdd(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                 bool flipH, bool flipV, int32_t factor) {
    if (factor <= 0) return;
    Stretch(*this, destRect, source, sourceRect, flipH, flipV, nullptr,
            Mode(ScaledOp::Add, factor, useKey, source));
}

void TCustomDIBX::StretchDrawAddMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH,
                                     bool flipV, TCustomDIBX& mask, int32_t factor) {
    if (factor <= 0) return;
    Stretch(*this, destRect, source, sourceRect, flipH, flipV, &mask,
            Mode(ScaledOp::MaskAdd, factor, false, source));
}

}  // namespace kavo
