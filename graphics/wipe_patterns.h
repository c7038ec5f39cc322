#pragma once
// The mask transitions whose mask is a regular pattern opened in a fixed order: blinds (stripes opening
// side by side), curtains (groups of columns or rows opening in a staggered diagonal), grids (squares
// growing from the cell centres) and the dither (the pixels of a 64 x 64 tile switched in a fixed random
// order). Each redraws its mask only when its step value changes.
#include <array>
#include <cstdint>

#include "graphics/wipe_mask.h"

namespace kavo {

class TSurfaceLock;

// WP_BLINDH: vertical stripes p0 columns wide, each opening column by column; p1 steps soften the edge.
class TWipeBlindH : public TWipeMask {
public:
    using TWipeMask::TWipeMask;

protected:
    int32_t GetMaskHeight() override { return 1; }
    bool DrawMaskStep() override;
};

// WP_BLINDV: horizontal stripes p0 rows high. The mask is at most the screen's height (rows beyond it
// never show); p0 still sets the timing.
class TWipeBlindV : public TWipeMask {
public:
    using TWipeMask::TWipeMask;

protected:
    int32_t GetMaskHeight() override;
    bool DrawMaskStep() override;
};

// Columns in groups of p0: a column opens 16 steps after its left neighbour in the group, a group 16
// steps after the one before. Both parameters are at least 1.
class TWipeOrderHMask : public TWipeMask {
public:
    using TWipeMask::TWipeMask;
    void SetParam(int index, int32_t value) override;

protected:
    int32_t GetMaskHeight() override { return 1; }
    bool DrawMaskStep() override;
    // The columns, or the rows of the vertical order, counted against the screen.
    virtual int32_t ElementCount();
    // Sets every byte of element i (a column, or a row) of the locked mask to the value.
    virtual void WriteElement(const TSurfaceLock& mask, int32_t i, uint8_t value);
};

// The same order over the rows, from the bottom with Reverse.
class TWipeOrderVMask : public TWipeOrderHMask {
public:
    using TWipeOrderHMask::TWipeOrderHMask;

protected:
    int32_t GetMaskHeight() override;
    int32_t ElementCount() override;
    void WriteElement(const TSurfaceLock& mask, int32_t i, uint8_t value) override;
};

// WP_CURTAINH, WP_CURTAINV.
class TWipeCurtainH final : public TWipeOrderHMask {
public:
    using TWipeOrderHMask::TWipeOrderHMask;
};

class TWipeCurtainV final : public TWipeOrderVMask {
public:
    using TWipeOrderVMask::TWipeOrderVMask;
};

// WP_GRID: cells of p0 x p0 whose centred squares grow as their value ramps up over p1 steps, spreading
// from the top-left corner along the diagonal distance (from the bottom-right with Reverse).
class TWipeGrid : public TWipeMask {
public:
    using TWipeMask::TWipeMask;

protected:
    bool DrawMaskStep() override;
    // The steps the spread takes, 4 per order.
    virtual int64_t Span(int64_t rows, int64_t cols) const;
    // The order in which cell (i, j) opens.
    virtual int64_t Order(int64_t i, int64_t j, int64_t rows, int64_t cols) const;
};

// WP_GRIDH: column by column; its mask holds one row of cells and repeats down the screen.
class TWipeGridH final : public TWipeGrid {
public:
    using TWipeGrid::TWipeGrid;

protected:
    int32_t GetMaskHeight() override;
    int64_t Span(int64_t rows, int64_t cols) const override;
    int64_t Order(int64_t i, int64_t j, int64_t rows, int64_t cols) const override;
};

// WP_GRIDV: row by row.
class TWipeGridV final : public TWipeGrid {
public:
    using TWipeGrid::TWipeGrid;

protected:
    int64_t Span(int64_t rows, int64_t cols) const override;
    int64_t Order(int64_t i, int64_t j, int64_t rows, int64_t cols) const override;
};

// WP_DITHER: the first s pixels of a fixed random order of the 4096 pixels of a 64 x 64 tile show the
// new picture; the tile repeats over the screen. Neither the parameters nor Reverse are read.
class TWipeDither final : public TWipeMask {
public:
    static constexpr int kTile = 64;

    using TWipeMask::TWipeMask;
    void Prepare() override;
    // Tile pixel (v mod 64, v div 64) is the i-th to open.
    const std::array<int16_t, kTile * kTile>& Order() const { return order_; }

protected:
    int32_t GetMaskHeight() override { return kTile; }
    bool DrawMaskStep() override;
    // 32 bits with AVX2: the frame chosen through the tile; else the mask's own.
    void ComposeFast() override;

private:
    // The 32-bit frame chosen through the tile, eight pixels a step with AVX2.
    void ComposeThroughTile();

    std::array<int16_t, kTile * kTile> order_{};
    // How many pixels of the order the mask shows open; -1 when unknown (the mask is drawn whole).
    int64_t drawnStep_ = -1;
    // The tile as the frame's select reads it, a lane a pixel: all ones where the new picture shows.
    std::array<uint32_t, kTile * kTile> lanes_{};
};

}  // namespace kavo
