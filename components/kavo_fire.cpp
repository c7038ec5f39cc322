/*
 * Simulates a fire as a grid of byte heats and paints it through a palette. The first Update after
 * a size change builds the grid and its tables; later ones gather tick time and call Step, which
 * heats the bottom rows and derives the cells above them from the cooling table and a scrolling
 * noise field. Draw only reads the result. The size setters clear started_, so the grid keeps its
 * old size until the next Update, while zoom and power leave the burning grid alone.
 */
#include "components/kavo_fire.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "components/base_panel.h"
#include "components/coordinates.h"
#include "components/fire_palette.h"
#include "graphics/surface_lock.h"
#include "script/run_state.h"
#include "script/shared_random.h"

namespace kavo {

namespace {

constexpr double kStartDivisor = 4.5;
// Rows at the bottom of the grid kept at full heat.
constexpr int32_t kFloorRows = 4;
constexpr uint8_t kColdCell = 16;
constexpr uint8_t kHotCell = 254;

// Linear in the power: 0 gives 5.5, 128 gives 4.2175 and 255 about 2.945. Step sums four cells, so
// a divisor above 4 loses heat on the way up and one below 4 gains it until the cap.
double PowerDivisor(int32_t power) {
    return (128.0 - power) / 128.0 * 1.2825 + 4.2175;
}

// i mod size for i < 2 x size, stored in a byte; above 255 the low 8 bits, which still lie below size.
std::vector<uint8_t> WrapTable(int32_t size) {
    std::vector<uint8_t> table(static_cast<size_t>(size) * 2);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i % static_cast<size_t>(size));
    return table;
}

}  // namespace

int32_t FireExtent(int32_t cells, int32_t zoom) {
    // The product is formed in 64 bits before it is clamped; 33 cells at zoom 128 give 4224 / 256
    // = 16.
    return ClampToInt32(int64_t{cells} * zoom / 256);
}

TKavoFire::TKavoFire(TKavoScene* owner) : TKavoControl(owner) {
    // A placeholder size until the first Update. The wrap tables are still empty, which makes Step
    // return at once.
    grid_.SetSize(8, 8, 8);
    grid_.ColorKey = kColdCell;
    BuildCoolingTable(kStartDivisor);
}

TKavoFire::~TKavoFire() {
    Invalidate();
}

void TKavoFire::BuildCoolingTable(double divisor) {
    // The index is a sum of four byte cells, at most 1020, so 1024 entries cover it. With divisor
    // 4.5 four hot cells (1016) give 226; the cubic term lowers the divisor by up to 0.05 for
    // small sums.
    for (int s = 0; s < 1024; ++s) {
        const double t = (1023.0 - s) / 1023.0;
        const double v = std::nearbyint(s / (divisor - 0.05 * t * t * t));
        cooling_[static_cast<size_t>(s)] = static_cast<uint8_t>(v > kHotCell ? kHotCell : v);
    }
}

// Each setter compares what it would store: a film hands the same out-of-range value every tick.
void TKavoFire::SetPower(int32_t value) {
    value = std::clamp(value, 0, 255);
    if (value == power_) return;
    power_ = value;
    BuildCoolingTable(PowerDivisor(power_));
}

void TKavoFire::SizeChanged() {
    // The base setters are named explicitly because this class overrides SetWidth and SetHeight to
    // do nothing.
    TKavoControl::SetWidth(FireExtent(origWidth_, zoomX_));
    TKavoControl::SetHeight(FireExtent(origHeight_, zoomY_));
}

void TKavoFire::SetOrigWidth(int32_t value) {
    if (value == origWidth_) return;
    origWidth_ = value;
    // Marked before and after the resize, so that both the old and the new area are repainted.
    Invalidate();
    SizeChanged();
    Invalidate();
    started_ = false;
}

void TKavoFire::SetOrigHeight(int32_t value) {
    if (value == origHeight_) return;
    origHeight_ = value;
    Invalidate();
    SizeChanged();
    Invalidate();
    started_ = false;
}

void TKavoFire::SetZoomX(int32_t value) {
    value = std::max(value, 1);
    if (value == zoomX_) return;
    Invalidate();
    zoomX_ = value;
    SizeChanged();
    Invalidate();
}

void TKavoFire::SetZoomY(int32_t value) {
    value = std::max(value, 1);
    if (value == zoomY_) return;
    Invalidate();
    zoomY_ = value;
    SizeChanged();
    Invalidate();
}

