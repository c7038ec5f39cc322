#pragma once
// TCustomDIBX: the abstract pixel surface every drawing goes through. The base implements the fills and
// draws once on top of a few primitives (size, bit count, channel masks and shifts, pitch, Lock/Unlock,
// GetPixel/SetPixel); concrete forms supply the primitives and may replace any drawing operation.
//
// Pixel values are native (as stored); colours are 0x00BBGGRR and ColorToPixel converts. Rectangles are
// half-open. Every draw is clipped to the clip rect, which is itself kept inside the surface, and the
// source rect is kept inside the source (and its mask), so no draw reads or writes outside a surface.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/blit_clip.h"
#include "graphics/dib.h"
#include "graphics/geometry.h"

namespace kavo {

// Set at start-up from the processor; when set, 15/16-bit and 32-bit surfaces take the vector paths,
// otherwise every blend goes pixel by pixel through GetPixel/SetPixel. The two differ where noted.
inline bool UseMMX = true;

class TCustomDIBX {
public:
    TCustomDIBX() = default;
    virtual ~TCustomDIBX() = default;
    TCustomDIBX(const TCustomDIBX&) = delete;
    TCustomDIBX& operator=(const TCustomDIBX&) = delete;

    // Native value that keyed draws from this surface treat as transparent; -1 none.
    int32_t ColorKey = -1;
    // The two rectangle lists of a layered-image frame copied into the surface; only stored here.
    std::vector<TRect> ContentRects;
    std::vector<TRect> RectList2;

    virtual bool IsEmpty() { return GetWidth() == 0 || GetHeight() == 0; }
    virtual int32_t GetBitCount() { return 0; }
    virtual void SetBitCount(int32_t) {}
    virtual uint32_t GetRedMask() { return 0; }
    virtual uint32_t GetGreenMask() { return 0; }
    virtual uint32_t GetBlueMask() { return 0; }
    virtual int32_t GetPitch() { return 0; }
    virtual uint32_t GetPixel(int32_t, int32_t) { return 0; }
    virtual void SetPixel(int32_t, int32_t, uint32_t) {}
    virtual int32_t GetBlueShift() { return 0; }
    virtual int32_t GetGreenShift() { return 0; }
    virtual int32_t GetRedShift() { return 0; }
    virtual int32_t GetHeight() { return height_; }
    virtual int32_t GetWidth() { return width_; }
    virtual TCustomDIBX* GetTarget() { return this; }
    virtual int32_t GetNativeBitCount() { return GetBitCount(); }
    virtual void SetSize(int32_t width, int32_t height, int32_t bitCount);
    // Address of pixel (x, y), or nullptr; the row below lies at that address plus GetPitch.
    virtual uint8_t* Lock(int32_t, int32_t) { return nullptr; }
    virtual void Unlock() {}
    virtual void ResetClip() { clip_.Right = 0; }
    virtual void IncludeClip(const TRect& rect);
    virtual int32_t ColorToPixel(int32_t colour) { return colour; }

