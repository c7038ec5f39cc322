#pragma once
// The frames of a picture shown inside rich text. The image lists of the component layer stand behind
// this interface (the text engine lies below them); the component layer installs the factory.
#include <functional>
#include <memory>
#include <string>

namespace kavo {

class TCustomDIBX;

class ITextImageList {
public:
    virtual ~ITextImageList() = default;

    // Empties the list and takes the frames of the picture file (without mask) for owner.
    virtual void LoadImage(const void* owner, const std::string& fileName) = 0;
    virtual int FrameCount() const = 0;
    virtual int FrameIndex() const = 0;
    // A frame's surface and mask; nullptr outside the frames or without a mask.
    virtual TCustomDIBX* FrameSurface(int index) = 0;
    virtual TCustomDIBX* FrameMask(int index) = 0;
    // Advances the frame clock by the last tick gap; true when the frame changed.
    virtual bool Animate() = 0;
    virtual void ReleaseSurfaces() = 0;
    virtual void RecreateSurfaces() = 0;
};

using TTextImageListFactory = std::function<std::unique_ptr<ITextImageList>()>;

// Empty until the component layer installs one: image glyphs then take no space.
TTextImageListFactory& TextImageListFactory();

}  // namespace kavo
