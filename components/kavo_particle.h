#pragma once
// TKavoParticle (kind LT_PARTICLE): an emitter that keeps making small image components, the particles,
// and moves each along one of four motions (snow, star, fluff, twister) until it leaves the emitter's
// area. Each particle (TKavoParticleImages) is a child of the emitter and an ordinary object of the scene,
// which draws, updates and frees it. The particles show the frames of the emitter's layered image, or are
// each driven through the emitter's one film (TKavoMotionParticle) in control mode.
//
// Time runs in frames of 16 ms. Every count of time is 64-bit, every position, zoom and priority made from
// a real saturates to int32, and an emitter never keeps more than MaxParticles alive: a script's values
// may be anything, and the clock may hand one tick minutes after the machine slept.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_images.h"
#include "script/parser.h"

namespace kavo {

class TKavoParticle;
class TKavoParticleImages;

// The emission ranges a film's particle track gives an emitter instead of its expressions.
struct TKavoParticleParam {
    int32_t XBase = 0, YBase = 0, XRange = 0, YRange = 0, IntervalBase = 0, IntervalRange = 0;
};

// A particle's film step: the film of the emitter, applied for one particle at a time at its age.
class TKavoMotionParticle : public TKavoMotion {
public:
    using TKavoMotion::TKavoMotion;

    // The particle's age, set before each step (the particle is bound only for its own step).
    void SetElapsed(int64_t ms) { elapsed_ = ms; }
    bool Advance() override;

private:
    int64_t elapsed_ = 0;
};

// What a pass over an emitter's particles (their moves, their drawing) reads of the emitter, which stands
// still meanwhile: worked out once for the pass instead of by every particle.
struct TEmitterPlace {
    int32_t ScreenLeft = 0, ScreenTop = 0;
    // The particles' origin on the screen: the emitter's place less its scroll.
    int64_t OriginX = 0, OriginY = 0;
    // The emitter's draw rect, which its children are cut to.
    TRect Area;
    bool Shown = false;
    TKavoScreen* Base = nullptr;
};

// The living particles of an emitter, oldest first (not owning them).
class TParticleImageList {
public:
    explicit TParticleImageList(TKavoParticle& owner) : owner_(owner) {}

    TKavoParticle& Owner() const { return owner_; }
    int Count() const { return static_cast<int>(particles_.size()); }
    TKavoParticleImages* GetParticle(int index) const { return particles_[static_cast<size_t>(index)]; }
    // A new particle in the emitter's scene, named from the global scene, appended.
    TKavoParticleImages& AddParticle();
    void RemoveParticle(TKavoParticleImages& particle);

private:
    TKavoParticle& owner_;
    std::vector<TKavoParticleImages*> particles_;
};

class TKavoParticleImages final : public TKavoCustomImages {
public:
    explicit TKavoParticleImages(TKavoScene* owner);
    // Leaves its list, drops the film.
    ~TKavoParticleImages() override;

    uint8_t GetCompoType() const override { return 0; }
    bool GetRepeat() const override { return true; }
    uint8_t GetPartMotion() const override { return motion_; }
    void SetPartMotion(uint8_t value) override { motion_ = value; }
    Extended GetParam(int index) const override;
    void SetParam(int index, Extended value) override;
    bool HasDefaultName() const override { return false; }
    TKavoImageList* GetCurrentImageList() const override;
    // The film drives the particle's place while it has one.
    TKavoMotion* GetMotion() const override { return film_; }
    bool Update() override;
    // While the particle moves, only its place before the first change and after the last are marked.
    void Invalidate() override;
    // During a pass of its emitter, counted from the place the emitter holds.
    int32_t GetScreenLeft() const override;
    int32_t GetScreenTop() const override;
    int32_t GetLocalLeft() const override;
    int32_t GetLocalTop() const override;

    void Bind(TParticleImageList* list, TKavoMotionParticle* film) {
        list_ = list;
        film_ = film;
    }
    TParticleImageList* List() const { return list_; }
    // The motion's start values, by the particle's image size.
    void Start();
    // Moves on frames frames.
    void Move(int64_t frames);
    bool Finished() const { return finished_; }
    int64_t Age() const { return age_; }
    // Draws the particle as its drawing would onto its emitter's surface, clipped as the surface stands;
    // false, drawing nothing, where that drawing does more (a turn, children, parts of a picture) or a
    // clip of its own asks for another clip.
    bool DrawPlain(TCustomDIBX& surface);
    // Its own visible flag: its emitter's decides the rest.
    bool OwnVisible() const { return GetVisibleFlag(); }

private:
    TKavoParticle* Emitter() const;
    // The place its emitter holds for a pass, while the particle stands plainly in the emitter (its
    // parent, not placed in zoomed pixels); nullptr otherwise.
    const TEmitterPlace* HeldPlace() const;
    void MoveBy(int64_t frames);
    void MoveSnow(int64_t frames);
    void MoveStar(int64_t frames);
    void MoveFluff(int64_t frames);
    void MoveTwister(int64_t frames);