    virtual void Clear(uint32_t value);
    virtual void FillRect(const TRect& rect, uint32_t value);
    virtual void FillRectAlpha(const TRect& rect, uint32_t colour, int32_t opacity);
    virtual void FillRectAdd(const TRect& rect, uint32_t colour);
    virtual void FillRectSub(const TRect& rect, uint32_t colour);
    virtual void FrameRect(const TRect& rect, int32_t lineWidth, uint32_t value);
    virtual void FrameRectAlpha(const TRect& rect, int32_t lineWidth, uint32_t colour, int32_t opacity);
    virtual void FrameRectAdd(const TRect& rect, int32_t lineWidth, uint32_t colour);
    virtual void Assign(TCustomDIBX& source);
    virtual void Draw(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                      bool flipH, bool flipV);
    virtual void DrawMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                          bool flipV, TCustomDIBX& mask);
    virtual void DrawAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                           bool flipH, bool flipV, int32_t opacity);
    virtual void DrawMaskAlpha(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                               bool flipV, TCustomDIBX& mask, int32_t opacity);
    // useKey is not read: the source's key is always skipped.
    virtual void DrawAdd(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool useKey,
                         bool flipH, bool flipV, int32_t factor);
    virtual void DrawAddMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                             bool flipV, TCustomDIBX& mask, int32_t factor);

    // Rotated and zoomed draws: the source point (pivotX, pivotY) lands on (x, y); angle in 1/256 of a
    // turn, zooms in 1/256. Opacity 1..254 blends, 255 copies, 256..511 adds with opacity - 256.
    virtual void DrawRotateZoom(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle, bool useKey,
                                bool flipH, bool flipV, int32_t opacity);
    virtual void DrawRotateZoomMask(int32_t x, int32_t y, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                    TRect sourceRect, int32_t pivotX, int32_t pivotY, int32_t angle,
                                    bool flipH, bool flipV, TCustomDIBX& mask, int32_t opacity);
    // The source rect scaled over the destination rect, nearest pixel.
    virtual void StretchDrawAlpha(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                  bool flipH, bool flipV, int32_t opacity);
    virtual void StretchDrawMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH,
                                 bool flipV, TCustomDIBX& mask, int32_t opacity);
    virtual void StretchDrawAdd(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                bool flipH, bool flipV, int32_t factor);
    virtual void StretchDrawAddMask(TRect destRect, TCustomDIBX& source, TRect sourceRect, bool flipH,
                                    bool flipV, TCustomDIBX& mask, int32_t factor);

    // The straight draws repeated over a rect, gap pixels apart; the offsets are the pattern position of
    // the rect's top-left corner.
    virtual void DrawTiled(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source, TRect sourceRect,
                           bool useKey, int32_t offsetX, int32_t offsetY);
    virtual void DrawTiledAlpha(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                TRect sourceRect, bool useKey, int32_t opacity, int32_t offsetX,
                                int32_t offsetY);
    virtual void DrawTiledAdd(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                              TRect sourceRect, bool useKey, int32_t factor, int32_t offsetX,
                              int32_t offsetY);
    virtual void DrawTiledMask(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                               TRect sourceRect, TCustomDIBX& mask, int32_t offsetX, int32_t offsetY);
    virtual void DrawTiledMaskAlpha(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                    TRect sourceRect, TCustomDIBX& mask, int32_t opacity, int32_t offsetX,
                                    int32_t offsetY);
    virtual void DrawTiledAddMask(TRect destRect, int32_t gapX, int32_t gapY, TCustomDIBX& source,
                                  TRect sourceRect, TCustomDIBX& mask, int32_t factor, int32_t offsetX,
                                  int32_t offsetY);
    // One zoomed copy of the source rect per cell of pitch x pitch pixels (pitches before zooming).
    virtual void StretchDrawTiled(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                                  int32_t zoomY, TCustomDIBX& source, TRect sourceRect, bool useKey,
                                  bool flipH, bool flipV, int32_t opacity, int32_t offsetX, int32_t offsetY);
    virtual void StretchDrawTiledMask(TRect destRect, int32_t pitchX, int32_t pitchY, int32_t zoomX,
                                      int32_t zoomY, TCustomDIBX& source, TRect sourceRect, TCustomDIBX& mask,
                                      bool flipH, bool flipV, int32_t opacity, int32_t offsetX,
                                      int32_t offsetY);
    // An outline of four bands, each tiled with TileRect from its own top-left corner.
    virtual void FrameRectTiled(TRect rect, int32_t bandWidth, TCustomDIBX& source, int32_t offsetX,
                                int32_t offsetY);
    // The whole source repeated over the rect, zoomed; opacity as for DrawRotateZoom.
    virtual void ZoomTileRect(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                              int32_t offsetX, int32_t offsetY, bool useKey, bool flipH, bool flipV,
                              int32_t opacity);
    virtual void ZoomTileRectMask(TRect destRect, int32_t zoomX, int32_t zoomY, TCustomDIBX& source,
                                  int32_t offsetX, int32_t offsetY, bool flipH, bool flipV, TCustomDIBX& mask,
                                  int32_t opacity);
    // The whole source repeated over the rect as plain copies.
    virtual void TileRect(TRect destRect, TCustomDIBX& source, int32_t offsetX, int32_t offsetY, bool flipH,
                          bool flipV);

    virtual void Reset() { width_ = height_ = 0; }
    virtual void ReleaseSurface() {}
    virtual void GetPaletteEntries(TRGBQuad*) {}
    virtual void GetPaletteRange(TRGBQuad*, int32_t, int32_t) {}
    virtual void SetPaletteEntries(const TRGBQuad*) {}
    virtual void SetPaletteRange(const TRGBQuad*, int32_t, int32_t) {}
    // Paints one colour through an 8-bit mask (text glyphs); the source rect is a rect of the mask.
    virtual void DrawMaskColor(int32_t x, int32_t y, TCustomDIBX& mask, const TRect& sourceRect, bool flipH,
                               bool flipV, uint32_t colour, int32_t opacity);

    // Coverage reduced by an integer factor n: the n x n block of source pixels behind each destination
    // pixel is counted. DrawMonoMask paints the colour over a 1-bit source's clear bits, weighing 16
    // samples as full cover (n = 4 blends exactly); DrawTriColorMask mixes the three colours of a 4-bit
    // source's codes 1..3 (code 0 keeps the destination); opacities above 255 add. 15/16 and 32 bits.
    virtual void DrawMonoMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, uint32_t colour,
                              bool flipH, bool flipV, int32_t opacity, int32_t factor);
    virtual void DrawTriColorMask(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect,
                                  const std::array<uint32_t, 3>& colours, bool flipH, bool flipV, int32_t opacity,
                                  int32_t factor);
    // A 4-bit source through a table of native values, 1:1; the source's key index is skipped. Opacity
    // 255 stores, below blends, above adds with opacity - 256. 15/16 and 32 bits.
    virtual void DrawIndexed4(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, bool flipH,
                              bool flipV, int32_t opacity, std::span<const uint32_t> table);
    // An 8-bit source whose values of at least the threshold add their table entry × factor / 256,
    // saturating per channel; 1:1 and stretched. 15/16, 24 and 32 bits.
    virtual void DrawIndexed(int32_t x, int32_t y, TCustomDIBX& source, const TRect& sourceRect, int32_t threshold,
                             bool flipH, bool flipV, int32_t factor, std::span<const uint32_t> table);
    virtual void StretchDrawIndexed(TRect destRect, TCustomDIBX& source, TRect sourceRect, int32_t threshold,
                                    bool flipH, bool flipV, int32_t factor, std::span<const uint32_t> table);

    TRect GetBoundsRect() { return {0, 0, GetWidth(), GetHeight()}; }
    TRect GetClipRect() { return clip_.Right != 0 ? clip_ : GetBoundsRect(); }
    void SetClipRect(const TRect& rect) { clip_ = rect; }
    // The clip rect as stored: Right 0 stands for none.
    TRect StoredClipRect() const { return clip_; }
    int32_t GetBytesPerPixel() {
        return static_cast<int32_t>((static_cast<uint32_t>(GetBitCount()) + 7) / 8);
    }

    bool ClipBlit(TRect& dest, TRect& source, bool flipH, bool flipV);
    bool ClipStretchBlit(TRect& dest, TRect& source, bool flipH, bool flipV, double& xRatio, double& yRatio,
                         double& xFraction, double& yFraction);
    bool ClipRatioBlit(TRect& dest, TRect& source, bool flipH, bool flipV, int32_t& xStep, int32_t& yStep);
    bool ClipTileRect(TRect& dest, int32_t& xOffset, int32_t& yOffset);

protected:
    // The clip rect that drawing uses: GetClipRect kept inside the surface.
    virtual TRect DrawClipRect();

private:
    TRect clip_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// Bounding rectangle on the destination of a source rect turned about a pivot and zoomed.
TRect RotatedBounds(int32_t x, int32_t y, int32_t pivotX, int32_t pivotY, int32_t angle,
                    const TRect& sourceRect, int32_t zoomX, int32_t zoomY, int32_t flipWidth,
                    int32_t flipHeight, bool flipH, bool flipV);
// The same in 64 bits, before it is cut to the 32-bit range.
Rect64 RotatedBounds64(int32_t x, int32_t y, int32_t pivotX, int32_t pivotY, int32_t angle,
                       const TRect& sourceRect, int32_t zoomX, int32_t zoomY, int32_t flipWidth,
                       int32_t flipHeight, bool flipH, bool flipV);

}  // namespace kavo
