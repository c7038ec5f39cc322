/*
 * Plays one media item for a script component, creating it when play is requested and freeing it
 * on stop, on a source change or on destruction. SetPlayState is the centre: it picks a manager
 * for the source, applies the stored settings to the new item and starts it plainly or through a
 * fade object. Setters store their value and pass it on if an item exists, so they work before
 * playback as well. Update must be called regularly, because it detects the end, advances the fade
 * and returns true once the sound should be destroyed.
 */
#include "components/kavo_sound.h"

#include "components/kavo_mixer.h"
#include "components/media_volume.h"
#include "media/media_files.h"
#include "media/media_managers.h"
#include "media/media_startup.h"

namespace kavo {
namespace {

constexpr std::string_view kCdPrefix = "CD_";
constexpr std::string_view kScrapPrefix = "\x01SCRAP_";

}  // namespace

TKavoSound::TKavoSound(TKavoScene* owner) : TKavoComponent(owner) {}

TKavoSound::~TKavoSound() {
    // The item is silenced first, and the fade, which was built on the same item pointer, goes
    // before the item is freed.
    if (item_) item_->SetVolume(TKavoMixerFadeout::kSilent);
    fade_.reset();
    ReleaseItem();
}

int32_t TKavoSound::ItemVolume() const {
    // The scale depends on the item, so the same stored volume is converted differently for items
    // with linear volume; without an item the decibel form is used.
    if (item_ && HasLinearVolume(*item_)) return LinearVolume(volume_);
    return DecibelVolume(volume_);
}

void TKavoSound::ReleaseItem() {
    if (!item_) return;
    TDMediaItem* item = item_;
    // Cleared before the item is handed back, so this object no longer refers to it while its
    // manager frees it.
    item_ = nullptr;
    item->Manager().FreeItem(item);
}

bool TKavoSound::GetPlaying() const {
    return item_ && item_->IsPlaying();
}

void TKavoSound::SetSource(std::string_view value) {
    if (value == source_) return;
    fade_.reset();
    ReleaseItem();
    source_ = value;
    // Set directly, because SetPlayState with LP_STOP would also delete the component.
    playState_ = LP_STOP;
    paused_ = false;
    startPosition_ = 0;
    ended_ = false;
}

void TKavoSound::FadeIn() {
    fade_ = std::make_unique<TKavoMixerFadein>(item_, ItemVolume(), delay_);
}

void TKavoSound::SetPlayState(uint8_t value) {
    fade_.reset();
    ended_ = false;
    // A fade without a duration becomes plain play, so no fade object is built for it.
    playState_ = value == LP_PLAYFADE && delay_ <= 0 ? uint8_t{LP_PLAY} : value;
    switch (playState_) {
        case LP_PLAY:
        case LP_PLAYFADE: {
            // An existing item is kept, so a repeated play request does not start a second one.
            if (item_) return;
            if (!IsMediaFileAvailable(source_) && !source_.starts_with(kCdPrefix)) {
                // A file the system would not let us open is not missing: it is said, as one that
                // cannot be decoded is.
                ReportUnreadableSound(source_);
                if (autoScrap_) Delete();
                return;
            }
            TMediaManager* manager = SoundManagerFor(source_);
            if (!manager) return;
            item_ = manager->CreateItem(source_);
            if (!item_) return;
            item_->SetPan(balance_);
            if (startPosition_ > 0) item_->SetPosition(startPosition_);
            item_->SetAutoRepeat(repeat_);
            item_->SetRepeatPosition(repeatPos_);
            if (playState_ == LP_PLAY) {
                item_->SetVolume(ItemVolume());
                if (paused_)
                    item_->Pause();
                else
                    item_->Play();
                if (startPosition_ > 0) item_->SetPosition(startPosition_);
            } else if (!paused_) {
                // While paused no fade is built; ApplyPause creates it when the pause is lifted.
                FadeIn();
            }
            return;
        }
        case LP_STOP:
            if (!item_) return;
            ReleaseItem();
            startPosition_ = 0;
            Delete();
            return;
        case LP_STOPFADE:
            if (!item_) {
                Delete();
                return;
            }
            fade_ = std::make_unique<TKavoMixerFadeout>(item_, delay_);
            startPosition_ = 0;
            // Out of the scripts' reach while it fades: a new sound of the same name can start at once.
            SetName(std::string(kScrapPrefix) + GetName());
            return;
        default:
            return;
    }
}

void TKavoSound::ApplyPause() {
    if (!item_) return;
    // Two independent flags hold the sound, and playback resumes only when both are clear.
    if (paused_ || aniPaused_) {
        item_->Pause();
        item_->SetVolume(TKavoMixerFadeout::kSilent);
    } else if (playState_ == LP_PLAYFADE) {
        FadeIn();
    } else {
        item_->SetVolume(ItemVolume());
        item_->Play();
    }
}

void TKavoSound::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    ApplyPause();
}

