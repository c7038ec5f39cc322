#pragma once
// Screen transitions: TCustomWipe turns the picture shown before a flip (the from-image) into the one
// shown after it (the to-image) over TotalTime milliseconds, drawing one frame per step onto the
// destination (the screen surface). CreateWipe makes a kind by its transition type with the type's
// default parameters; the caller then sets the time and direction, may set the parameters and the mask
// file, calls Prepare once and, every tick, sets ElapsedTime and calls Step. The caller ends the
// transition by freeing it.
//
// A step draws nothing while the three surfaces (and a kind's own work surfaces) disagree in size or
// format, or the destination is empty: the scene may resize a screen's buffer in the middle of a
// transition. Times are read clamped: a total below 1 counts as 1, elapsed is kept within 0 .. total.
// Everything a kind needs is allocated at construction or in Prepare, never in Step.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/geometry.h"
#include "script/vocabulary.h"

namespace kavo {

class TCustomDIBX;

class TCustomWipe {
public:
    TCustomWipe(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);
    virtual ~TCustomWipe();
    TCustomWipe(const TCustomWipe&) = delete;
    TCustomWipe& operator=(const TCustomWipe&) = delete;

    virtual void SetReverse(bool reverse) { Reverse = reverse; }
    // Index 0 or 1; any other index reads 0 and stores nothing.
    virtual int32_t GetParam(int index) const;
    virtual void SetParam(int index, int32_t value);
    virtual void SetMaskFile(std::string_view name) { MaskFile = name; }
    virtual void Prepare() {}
    // Draws the frame for the elapsed time; true (and nothing drawn) once elapsed reaches the total.
    virtual bool Step();
    virtual void Finish() {}

    bool Reverse = false;
    std::string MaskFile;
    int32_t TotalTime = 0;
    int32_t ElapsedTime = 0;
    std::array<int32_t, 2> Params{};
    // The destination's bounds as of the latest step.
    TRect DestRect;

protected:
    TCustomDIBX& Dest() const { return *dest_; }
    TCustomDIBX& From() const { return *from_; }
    TCustomDIBX& To() const { return *to_; }
    // The total, at least 1, and the elapsed time within 0 .. total.
    int64_t Total() const;
    int64_t Elapsed() const;
    // value × Elapsed() div Total(), for value >= 0, without overflow.
    int64_t Scaled(int64_t value) const;
    // The start every step shares: records DestRect and answers whether the transition is over.
    bool BeginStep();
    // Whether the pictures can be drawn: a non-empty destination, the three surfaces of one size and
    // format, and whatever the kind adds.
    virtual bool CanDraw();
    // Whether the surface has the destination's size and format.
    bool MatchesDest(TCustomDIBX& surface) const;

private:
    TCustomDIBX* dest_;
    TCustomDIBX* from_;
    TCustomDIBX* to_;
};

// WP_FADE: a cross-fade; with parameters (x, y) the to-image also slides from (x, y) to (0, 0).
class TWipeFade : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// The default parameters of each transition type. The project load writes the screen centre into the
// WP_ZOOMIN row.
inline std::array<std::array<int32_t, 2>, kWipeTypeCount> WipeDefaultParams = {{
    {0, 0},   {0, 0}, {20, 1}, {20, 1}, {30, 1}, {30, 1}, {0, 0}, {0, 0},  {80, 30}, {80, 30},
    {80, 30}, {0, 0}, {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0}, {0, 0},  {0, 0},   {0, 0},
    {0, 0},   {0, 0}, {0, 0},  {0, 0},  {5, 0},  {0, 0},  {0, 0}, {0, 0},  {0, 0},   {64, 3},
    {0, 0},   {0, 0}, {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0}, {60, 0}, {60, 0},
}};

// A transition of the type with the type's default parameters; nullptr for type 0 and for types above 38.
std::unique_ptr<TCustomWipe> CreateWipe(uint8_t type, TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);

// Prepare for the two callers that run a transition (the Flip, a film's transition track). The only step
// that raises is reading a mask file, which a kind does after making its mask: a damaged mask file leaves
// the mask as made, and the transition runs and ends with it.
void PrepareWipe(TCustomWipe& wipe);

}  // namespace kavo
