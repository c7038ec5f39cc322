/*
 * Runs an emitter whose particles are child controls, all showing one shared image list or film.
 * The emitter's update turns elapsed time into 16 ms frames; Step moves the particles already
 * there, then emits new ones as the countdown runs out and moves each by the time it is late.
 * Moving a particle only flags it as finished; its own update then leaves the emitter's list and
 * asks the scene to free it. During a drawing or stepping pass the emitter's screen place is
 * computed once and read by its particles. Particles keep plain pointers to the list and the film,
 * so they must go before either is replaced or destroyed.
 */
#include "components/kavo_particle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <typeinfo>

#include "components/coordinates.h"
#include "components/kavo_base_list.h"
#include "components/kavo_handle.h"
#include "components/prefetch.h"
#include "files/error.h"
#include "graphics/custom_dibx.h"
#include "script/param_value.h"
#include "script/run_state.h"
#include "script/shared_random.h"

namespace kavo {
namespace {

constexpr double kTwoPi = std::numbers::pi * 2;
constexpr int64_t kFrame = 16;  // the step of the animation, ms

int32_t Round(double value) {
    return SaturateReal(value);
}
int32_t Trunc(double value) {
    return SaturateReal(value, true);
}
// The addition is done in 64 bits, so two extreme 32-bit values cannot overflow before the clamp.
int32_t Sum(int64_t a, int64_t b) {
    return ClampToInt32(a + b);
}

// A negative range has no settled meaning and counts as none; a draw is made either way.
int64_t RandomBelow(int32_t range) {
    return Random(std::max(range, 0));
}

// The limits are tested before adding, because signed overflow is undefined. The times here come
// from scripts and long pauses and may be huge.
int64_t AddSaturated(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

// The expression's integer value; false when it fails or leaves none.
bool EvaluateInt(TKavoParser& expression, int64_t& value) {
    // An expression without operations counts as a failure, so the caller falls back to its
    // default.
    if (expression.OperationCount() == 0) return false;
    try {
        expression.Execute();
    } catch (const EKavoError&) {
        return false;
    }
    const TCustomParam* result = expression.Result();
    if (!result) return false;
    value = result->GetAsInt();
    return true;
}

}  // namespace

// Holds the emitter's screen place for the length of a pass over its particles (and gives it up however
// the pass ends).
class TParticlePass {
public:
    // Passes may nest. The constructor remembers whether the place was held already; only the
    // outermost pass computes it, and an inner one reads the same values.
    explicit TParticlePass(TKavoParticle& emitter) : emitter_(emitter), held_(emitter.placeHeld_) {
        if (held_) return;
        TEmitterPlace& place = emitter.place_;
        place.ScreenLeft = emitter.TKavoControl::GetScreenLeft();
        place.ScreenTop = emitter.TKavoControl::GetScreenTop();
        place.OriginX = int64_t{place.ScreenLeft} - emitter.GetScrollX();
        place.OriginY = int64_t{place.ScreenTop} - emitter.GetScrollY();
        place.Shown = emitter.GetVisible();
        place.Base = emitter.GetOwnerBase();
        // Set before GetDrawRect, so that a GetScreenLeft or GetScreenTop of the emitter inside
        // that call answers from the values just stored. These must therefore be filled in first.
        emitter.placeHeld_ = true;
        place.Area = emitter.GetDrawRect();
    }
    // Puts back the earlier state rather than false, so the end of an inner pass does not release
    // the place of the outer one.
    ~TParticlePass() { emitter_.placeHeld_ = held_; }
    TParticlePass(const TParticlePass&) = delete;
    TParticlePass& operator=(const TParticlePass&) = delete;

private:
    TKavoParticle& emitter_;
    bool held_;
};

// ---- TKavoMotionParticle

bool TKavoMotionParticle::Advance() {
    // True means that the particle is over. A step without a film or without a particle as its
    // control ends at once.
    IMotionFilm* film = Film();
    auto* particle = dynamic_cast<TKavoParticleImages*>(GetControl());
    if (!film || !particle) return true;
    // Only at elapsed time 0, so a priority changed later does not move the film's base.
    if (elapsed_ == 0) film->SetBasePriority(particle->GetPriority());
    if (film->PlacesRelatively())
        film->SetRelativePosition(particle->GetLeft(), particle->GetTop());
    else
        film->SetRelativePosition(0, 0);
    const int32_t length = film->GetLength();
    const double tick = std::nearbyint(static_cast<double>(elapsed_) / kTickMs);
    bool ended = false;
    int32_t frame;
    // The last frame is still applied in the step that ends the film: with a length of 30, tick 30
    // or later shows frame 29 and then answers true. A length of 0 gives frame -1, which is
    // skipped below, and ends too.
    if (tick >= length) {
        frame = length - 1;
        ended = true;
    } else {
        frame = static_cast<int32_t>(tick);
    }
    if (frame >= 0) film->ApplyAt(frame);
    elapsed_ = AddSaturated(elapsed_, TickGap.load(std::memory_order_relaxed));
    if (ended) return true;
    const TParticleImageList* list = particle->List();
    if (!list) return false;
    const TKavoParticle& emitter = list->Owner();
    const TRect r = particle->GetScreenRect();
    const int64_t width = emitter.GetWidth(), height = emitter.GetHeight();
    switch (particle->GetPartMotion()) {
        case PM_SNOW:
            return height <= r.Top;
        case PM_FLUFF:
            if (particle->GetParam(1) >= 0) return width <= r.Left || height + r.Top < 0;
            return width + r.Left < 0 || height + r.Top < 0;
        case PM_TWISTER:
            return r.Bottom < 0;
        default:
            return false;
    }
}

// ---- TParticleImageList

TKavoParticleImages& TParticleImageList::AddParticle() {
    TKavoScene* scene = owner_.GetOwner();
    auto& particle = CreateComponent<TKavoParticleImages>(*scene);
    // Named by the global scene even when the emitter plays in a cinema's own.
    const TKavoScene* names = Bases ? static_cast<const TKavoScene*>(Bases) : scene;
    // The emitter's name goes between two marks, so "snow" gives \x01snow\x01 as the prefix. The
    // leading mark makes the particle an internal object, which sorts below siblings with ordinary
    // names.
    std::string prefix;
    prefix.reserve(owner_.GetName().size() + 2);
    prefix += kInternalNameMark;
    prefix += owner_.GetName();
    prefix += kInternalNameMark;
    // The name is already unique, so it is stored directly instead of through SetName, which would
    // look for a holder to delete.
    particle.SetNameField(names->MakeUniqueName(prefix));
    particle.Bind(this, owner_.Film());
    particle.SetIgnoreMouse(IM_ALL);
    // Appending keeps the list in order of emission, which the search from the front in
    // RemoveParticle relies on for speed.
    particles_.push_back(&particle);
    return particle;
}

// Only forgets the pointer; the object itself is not freed. A particle that is not listed changes
// nothing.
void TParticleImageList::RemoveParticle(TKavoParticleImages& particle) {
    // The oldest go first as a rule: searched from the front.
    for (auto it = particles_.begin(); it != particles_.end(); ++it)
        if (*it == &particle) {
            particles_.erase(it);
            return;
        }
}

// ---- TKavoParticleImages

TKavoParticleImages::TKavoParticleImages(TKavoScene* owner) : TKavoCustomImages(owner) {
    // Every particle shows a frame of the emitter's one list: a list's single viewer cannot be any of them.
    SetWatchesLists(false);
}

TKavoParticleImages::~TKavoParticleImages() {
    if (list_) list_->RemoveParticle(*this);
    // The film belongs to the emitter and serves all of its particles, so it is detached only when
    // it points at this one; otherwise it would keep the address of a destroyed control.
    if (film_) {
        Invalidate();
        if (film_->GetControl() == this) film_->SetControl(nullptr);
        film_ = nullptr;
    }
}

// Null once the particle has left the list, as it does in its last update, so callers have to
// check.
TKavoParticle* TKavoParticleImages::Emitter() const {
    return list_ ? &list_->Owner() : nullptr;
}

Extended TKavoParticleImages::GetParam(int index) const {
    return index >= 0 && index < 3 ? params_[index] : 0;
}

void TKavoParticleImages::SetParam(int index, Extended value) {
    if (index >= 0 && index < 3) params_[index] = static_cast<double>(value);
}

TKavoImageList* TKavoParticleImages::GetCurrentImageList() const {
    TKavoParticle* emitter = Emitter();
    return emitter ? &emitter->Images() : nullptr;
}

bool TKavoParticleImages::Update() {
    bool result;
    if (finished_) {
        result = true;
    } else if (film_) {
        // The one film is lent to each particle in turn: it gets this control and this particle's
        // age, makes a single step and is released again. The age set here replaces whatever
        // elapsed time the previous particle left.
        film_->SetControl(this);
        film_->SetElapsed(age_);
        result = film_->Advance();
        // The film names no particle between steps: the next one may be freed before it runs again.
        film_->SetControl(nullptr);
    } else {
        result = TKavoCustomImages::Update();
    }
    // Leaving the list now lowers the count before the object is freed, and the cleared pointer
    // keeps the destructor from searching for it again.
    if (result && list_) {
        list_->RemoveParticle(*this);
        list_ = nullptr;
    }
    return result;
}

// Expects position, parameters, parent and picture to be set already, as Emit does, because the
// starting values are derived from them. The particle's own copies of the parameters are changed
// here; the emitter's stay as given.
void TKavoParticleImages::Start() {
    SetOffsetX(GetWidth() / 2);
    SetOffsetY(GetHeight() / 2);
    double& p1 = params_[0];
    double& p2 = params_[1];
    double& p3 = params_[2];
    switch (motion_) {
        case PM_SNOW:
            baseX_ = GetLeft();
            baseY_ = GetTop();
            workC_ = 0;
            workD_ = static_cast<double>(RandomReal()) * 0.02 + 0.02;
            // Written as a negation so that a value that is no number is replaced too. A speed of
            // zero or less would never bring the flake to the lower edge, where it ends.
            if (!(p1 > 0)) p1 = 0.1;
            // The sway's width is p2 + workC_, spread between p2 and p3: with 10 and 30, a draw of
            // 0.5 adds 10 and gives 20.
            if (p3 > p2) workC_ = static_cast<double>(RandomReal()) * (p3 - p2);
            break;
        case PM_STAR: {
            baseX_ = GetLeft();
            baseY_ = GetTop();
            workE_ = static_cast<double>(RandomReal()) * std::numbers::pi * 2;
            // The radius grows only by multiplication, so the 0.1 keeps a p1 of 0 from holding the
            // star at its centre for good.
            workF_ = p1 + 0.1;
            SetLeft(Sum(baseX_, Round(std::cos(workE_) * workF_)));
            SetTop(Sum(baseY_, Round(std::sin(workE_) * workF_)));
            const TKavoParticle* emitter = Emitter();
            const double w = emitter ? emitter->GetWidth() : 0, h = emitter ? emitter->GetHeight() : 0;
            // Picks the corner farthest from the start, whose distance is the radius at which the
            // star ends. In an emitter of 640 by 480, a start at (100, 300) takes (640, 0), about
            // 618 away.
            const double tx = baseX_ < w / 2 ? w : 0, ty = baseY_ < h / 2 ? h : 0;
            workH_ = std::sqrt((tx - baseX_) * (tx - baseX_) + (ty - baseY_) * (ty - baseY_));
            p3 = static_cast<double>(RandomReal()) * (p3 * 0.3) + p3 * 0.7;
            break;
        }
        case PM_FLUFF:
            // Replaces p2 by a speed between p2 and p3: with 1 and 3, a draw of 0.25 gives 1.5.
            p2 = (p3 - p2) * static_cast<double>(RandomReal()) + p2;
            // The left position is kept as a real number, so that speeds below one pixel a frame
            // add up instead of being cut off each time.
            workA_ = GetLeft();
            baseY_ = GetTop();
            break;
        case PM_TWISTER:
            baseX_ = GetLeft();
            workB_ = GetTop();
            // The swing's radius is at least 95% of half of p2: with 200, a draw of 0.5 gives
            // 97.5.
            workC_ = static_cast<double>(RandomReal()) * (p2 / 2 * 0.05) + p2 / 2 * 0.95;
            workF_ = static_cast<double>(RandomReal()) * (p3 * 0.5) + p3 * 0.5;
            break;
        default:
            break;
    }
}

// False hands the particle to the general drawing of a child; true means that it is dealt with,
// also when there was nothing to show. It expects the surface's clip to be set to the emitter's
// area already.
bool TKavoParticleImages::DrawPlain(TCustomDIBX& surface) {
    if (Rotation() != 0 || GetChildCount() > 0 || HasClipRect()) return false;
    TCustomDIBX* picture = GetImage();
    if (!picture || GetWidth() <= 0 || GetHeight() <= 0 || picture->IsEmpty() || GetAlpha() < 1) return true;
    if (!picture->ContentRects.empty() && surface.GetTarget() == &surface) return false;
    if (picture->GetWidth() != GetWidth() || picture->GetHeight() != GetHeight())
        StretchPictureByAlpha(surface, GetScreenRect(), *picture, GetMask(), GetFlipH(), GetFlipV(),
                              GetAlpha());
    else
        DrawUnscaled(surface, GetScreenLeft(), GetScreenTop());
    return true;
}

const TEmitterPlace* TKavoParticleImages::HeldPlace() const {
    if (!list_) return nullptr;
    const TKavoParticle& emitter = list_->Owner();
    const TEmitterPlace* place = emitter.HeldPlace();
    // The shortcut holds only while the particle is still a direct child of its emitter and its
    // position is not zoomed. A script may have given it another parent, and then the ordinary
    // computation is used.
    return place && GetParent() == &emitter && !GetPosZoomed() ? place : nullptr;
}

int32_t TKavoParticleImages::GetScreenLeft() const {
    if (const TEmitterPlace* place = HeldPlace())
        return ClampToInt32(place->OriginX +
                            PlainPosition(Axis::X, GetZoomX(), GetFlipH(), film_ != nullptr, 1));
    return TKavoCustomImages::GetScreenLeft();
}

int32_t TKavoParticleImages::GetScreenTop() const {
    if (const TEmitterPlace* place = HeldPlace())
        return ClampToInt32(place->OriginY +
                            PlainPosition(Axis::Y, GetZoomY(), GetFlipV(), film_ != nullptr, 1));
    return TKavoCustomImages::GetScreenTop();
}

int32_t TKavoParticleImages::GetLocalLeft() const {
    return ClampToInt32(PlainPosition(Axis::X, GetZoomX(), GetFlipH(), film_ != nullptr, 0));
}

int32_t TKavoParticleImages::GetLocalTop() const {
    return ClampToInt32(PlainPosition(Axis::Y, GetZoomY(), GetFlipV(), film_ != nullptr, 0));
}

void TKavoParticleImages::Invalidate() {
    // During a move the first change marks the old place and later ones are swallowed; Move marks
    // the final place itself.
    if (moving_) {
        if (markedBefore_) return;
        markedBefore_ = true;
    }
    // The image's marking, with what the emitter holds for the pass.
    if (const TEmitterPlace* place = HeldPlace()) {
        // Visibility is the particle's own flag combined with the emitter's state taken at the
        // start of the pass, which avoids asking the ancestors for each particle.
        if (GetVisibleFlag() && place->Shown) MarkPicture(place->Base, &place->Area);
        return;
    }
    TKavoCustomImages::Invalidate();
}

void TKavoParticleImages::Move(int64_t frames) {
    // Every setter of a motion marks the place around its change; the places in between are never
    // drawn, so only the first and the last are marked.
    moving_ = true;
    markedBefore_ = false;
    MoveBy(frames);
    // The size follows a new zoom here rather than at the particle's update, as nothing reads it in
    // between; a film particle's size is the film's.
    if (!film_ && GetNeedsRelayout()) {
        // Cleared before fitting, so that the particle's update does not fit the size a second
        // time.
        SetNeedsRelayout(false);
        FitWidthToImage();
        FitHeightToImage();
    }
    // Has to be reset before the call below, which would otherwise be swallowed as another change
    // within the move. If nothing was marked on the way, nothing changed and the final place needs
    // no marking.
    moving_ = false;
    if (markedBefore_) Invalidate();
}

void TKavoParticleImages::MoveBy(int64_t frames) {
    // The age is in milliseconds and stops at the 64-bit limit. The division tests the product
    // before it is made.
    age_ = AddSaturated(age_, frames > std::numeric_limits<int64_t>::max() / kFrame
                                  ? std::numeric_limits<int64_t>::max()
                                  : frames * kFrame);
    switch (motion_) {
        case PM_SNOW:
            MoveSnow(frames);
            break;
        case PM_STAR:
            MoveStar(frames);
            break;
        case PM_FLUFF:
            MoveFluff(frames);
            break;
        case PM_TWISTER:
            MoveTwister(frames);
            break;
        default:
            // A motion without a mover here has no rule that could end it, so the particle is
            // finished on its first move.
            finished_ = true;
            break;
    }
}

void TKavoParticleImages::MoveSnow(int64_t frames) {
    const double a = static_cast<double>(frames);
    workE_ += a * workD_;
    // Computed from the starting column every time, so rounding errors do not pile up into a
    // drift.
    SetLeft(Sum(baseX_, Round(std::sin(workE_) * (params_[1] + workC_))));
    workB_ += a * params_[0];
    // Only whole pixels are moved and the fraction is carried over: at 0.4 a frame, three frames
    // from 0 give 1.2, so the flake falls by 1 and keeps 0.2.
    if (workB_ >= 1) {
        const double k = std::trunc(workB_);
        SetTop(Sum(GetTop(), Trunc(k)));
        workB_ -= k;
    }
    const TKavoParticle* emitter = Emitter();
    // Ends once the top edge has reached the emitter's height. A particle that has lost its
    // emitter ends too, as there is no edge to measure against.
    if (!finished_) finished_ = !emitter || emitter->GetHeight() <= GetLocalTop();
}

void TKavoParticleImages::MoveStar(int64_t frames) {
    const double p2 = params_[1];
    // One factor fewer than frames, because the last one is applied after placing: three frames at
    // 1.1 place the star at 1.21 times the radius and store 1.331 times.
    if (frames > 1) workF_ *= std::pow(p2, static_cast<double>(frames - 1));
    // A radius that is no number is as far out as one past the range.
    if (!(std::abs(workF_) <= 2147483647.0)) {
        finished_ = true;
        return;
    }
    SetLeft(Sum(baseX_, Round(std::cos(workE_) * workF_)));
    SetTop(Sum(baseY_, Round(std::sin(workE_) * workF_)));
    workF_ *= p2;
    if (!finished_) finished_ = workH_ <= workF_;
    workE_ += params_[2];
}

void TKavoParticleImages::MoveFluff(int64_t frames) {
    const double a = static_cast<double>(frames);
    const double p2 = params_[1];
    workA_ += a * p2;
    SetLeft(Trunc(workA_));
    workB_ += a;
    // The rise grows with the square of the frames: at 0.5, four frames lift it by 8 pixels. The
    // value is widened before the minus, since the lowest 32-bit number has no positive
    // counterpart.
    SetTop(Sum(baseY_, -int64_t{Trunc(params_[0] * workB_ * workB_)}));
    if (finished_) return;
    const TKavoParticle* emitter = Emitter();
    if (!emitter) {
        finished_ = true;
        return;
    }
    // Held in 64 bits so that adding the size to an extreme position cannot overflow.
    const int64_t left = GetLocalLeft(), top = GetLocalTop();
    // The side to leave by follows the direction of the drift: right-movers end at the right edge,
    // left-movers when wholly past the left one. Both also end when wholly above the top.
    if (p2 >= 0)
        finished_ = emitter->GetWidth() <= left || top + GetHeight() < 0;
    else
        finished_ = left + GetWidth() < 0 || top + GetHeight() < 0;
}

void TKavoParticleImages::MoveTwister(int64_t frames) {
    workE_ += static_cast<double>(frames) * workF_;
    if (workE_ > kTwoPi) {
        workE_ -= kTwoPi;
        // Only a step of many turns at once is still past a turn; the angle stays where it points.
        if (workE_ > kTwoPi) workE_ = std::fmod(workE_, kTwoPi);
    }
    // A depth from 0.5 at half a turn to 1 at a full turn. Halving the angle makes it swing once
    // per turn rather than twice.
    const double z = std::abs(std::cos(workE_ / 2)) * 0.5 + 0.5;
    // A zoom of 256 is the full size, so a depth of 0.75 gives 192. The sway below is scaled by
    // the same depth, so distant particles swing less.
    SetZoomX(Round(z * 256));
    SetZoomY(GetZoomX());
    SetLeft(Sum(baseX_, Trunc(std::sin(workE_) * workC_ * z)));
    workB_ -= params_[0];
    SetTop(Trunc(workB_));
    // Depth becomes the drawing order: 0.5 gives -1000, 0.75 gives 0 and 1 gives 1000, so near
    // particles cover far ones. This happens on every move and is why the emitter postpones
    // sorting during a step.
    SetPriority(Round((z - 0.5) / 0.5 * 2000 - 1000));
    if (!finished_) finished_ = int64_t{GetLocalTop()} + GetHeight() < 0;
}

// ---- TKavoParticle

TKavoParticle::TKavoParticle(TKavoScene* owner) : TKavoControl(owner), particles_(*this) {}

TKavoParticle::~TKavoParticle() {
    range_.reset();
    // The particles point into the image list and the film, so they are freed before both are
    // released below.
    FreeParticles();
    images_.Clear();
    if (film_) film_->SetControl(nullptr);
    film_.reset();
}

void TKavoParticle::FreeParticles() {
    // Each particle leaves the list as it goes; the list is read afresh, since a particle may take others
    // that a script parented to it along.
    while (particles_.Count() > 0) {
        TKavoParticleImages& particle = *particles_.GetParticle(particles_.Count() - 1);
        // Marked while the particle is still attached, since its place on the screen depends on
        // its parent.
        particle.Invalidate();
        // Only an object that the scene still knows by its serial is freed; another is just taken
        // off the list. Either way the count falls, which the loop needs to end.
        if (particle.GetOwner() && particle.GetOwner()->FindBySerial(particle.Serial()) == &particle)
            FreeObject(particle);
        else
            particles_.RemoveParticle(particle);
    }
}

bool TKavoParticle::GetPlaying() const {
    // A film that has run out counts as not playing, even though nothing is paused.
    if (const TKavoMotion* motion = GetMotion(); motion && motion->IsFinished()) return false;
    return !paused_ && !GetAniPaused();
}

void TKavoParticle::SetSource(std::string_view name) {
    if (name == source_) return;
    source_ = name;
    // Objects behind the emitter go here, maybe while the scene updates: its update step follows removals.
    FreeParticles();
    images_.Clear();
    if (film_) film_->SetControl(nullptr);
    film_.reset();
    // The next update starts over, including the run ahead by preRunTime_.
    emitState_ = 0;
    // Any other extension, the empty name too, leaves the emitter without pictures.
    const std::string ext = LowerExtension(name);
    if (ext == ".vsk") {
        images_.LoadImage(name, false);
    } else if (ext == ".kmt" && MotionFilmFactory) {
        std::unique_ptr<IMotionFilm> film = MotionFilmFactory();
        if (!film) return;
        auto motion = std::make_unique<TKavoMotionParticle>(std::move(film));
        motion->LoadFromFile(name);
        // Handed over only after loading, so film_ stays empty if the load throws.
        film_ = std::move(motion);
    }
}

// Reaches only particles emitted from now on, as Emit copies the value; those already flying keep
// theirs.
void TKavoParticle::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    alpha_ = value;
    Invalidate();
}

// Counted down by Update while emitting, so this is the time left rather than the time first set.
int32_t TKavoParticle::GetDuration() const {
    return ClampToInt32(duration_);
}

void TKavoParticle::SetPartMotion(uint8_t value) {
    if (value == partMotion_) return;
    partMotion_ = value;
    // Starts emission over with the next update, run ahead included. Particles already out keep
    // the motion they were emitted with.
    emitState_ = 0;
}

Extended TKavoParticle::GetParam(int index) const {
    return index >= 0 && index < 3 ? params_[index] : 0;
}

void TKavoParticle::SetParam(int index, Extended value) {
    if (index >= 0 && index < 3) params_[index] = value;
}

int32_t TKavoParticle::GetScreenLeft() const {
    return placeHeld_ ? place_.ScreenLeft : TKavoControl::GetScreenLeft();
}

int32_t TKavoParticle::GetScreenTop() const {
    return placeHeld_ ? place_.ScreenTop : TKavoControl::GetScreenTop();
}

// The control's drawing, with each particle drawn straight onto the surface: the particles, which are
// most of the children, share the one clip of the emitter's area, set once for a run of them.
void TKavoParticle::Draw() {
    TParticlePass pass(*this);
    const TChildList& children = Children();
    if (children.empty()) return;
    TCustomDIBX* surface = GetTargetSurface();
    if (!surface) return;
    const TRect saved = surface->GetClipRect();
    TRect drawRect = GetDrawRect();
    if (IntersectRectInPlace(drawRect, saved)) {
        const bool shown = GetVisible();
        bool areaClip = false;
        auto ahead = children.begin();
        for (size_t i = 0; i < kPrefetchAhead && ahead != children.end(); ++i)
            ++ahead;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (ahead != children.end()) PrefetchObject<sizeof(TKavoParticleImages)>(*ahead++);
            TKavoControl* child = *it;
            // The exact type is compared, so an object of a derived class takes the general path
            // with its own drawing.
            auto* particle = typeid(*child) == typeid(TKavoParticleImages)
                                 ? static_cast<TKavoParticleImages*>(child)
                                 : nullptr;
            if (particle && particle->GetParent() == this) {
                // A particle is visible by its own flag and its emitter's.
                if (!shown || !particle->OwnVisible()) continue;
                if (!particle->HasClipRect()) {
                    // The clip is set on the first particle that needs it and kept for those that
                    // follow, as setting it for each would cost more than many small pictures do.
                    if (!areaClip) {
                        surface->ResetClip();
                        surface->IncludeClip(drawRect);
                        areaClip = true;
                    }
                    if (particle->DrawPlain(*surface)) continue;
                }
            } else if (!child->GetVisible()) {
                continue;
            }
            DrawChild(*child, *surface, drawRect);
            // The clip is no longer taken to be the emitter's area after a general drawing, so the
            // next plain particle sets it again.
            areaClip = false;
        }
        if (areaClip) surface->ResetClip();
    }
    surface->IncludeClip(saved);
}

