/*
 * Plays a particle track by turning its start and end values into one set of values per tick.
 * ReadFromStream fills the fields, ApplyAt tweens them at the local tick and hands the results to
 * the chain's emitter or, in control mode, to the film's control. The emitter is reached through
 * ChainComponent, and it owns the range record that ApplyAt rewrites at each tick it plays.
 */
#include "components/particle_frame_list.h"

#include <memory>

#include "components/coordinates.h"
#include "components/film_manager.h"
#include "components/kavo_particle.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "graphics/custom_dibx.h"

namespace kavo {

TParticleFrameList::TParticleFrameList(TFilmManager& manager) : TChainedRectFrameList(manager) {
    const TPoint size = manager.Size();
    SetWidthStart(size.x);
    SetWidthEnd(size.x);
    SetHeightStart(size.y);
    SetHeightEnd(size.y);
}

// Runs before the rectangle track's destructor deletes component_, so the emitter can still be
// reached here; the cast gives null when the track holds none.
TParticleFrameList::~TParticleFrameList() {
    // The emitter may outlive the track until the scene frees it: it goes back to its expressions.
    if (auto* emitter = dynamic_cast<TKavoParticle*>(component_.Get())) emitter->SetRange(nullptr);
}

// Setting the same name again returns early and so keeps the running emitter.
void TParticleFrameList::SetFileName(std::string_view value) {
    if (value == source_) return;
    source_ = value;
    ReleaseComponent();
}

void TParticleFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    // An empty name still leaves the rest of the record to read.
    const std::string name = ReadStreamString(stream);
    source_ = name.empty() ? std::string() : ResolveRelativePath(name, directory);
    partMotion_ = ReadStreamByte(stream);
    particleIndex_ = ReadStreamInt(stream);
    // The list is in stream order: interval and spread come as start then end, but the emit fields
    // come as X and Y of the start, then X and Y of the end.
    for (int32_t* field :
         {&intervalStart_, &intervalEnd_, &spreadStart_, &spreadEnd_, &emitXStart_, &emitYStart_, &emitXEnd_,
          &emitYEnd_, &emitRangeXStart_, &emitRangeYStart_, &emitRangeXEnd_, &emitRangeYEnd_})
        *field = ReadStreamInt(stream);
    emitXMode_ = ReadStreamByte(stream);
    emitYMode_ = ReadStreamByte(stream);
    for (double& value : paramStart_)
        value = ReadTrackReal(stream);
    for (double& value : paramEnd_)
        value = ReadTrackReal(stream);
    ReadPositions(stream);
    ReadSizes(stream);
    ReadClip(stream);
    alphaStart_ = ReadStreamInt(stream);
    alphaEnd_ = ReadStreamInt(stream);
}

TKavoParticle* TParticleFrameList::GetOrCreateEmitter() {
    return ChainComponent<TKavoParticle>(true);
}

TKavoParticle* TParticleFrameList::GetEmitter() {
    return ChainComponent<TKavoParticle>(false);
}

bool TParticleFrameList::ApplyAt(int32_t tick) {
    if (!IsActiveAt(tick)) {
        LeaveTrack(tick);
        return false;
    }
    const bool controlMode = Manager->ControlMode();
    // Control mode makes no emitter, because the film's control takes the values instead.
    if (!controlMode) GetOrCreateEmitter();
    const int32_t t = LocalTick(tick);
    const TRect edges = TweenEdges(tick);
    // Subtracted in 64 bits, since edges far apart, such as -1 and 2147483647, would overflow 32.
    const int32_t width = ClampToInt32(int64_t{edges.Right} - edges.Left);
    const int32_t height = ClampToInt32(int64_t{edges.Bottom} - edges.Top);
    const TRect clip = TweenClip(tick);
    const int32_t alpha = TweenAlpha(tick);
    if (controlMode) {
        TKavoControl* control = Manager->Control();
        // Still true without a control: the result says that the track is active at this tick.
        if (control == nullptr) return true;
        PlaceControl(*control, edges, alpha);
        ApplyClip(*control, clip);
        return true;
    }
    const int32_t interval = TweenValue(0, GetIntervalStart(), GetIntervalEnd(), t, Length);
    const int32_t spread = TweenValue(0, GetSpreadStart(), GetSpreadEnd(), t, Length);
    const int32_t ex = TweenValue(emitXMode_, GetEmitXStart(), GetEmitXEnd(), t, Length);
    const int32_t ey = TweenValue(emitYMode_, GetEmitYStart(), GetEmitYEnd(), t, Length);
    const int32_t rx = TweenValue(0, GetEmitRangeXStart(), GetEmitRangeXEnd(), t, Length);
    const int32_t ry = TweenValue(0, GetEmitRangeYStart(), GetEmitRangeYEnd(), t, Length);
    const double params[3] = {TweenFloat(0, t, GetParam1Start(), GetParam1End(), Length),
                              TweenFloat(0, t, GetParam2Start(), GetParam2End(), Length),
                              TweenFloat(0, t, GetParam3Start(), GetParam3End(), Length)};
    TKavoParticle* emitter = GetEmitter();
    if (emitter == nullptr) return true;
    PlaceOnParent(*emitter);
    emitter->SetBounds(edges.Left, edges.Top, width, height);
    emitter->SetPriority(Priority);
    emitter->SetAlpha(alpha);
    try {
        emitter->SetSource(source_);
    } catch (const EKavoError&) {
        // A film that cannot be read leaves the emitter without one; the name stays, so it is not
        // read again at every tick.
    }
    emitter->SetPartMotion(static_cast<uint8_t>(partMotion_));
    emitter->SetIndex(particleIndex_);
    for (int i = 0; i < 3; ++i)
        emitter->SetParam(i, params[i]);
    // An emitter without a record gets one and owns it; later ticks overwrite the same record
    // through the reference.
    if (emitter->Range() == nullptr) emitter->SetRange(std::make_unique<TKavoParticleParam>());
    TKavoParticleParam& range = *emitter->Range();
    // Lowers the base by half the spread, so that the range is centred on the tweened interval:
    // interval 100 and spread 20 give base 90 and range 20. The default spread of 1 halves to 0
    // and leaves the base at 100.
    range.IntervalBase = ClampToInt32(int64_t{interval} - spread / 2);
    range.IntervalRange = spread;
    range.XBase = ex;
    range.YBase = ey;
    range.XRange = rx;
    range.YRange = ry;
    ApplyClip(*emitter, clip);
    return true;
}

}  // namespace kavo
