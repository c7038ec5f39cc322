#include "components/kavo_mixer.h"

#include <algorithm>

#include "components/coordinates.h"
#include "media/media_item.h"
#include "media/media_managers.h"
#include "script/run_state.h"

namespace kavo {

bool HasLinearVolume(const TDMediaItem& item) {
    return dynamic_cast<const TMidiManager*>(&item.Manager()) != nullptr;
}

TKavoMixer::TKavoMixer(TDMediaItem* item, int32_t targetVolume, int32_t duration)
    : item_(item), targetVolume_(targetVolume), duration_(static_cast<uint32_t>(std::max(duration, 0))) {}

void TKavoMixer::Start(bool fadeIn) {
    if (fadeIn) {
        if (item_) {
            item_->SetVolume(TKavoMixerFadeout::kSilent);
            item_->Play();
        }
        startVolume_ = TKavoMixerFadeout::kSilent;
    } else {
        if (item_) startVolume_ = item_->GetVolume();
        targetVolume_ = TKavoMixerFadeout::kSilent;
    }
    startTime_ = GlobalClock;
    started_ = true;
}

uint32_t TKavoMixer::ElapsedMs() const {
    // Unsigned, so that a wrap of the clock between start and step still gives the time passed.
    return GlobalClock - startTime_;
}

bool TKavoMixer::Elapsed() const {
    return ElapsedMs() >= duration_;
}

int32_t TKavoMixer::VolumeAt() const {
    if (Elapsed()) return targetVolume_;
    // In 64 bits: the time passed times the way to go overflows 32 bits within minutes.
    const int64_t e = ElapsedMs();
    const int64_t start = startVolume_, target = targetVolume_, duration = duration_;
    if (item_ && HasLinearVolume(*item_)) return ClampToInt32(start + e * (target - start) / duration);
    const int64_t half = (target - start) / 2;
    if (start > target) return ClampToInt32(start + e * half / duration);
    return ClampToInt32(start + half + e * half / duration);
}

bool TKavoMixerFadein::Step() {
    if (!started_) {
        Start(true);
        return false;
    }
    const bool finished = Elapsed();
    if (Item()) Item()->SetVolume(finished ? TargetVolume() : VolumeAt());
    return finished;
}

bool TKavoMixerFadeout::Step() {
    if (!started_) {
        Start(false);
        return false;
    }
    const bool finished = Elapsed();
    // The last volume set stays: the component lets the item go.
    if (!finished && Item()) Item()->SetVolume(VolumeAt());
    return finished;
}

}  // namespace kavo
