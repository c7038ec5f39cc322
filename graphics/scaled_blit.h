#pragma once
// What the stretched draws and the zoomed tile fills share: the combination of a sampled source pixel
// (and mask value) with the destination, on the row loops and on the per-pixel path, and the walk of a
// column table and a row table over the destination.
#include <cstdint>
#include <vector>

#include "graphics/custom_dibx.h"
#include "graphics/pixel_rows_ref.h"

namespace kavo {

enum class ScaledOp : uint8_t { Copy, Blend, Add, MaskCopy, MaskBlend, MaskAdd };

struct ScaledMode {
    ScaledOp op = ScaledOp::Copy;
    // The opacity of the blends or the factor of the additive forms, 1..255.
    uint32_t weight = 255;
    bool keyed = false;
    uint32_t key = 0;

    bool Masked() const { return op >= ScaledOp::MaskCopy; }
};

// The row loops: 32-bit rows work on all four bytes; 15/16-bit rows on the channels under the masks.
void ApplyScaledRow32(const ScaledMode& mode, Pixel32* d, const uint32_t* s, const uint8_t* m, int n);
void ApplyScaledRow16(const ScaledMode& mode, Pixel16* d, const uint32_t* s, const uint8_t* m, int n,
                      const rows_ref::Masks& k);
// The per-pixel path: false leaves the pixel; otherwise out is what is stored. It blends a pixel equal to
// the source too, weighs a mask value m by (m × weight) >> 8 in every case, and gives the top byte of a
// 32-bit pixel 0 wherever it computes.
bool ScaledPixel(const ScaledMode& mode, uint32_t d, uint32_t s, uint32_t m, const rows_ref::Masks& k,
                 uint32_t& out);

// Draws the clipped destination rect: destination column dest.Left + i samples source column cols[i] and
// row dest.Top + j samples source row rows[j]; a negative entry leaves that column (row) alone. Every
// non-negative entry must lie inside the source and the mask. The row loops run at 15/16 and 32 bits
// with UseMMX set, the per-pixel path everywhere else; a draw onto its own source or mask that reads what
// it writes takes the per-pixel path's order on both.
void DrawScaled(TCustomDIBX& dest, const TRect& destRect, TCustomDIBX& source, TCustomDIBX* mask,
                const std::vector<int32_t>& cols, const std::vector<int32_t>& rows, const ScaledMode& mode);

// Checks shared by the scaled draws: the same pixel storage on both sides, and an 8-bit mask.
inline bool SameStorage(TCustomDIBX& a, TCustomDIBX& b) {
    return a.GetNativeBitCount() == b.GetNativeBitCount();
}
inline bool IsByteMask(TCustomDIBX& mask) {
    return mask.GetBitCount() == 8;
}

// The rect of a source (and its mask) that may be read: the rect asked for, cut to both surfaces.
TRect ReadableRect(const TRect& sourceRect, TCustomDIBX& source, TCustomDIBX* mask);

}  // namespace kavo