// Moves and emissions during a step may ask for many sorts, and each would reorder the children
// while the step is at work. They are gathered into one at its end.
void TKavoParticle::SortChildren() {
    if (stepping_) {
        sortPending_ = true;
        return;
    }
    TKavoControl::SortChildren();
}

void TKavoParticle::ChildReordered(const TKavoObject& child, int64_t oldOrder) {
    // The old order is not kept, because the full sort at the end of the step does not need it.
    if (stepping_) {
        sortPending_ = true;
        return;
    }
    TKavoControl::ChildReordered(child, oldOrder);
}

void TKavoParticle::ReleaseSurfaces() {
    images_.ReleaseSurfaces();
    TKavoControl::ReleaseSurfaces();
}

void TKavoParticle::RecreateSurfaces() {
    images_.RecreateSurfaces();
    TKavoControl::RecreateSurfaces();
}

bool TKavoParticle::Update() {
    const bool result = TKavoControl::Update();
    if (GetAniPaused()) return result;
    const int64_t gap = TickGap.load(std::memory_order_relaxed);
    switch (emitState_) {
        case 0: {
            emitState_ = 1;
            countdown_ = 0;
            // The run ahead is made at once, and what does not fill a frame is kept: 1000 ms gives
            // 62 frames and leaves 8 ms.
            stepRemainder_ = preRunTime_ % kFrame;
            Step(preRunTime_ / kFrame, true);
            return result;
        }
        case 1: {
            // Time is carried from update to update: 8 ms left over and a gap of 20 make 28, which
            // is one frame with 12 kept. The pace thus does not depend on how often updates come.
            stepRemainder_ = AddSaturated(stepRemainder_, gap);
            const int64_t frames = stepRemainder_ / kFrame;
            stepRemainder_ %= kFrame;
            Step(frames, true);
            // A duration that is not positive from the outset never ends the emission.
            if (duration_ > 0) {
                duration_ -= gap;
                if (duration_ <= 0) emitState_ = 2;
            }
            return result;
        }
        default: {
            // Emission is over; once the last particle has gone, true asks the scene to free the
            // emitter itself. Until then the remaining ones go on moving.
            if (particles_.Count() == 0) return true;
            stepRemainder_ = AddSaturated(stepRemainder_, gap);
            const int64_t frames = stepRemainder_ / kFrame;
            stepRemainder_ %= kFrame;
            Step(frames, false);
            return result;
        }
    }
}

