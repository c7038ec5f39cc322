/*
 * Turns elapsed milliseconds into film frames and brings the result to the screen. Update advances
 * elapsed_, derives the frame, deals with the film's end, applies the frame and passes the own
 * scene's dirty rectangles on to the screen; Draw then copies the own scene's picture if the film
 * plays there. SetSource picks the scene a film gets, while SetIndex only sets the clock and
 * leaves the jump to Update. The own scene exists with or without a film, since it also holds the
 * cinema's width and height.
 */
#include "components/kavo_cinema.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "files/error.h"
#include "graphics/custom_dibx.h"
#include "graphics/dib.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"

namespace kavo {
namespace {

TRect Shifted(const TRect& r, int64_t dx, int64_t dy) {
    return ClampedBounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
}

}  // namespace

TKavoCinema::TKavoCinema(TKavoScene* owner)
    : TKavoControl(owner), scene_(std::make_unique<TKavoBaseList>()) {}

TKavoCinema::~TKavoCinema() {
    Invalidate();
    film_.reset();
}

bool TKavoCinema::PlaysInOwnScene() const {
    return film_ && film_->Scene() == scene_.get();
}

bool TKavoCinema::GetPlaying() const {
    // Without frames the right side is -1, so an empty film does not count as playing.
    return film_ && int64_t{GetIndex()} < int64_t{GetCount()} - 1 && !paused_ && !GetAniPaused();
}

int32_t TKavoCinema::GetWidth() const {
    return scene_->GetWidth();
}

int32_t TKavoCinema::GetHeight() const {
    return scene_->GetHeight();
}

void TKavoCinema::SetWidth(int32_t value) {
    value = std::max(value, 0);
    // The check comes before any change, so a refused size leaves the cinema as it was.
    if (!TDIB::CanHold(value, scene_->GetHeight(), 32)) throw EKavoError("cinema too large");
    // GetWidth reads the own scene, so the old area has to be marked before the scene takes the
    // new width.
    Invalidate();
    scene_->SetWidth(value);
    TKavoControl::SetWidth(value);
}

void TKavoCinema::SetHeight(int32_t value) {
    value = std::max(value, 0);
    if (!TDIB::CanHold(scene_->GetWidth(), value, 32)) throw EKavoError("cinema too large");
    Invalidate();
    scene_->SetHeight(value);
    TKavoControl::SetHeight(value);
}

void TKavoCinema::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Both dimensions are checked together. Setting them one after the other could refuse a valid
    // change because the new width does not fit with the old height.
    if (!TDIB::CanHold(width, height, 32)) throw EKavoError("cinema too large");
    Invalidate();
    scene_->SetWidth(width);
    scene_->SetHeight(height);
    TKavoControl::SetBounds(left, top, width, height);
}

void TKavoCinema::SetSource(std::string_view value) {
    Invalidate();
    // Setting the same name again repaints but neither reloads the film nor restarts the clock.
    if (value == source_) return;
    source_ = value;
    film_.reset();
    // Whatever happens to the film, the clock starts again.
    auto restart = [this] {
        scene_->Update();
        Invalidate();
        elapsed_ = 0;
        ended_ = false;
        // Two updates pass before the clock moves again: Update applies the frame regardless at 2,
        // holds elapsed_ while the count is above 0, and adds time from the third update on.
        restartCount_ = 2;
    };
    if (ProjectFileAvailable(value)) {
        auto film = std::make_unique<TFilmManager>();
        film->Volume = volume_;
        try {
            film->LoadFromFile(value);
            // A film in the own scene is shown at the cinema's present size; one played in place
            // gives the cinema its own size. That resize can throw as well, and the catch below
            // then drops the film.
            if (film->NeedsOwnScene() || film->BackColor() >= 0) {
                film->SetScene(scene_.get());
            } else {
                film->SetScene(dynamic_cast<TKavoBaseList*>(GetOwner()));
                film->SetCinema(this);
                SetWidth(film->Size().x);
                SetHeight(film->Size().y);
            }
            film->Start();
        } catch (...) {
            // A film that cannot be played leaves none, as a missing one does.
            film.reset();
            restart();
            throw;
        }
        film_ = std::move(film);
        film_->SetPaused(paused_ || GetAniPaused());
    }
    restart();
}

