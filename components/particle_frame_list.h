#pragma once
// The particle track (kind 6): while the film's tick lies in its chain it keeps one particle emitter in
// the film's scene and hands it the rectangle, source, motion, pre-run, parameters, alpha and an
// emission range record of each tick; in control mode the rectangle, priority, alpha and clip go to the
// film's control instead.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/chained_frame_list.h"

namespace kavo {

class TKavoParticle;

class TParticleFrameList : public TChainedRectFrameList {
public:
    // One box frame; the rectangle is the film's size.
    explicit TParticleFrameList(TFilmManager& manager);
    // The emitter forgets its range record before the rectangle track deletes it.
    ~TParticleFrameList() override;

    uint8_t GetKind() const override { return kParticle; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x267DB00C, 0x1FF80000, 0x1FFFFF82}; }
    std::string GetFileName() const override { return source_; }
    // A new source lets go of the emitter.
    void SetFileName(std::string_view value) override;
    KAVO_TRACK_LINKED_GUARDED(AlphaStart, AlphaEnd, int32_t, alphaStart_)
    KAVO_TRACK_FIELD(AlphaEnd, int32_t, alphaEnd_)
    KAVO_TRACK_FIELD(ParticleIndex, int32_t, particleIndex_)
    KAVO_TRACK_FIELD(PartMotion, int32_t, partMotion_)
    KAVO_TRACK_LINKED(IntervalStart, IntervalEnd, int32_t, intervalStart_)
    KAVO_TRACK_FIELD(IntervalEnd, int32_t, intervalEnd_)
    KAVO_TRACK_LINKED(SpreadStart, SpreadEnd, int32_t, spreadStart_)
    KAVO_TRACK_FIELD(SpreadEnd, int32_t, spreadEnd_)
    KAVO_TRACK_LINKED(EmitXStart, EmitXEnd, int32_t, emitXStart_)
    KAVO_TRACK_FIELD(EmitXEnd, int32_t, emitXEnd_)
    KAVO_TRACK_LINKED(EmitYStart, EmitYEnd, int32_t, emitYStart_)
    KAVO_TRACK_FIELD(EmitYEnd, int32_t, emitYEnd_)
    KAVO_TRACK_LINKED(EmitRangeXStart, EmitRangeXEnd, int32_t, emitRangeXStart_)
    KAVO_TRACK_FIELD(EmitRangeXEnd, int32_t, emitRangeXEnd_)
    KAVO_TRACK_LINKED(EmitRangeYStart, EmitRangeYEnd, int32_t, emitRangeYStart_)
    KAVO_TRACK_FIELD(EmitRangeYEnd, int32_t, emitRangeYEnd_)
    KAVO_TRACK_FIELD(EmitXMode, int32_t, emitXMode_)
    KAVO_TRACK_FIELD(EmitYMode, int32_t, emitYMode_)
    KAVO_TRACK_LINKED(Param1Start, Param1End, double, paramStart_[0])
    KAVO_TRACK_LINKED(Param2Start, Param2End, double, paramStart_[1])
    KAVO_TRACK_LINKED(Param3Start, Param3End, double, paramStart_[2])
    KAVO_TRACK_FIELD(Param1End, double, paramEnd_[0])
    KAVO_TRACK_FIELD(Param2End, double, paramEnd_[1])
    KAVO_TRACK_FIELD(Param3End, double, paramEnd_[2])

    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    bool ApplyAt(int32_t tick) override;
    // The chain's emitter, made on the chain's first track when there is none.
    TKavoParticle* GetOrCreateEmitter();
    // The chain's emitter (a linked track lets go of one of its own first); nullptr when none.
    TKavoParticle* GetEmitter();

private:
    std::string source_;
    int32_t alphaStart_ = 0, alphaEnd_ = 0;
    int32_t particleIndex_ = 0;
    int32_t partMotion_ = 0;
    int32_t intervalStart_ = 100, intervalEnd_ = 100;
    int32_t spreadStart_ = 1, spreadEnd_ = 1;
    int32_t emitXStart_ = 0, emitYStart_ = 0, emitXEnd_ = 0, emitYEnd_ = 0;
    int32_t emitRangeXStart_ = 1, emitRangeYStart_ = 1, emitRangeXEnd_ = 1, emitRangeYEnd_ = 1;
    int32_t emitXMode_ = 0, emitYMode_ = 0;
    double paramStart_[3] = {};
    double paramEnd_[3] = {};
};

}  // namespace kavo
