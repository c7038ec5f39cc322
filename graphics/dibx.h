#pragma once
// TDIBX: the pixel surface in ordinary memory, over a TDIBSurface. Every component image, mask, pattern,
// decoded frame and the screen surface are TDIBX surfaces; masks are 8-bit ones.
#include <memory>

#include "graphics/custom_dibx.h"
#include "graphics/dib_surface.h"

namespace kavo {

class TDIBX : public TCustomDIBX {
public:
    // An image of 1 x 1 at 15 bits; the surface's own size stays 0 x 0 until SetSize.
    TDIBX();
    ~TDIBX() override;

    TDIBSurface& Image() { return *image_; }
    const TDIBSurface& Image() const { return *image_; }

    int32_t GetBitCount() override { return image_->GetBitCount(); }
    void SetBitCount(int32_t bitCount) override;
    uint32_t GetRedMask() override { return image_->PixelFormat().RMask(); }
    uint32_t GetGreenMask() override { return image_->PixelFormat().GMask(); }
    uint32_t GetBlueMask() override { return image_->PixelFormat().BMask(); }
    int32_t GetPitch() override { return image_->Pitch(); }
    uint32_t GetPixel(int32_t x, int32_t y) override { return image_->GetPixel(x, y); }
    void SetPixel(int32_t x, int32_t y, uint32_t value) override { image_->SetPixel(x, y, value); }
    int32_t GetBlueShift() override { return 0; }
    int32_t GetGreenShift() override { return image_->PixelFormat().GShift(); }
    int32_t GetRedShift() override { return image_->PixelFormat().RShift(); }
    int32_t GetNativeBitCount() override { return image_->BitCount(); }
    void SetSize(int32_t width, int32_t height, int32_t bitCount) override;
    uint8_t* Lock(int32_t x, int32_t y) override;
    int32_t ColorToPixel(int32_t colour) override;
    // The whole image, whatever the clip rect.
    void Clear(uint32_t value) override;
    void Reset() override;
    void GetPaletteEntries(TRGBQuad* entries) override;
    void GetPaletteRange(TRGBQuad* entries, int32_t first, int32_t count) override;
    void SetPaletteEntries(const TRGBQuad* entries) override;
    void SetPaletteRange(const TRGBQuad* entries, int32_t first, int32_t count) override;

private:
    std::unique_ptr<TDIBSurface> image_;
};

}  // namespace kavo
