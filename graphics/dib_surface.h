#pragma once
// TDIBSurface: the image container of frames, layers and decoded pictures: a TDIB with an optional
// 8-bit alpha plane (255 opaque, 0 transparent), the 15-bit (5-5-5) format, and the fills and draws
// with which layers are composited into a frame.
#include <cstdint>
#include <memory>
#include <vector>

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

    // The whole source drawn at (x, y) in this image's format: direct colour converted channel by
    // channel, indexed images through the nearest entry of this image's table. The key leaves source
    // pixels out only between indexed images. Pixels outside this image are not written.
    void DrawConvert(int32_t x, int32_t y, int32_t key, const TDIBSurface& source);
    // Distinct pixel values (of a 32-bit image, of their low 24 bits); 0 for an empty image.
    int32_t CountColors() const;
    // The distinct values' colours in the order the rows, top first, first show them; their number.
    int32_t GetColorList(std::vector<TRGBQuad>& list) const;
    // Changes the bit count (1, 4, 8, 15, 16, 24 or 32; others change nothing), keeping every colour
    // where the new table can hold them and the count allows, else reducing to at most the count asked
    // (0 or more than 256: 256) by a median cut, Floyd-Steinberg dithered on request.
    void ConvertBitDepth(int32_t bitCount, int32_t colours, bool dither);
    // Changes the size: nearest pixel, or smooth (bilinear where it grows, a box average that leaves out
    // the key where it shrinks; indexed and 16-bit images come back to their bit count, others stay at
    // 24 bits). The alpha plane follows. An empty image or a size without pixels gives an empty image.
    void Resample(int32_t width, int32_t height, int32_t key, bool smooth);
    void Resize(int32_t width, int32_t height, int32_t key, bool smooth) { Resample(width, height, key, smooth); }
    // This image becomes the rect of the source (the parts outside it zero), with its alpha on request.
    void CopyRect(const TDIBSurface& source, const TRect& rect, bool withAlpha);
    void Crop(const TRect& rect);
    // The smallest rect holding every pixel that differs from the key; key -1 the bounds; (0, 0, 0, 0)
    // when none differs.
    TRect KeyBounds(int32_t key) const;
    // Cut to KeyBounds (an image of nothing but the key to its top-left pixel); the rect cut to.
    TRect CropToKey(int32_t key);
    // The bitmap takes the image's size, pixel format, colour table and rows.
    void CopyToBitmap(TDIB& bitmap) const;
    // The image as a baseline JPEG stream.
    std::vector<uint8_t> CopyToJPEG(int32_t quality) const;

private:
    std::unique_ptr<TDIBSurface> alpha_;
};

// copy becomes the picture in like's bit count, pixel format and (for indexed images) colour table.
void ConvertPicture(const TDIB& picture, const TDIB& like, TDIBSurface& copy);

}  // namespace kavo