void TKavoSound::SetAniPaused(bool value) {
    if (value == aniPaused_) return;
    aniPaused_ = value;
    ApplyPause();
}

int32_t TKavoSound::GetIndex() const {
    return item_ ? item_->GetPosition() : 0;
}

void TKavoSound::SetIndex(int32_t value) {
    // Remembered even without an item, so that a later start begins there.
    startPosition_ = value;
    if (!item_) return;
    item_->SetPosition(value);
    ended_ = false;
    if (!paused_ && !item_->IsPlaying()) item_->Play();
}

int32_t TKavoSound::GetCount() const {
    if (item_ || !IsMediaFileAvailable(source_)) return item_ ? item_->GetLength() : 0;
    // A sound not playing yet is measured with an item of its own, released again at once.
    TMediaManager* manager = SoundManagerFor(source_);
    TDMediaItem* probe = manager ? manager->CreateItem(source_) : nullptr;
    if (!probe) return 0;
    // Frees the probe on leaving the function. The length is read before the destructor runs, so
    // the item is still valid at that point.
    struct TRelease {
        TMediaManager& manager;
        TDMediaItem* item;
        ~TRelease() { manager.FreeItem(item); }
    } release{*manager, probe};
    return probe->GetLength();
}

void TKavoSound::SetRepeat(bool value) {
    repeat_ = value;
    if (!item_) return;
    item_->SetAutoRepeat(value);
    // Switching repeat on after the sound has run out rewinds it: with a length of 1000, position
    // 999 already counts as the end.
    if (value && !paused_ && int64_t{item_->GetPosition()} >= int64_t{item_->GetLength()} - 1) {
        item_->SetPosition(0);
        ended_ = false;
    }
}

void TKavoSound::SetRepeatPos(int32_t value) {
    if (value == repeatPos_) return;
    repeatPos_ = value;
    if (item_) item_->SetRepeatPosition(value);
}

void TKavoSound::SetVolume(int32_t value) {
    if (value == volume_) return;
    volume_ = value;
    if (item_) item_->SetVolume(ItemVolume());
}

void TKavoSound::SetBalance(int32_t value) {
    if (value == balance_) return;
    balance_ = ClampBalance(value);
    if (item_) item_->SetPan(balance_);
}

bool TKavoSound::Update() {
    bool destroy = false;
    if (item_ && item_->IsEnd()) {
        item_->Reserved(false);
        if (repeat_) {
            item_->SetPosition(0);
        } else {
            // An ended sound that scraps itself is reported for destruction and fires no
            // OnPlayEnd.
            ended_ = true;
            if (autoScrap_)
                destroy = true;
            else
                FireEvent(onPlayEnd_, PR_ONPLAYEND);
        }
    }
    if (fade_ && fade_->Step()) {
        // The kind of fade has to be determined before the reset destroys it. A finished fade-in
        // is just dropped, while a finished fade-out ends the sound.
        const bool fadedOut = dynamic_cast<TKavoMixerFadeout*>(fade_.get()) != nullptr;
        fade_.reset();
        if (fadedOut) destroy = true;
    }
    return destroy;
}

void TKavoSound::PlayFromStart() {
    startPosition_ = 0;
    // Set directly, since SetPaused would resume an existing item at its old position first.
    paused_ = false;
    ended_ = false;
    SetPlayState(LP_PLAYFADE);
    if (!item_) return;
    // Drops any fade SetPlayState has just begun; a new one is built below, after the item has
    // been paused, muted and rewound, so the old position is not heard.
    fade_.reset();
    if (delay_ <= 0) {
        item_->SetVolume(ItemVolume());
        item_->SetPosition(0);
        if (!item_->IsPlaying()) item_->Play();
    } else {
        item_->Pause();
        item_->SetVolume(TKavoMixerFadeout::kSilent);
        item_->SetPosition(0);
        FadeIn();
    }
}

}  // namespace kavo
