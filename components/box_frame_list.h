#pragma once
// The box track (kind 2): a box component whose rectangle, opacity, colour and border are tweened per
// tick, the colours byte by byte.
#include <cstdint>

#include "components/rect_frame_list.h"

namespace kavo {

class TBoxFrameList : public TRectFrameList {
public:
    using TRectFrameList::TRectFrameList;

    uint8_t GetKind() const override { return kBox; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0xE67DB00C, 0x1FF8000F, 0}; }
    KAVO_TRACK_LINKED_GUARDED(AlphaStart, AlphaEnd, int32_t, alphaStart_)
    KAVO_TRACK_FIELD(AlphaEnd, int32_t, alphaEnd_)
    KAVO_TRACK_LINKED_GUARDED(ColorStart, ColorEnd, int32_t, colorStart_)
    KAVO_TRACK_FIELD(ColorEnd, int32_t, colorEnd_)
    KAVO_TRACK_LINKED_GUARDED(BorderWidthStart, BorderWidthEnd, int32_t, borderWidthStart_)
    KAVO_TRACK_FIELD(BorderWidthEnd, int32_t, borderWidthEnd_)
    KAVO_TRACK_LINKED_GUARDED(BorderColorStart, BorderColorEnd, int32_t, borderColorStart_)
    KAVO_TRACK_FIELD(BorderColorEnd, int32_t, borderColorEnd_)

    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    bool ApplyAt(int32_t tick) override;
    TKavoObject* GetOrCreateComponent();

    // A colour at the tick: the start's 32 bits when both ends agree, else each of the three bytes
    // tweened linearly, the top byte 0.
    int32_t TweenColor(int32_t tick, int32_t from, int32_t to) const;

private:
    int32_t alphaStart_ = 0, alphaEnd_ = 0;
    int32_t colorStart_ = 0, colorEnd_ = 0;
    int32_t borderWidthStart_ = 0, borderWidthEnd_ = 0;
    int32_t borderColorStart_ = 0, borderColorEnd_ = 0;
};

}  // namespace kavo