void TKavoFire::ResetTables() {
    columnOffset_ = rowOffset_ = 0;
    // The size is read from the grid, so SetSize has to come first; an empty grid gives empty
    // tables.
    const int32_t w = grid_.GetWidth(), h = grid_.GetHeight();
    noise_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (uint8_t& n : noise_)
        n = static_cast<uint8_t>(Random(9));
    rows_ = WrapTable(h);
    columns_ = WrapTable(w);
    for (int i = 0; i < 256; ++i)
        floor_[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max<int>(i, kColdCell));
}

bool TKavoFire::Update() {
    const bool result = TKavoControl::Update();
    if (!started_) {
        // A size that cannot be a grid leaves an empty fire, which still draws its children and is
        // not tried again until the size changes. The grid and its noise, a byte a cell each, are
        // held to the surfaces' budget together, once the old ones are gone.
        grid_.SetSize(0, 0, 8);
        noise_ = {};
        if (origWidth_ > 0 && origHeight_ > 0 && TDIB::CanHold(origWidth_, origHeight_, 8) &&
            SurfaceBudgetAllows(DibRowBytes(origWidth_, 8) * origHeight_ + int64_t{origWidth_} * origHeight_))
            grid_.SetSize(origWidth_, origHeight_, 8);
        ResetTables();
        grid_.FillRect(grid_.GetBoundsRect(), kColdCell);
        started_ = true;
    } else if (!GetAniPaused()) {
        // Negative gaps count as 0. At most one step runs per tick: 30 ms kept plus a gap of 95
        // make 125, which runs one step and keeps 125 % 40 = 5.
        const int64_t time = int64_t{stepTime_} + std::max<int32_t>(TickGap.load(), 0);
        if (time >= kStepMs) {
            stepTime_ = static_cast<int32_t>(time % kStepMs);
            Step();
            Invalidate();
        } else {
            stepTime_ = static_cast<int32_t>(time);
        }
    }
    return result;
}

void TKavoFire::Step() {
    if (columns_.empty() || rows_.empty()) return;
    const int32_t w = grid_.GetWidth(), h = grid_.GetHeight();
    rowOffset_ = rows_[static_cast<size_t>(rowOffset_) + 1];
    // The noise moves up one row per step and sideways one column only when the row offset is a
    // multiple of eight.
    columnOffset_ = columns_[static_cast<size_t>(columnOffset_) + (rowOffset_ % 8 == 0 ? 1 : 0)];
    // Refilled before each pass. The loop below still cools the upper two of these four rows; the
    // last two stay hot.
    grid_.FillRect({0, std::max(h - kFloorRows, 0), w, h}, kHotCell);
    TSurfaceLock lock(grid_, 0, 0);
    if (!lock) return;
    const uint8_t* columns = columns_.data() + columnOffset_;
    // Working from the top down lets the grid be updated in place: the two rows below still hold
    // the previous step's heat when they are read.
    for (int32_t y = 0; y + 2 < h; ++y) {
        uint8_t* row = lock.Row(y);
        const uint8_t* below = lock.Row(y + 1);
        const uint8_t* below2 = lock.Row(y + 2);
        // The offset is below h and y + 1 at most h - 2, so the index stays inside the doubled
        // table without a modulo.
        const uint8_t* noise =
            noise_.data() + static_cast<size_t>(rows_[static_cast<size_t>(rowOffset_ + y + 1)]) * w;
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int s = row[x] + below[x - 1] + below[x + 1] + below2[x];
            const int v = cooling_[static_cast<size_t>(s)] - noise[columns[x]];
            row[x] = floor_[static_cast<size_t>(std::max(v, 0))];
        }
    }
}

void TKavoFire::Draw() {
    if (!GetVisible()) return;
    TCustomDIBX* target = GetTargetSurface();
    if (target && !grid_.IsEmpty()) {
        // Declared outside the switch because the palette span may point into it until the drawing
        // is done.
        std::array<uint32_t, 256> wide{};
        std::span<const uint32_t> palette;
        switch (target->GetNativeBitCount()) {
            case 15:
            case 16:
                std::copy(FirePalette16Work.begin(), FirePalette16Work.end(), wide.begin());
                palette = wide;
                break;
            case 32:
                palette = FirePalette32;
                break;
            default:
                break;
        }
        if (!palette.empty()) {
            const TRect cells = grid_.GetBoundsRect();
            if (zoomX_ == 256 && zoomY_ == 256)
                target->DrawIndexed(GetScreenLeft(), GetScreenTop(), grid_, cells, kDrawThreshold, false,
                                    false, 255, palette);
            else
                target->StretchDrawIndexed(GetScreenRect(), grid_, cells, kDrawThreshold, false, false, 255,
                                           palette);
        }
    }
    TKavoControl::Draw();
}

}  // namespace kavo
