#pragma once
// The tracks whose component is placed by a rectangle rather than by an image frame (box, particle and
// fire): a position and a size at the start and at the end, the move modes and a clip rectangle. Each
// kind reads the base record and then these fields in its own order, and owns one box frame.
#include <cstdint>

#include "components/frame_list.h"
#include "components/track_component.h"

namespace kavo {

// The one frame of a rectangle, transition or particle track: the track's size.
class TBoxFrame : public TCustomFrame {
public:
    using TCustomFrame::TCustomFrame;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
};

class TRectFrameList : public TCustomFrameList {
public:
    // Length 1 and the one frame.
    explicit TRectFrameList(TFilmManager& manager);
    // Deletes the component.
    ~TRectFrameList() override;

    KAVO_TRACK_LINKED_GUARDED(StartPos, EndPos, TPoint, startPos_)
    KAVO_TRACK_FIELD(EndPos, TPoint, endPos_)
    KAVO_TRACK_FIELD(MoveModeX, int32_t, moveModeX_)
    KAVO_TRACK_FIELD(MoveModeY, int32_t, moveModeY_)
    KAVO_TRACK_LINKED_GUARDED(WidthStart, WidthEnd, int32_t, widthStart_)
    KAVO_TRACK_FIELD(WidthEnd, int32_t, widthEnd_)
    KAVO_TRACK_LINKED_GUARDED(HeightStart, HeightEnd, int32_t, heightStart_)
    KAVO_TRACK_FIELD(HeightEnd, int32_t, heightEnd_)
    KAVO_TRACK_CLIP(clip_)

    // The start size: a box frame asks its track for its size, so the track never asks its frame.
    int32_t GetWidth() const override { return GetWidthStart(); }
    int32_t GetHeight() const override { return GetHeightStart(); }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x0679B00C, 0x1FF80000, 0}; }
    TKavoObject* GetComponent() const override { return component_.Get(); }
    int32_t FrameIndexAt(int32_t) const override { return 0; }
    // Invalidates and deletes the component.
    void ReleaseComponent() override { component_.Delete(); }

protected:
    // The rectangle fields the kinds read: positions and modes, the sizes, the clip block.
    void ReadPositions(TStream& stream);
    void ReadSizes(TStream& stream);
    void ReadClip(TStream& stream) { clip_.Read(stream); }
    // Control mode: the film's control takes the rectangle's place and size, the track's priority over
    // the film's base priority, and the alpha.
    void PlaceControl(TKavoObject& control, const TRect& edges, int32_t alpha) const;

    TTrackComponent component_;

private:
    TPoint startPos_, endPos_;
    int32_t moveModeX_ = 0, moveModeY_ = 0;
    int32_t widthStart_ = 100, heightStart_ = 100, widthEnd_ = 100, heightEnd_ = 100;
    TTrackClip clip_;
};

}  // namespace kavo
