#pragma once
// TKavoFire (kind LT_FIRE): a burning fire simulated on a private 8-bit grid of OrigWidth x OrigHeight
// cells, stepped 25 times a second, and added onto what lies below through the fire ramp, scaled by
// ZoomX / ZoomY (1/256). Its Width and Height follow the grid and the zoom; setting them does nothing.
// A film's fire track drives one through the grid, zoom and power setters, which act only on a change.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_control.h"
#include "graphics/dib.h"
#include "graphics/dibx.h"

namespace kavo {

class TKavoFire : public TKavoControl {
public:
    // Milliseconds between two steps of the fire.
    static constexpr int32_t kStepMs = 40;
    // Cells of at least this heat are drawn.
    static constexpr int32_t kDrawThreshold = 17;

    explicit TKavoFire(TKavoScene* owner);
    // Marks its area first (while it still has a parent).
    ~TKavoFire() override;

    uint8_t GetCompoType() const override { return LT_FIRE; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    bool GetPlaying() const override { return !paused_ && !GetAniPaused(); }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    void SetWidth(int32_t) override {}
    void SetHeight(int32_t) override {}
    // A different size restarts the fire from cold on the next update, with new noise.
    int32_t GetOrigWidth() const override { return origWidth_; }
    void SetOrigWidth(int32_t value) override;
    int32_t GetOrigHeight() const override { return origHeight_; }
    void SetOrigHeight(int32_t value) override;
    // Values of 0 and below are stored as 1; the fire goes on burning.
    int32_t GetZoomX() const override { return zoomX_; }
    void SetZoomX(int32_t value) override;
    int32_t GetZoomY() const override { return zoomY_; }
    void SetZoomY(int32_t value) override;
    // 0..255; a stronger fire cools more slowly. Only a change rebuilds the cooling table.
    int32_t GetPower() const override { return power_; }
    void SetPower(int32_t value) override;

    // The first update after a (re)start sizes and seeds the grid; later ones gather the tick's gap and
    // run at most one step per tick once 40 ms have gathered (not while AniPaused).
    bool Update() override;
    void Draw() override;

    // One step of the simulation: the hot floor, then every inner cell cooled from the four cells it
    // reads in the two rows below it.
    void Step();
    // Cooling for a divisor: the heat of a cell from the sum of the four cells it reads.
    void BuildCoolingTable(double divisor);
    // New noise (from the shared generator) and the wrap tables for the grid size.
    void ResetTables();

    // The cell grid, for tests and the benchmark: OrigWidth x OrigHeight once the fire has started, empty
    // when that size cannot be a surface.
    TDIBX& Grid() { return grid_; }
    const std::array<uint8_t, 1024>& CoolingTable() const { return cooling_; }
    int32_t StepTime() const { return stepTime_; }
    bool Started() const { return started_; }

private:
    void SizeChanged();

    TDIBX grid_;
    int32_t power_ = 1;
    int32_t origWidth_ = 0;
    int32_t origHeight_ = 0;
    int32_t zoomX_ = 0;
    int32_t zoomY_ = 0;
    TDibBits noise_;  // counted with the surfaces' pixels
    std::vector<uint8_t> columns_;
    std::vector<uint8_t> rows_;
    std::array<uint8_t, 256> floor_{};
    std::array<uint8_t, 1024> cooling_{};
    int32_t columnOffset_ = 0;
    int32_t rowOffset_ = 0;
    bool started_ = false;
    int32_t stepTime_ = 0;
    std::string onIdle_;
    bool paused_ = false;
};

// The fire's width or height: the grid's side times the zoom (1/256), truncated, kept in 32 bits.
int32_t FireExtent(int32_t cells, int32_t zoom);

}  // namespace kavo
