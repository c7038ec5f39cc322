#pragma once
// The fire track (kind 7): while the film's tick lies in its chain it keeps one fire in the film's scene;
// the rectangle's position places it, its size is the fire's cell grid, the scale pairs (4.0 = 400 %)
// its zoom, and Power its power; in control mode the values go to the film's control.
#include <cstdint>

#include "components/chained_frame_list.h"

namespace kavo {

class TKavoFire;

class TFireFrameList : public TChainedRectFrameList {
public:
    // One box frame; a grid a quarter of the film wide and 30 cells high, shown four times larger.
    explicit TFireFrameList(TFilmManager& manager);

    uint8_t GetKind() const override { return kFire; }
    std::array<uint32_t, 3> GetPropertySet() const override { return {0x07F9F00C, 0x1FF80000, 0x20000070}; }
    KAVO_TRACK_LINKED(ScaleXStart, ScaleXEnd, double, scaleXStart_)
    KAVO_TRACK_LINKED(ScaleYStart, ScaleYEnd, double, scaleYStart_)
    KAVO_TRACK_FIELD(ScaleXEnd, double, scaleXEnd_)
    KAVO_TRACK_FIELD(ScaleYEnd, double, scaleYEnd_)
    KAVO_TRACK_FIELD(ScaleXMode, int32_t, scaleXMode_)
    KAVO_TRACK_FIELD(ScaleYMode, int32_t, scaleYMode_)
    KAVO_TRACK_FIELD(Power, int32_t, power_)

    void ReadFromStream(TStream& stream, std::string_view directory, int32_t version) override;
    bool ApplyAt(int32_t tick) override;
    TKavoFire* GetOrCreateFire();
    TKavoFire* GetFire();

private:
    double scaleXStart_ = 4.0, scaleYStart_ = 4.0, scaleXEnd_ = 4.0, scaleYEnd_ = 4.0;
    int32_t scaleXMode_ = 0, scaleYMode_ = 0;
    int32_t power_ = 100;
};

}  // namespace kavo
