#pragma once
// The tile track (kind 5): the image track's frames repeated over a rectangle by a tile component, its
// edges, scroll, zoom, alpha and clip tweened per tick, the spacing between the tiles fixed.
#include <cstdint>
#include <string_view>

#include "components/image_frame_list.h"

namespace kavo {

class TTileFrameList : public TImageFrameList {
public:
    using TImageFrameList::TImageFrameList;

    uint8_t GetKind() const override { return kTile; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x27FDF03C, 0x1FFFF800, 0x00000072}; }
    KAVO_TRACK_LINKED_GUARDED(WidthStart, WidthEnd, int32_t, widthStart_)
    KAVO_TRACK_FIELD(WidthEnd, int32_t, widthEnd_)
    KAVO_TRACK_LINKED_GUARDED(HeightStart, HeightEnd, int32_t, heightStart_)
    KAVO_TRACK_FIELD(HeightEnd, int32_t, heightEnd_)
    KAVO_TRACK_LINKED_GUARDED(ScrollXStart, ScrollXEnd, int32_t, scrollXStart_)
    KAVO_TRACK_FIELD(ScrollXEnd, int32_t, scrollXEnd_)
    KAVO_TRACK_LINKED_GUARDED(ScrollYStart, ScrollYEnd, int32_t, scrollYStart_)
    KAVO_TRACK_FIELD(ScrollYEnd, int32_t, scrollYEnd_)
    KAVO_TRACK_FIELD(ScrollXMode, int32_t, scrollXMode_)
    KAVO_TRACK_FIELD(ScrollYMode, int32_t, scrollYMode_)
    KAVO_TRACK_FIELD(DistanceX, int32_t, distanceX_)
    KAVO_TRACK_FIELD(DistanceY, int32_t, distanceY_)

    // As the image track's; a first picture also fills the sizes that are 0 from its first frame.
    void SetFileName(std::string_view name) override;
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    bool ApplyAt(int32_t tick) override;

protected:
    TKavoObject* GetOrCreateComponent() override;

private:
    int32_t widthStart_ = 0, heightStart_ = 0, widthEnd_ = 0, heightEnd_ = 0;
    int32_t scrollXStart_ = 0, scrollYStart_ = 0, scrollXEnd_ = 0, scrollYEnd_ = 0;
    int32_t scrollXMode_ = 0, scrollYMode_ = 0;
    int32_t distanceX_ = 0, distanceY_ = 0;
};

}  // namespace kavo
