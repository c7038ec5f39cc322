#pragma once
// The sound track (kind 4): a sound file played through a sound component of the global scene while the
// film's tick lies in the track's span, volume and balance tweened, the playing position kept in step
// with the film. A chain of linked sound tracks shares one sound, owned by its first track; a track
// whose previous track is of another kind starts a chain of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/frame_list.h"
#include "components/track_component.h"

namespace kavo {

class TKavoSound;

// The one frame of a sound track: the film's size.
class TSoundFrame : public TCustomFrame {
public:
    using TCustomFrame::TCustomFrame;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
};

class TSoundFrameList : public TCustomFrameList {
public:
    // A sound further off than this from the film's position is moved to it.
    static constexpr int64_t kMaxDriftMs = 3000;

    // The one frame.
    explicit TSoundFrameList(TFilmManager& manager);
    // Deletes the sound it owns.
    ~TSoundFrameList() override;

    uint8_t GetKind() const override { return kSound; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0, 0x000007E0, 0x00000002}; }
    // The chain's file name.
    std::string GetFileName() const override;
    // Another name lets go of the sound.
    void SetFileName(std::string_view name) override;
    int32_t GetVolumeStart() const override;
    void SetVolumeStart(int32_t value) override { volumeStart_ = value; }
    KAVO_TRACK_FIELD(VolumeEnd, int32_t, volumeEnd_)
    int32_t GetPanStart() const override;
    void SetPanStart(int32_t value) override { panStart_ = value; }
    KAVO_TRACK_FIELD(PanEnd, int32_t, panEnd_)
    KAVO_TRACK_FIELD(VolumeMode, int32_t, volumeMode_)
    KAVO_TRACK_FIELD(PanMode, int32_t, panMode_)
    bool GetPaused() const override { return paused_; }
    // Handed to the sound when it changes.
    void SetPaused(bool value) override;
    TKavoObject* GetComponent() const override { return sound_.Get(); }
    int32_t FrameIndexAt(int32_t) const override { return 0; }
    void ReleaseComponent() override { sound_.Delete(); }
    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    // Takes the chain's file name.
    void LoadResources() override;
    bool ApplyAt(int32_t tick) override;
    void StartSound() override { GetOrCreateSound(); }
    void PauseSound() override;

    // The previous track when it is a sound track: the chain goes on through it.
    TSoundFrameList* SoundPrevious() const;
    // The chain's first track.
    TSoundFrameList* SoundRoot();
    // The chain's sound; a linked track lets go of a sound of its own.
    TKavoSound* GetSound();
    // The chain's sound, made paused in the global scene on first use.
    TKavoSound* GetOrCreateSound();

private:
    // Volume times the film's volume, per mille.
    int32_t FilmVolume(int32_t volume) const;

    std::string fileName_;
    int32_t volumeStart_ = 1000, volumeEnd_ = 1000;
    int32_t panStart_ = 0, panEnd_ = 0;
    int32_t volumeMode_ = 0, panMode_ = 0;
    bool paused_ = false;
    int32_t lastTick_ = 0;
    TTrackComponent sound_;
};

}  // namespace kavo