int64_t TKavoParticle::NextEmission(int32_t& x, int32_t& y) {
    int64_t interval;
    // Random ranges, when present, take the place of the three expressions altogether.
    if (const TKavoParticleParam* range = range_.get()) {
        x = Sum(range->XBase, RandomBelow(range->XRange));
        y = Sum(range->YBase, RandomBelow(range->YRange));
        interval = int64_t{range->IntervalBase} + RandomBelow(range->IntervalRange);
        // At least 2 ms, so that every emission moves the countdown forward and the loop in Step
        // comes to an end.
        countdown_ = AddSaturated(countdown_, std::max<int64_t>(interval, 2));
        return std::max<int64_t>(interval, 2);
    }
    if (EvaluateInt(delay_, interval)) {
        interval = std::max<int64_t>(interval, 2);
        countdown_ = AddSaturated(countdown_, interval);
    } else {
        interval = kFrame;
        // Set rather than added: a delay that cannot be evaluated drops the time still owed, so it
        // emits at most one particle in a step.
        countdown_ = kFrame;
    }
    int64_t value = 0;
    x = EvaluateInt(appearX_, value) ? ClampToInt32(value) : 0;
    value = 0;
    y = EvaluateInt(appearY_, value) ? ClampToInt32(value) : 0;
    return interval;
}

