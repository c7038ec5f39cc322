#pragma once
// TKavoSound (kind 17): one sound, music file or CD track. It holds at most one media item, made by the
// manager that plays its source, and at most one volume fade; it is not drawn. A sound that is stopped
// goes away; one stopped with a fade is renamed out of the scripts' reach and goes when the fade ends.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_object.h"

namespace kavo {

class TDMediaItem;
class TKavoMixer;

class TKavoSound : public TKavoComponent {
public:
    explicit TKavoSound(TKavoScene* owner);
    // Silences and releases its item.
    ~TKavoSound() override;

    uint8_t GetCompoType() const override { return LT_SOUND; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    bool GetPlaying() const override;
    std::string GetSource() const override { return source_; }
    // Another name releases the item and stops the sound where it stands.
    void SetSource(std::string_view value) override;
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override { delay_ = value; }
    int32_t GetIndex() const override;
    // The position to play from; with an item it moves there (and plays again unless paused).
    void SetIndex(int32_t value) override;
    // The length in ms, also of a sound not playing yet.
    int32_t GetCount() const override;
    bool GetRepeat() const override { return repeat_; }
    void SetRepeat(bool value) override;
    int32_t GetRepeatPos() const override { return repeatPos_; }
    void SetRepeatPos(int32_t value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override;
    void SetAniPaused(bool value) override;
    bool GetRewindOnLoad() const override { return rewindOnLoad_; }
    void SetRewindOnLoad(bool value) override { rewindOnLoad_ = value; }
    bool GetMuteOnLoad() const override { return muteOnLoad_; }
    void SetMuteOnLoad(bool value) override { muteOnLoad_ = value; }
    int32_t GetVolume() const override { return volume_; }
    void SetVolume(int32_t value) override;
    int32_t GetBalance() const override { return balance_; }
    void SetBalance(int32_t value) override;
    uint8_t GetPlayState() const override { return playState_; }
    void SetPlayState(uint8_t value) override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }

    // At the end of the medium: repeat, queue OnPlayEnd, or (AutoScrap) go; a fade-out that ends goes.
    bool Update() override;
    void PlayFromStart() override;

    TDMediaItem* Item() const { return item_; }
    TKavoMixer* Fade() const { return fade_.get(); }
    bool Ended() const { return ended_; }
    // Hundredths of a decibel, or linear for a MIDI item.
    int32_t ItemVolume() const;

private:
    void ReleaseItem();
    void ApplyPause();
    void FadeIn();

    std::string source_;
    uint8_t playState_ = LP_STOP;
    TDMediaItem* item_ = nullptr;
    bool repeat_ = false;
    int32_t repeatPos_ = 0;
    bool paused_ = false;
    int32_t volume_ = 1000;
    int32_t balance_ = 0;
    std::unique_ptr<TKavoMixer> fade_;
    int32_t delay_ = 0;
    int32_t startPosition_ = 0;
    bool autoScrap_ = false;
    std::string onPlayEnd_;
    bool aniPaused_ = false;
    bool ended_ = false;
    bool rewindOnLoad_ = true;
    bool muteOnLoad_ = false;
};

}  // namespace kavo
