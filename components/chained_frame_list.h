#pragma once
// The base of the particle and fire tracks: rectangle tracks whose linked tracks of the same kind share
// one component, kept by the chain's first track while the film's tick lies in the chain. A chain is
// walked in a loop and ends at a predecessor of another kind.
#include <cstdint>

#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/rect_frame_list.h"

namespace kavo {

// What the two kinds share: the chain of linked tracks of the kind and its one component.
class TChainedRectFrameList : public TRectFrameList {
public:
    using TRectFrameList::TRectFrameList;

protected:
    // The first track of the chain of linked tracks of this kind.
    TChainedRectFrameList& ChainFirst();
    // Outside the track: nothing in control mode or when a later track of the chain follows; otherwise
    // the chain's component goes unless the tick lies between the chain's start and this track's end.
    void LeaveTrack(int32_t tick);
    // The chain's component, kept by its first track: made there when there is none (create), or, for
    // a linked track, after letting go of any component of its own (not create). nullptr when none.
    template <typename T>
    T* ChainComponent(bool create) {
        TChainedRectFrameList& first = ChainFirst();
        if (create) {
            first.component_.GetOrMake<T>(Manager->Scene(), [&first] { return first.MakeComponentName(); });
        } else if (&first != this) {
            component_.Delete();
        }
        return dynamic_cast<T*>(first.component_.Get());
    }
};

}  // namespace kavo
