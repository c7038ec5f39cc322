#pragma once
// TDIBXWave: a surface without pixels of its own that forwards every drawing operation to a target,
// each destination row moved sideways by its entry of the offset table. Coordinates are the target's;
// row y belongs to entry y - OriginY, and rows outside the table are not drawn. The wave component hands
// it to its children, so what they draw lands on the screen rippling.
//
// Fills, straight draws, the masked-colour draw and the plain tiling go to the target once per run of
// equal offsets. The rotated, stretched and zoom-tiled draws, the stretched tilings, the tiled outline
// and the stretched indexed draw go once per row, the target's clip rect narrowed to that row moved by its
// offset. The reduced and 1:1 indexed draws go one destination row at a time. The base's tiled draws and
// frames reach the target through these. A vertical flip mirrors the whole draw, as on any surface.
#include <cstdint>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/custom_dibx.h"

namespace kavo {

class TDIBXWave : public TCustomDIBX {
public:
    // More rows than any screen has; a larger height (or a negative one) leaves the table empty.
    static constexpr int32_t kMaxRows = 1 << 16;

    // The surface drawn on; not owned, may change between draws. Nothing is drawn while it is nullptr.
    TCustomDIBX* Target = nullptr;
    // Left and top of the wave's area in the target's coordinates.
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    // The sideways move of each row of the area, top first.
    std::vector<int32_t> Offsets;
    // The target's clip rect (as stored) while a row-by-row draw narrows it.
    TRect SavedClip;

    int32_t GetBitCount() override { return Target ? Target->GetBitCount() : 0; }
    TCustomDIBX* GetTarget() override { return Target; }
    int32_t GetNativeBitCount() override { return Target ? Target->GetNativeBitCount() : 0; }
    // The base's size, then one offset per row (new entries 0).
    void SetSize(int32_t width, int32_t height, int32_t bitCount) override;
    void ResetClip() override;
    // Kept inside the wave's area; the wave's clip grows to hold it and the target's takes the whole of it.
    void IncludeClip(const TRect& rect) override;
    int32_t ColorToPixel(int32_t colour) override { return Target ? Target->ColorToPixel(colour) : colour; }

