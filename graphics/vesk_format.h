#pragma once
// The layered image format (".vsk"): frames of layers, each layer a colour image with an optional
// 8-bit alpha plane, composited into one image per frame at load time. The same loader takes PNG and
// BMP files as one-frame lists. The player writes single-layer files of version 106.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dib_surface.h"
#include "graphics/geometry.h"

namespace kavo {
namespace platform {
class TCheckedFolder;
}  // namespace platform

class TCustomDIBX;
class TStream;
class TVeskFrame;
class TVeskFrameList;

// Pixel codings of the blocks (header byte 22).
inline constexpr uint8_t kVeskCodingZlib = 0;
inline constexpr uint8_t kVeskCodingRaw = 1;
inline constexpr uint8_t kVeskCodingJpeg = 2;
// A file's first bytes, the version's three digits behind them (a file without them is of version 0).
inline constexpr std::string_view kVeskSignature = "Vesk";
// The version the player writes.
inline constexpr int32_t kVeskWriteVersion = 106;

class TVeskLayer {
public:
    explicit TVeskLayer(TVeskFrame* owner) : Owner(owner) {}

    TVeskFrame* Owner;
    TDIBSurface Surface;
    uint8_t Visible = 1;
    int32_t TransparentColor = -1;  // pixel value, -1 none
    int32_t Opacity = 255;
    uint8_t AlphaUsed = 0;
};

class TVeskFrame {
public:
    explicit TVeskFrame(TVeskFrameList* owner) : Owner(owner) {}

    int32_t Delay = 100;
    TDIBSurface Composite;
    int32_t TransparentIndex = -1;  // as read, -1 none
    int32_t KeyColor = -1;          // 0x00BBGGRR of the transparent index, -1 none
    TVeskFrameList* Owner;
    std::string Name;
    std::vector<TRect> RectList1;
    std::vector<TRect> RectList2;

    int32_t Width() const { return Composite.Width(); }
    int32_t Height() const { return Composite.Height(); }
    bool HasAlpha() const { return Composite.AlphaPlane() != nullptr; }

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // nullptr outside the list.
    TVeskLayer* GetLayer(int index) const;
    TVeskLayer& AddLayer();
    // Frees the layers.
    void Clear() { layers_.clear(); }

    // Gives the composite an alpha plane (opaque when new) and clears it where the pixel equals the
    // transparent index.
    void TransparentToAlpha();
    // Cuts the frame to its visible part; rect is that part, or the whole frame when nothing is cut.
    void Crop(TRect& rect);
    // The target takes the frame's size at its own bit count, the pixels and the rectangle lists.
    void CopyToDIBX(TCustomDIBX& target) const;
    void CopyAlphaToDIBX(TCustomDIBX& target) const;
    void CopyAlphaToSurface(TDIBSurface& surface) const;

    // One frame record with one layer named "Layer".
    void SaveToStream(TStream& stream, uint8_t coding, int32_t quality, int32_t key) const;

private:
    std::vector<std::unique_ptr<TVeskLayer>> layers_;
};

class TVeskFrameList {
public:
    // key orders the rows and tiles of the blocks; the cache and the transitions give the project's
    // image identification code.
    explicit TVeskFrameList(int32_t key = 0) : Key(key) {}

    int32_t BackgroundColor = 0;
    int32_t Version = 0;
    int32_t Key;
    uint8_t FirstLayerFlag = 0;

    int Count() const { return static_cast<int>(frames_.size()); }
    // nullptr outside the list.
    TVeskFrame* GetFrame(int index) const;
    TVeskFrame& AddFrame();
    void Clear() { frames_.clear(); }

    // Reads a layered image from the stream's position. Every stored size, count, rectangle and tile
    // reference is checked; a damaged file raises EStreamError and leaves the list empty.
    void LoadFromStream(TStream& stream, bool firstFrameOnly);
    // By the lower-cased extension of the disk path: ".vsk", ".png", ".bmp" or ".dib"; any other
    // extension leaves the list empty.
    void LoadFromFile(const std::string& path, bool firstFrameOnly);
    void LoadPNG(TStream& stream);
    void LoadBMP(TStream& stream);

    // Coding 0 (zlib) and JPEG quality 70, as the entry of the folder, replaced whole; raises EKavoError
    // naming the file when it cannot be written.
    void SaveToFile(const platform::TCheckedFolder& folder, const std::string& entry) const;
    void SaveToStream(TStream& stream, uint8_t coding, int32_t quality) const;
    void WriteHeader(TStream& stream, uint8_t coding, int32_t quality) const;

    void TransparentToAlpha();

private:
    std::vector<std::unique_ptr<TVeskFrame>> frames_;
};

// Colour of a pixel value of an image (through its colour table below 9 bits), as 0x00BBGGRR.
int32_t PixelValueToColor(const TDIBSurface& image, uint32_t value);

}  // namespace kavo
