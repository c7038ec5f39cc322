#include "components/box_frame_list.h"
#include "components/fire_frame_list.h"
#include "components/frame_list.h"
#include "components/image_frame_list.h"
#include "components/label_frame_list.h"
#include "components/particle_frame_list.h"
#include "components/sound_frame_list.h"
#include "components/tile_frame_list.h"
#include "components/wipe_frame_list.h"

namespace kavo {
namespace {

template <typename T>
std::unique_ptr<TCustomFrameList> Make(TFilmManager& manager) {
    return std::make_unique<T>(manager);
}

}  // namespace

// Image, label, box, transition, sound, tile, particle, fire: each kind adds its maker here.
std::array<TFrameListMaker, TCustomFrameList::kKindCount> FrameListMakers = {
    Make<TImageFrameList>,
    Make<TLabelFrameList>,
    Make<TBoxFrameList>,
    Make<TWipeFrameList>,
    Make<TSoundFrameList>,
    Make<TTileFrameList>,
    Make<TParticleFrameList>,
    Make<TFireFrameList>,
};

}  // namespace kavo