    void Clear(uint32_t value) override;
    void FillRect(const TRect& rect, uint32_t value) override;
    void FillRectAlpha(const TRect& rect, uint32_t colour, int32_t opacity) override;
    void FillRectAdd(const TRect& rect, uint32_t colour) override;
    void FillRectSub(const TRect& rect, uint32_t colour) override;
    void Assign(TCustomDIBX& source) override;
    void Draw(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey, bool flipH,
              bool flipV) override;
    void DrawMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH, bool flipV,
                  TCustomDIBX& mask) override;
    void DrawAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                   bool flipH, bool flipV, int32_t opacity) override;
    void DrawMaskAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                       bool flipV, TCustomDIBX& mask, int32_t opacity) override;
    void DrawAdd(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey, bool flipH,
                 bool flipV, int32_t factor) override;
    void DrawAddMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                     bool flipV, TCustomDIBX& mask, int32_t factor) override;
    void DrawMaskColor(int32_t x, int32_t y, TCustomDIBX& mask, const TRect& sourceRect, bool flipH,
                       bool flipV, uint32_t colour, int32_t opacity) override;
    void TileRect(TRect destRect, TCustomDIBX& source, int32_t offsetX, int32_t offsetY, bool flipH,
                  bool flipV) override;

    void DrawRotateZoom(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                        TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool useKey,
                        bool flipH, bool flipV, int32_t opacity) override;
    void DrawRotateZoomMask(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                            TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool flipH,
                            bool flipV, TCustomDIBX& mask, int32_t opacity) override;
    void StretchDrawAlpha(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey, bool flipH,
                          bool flipV, int32_t opacity) override;
    void StretchDrawMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH, bool flipV,
                         TCustomDIBX& mask, int32_t opacity) override;
    void StretchDrawAdd(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey, bool flipH,
                        bool flipV, int32_t factor) override;
    void StretchDrawAddMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH, bool flipV,
                            TCustomDIBX& mask, int32_t factor) override;
    void FrameRectTiled(TRect rect, int32_t bandWidth, TCustomDIBX& source, int32_t offsetX,
                        int32_t offsetY) override;
    // The stretched tilings leave their cells to the clip rect, so they go row by row too.
    void StretchDrawTiled(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX, int32_t zoomY,
                          TCustomDIBX& source, TRect sourceRect, bool useKey, bool flipH, bool flipV,
                          int32_t opacity, int32_t offsetX, int32_t offsetY) override;
    void StretchDrawTiledMask(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX, int32_t zoomY,
                              TCustomDIBX& source, TRect sourceRect, TCustomDIBX& mask, bool flipH,
                              bool flipV, int32_t opacity, int32_t offsetX, int32_t offsetY) override;
    void StretchDrawIndexed(TRect destRect, TCustomDIBX& source, TRect sourceRect, int32_t threshold,
                            bool flipH, bool flipV, int32_t factor, std::span<const uint32_t> table) override;
    void ZoomTileRect(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source, int32_t offsetX,
                      int32_t offsetY, bool useKey, bool flipH, bool flipV, int32_t opacity) override;
    void ZoomTileRectMask(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source, int32_t offsetX,
                          int32_t offsetY, bool flipH, bool flipV, TCustomDIBX& mask,
                          int32_t opacity) override;

    void DrawMonoMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, uint32_t colour,
                      bool flipH, bool flipV, int32_t opacity, int32_t factor) override;
    void DrawTriColorMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                          const std::array<uint32_t, 3>& colours, bool flipH, bool flipV, int32_t opacity,
                          int32_t factor) override;
    void DrawIndexed4(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                      bool flipV, int32_t opacity, std::span<const uint32_t> table) override;
    void DrawIndexed(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, int32_t threshold,
                     bool flipH, bool flipV, int32_t factor, std::span<const uint32_t> table) override;

    // Consecutive entries from index on equal to the entry at index, index included, stopping before
    // limit and at the end of the table; at least 1.
    int32_t GetRunLength(int64_t index, int64_t limit) const;

protected:
    // Where the base's tiled draws lay out their tiles: the table's rows, and the target's clip widened by
    // the largest offset, so that everything the target can show is laid out and nothing far beyond.
    TRect DrawClipRect() override;

private:
    // part(row, count, offset) for each run of equal offsets among the rows [top, top + count) that lie in
    // the table.
    template <typename Part>
    void ForRuns(int64_t top, int64_t count, Part part);
    // draw(offset) once per row of dest inside the target's clip and the table, the target's clip rect
    // narrowed to that row of dest moved by the offset. dest is wide, so that a draw reaching past the
    // 32-bit range keeps its reach when an offset brings it back.
    template <typename DrawRow>
    void ForRowsThroughClip(const Rect64& dest, DrawRow draw);
    template <typename DrawRow>
    void ForRowsThroughClip(const TRect& dest, DrawRow draw) {
        ForRowsThroughClip(Rect64::From(dest), draw);
    }
    // The straight draws: the source rows of each run (mirrored with flipV) drawn at the run's place.
    template <typename Forward>
    void DrawByRuns(int32_t x, int32_t y, const TRect& sourceRect, bool flipV, Forward forward);
    template <typename Forward>
    void FillByRuns(const TRect& rect, Forward forward);
    // The reduced and indexed draws: draw(x, y, sourceRows) for each row of the result, factor source
    // rows (mirrored with flipV) to a row; nothing for a factor of 0 or below.
    template <typename DrawRow>
    void DrawRowByRow(int32_t x, int32_t y, const TRect& sourceRect, bool flipV, int32_t factor,
                      DrawRow draw);
};

}  // namespace kavo