int32_t TKavoCinema::GetIndex() const {
    // This is the film's own position, not the clock's, so a value given to SetIndex shows up here
    // only once Update has applied it.
    return film_ ? film_->CurrentTick() : 0;
}

void TKavoCinema::SetIndex(int32_t frame) {
    // Cutting off the fraction loses less than 1 ms, which the rounding in Update makes good:
    // frame 1 becomes 16 ms, and 16 / 16.67 rounds back to 1.
    elapsed_ = static_cast<int64_t>(std::trunc(static_cast<double>(frame) * (1000.0 / frameRate_)));
    ended_ = false;
    restartCount_ = 2;
}

int32_t TKavoCinema::GetCount() const {
    return film_ ? film_->GetLength() : 0;
}

void TKavoCinema::SetRepeat(bool value) {
    if (value == repeat_) return;
    repeat_ = value;
    // A film that had reached its end had its clock stopped by ended_; clearing it lets the next
    // updates run past the end and loop.
    if (value) ended_ = false;
}

void TKavoCinema::UpdatePausedFilm() {
    if (film_) film_->SetPaused(paused_ || GetAniPaused());
}

void TKavoCinema::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    UpdatePausedFilm();
}

void TKavoCinema::SetAniPaused(bool value) {
    if (value == GetAniPaused()) return;
    // UpdatePausedFilm reads GetAniPaused, so the base has to store the new value first.
    TKavoControl::SetAniPaused(value);
    UpdatePausedFilm();
}

void TKavoCinema::SetVolume(int32_t value) {
    volume_ = std::max(value, 0);
    if (film_) film_->Volume = volume_;
}

bool TKavoCinema::Update() {
    bool result = TKavoControl::Update();
    if (!film_) return result;
    const bool aniPaused = GetAniPaused();
    film_->SetPlaying(!aniPaused && !paused_);
    // The control's own pause ends the update here, which also keeps restartCount_, so a jump made
    // meanwhile is applied after the pause. The other pause only stops the clock: the frame is
    // still worked out and the own scene still updated.
    if (paused_) return result;
    if (!ended_ && !aniPaused && restartCount_ <= 0) elapsed_ += TickGap.load(std::memory_order_relaxed);
    const double frameMs = 1000.0 / frameRate_;
    // Rounded halves to even, in doubles: 25 ms is frame 2, 75 ms frame 4.
    int64_t frame = static_cast<int64_t>(std::nearbyint(static_cast<double>(elapsed_) / frameMs));
    const int64_t length = film_->GetLength();
    if (frame >= length) {
        if (!repeat_) {
            // With autoScrap_ the end is reported through the return value and no event is fired.
            // Otherwise ended_ makes sure that the event fires once, although each later update
            // comes through here again while the last frame is held.
            if (autoScrap_)
                result = true;
            else if (!ended_)
                FireEvent(onPlayEnd_, PR_ONPLAYEND);
            ended_ = true;
            frame = length - 1;
        } else {
            // A film of no length holds frame 0; a negative loop start counts 0.
            const int64_t loop = std::max(film_->LoopStart(), 0);
            // The overshoot is counted from the loop start: with length 100 and loop start 40,
            // frame 103 becomes 43. The clock is then set back to that frame, here 717 ms, so the
            // next update goes on from there.
            frame = length <= 0 ? 0 : std::min(frame % length + loop, length - 1);
            elapsed_ = static_cast<int64_t>(std::nearbyint(static_cast<double>(frame) * frameMs));
        }
    }
    // A film of no length that does not repeat has no frame to show.
    if (frame >= 0 && (restartCount_ == 2 || frame != film_->CurrentTick()))
        film_->ApplyAt(static_cast<int32_t>(frame));
    if (restartCount_ > 0) --restartCount_;

    scene_->Update();
    if (TKavoScreen* screen = GetOwnerBase()) {
        // During a transition the whole rectangle is marked. Otherwise the own scene's dirty
        // rectangles are enough, moved to screen coordinates: one at 10 in a cinema at 200 is
        // marked at 210.
        if (scene_->TransitionType() != 0) {
            screen->AddDirtyRect(GetScreenRect());
        } else if (TKavoBase* inner = scene_->ActiveBase()) {
            const TClipList& dirty = inner->DirtyRects();
            for (int i = 0; i < dirty.Count(); ++i)
                screen->AddDirtyRect(Shifted(dirty.GetRect(i), GetScreenLeft(), GetScreenTop()));
        }
    }
    return result;
}

