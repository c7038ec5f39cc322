#include "components/frame_list.h"

namespace kavo {

// Image, label, box, transition, sound, tile, particle, fire: each kind adds its maker here.
std::array<TFrameListMaker, TCustomFrameList::kKindCount> FrameListMakers = {};

}  // namespace kavo
