#pragma once
// TKavoMotion: a film played on one existing control instead of creating components: the film's tracks
// move, zoom, turn and fade the control itself. The control owns its motion, advances it once per update
// and reacts when it ends; while it has one, its place on the screen comes from MotionLeft and MotionTop.
// The film-driven particle motion derives from it.
#include <cstdint>
#include <memory>
#include <string_view>

#include "components/motion_film.h"

namespace kavo {

class TKavoControl;

class TKavoMotion {
public:
    // Ticks of 1/60 s in milliseconds.
    static constexpr double kTickMs = 1000.0 / 60.0;

    explicit TKavoMotion(std::unique_ptr<IMotionFilm> film);
    // Bound to a control, gives the control back its own place and priority.
    virtual ~TKavoMotion();
    TKavoMotion(const TKavoMotion&) = delete;
    TKavoMotion& operator=(const TKavoMotion&) = delete;

    // The per-frame step; true in the step in which a film that does not loop reached its end.
    virtual bool Advance();
    virtual bool IsFinished() const { return finished_; }
    // Time back to 0, the film stays loaded.
    virtual void Restart();
    // Applies the current frame again (after the surfaces were rebuilt).
    virtual void ApplyCurrentFrame();
    // The driven control; nil unbinds the motion before it is freed.
    virtual void SetControl(TKavoControl* control);
    TKavoControl* GetControl() const { return control_; }

    // Loads the film and restarts.
    void LoadFromFile(std::string_view name);
    // The film's length in ticks; 0 without a film.
    int32_t GetFrameCount() const;

    int32_t Frame() const { return frame_; }
    int32_t Elapsed() const { return elapsed_; }
    // Seeks: the next step shows the frame of this time (and counts on from it).
    void SetElapsed(int32_t ms) { elapsed_ = ms; }

protected:
    // For motions that play no film.
    TKavoMotion() = default;
    IMotionFilm* Film() const { return film_.get(); }

private:
    std::unique_ptr<IMotionFilm> film_;
    TKavoControl* control_ = nullptr;
    int32_t elapsed_ = 0;
    // 2 after a (re)start, counted down once per step: the first frame shows in the step that starts
    // the motion and the next, time counts from the third.
    int32_t restartCountdown_ = 0;
    bool finished_ = false;
    int32_t frame_ = 0;
    int32_t lastLeft_ = 0;
    int32_t lastTop_ = 0;
};

// A motion playing the film file on the control, bound and loaded; nullptr while no film can be made
// (MotionFilmFactory unset). A film that cannot be loaded raises.
std::unique_ptr<TKavoMotion> MakeFilmMotion(TKavoControl& control, std::string_view fileName);

// Makes a motion driving the control (SetControl done) with the film file loaded, for looks that play a
// film of their own beside the control's motion (the states of a button). Tests may replace it; when it
// is unset, or when it answers nullptr, no film plays.
using TMotionFactory = std::unique_ptr<TKavoMotion> (*)(TKavoControl& control, std::string_view fileName);
inline TMotionFactory MotionFactory = MakeFilmMotion;

}  // namespace kavo
