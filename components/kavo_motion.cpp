/*
 * Plays a film on one control, step by step. SetControl binds the control to the film,
 * LoadFromFile loads and rewinds, and each Advance turns the elapsed milliseconds into a tick and
 * applies that frame. The restart countdown decides when the film takes its anchor and when time
 * begins to count. The control's last seen place is kept between steps, so a move made elsewhere
 * shows up as a difference.
 */
#include "components/kavo_motion.h"

#include <algorithm>
#include <cmath>

#include "components/kavo_control.h"
#include "script/run_state.h"

namespace kavo {
namespace {

// Milliseconds to the nearest tick and back, halves to even.
int64_t TickOf(int64_t ms) {
    // 24 ms is 1.44 ticks and gives tick 1, 26 ms is 1.56 and gives tick 2.
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(ms) / TKavoMotion::kTickMs));
}
int64_t MsOf(int64_t tick) {
    // Rounding loses at most half a millisecond, about 0.03 tick, so TickOf returns the same tick:
    // tick 1 is 17 ms, and 17 ms is tick 1 again.
    return static_cast<int64_t>(std::nearbyint(static_cast<double>(tick) * TKavoMotion::kTickMs));
}

}  // namespace

TKavoMotion::TKavoMotion(std::unique_ptr<IMotionFilm> film) : film_(std::move(film)) {}

TKavoMotion::~TKavoMotion() {
    if (control_) {
        control_->SetMotionLeft(0);
        control_->SetMotionTop(0);
        control_->SetPriorityBias(0);
    }
}

void TKavoMotion::SetControl(TKavoControl* control) {
    control_ = control;
    if (film_) film_->SetControl(control);
}

void TKavoMotion::LoadFromFile(std::string_view name) {
    if (film_) film_->LoadFromFile(name);
    Restart();
}

void TKavoMotion::Restart() {
    elapsed_ = 0;
    restartCountdown_ = 2;
    finished_ = false;
}

int32_t TKavoMotion::GetFrameCount() const {
    return film_ ? film_->GetLength() : 0;
}

void TKavoMotion::ApplyCurrentFrame() {
    if (film_ && frame_ >= 0 && frame_ < film_->GetLength()) film_->ApplyAt(frame_);
}

std::unique_ptr<TKavoMotion> MakeFilmMotion(TKavoControl& control, std::string_view fileName) {
    if (!MotionFilmFactory) return nullptr;
    std::unique_ptr<IMotionFilm> film = MotionFilmFactory();
    if (!film) return nullptr;
    auto motion = std::make_unique<TKavoMotion>(std::move(film));
    motion->SetControl(&control);
    try {
        motion->LoadFromFile(fileName);
    } catch (...) {
        // Unbound first: a motion that never played leaves the control as it is.
        motion->SetControl(nullptr);
        throw;
    }
    return motion;
}

bool TKavoMotion::Advance() {
    TKavoControl* control = control_;
    if (!control || !film_) return false;
    IMotionFilm& film = *film_;
    bool reanchored = false;
    if (restartCountdown_ == 0 && film.PlacesRelatively() &&
        (control->GetLeft() != lastLeft_ || control->GetTop() != lastTop_)) {
        // The script moved the control: the film goes on from its new place.
        film.SetRelativePosition(control->GetLeft(), control->GetTop());
        // A finished film runs again so that its frame is applied at the new anchor. With the time
        // still past the end and no repeat, this step finishes it again and returns true once
        // more.
        finished_ = false;
        reanchored = true;
    }
    if (finished_) return false;
    if (restartCountdown_ == 2) {
        if (film.PlacesRelatively())
            film.SetRelativePosition(control->GetLeft(), control->GetTop());
        else
            film.SetRelativePosition(0, 0);
        film.SetBasePriority(control->GetPriority());
        lastLeft_ = control->GetLeft();
        lastTop_ = control->GetTop();
    }
    if (restartCountdown_ == 0 && !control->GetAniPaused())
        elapsed_ = static_cast<int32_t>(
            std::min<int64_t>(int64_t{elapsed_} + TickGap.load(std::memory_order_relaxed), INT32_MAX));
    int64_t frame = TickOf(elapsed_);
    const int32_t length = film.GetLength();
    bool ended = false;
    if (frame >= length) {
        if (control->GetRepeat()) {
            if (length <= 0) {
                frame = 0;
            } else {
                // A loop start outside the film starts the loop at its nearest end.
                const int64_t loop = std::clamp<int64_t>(film.LoopStart(), 0, length - 1);
                // With length 60 and loop start 20, tick 65 becomes 5 + 20 = 25; tick 119 would
                // become 79 and is cut to 59.
                frame = std::min<int64_t>(frame % length + loop, length - 1);
            }
            // The time is set back to the loop frame, so the next step counts on from there.
            elapsed_ = static_cast<int32_t>(MsOf(frame));
        } else {
            frame = int64_t{length} - 1;
            finished_ = true;
            ended = true;
        }
    }
    frame_ = static_cast<int32_t>(frame);
    // A film of length 0 that does not loop has no frame to apply.
    if (frame_ >= 0 && (restartCountdown_ == 2 || film.CurrentTick() != frame_ || reanchored))
        film.ApplyAt(frame_);
    if (restartCountdown_ > 0) --restartCountdown_;
    // Read after the frame was applied, so a change the film itself made to the place is not taken
    // for a script's move in the next step.
    lastLeft_ = control->GetLeft();
    lastTop_ = control->GetTop();
    return ended;
}

}  // namespace kavo
