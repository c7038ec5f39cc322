/*
 * Drives one sound for a whole chain of linked sound tracks. SoundPrevious leads back to the
 * chain's root, whose sound_ is the one played; the other tracks drop any sound of their own and
 * begin at the volume and balance where the track before them ended. ApplyAt first makes sure the
 * sound exists, then the track whose span holds the tick sets its levels and corrects its
 * position. Outside that span only the last track of the chain may pause the sound.
 */
#include "components/sound_frame_list.h"

#include <cstdlib>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base_list.h"
#include "components/kavo_scene.h"
#include "components/kavo_sound.h"
#include "files/stream_io.h"

namespace kavo {

int32_t TSoundFrame::GetWidth() const {
    return Owner->Manager->Size().x;
}

int32_t TSoundFrame::GetHeight() const {
    return Owner->Manager->Size().y;
}

// One frame is enough because FrameIndexAt answers 0 for every tick.
TSoundFrameList::TSoundFrameList(TFilmManager& manager) : TCustomFrameList(manager) {
    Frames.push_back(std::make_unique<TSoundFrame>(*this));
}

TSoundFrameList::~TSoundFrameList() {
    sound_.Delete();
}

TSoundFrameList* TSoundFrameList::SoundPrevious() const {
    return Previous != nullptr && Previous->GetKind() == kSound ? static_cast<TSoundFrameList*>(Previous)
                                                                : nullptr;
}

TSoundFrameList* TSoundFrameList::SoundRoot() {
    // The film dropped every link that closed a cycle.
    TSoundFrameList* root = this;
    while (TSoundFrameList* previous = root->SoundPrevious())
        root = previous;
    return root;
}

std::string TSoundFrameList::GetFileName() const {
    return const_cast<TSoundFrameList*>(this)->SoundRoot()->fileName_;
}

void TSoundFrameList::SetFileName(std::string_view name) {
    if (name == fileName_) return;
    fileName_ = name;
    ReleaseComponent();
}

// A linked track starts at the level where the track before it ended; volumeStart_ is kept but has
// no effect while the link lasts.
int32_t TSoundFrameList::GetVolumeStart() const {
    const TSoundFrameList* previous = SoundPrevious();
    return previous != nullptr ? previous->GetVolumeEnd() : volumeStart_;
}

int32_t TSoundFrameList::GetPanStart() const {
    const TSoundFrameList* previous = SoundPrevious();
    return previous != nullptr ? previous->GetPanEnd() : panStart_;
}

void TSoundFrameList::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    if (TKavoObject* sound = sound_.Get()) sound->SetPaused(value);
}

// Leaves paused_ as it was, so this pause is not recorded as the track's own setting.
void TSoundFrameList::PauseSound() {
    if (TKavoObject* sound = sound_.Get()) sound->SetPaused(true);
}

void TSoundFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    fileName_ = ResolveRelativePath(ReadStreamString(stream), directory);
    volumeStart_ = ReadStreamInt(stream);
    volumeEnd_ = ReadStreamInt(stream);
    panStart_ = ReadStreamInt(stream);
    panEnd_ = ReadStreamInt(stream);
    volumeMode_ = ReadStreamByte(stream);
    panMode_ = ReadStreamByte(stream);
    // Those films stored hundredths of a decibel below full volume: 0 is full, -10000 silence.
    if (version <= 107) {
        // Brings the old values to a scale where 1000 is full: -2500 becomes -250 + 1000 = 750.
        // The balance is kept as read.
        volumeStart_ = volumeStart_ / 10 + 1000;
        volumeEnd_ = volumeEnd_ / 10 + 1000;
    }
}

void TSoundFrameList::LoadResources() {
    const int32_t length = Length;
    // Read before fileName_ is cleared, since for the chain's first track GetFileName returns that
    // very field. Clearing it lets SetFileName see a change and release the component; an equal
    // name would return at once.
    const std::string name = GetFileName();
    fileName_.clear();
    SetFileName(name);
    Length = length;
}

int32_t TSoundFrameList::FilmVolume(int32_t volume) const {
    // A volume of 500 in a film at 800 gives 400. The product is formed in 64 bits and only the
    // result is clamped.
    return ClampToInt32(int64_t{volume} * Manager->Volume / 1000);
}

