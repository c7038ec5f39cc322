#pragma once
// TKavoMotion: a film played on one control. The control owns it, advances it once per update and asks
// whether it has ended; the film-driven motion derives from this.
#include <memory>
#include <string_view>

namespace kavo {

class TKavoControl;

class TKavoMotion {
public:
    TKavoMotion() = default;
    virtual ~TKavoMotion() = default;
    TKavoMotion(const TKavoMotion&) = delete;
    TKavoMotion& operator=(const TKavoMotion&) = delete;

    // The per-frame step; true in the step in which the film reached its end.
    virtual bool Advance() = 0;
    virtual bool IsFinished() const = 0;
    // Time back to 0, the film stays loaded.
    virtual void Restart() = 0;
    // Applies the current frame again (after the surfaces were rebuilt).
    virtual void ApplyCurrentFrame() = 0;
    // The driven control; nil unbinds the motion before it is freed.
    virtual void SetControl(TKavoControl* control) = 0;
};

// Makes a motion driving the control (SetControl done) with the film file loaded, for looks that play a
// film of their own beside the control's motion (the states of a button). The film player installs it;
// while it is unset, or when it answers nullptr, no film plays.
using TMotionFactory = std::unique_ptr<TKavoMotion> (*)(TKavoControl& control, std::string_view fileName);
inline TMotionFactory MotionFactory = nullptr;

}  // namespace kavo