void TKavoCinema::Draw() {
    if (PlaysInOwnScene()) {
        const int32_t left = GetScreenLeft(), top = GetScreenTop();
        TCustomDIBX* target = GetTargetSurface();
        TKavoBase* inner = scene_->ActiveBase();
        if (target && inner) {
            // The screen draws its children once per dirty rectangle, clipped to it (the whole surface
            // without a clip): that is what the own scene redraws and copies now.
            inner->AddDirtyRect(Shifted(target->GetClipRect(), -int64_t{left}, -int64_t{top}));
        }
        scene_->Draw();
        TCustomDIBX* image = scene_->GetImage();
        if (target && image && inner) {
            const TClipList& dirty = inner->DirtyRects();
            for (int i = 0; i < dirty.Count(); ++i) {
                const TRect& r = dirty.GetRect(i);
                target->Draw(ClampToInt32(int64_t{left} + r.Left), ClampToInt32(int64_t{top} + r.Top), *image,
                             r, false, false, false);
            }
        }
    }
    // What was dirty is drawn by now, so both bases start afresh. A further call for another dirty
    // rectangle of the screen adds its own clip again above.
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = scene_->Base(i)) base->DirtyRects().Clear();
    TKavoControl::Draw();
}

TRect TKavoCinema::OpaqueScreenRect() const {
    // Draw copies nothing without a target, an active base and an image, so no area may be claimed
    // as covered when one of them is absent.
    if (!PlaysInOwnScene() || !GetTargetSurface()) return {};
    TKavoBase* inner = scene_->ActiveBase();
    TCustomDIBX* image = scene_->GetImage();
    if (!inner || !image) return {};
    // Draw adds the clip to the own scene's dirty rectangles (within its screen) and copies them all.
    const int64_t left = GetScreenLeft(), top = GetScreenTop();
    // The copy reaches no further than the smaller of the scene's screen and its picture.
    const int64_t right = left + std::min(inner->GetWidth(), image->GetWidth());
    const int64_t bottom = top + std::min(inner->GetHeight(), image->GetHeight());
    // Where Draw's clamped coordinates could shift the copy, claim nothing.
    if (right > INT32_MAX || bottom > INT32_MAX) return {};
    TRect rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
               static_cast<int32_t>(bottom)};
    if (RectIsEmpty(rect) || (HasClipRect() && !IntersectRectInPlace(rect, GetScreenClipRect()))) return {};
    return rect;
}

TKavoObject* TKavoCinema::HitTest(TPoint point, uint32_t mask) {
    if (!GetVisible() || !PointInRect(point, GetDrawRect())) return nullptr;
    const uint8_t ignore = GetIgnoreMouse();
    // ignore is a bit number in mask: 2 matches a mask of 4. From 8 up the cinema itself is never
    // hit, but its children still can be.
    TKavoObject* result = ignore < 8 && ((mask >> ignore) & 1u) ? this : nullptr;
    // Children are asked from last to first, and a child that is hit takes precedence over the
    // cinema.
    for (int i = GetChildCount(); i-- > 0;) {
        TKavoControl* child = GetChild(i);
        // The film's own components never take the mouse.
        if (child == nullptr || child->GetName().starts_with(kInternalNameMark)) continue;
        if (TKavoObject* hit = child->HitTest(point, mask)) return hit;
    }
    return result;
}

void TKavoCinema::ReleaseSurfaces() {
    TKavoControl::ReleaseSurfaces();
    scene_->ReleaseSurfaces();
}

void TKavoCinema::RecreateSurfaces() {
    TKavoControl::RecreateSurfaces();
    scene_->RecreateSurfaces();
    // Update skips a frame that equals the current one, so the current frame is applied again
    // here, after the own scene has its surfaces back.
    if (film_ && !paused_) film_->ApplyAt(film_->CurrentTick());
}

}  // namespace kavo