// Releases sounds on the way back, so a track linked after making its own sound does not leave a
// second one beside the root's.
TKavoSound* TSoundFrameList::GetSound() {
    TSoundFrameList* root = this;
    while (TSoundFrameList* previous = root->SoundPrevious()) {
        root->ReleaseComponent();
        root = previous;
    }
    return root->sound_.As<TKavoSound>();
}

TKavoSound* TSoundFrameList::GetOrCreateSound() {
    if (TKavoSound* sound = GetSound()) return sound;
    TSoundFrameList* root = SoundRoot();
    // The root makes the sound, so the name, levels and span used below are the root's. The root
    // is its own SoundRoot, so this goes one call deep.
    if (root != this) return root->GetOrCreateSound();
    // The global scene, whatever scene the film's components go to.
    TKavoBaseList* scene = Bases != nullptr ? Bases : Manager->Scene();
    TKavoSound* made = sound_.GetOrMake<TKavoSound>(scene, [&] { return MakeComponentName(scene); });
    if (made == nullptr) return nullptr;
    TKavoSound& sound = *made;
    sound.SetSource(GetFileName());
    sound.SetVolume(FilmVolume(GetVolumeStart()));
    const int64_t start = GetAbsoluteStart(), end = start + Length;
    const int64_t filmLength = Manager->GetLength(), loopStart = Manager->LoopStart();
    // The source must be set by now, as its length decides here: a track of 600 ticks, ten
    // seconds, repeats a sound of eight. A longer sound repeats only when the track spans the
    // film's loop, as with ticks 50 to 600 in a film of 600 looping to 100.
    bool repeat = static_cast<int64_t>(Length * kFilmTickMs) > sound.GetCount();
    if (!repeat)
        repeat = end >= filmLength && start <= loopStart && end > loopStart && filmLength - 1 > loopStart &&
                 loopStart > 0;
    sound.SetRepeat(repeat);
    sound.SetBalance(GetPanStart());
    sound.SetPaused(true);
    sound.SetPlayState(LP_PLAY);
    return &sound;
}

bool TSoundFrameList::ApplyAt(int32_t tick) {
    // Done for ticks outside the span too, so the sound is already there when the span begins.
    GetOrCreateSound();
    // Time went back, as when a looping film starts again.
    if (tick < lastTick_ && Manager->Playing())
        if (TKavoObject* own = sound_.Get()) own->SetPaused(true);
    lastTick_ = tick;
    TSoundFrameList* root = SoundRoot();
    const int64_t start = GetAbsoluteStart();
    // The film's last tick never counts as active.
    const int64_t lastActive = std::min<int64_t>(start + Length, int64_t{Manager->GetLength()} - 1);
    if (start <= tick && tick < lastActive) {
        const int32_t step = LocalTick(tick);
        const int32_t volume = TweenValue(GetVolumeMode(), GetVolumeStart(), GetVolumeEnd(), step, Length);
        const int32_t balance = TweenValue(GetPanMode(), GetPanStart(), GetPanEnd(), step, Length);
        TKavoSound* sound = GetSound();
        if (sound == nullptr) return true;
        sound->SetVolume(FilmVolume(volume));
        sound->SetBalance(balance);
        if (!Manager->Playing()) {
            sound->SetPaused(true);
        } else if (sound->GetPaused() || sound->GetPlayState() == LP_STOP) {
            sound->PlayFromStart();
        } else {
            // In 64 bits: ten hours of film overflow 32.
            const int64_t position = (int64_t{tick} - root->GetAbsoluteStart()) * 1000 / 60;
            // Counted from the root's start, because the sound runs on through the chain. With the
            // root at tick 120, tick 720 means 10000 ms: a sound at 7000 is moved, one at 7001 is
            // left alone.
            if (std::llabs(int64_t{sound->GetIndex()} - position) >= kMaxDriftMs)
                sound->SetIndex(ClampToInt32(position));
        }
        return true;
    }
    TKavoSound* sound = GetSound();
    const TCustomFrameList* next = GetNextLinked();
    // A track followed by another sound track leaves the pausing to the chain's last one;
    // otherwise it would silence the sound its successor is playing.
    if (sound == nullptr || (next != nullptr && next->GetKind() == kSound)) return false;
    const int64_t chainEnd = std::min<int64_t>(start + Length, int64_t{Manager->GetLength()} - 1);
    if (!(root->GetAbsoluteStart() <= tick && tick < chainEnd)) sound->SetPaused(true);
    return false;
}

}  // namespace kavo
