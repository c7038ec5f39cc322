/*
 * Adapts the components' image list to the interface the text engine loads picture glyphs through.
 * Installing puts a maker of such adapters into the engine's factory slot, and each adapter
 * forwards its calls to a list of its own.
 */
#include "components/text_image_lists.h"

#include <memory>
#include <string>

#include "components/kavo_images.h"
#include "graphics/custom_dibx.h"
#include "graphics/text_image_list.h"

namespace kavo {

namespace {

class TTextImageList final : public ITextImageList {
public:
    // The list itself owns the cache entry, as for every image list.
    void LoadImage(const void*, const std::string& fileName) override { list_.LoadImage(fileName, false); }
    int FrameCount() const override { return list_.GetCount(); }
    int FrameIndex() const override { return list_.FrameIndex; }
    TCustomDIBX* FrameSurface(int index) override {
        // The list may have no frame for this index; the answer is then no surface, and the caller
        // must be ready for nullptr.
        const TKavoImageData* frame = list_.GetFrame(index);
        return frame != nullptr ? frame->GetSurface() : nullptr;
    }
    TCustomDIBX* FrameMask(int index) override {
        const TKavoImageData* frame = list_.GetFrame(index);
        return frame != nullptr ? frame->GetMask() : nullptr;
    }
    bool Animate() override { return list_.Animate(); }
    void ReleaseSurfaces() override { list_.ReleaseSurfaces(); }
    void RecreateSurfaces() override { list_.RecreateSurfaces(); }

private:
    TKavoImageList list_;
};

}  // namespace

void InstallTextImageLists() {
    TTextImageListFactory& factory = TextImageListFactory();
    // A factory already in place stays, so repeated calls change nothing.
    if (!factory) factory = [] { return std::make_unique<TTextImageList>(); };
}

}  // namespace kavo
