#pragma once
// TKavoCinema (kind LT_CINEMA): a control that plays a film at 60 frames a second. A film with a
// transition track, a track on the other screen or a background colour plays in the cinema's own
// scene, whose picture the cinema copies onto its rectangle; any other plays in place, its components
// children of the cinema in the scene the cinema is in.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_control.h"

namespace kavo {

class TFilmManager;
class TKavoBaseList;

class TKavoCinema : public TKavoControl {
public:
    explicit TKavoCinema(TKavoScene* owner);
    // The film goes first (its components with it), then the control, then the own scene.
    ~TKavoCinema() override;

    uint8_t GetCompoType() const override { return LT_CINEMA; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    // A film is loaded, the frame is not the last, and neither pause is set.
    bool GetPlaying() const override;
    // The own scene's size.
    int32_t GetWidth() const override;
    void SetWidth(int32_t value) override;
    int32_t GetHeight() const override;
    void SetHeight(int32_t value) override;
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    std::string GetSource() const override { return source_; }
    // Loads the film when the project has it (a film that fails to load leaves none, and the error
    // reaches the caller); any other name frees the film. The clock starts again.
    void SetSource(std::string_view value) override;
    // The frame applied last; 0 without a film.
    int32_t GetIndex() const override;
    // The film jumps to the frame on the next update.
    void SetIndex(int32_t frame) override;
    // The film's length in frames; 0 without a film.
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
    int32_t GetVolume() const override { return volume_; }
    // Negative values count 0.
    void SetVolume(int32_t value) override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }

    bool Update() override;
    void Draw() override;
    // Playing in its own scene: the rectangle its picture is copied onto.
    TRect OpaqueScreenRect() const override;
    // The cinema, or a child of its own (never the film's components).
    TKavoObject* HitTest(TPoint point, uint32_t mask) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    TKavoBaseList& OwnScene() const { return *scene_; }
    TFilmManager* Film() const { return film_.get(); }
    int64_t Elapsed() const { return elapsed_; }

private:
    bool PlaysInOwnScene() const;
    void UpdatePausedFilm();

    std::unique_ptr<TKavoBaseList> scene_;
    std::unique_ptr<TFilmManager> film_;
    std::string source_;
    int64_t elapsed_ = 0;
    bool repeat_ = false;
    bool paused_ = false;
    bool autoScrap_ = false;
    std::string onPlayEnd_;
    std::string onIdle_;
    bool ended_ = false;
    int32_t restartCount_ = 0;
    int32_t volume_ = 0;
    bool rewindOnLoad_ = false;
    bool muteOnLoad_ = false;
    int32_t frameRate_ = 60;
};

}  // namespace kavo