void TKavoParticle::Emit(int32_t x, int32_t y, int64_t late) {
    TKavoParticleImages& particle = particles_.AddParticle();
    particle.SetPartMotion(partMotion_);
    particle.SetParent(this);
    particle.SetLeft(x);
    particle.SetTop(y);
    particle.SetAlpha(alpha_);
    for (int i = 0; i < 3; ++i)
        particle.SetParam(i, params_[i]);
    if (images_.GetCount() > 0) particle.SetIndex(0);
    // Comes after all the setters above, whose values it reads, and before the catch-up move,
    // which needs the starting values.
    particle.Start();
    if (late > 0) particle.Move(late / kFrame);
}

void TKavoParticle::Step(int64_t frames, bool emit) {
    TParticlePass pass(*this);
    stepping_ = true;
    if (emit)
        countdown_ = AddSaturated(countdown_, -(frames > INT64_MAX / kFrame ? INT64_MAX : frames * kFrame));
    // The older particles move before any are emitted, since a new one gets its own catch-up and
    // would otherwise move twice. Move removes nothing from the list, so the indexes stay valid.
    if (frames > 0)
        for (int i = particles_.Count() - 1; i >= 0; --i) {
            if (i >= static_cast<int>(kPrefetchAhead))
                PrefetchObject<sizeof(TKavoParticleImages)>(
                    particles_.GetParticle(i - static_cast<int>(kPrefetchAhead)));
            particles_.GetParticle(i)->Move(frames);
        }
    if (emit && partMotion_ != PM_NONE) {
        // The time from an emission to the end of the step. With a steady interval of 50, a
        // countdown of 50 and ten frames (160 ms), three particles appear, late by 110, 60 and 10
        // ms, and the countdown ends at 40.
        int64_t left = frames > INT64_MAX / kFrame ? INT64_MAX : frames * kFrame;
        while (countdown_ <= 0) {
            // The time owed is forgotten here, so no burst makes up for it later.
            if (particles_.Count() >= MaxParticles) {
                // Full: the next emission waits until a particle has gone.
                countdown_ = 0;
                break;
            }
            int32_t x = 0, y = 0;
            left = AddSaturated(left, -NextEmission(x, y));
            Emit(x, y, left);
        }
    }
    // Cleared before the sort, so that later requests for sorting are carried out directly again.
    stepping_ = false;
    if (sortPending_) {
        sortPending_ = false;
        TKavoControl::SortChildren();
    }
}

}  // namespace kavo
