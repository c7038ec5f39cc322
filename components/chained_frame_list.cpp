#include "components/chained_frame_list.h"

#include "components/film_manager.h"

namespace kavo {

TChainedRectFrameList& TChainedRectFrameList::ChainFirst() {
    // The film dropped every link that closed a cycle; a box track before a particle track is not
    // part of its chain.
    TCustomFrameList* first = this;
    while (first->Previous != nullptr && first->Previous->GetKind() == GetKind())
        first = first->Previous;
    return static_cast<TChainedRectFrameList&>(*first);
}

void TChainedRectFrameList::LeaveTrack(int32_t tick) {
    if (Manager->ControlMode()) return;
    // The next track of the chain takes the component over.
    if (const TCustomFrameList* next = GetNextLinked(); next != nullptr && next->GetKind() == GetKind())
        return;
    TChainedRectFrameList& first = ChainFirst();
    if (int64_t{first.GetAbsoluteStart()} <= tick && int64_t{tick} < int64_t{GetAbsoluteStart()} + Length)
        return;
    first.ReleaseComponent();
}

}  // namespace kavo
