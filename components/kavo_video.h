#pragma once
// TKavoVideo (kind 16): one movie. Shown as an overlay (the default) the media library's picture is laid
// over the panel where the component's visible part is, and the component keeps the overlay's place up
// to date; with Overlay off the pictures are copied into the component's own surface, which draws like
// any image. A stopped movie stays; one stopped with a fade goes when the fade ends.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_custom_image.h"
#include "platform/media_library/kavo_api.h"

namespace kavo {

class TDIBX;
class TKavoMixer;
class TVideoItem;

// What a movie picture and a surface share (a stream may change its size), copied into the surface at its
// own depth.
void CopyMoviePicture(const KavoFrame& picture, TCustomDIBX& surface);

class TKavoVideo : public TKavoCustomImage {
public:
    explicit TKavoVideo(TKavoScene* owner);
    ~TKavoVideo() override;

    uint8_t GetCompoType() const override { return LT_VIDEO; }
    void SetVisible(bool value) override;
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    // False without an item, paused, or past its end without Repeat.
    bool GetPlaying() const override;
    void SetLeft(int32_t value) override;
    void SetTop(int32_t value) override;
    void SetZoomX(int32_t value) override;
    void SetZoomY(int32_t value) override;
    void SetOffsetX(int32_t value) override;
    void SetOffsetY(int32_t value) override;
    void SetPlusX(int32_t value) override;
    void SetPlusY(int32_t value) override;
    std::string GetSource() const override { return source_; }
    void SetSource(std::string_view value) override;
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override { delay_ = value; }
    int32_t GetIndex() const override;
    void SetIndex(int32_t value) override;
    int32_t GetCount() const override;
    bool GetRepeat() const override { return repeat_; }
    void SetRepeat(bool value) override;
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override;
    void SetAniPaused(bool value) override;
    bool GetRewindOnLoad() const override { return rewindOnLoad_; }
    void SetRewindOnLoad(bool value) override { rewindOnLoad_ = value; }
    bool GetMuteOnLoad() const override { return muteOnLoad_; }
    void SetMuteOnLoad(bool value) override { muteOnLoad_ = value; }
    bool GetOverlay() const override { return overlay_; }
    // Remakes a playing item in the other mode, going on where it stood.
    void SetOverlay(bool value) override;
    int32_t GetVolume() const override { return volume_; }
    void SetVolume(int32_t value) override;
    int32_t GetBalance() const override { return balance_; }
    void SetBalance(int32_t value) override;
    uint8_t GetPlayState() const override { return playState_; }
    void SetPlayState(uint8_t value) override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }

    // Copies the picture due into the own surface (what both share of it), then draws as an image.
    void Draw() override;
    // Keeps the overlay on the visible part, polls for new pictures every 33 ms, reports the end and
    // steps the fade.
    bool Update() override;
    void PlayFromStart() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;
    void EnterCabinet() override;
    void LeaveCabinet() override;

    TVideoItem* Item() const { return item_; }
    TKavoMixer* Fade() const { return fade_.get(); }
    int32_t ItemVolume() const;
    // Places the overlay on the part of the movie that shows: the source part in picture pixels and the
    // panel rectangle at the display scale; hidden when nothing shows.
    void PlaceOverlay();

private:
    bool Running() const { return !paused_ && !GetAniPaused(); }
    // Paused or running again after either flag changed: the item follows.
    void RunningChanged(bool before);
    void MakeFrameSurface();
    void ReleaseItem();
    void FadeIn();
    // A geometry setter: nothing when the value stands already; else the control's own setter, then the
    // overlay follows.
    template <class T, class Set>
    void Move(T value, T current, Set set);
    void SetZoom(bool horizontal, int32_t value);

    std::string source_;
    uint8_t playState_ = LP_STOP;
    TVideoItem* item_ = nullptr;
    std::unique_ptr<TDIBX> frame_;
    bool repeat_ = false;
    bool paused_ = false;
    int32_t volume_ = 1000;
    int32_t balance_ = 0;
    std::unique_ptr<TKavoMixer> fade_;
    int32_t delay_ = 0;
    int32_t startPosition_ = 0;
    bool autoScrap_ = false;
    std::string onPlayEnd_;
    std::string onIdle_;
    bool rewindOnLoad_ = true;
    bool muteOnLoad_ = false;
    bool overlay_ = true;
    uint32_t lastPoll_ = 0;
};

}  // namespace kavo
