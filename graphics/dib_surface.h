#pragma once
// TDIBSurface: the image container of frames, layers and decoded pictures: a TDIB with an optional
// 8-bit alpha plane (255 opaque, 0 transparent), the 15-bit (5-5-5) format, and the fills and draws
// with which layers are composited into a frame.
#include <cstdint>
#include <memory>

#include "graphics/dib.h"
#include "graphics/geometry.h"

namespace kavo {

class TDIBSurface : public TDIB {
public:
    TDIBSurface() = default;
    ~TDIBSurface() override;

    // 15 when 16 bits are stored with a green mask of 0x03E0.
    int32_t GetBitCount() const;
    // Also gives an existing alpha plane the new size (its contents are not kept).
    void SetSize(int32_t width, int32_t height, int32_t bitCount) override;
    // Empties the image and frees the alpha plane.
    void Clear() override;
    TRect GetBoundsRect() const { return {0, 0, Width(), Height()}; }

    void PixelToRGB(uint32_t value, bool expand, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    uint32_t RGBToPixel(uint8_t red, uint8_t green, uint8_t blue) const;

    TDIBSurface* AlphaPlane() const { return alpha_.get(); }
    void NeedAlphaPlane();
    void FreeAlphaPlane();
    // Copies an 8-bit image into the plane (the part that both cover).
    void SetAlphaPlane(const TDIB& source);
    // Row y of the rect of the source plane goes to row y - rect.Top, column 0, of this plane.
    void CopyAlphaRect(const TDIB& sourcePlane, const TRect& rect);
    void MakeAlphaOpaque();

    void FillRect(const TRect& rect, uint32_t value);
    void Draw(int32_t x, int32_t y, const TRect& sourceRect, const TDIBSurface& source);
    void DrawAll(int32_t x, int32_t y, const TDIBSurface& source);
    void DrawKeyed(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect, int32_t key);
    void DrawAlpha(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect, int32_t key,
                   int32_t opacity);
    void DrawWithAlpha(int32_t x, int32_t y, const TDIBSurface& source, const TRect& sourceRect,
                       int32_t opacity);

    // This image becomes a copy of the source (size, format, colour table, pixels, alpha plane).
    void AssignSurface(const TDIBSurface& source);
    // The same, with the pixel-format record and the rows copied as bytes.
    void CopyFrom(const TDIB& source);

private:
    std::unique_ptr<TDIBSurface> alpha_;
};

}  // namespace kavo
