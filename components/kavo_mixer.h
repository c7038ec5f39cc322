#pragma once
// Volume fades: one media item's volume moved over some milliseconds of the global clock. A fade-in
// starts the item silent and raises it to a target; a fade-out lowers it from where it stands. The
// sound and movie components own at most one and step it once per update until it ends.
#include <cstdint>

namespace kavo {

class TDMediaItem;

class TKavoMixer {
public:
    // A duration below 0 counts as 0.
    TKavoMixer(TDMediaItem* item, int32_t targetVolume, int32_t duration);
    virtual ~TKavoMixer() = default;
    TKavoMixer(const TKavoMixer&) = delete;
    TKavoMixer& operator=(const TKavoMixer&) = delete;

    // True when the fade has ended; the base never moves anything.
    virtual bool Step() { return false; }

    TDMediaItem* Item() const { return item_; }
    int32_t TargetVolume() const { return targetVolume_; }
    void SetTargetVolume(int32_t volume) { targetVolume_ = volume; }

protected:
    // The first step: a fade-in starts the item silent and plays it, a fade-out starts from the item's
    // volume; both from the clock's time now.
    void Start(bool fadeIn);
    // The volume for the clock now. A MIDI item's volume is linear and moves straight from start to
    // target; every other kind is in decibels and covers half the way in the time: a fade-out from the
    // start to half-way down, a fade-in from half-way up to the target.
    int32_t VolumeAt() const;
    bool Elapsed() const;

    bool started_ = false;

private:
    uint32_t ElapsedMs() const;

    uint32_t startTime_ = 0;
    int32_t startVolume_ = 0;
    TDMediaItem* item_;
    int32_t targetVolume_;
    uint32_t duration_;
};

class TKavoMixerFadein : public TKavoMixer {
public:
    using TKavoMixer::TKavoMixer;
    bool Step() override;
};

class TKavoMixerFadeout : public TKavoMixer {
public:
    TKavoMixerFadeout(TDMediaItem* item, int32_t duration) : TKavoMixer(item, kSilent, duration) {}
    bool Step() override;

    static constexpr int32_t kSilent = -10000;
};

// Whether the item's volume is linear (MIDI) rather than in hundredths of a decibel.
bool HasLinearVolume(const TDMediaItem& item);

}  // namespace kavo
