/*
 * Holds what the rectangle tracks share: the box frame, the readers for places and sizes, and the
 * hand-over to a control. Derived tracks call the readers in the order of their own record.
 */
#include "components/rect_frame_list.h"

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_object.h"
#include "files/stream_io.h"

namespace kavo {

int32_t TBoxFrame::GetWidth() const {
    return Owner->GetWidth();
}

int32_t TBoxFrame::GetHeight() const {
    return Owner->GetHeight();
}

TRectFrameList::TRectFrameList(TFilmManager& manager) : TCustomFrameList(manager) {
    Length = 1;
    Frames.push_back(std::make_unique<TBoxFrame>(*this));
}

TRectFrameList::~TRectFrameList() {
    component_.Delete();
}

void TRectFrameList::PlaceControl(TKavoObject& control, const TRect& edges, int32_t alpha) const {
    control.SetMotionLeft(edges.Left);
    control.SetMotionTop(edges.Top);
    control.SetWidth(ClampToInt32(int64_t{edges.Right} - edges.Left));
    control.SetHeight(ClampToInt32(int64_t{edges.Bottom} - edges.Top));
    // The sum is made in 64 bits and clamped, so extreme priorities stop at the limit instead of
    // wrapping round.
    control.SetPriority(ClampToInt32(int64_t{Manager->ControlPriority()} + Priority));
    control.SetAlpha(alpha);
}

void TRectFrameList::ReadPositions(TStream& stream) {
    for (TPoint* point : {&startPos_, &endPos_}) {
        point->x = ReadStreamInt(stream);
        point->y = ReadStreamInt(stream);
    }
    moveModeX_ = ReadStreamByte(stream);
    moveModeY_ = ReadStreamByte(stream);
}

void TRectFrameList::ReadSizes(TStream& stream) {
    // Width and height of the start come first, then those of the end; the fields are not paired
    // by dimension.
    widthStart_ = ReadStreamInt(stream);
    heightStart_ = ReadStreamInt(stream);
    widthEnd_ = ReadStreamInt(stream);
    heightEnd_ = ReadStreamInt(stream);
}

}  // namespace kavo