    double params_[3] = {};
    double workA_ = 0, workB_ = 0, workC_ = 0, workD_ = 0, workE_ = 0, workF_ = 0, workH_ = 0;
    int32_t baseX_ = 0, baseY_ = 0;
    uint8_t motion_ = PM_NONE;
    int64_t age_ = 0;
    TParticleImageList* list_ = nullptr;
    TKavoMotionParticle* film_ = nullptr;
    bool finished_ = false;
    bool moving_ = false;
    bool markedBefore_ = false;
};

class TKavoParticle : public TKavoControl {
public:
    // Living particles an emitter keeps at most; emission waits while it is full. Tests lower it.
    static inline int MaxParticles = 10000;

    explicit TKavoParticle(TKavoScene* owner);
    // Frees the particles, then the images and the film they show.
    ~TKavoParticle() override;

    uint8_t GetCompoType() const override { return LT_PARTICLE; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool GetPlaying() const override;
    std::string GetSource() const override { return source_; }
    // A new source frees every particle; ".vsk" loads the frames, ".kmt" the film, anything else
    // nothing. The emitter starts again.
    void SetSource(std::string_view name) override;
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    // The pre-run time in ms.
    int32_t GetIndex() const override { return preRunTime_; }
    void SetIndex(int32_t value) override { preRunTime_ = value; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    // Emitting time left; not positive at the start: without end.
    int32_t GetDuration() const override;
    void SetDuration(int32_t value) override { duration_ = value; }
    uint8_t GetPartMotion() const override { return partMotion_; }
    void SetPartMotion(uint8_t value) override;
    Extended GetParam(int index) const override;
    void SetParam(int index, Extended value) override;
    bool Update() override;
    // While its particles move or draw, the emitter's screen place, from which each particle's own starts,
    // stands still: it is worked out once for the whole pass.
    const TEmitterPlace* HeldPlace() const { return placeHeld_ ? &place_ : nullptr; }
    int32_t GetScreenLeft() const override;
    int32_t GetScreenTop() const override;
    void Draw() override;
    void SortChildren() override;
    void ChildReordered(const TKavoObject& child, int64_t oldOrder) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // The expressions ParticleNew hands over, evaluated at each emission.
    TKavoParser& AppearXExpression() { return appearX_; }
    TKavoParser& AppearYExpression() { return appearY_; }
    TKavoParser& DelayExpression() { return delay_; }
    // A film track's ranges replace the expressions; nullptr: the expressions again.
    void SetRange(std::unique_ptr<TKavoParticleParam> range) { range_ = std::move(range); }
    TKavoParticleParam* Range() const { return range_.get(); }

    TKavoImageList& Images() { return images_; }
    TParticleImageList& Particles() { return particles_; }
    TKavoMotionParticle* Film() const { return film_.get(); }
    int32_t EmitState() const { return emitState_; }
    int64_t StepRemainder() const { return stepRemainder_; }

    // Runs frames frames: moves every particle, and when emitting makes the particles whose time came.
    void Step(int64_t frames, bool emit);

private:
    void FreeParticles();
    // The time to the next emission and the place of a new particle.
    int64_t NextEmission(int32_t& x, int32_t& y);
    void Emit(int32_t x, int32_t y, int64_t late);

    int32_t emitState_ = 0;
    TKavoParser appearX_;
    TKavoParser appearY_;
    TKavoParser delay_;
    std::unique_ptr<TKavoParticleParam> range_;
    std::string source_;
    TKavoImageList images_;
    TParticleImageList particles_;
    uint8_t partMotion_ = PM_NONE;
    Extended params_[3] = {};
    int32_t alpha_ = 0;
    int64_t countdown_ = 0;
    int64_t stepRemainder_ = 0;
    int32_t preRunTime_ = 0;
    std::string onIdle_;
    bool paused_ = false;
    int64_t duration_ = 0;
    std::unique_ptr<TKavoMotionParticle> film_;
    // While the particles move, their new priorities sort the children once at the end.
    bool stepping_ = false;
    bool sortPending_ = false;
    // The screen place held for a pass over the particles.
    friend class TParticlePass;
    bool placeHeld_ = false;
    TEmitterPlace place_;
};

}  // namespace kavo
