#pragma once
// The transitions that compute every pixel or move many pieces: the spotlight (a white ring sweeping out
// from the centre), the mask tones (a grey picture times each pixel's passage through white or black),
// the ripple (a circular wave uncovering the new picture with a radial distortion) and the crack (the old
// picture breaking into squares that jump and fall away).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/custom_wipe.h"

namespace kavo {

// WP_SPOT: each pixel brightens to white over 256 units of b = e × Range div T, turns into the new
// picture at full white and fades back over the next 256; the ring moves inwards with Reverse.
class TWipeSpot final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    // Builds the distance table for the direction.
    void SetReverse(bool reverse) override;
    // Builds the table if SetReverse never ran.
    void Prepare() override;
    bool Step() override;

    const std::vector<int32_t>& Distances() const { return distances_; }
    int64_t Range = 0;

private:
    void BuildTable();

    std::vector<int32_t> distances_;
    bool built_ = false;
};

// WP_MASKWHITE: a pixel of grey g of the mask picture washes out to white over t = 256 - g .. 511 - g of
// t = 768 e div T, turns into the new picture at white and recovers; white parts first, black first with
// Reverse.
class TWipeShadowWhite : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    void Prepare() override;
    bool Step() override;

    // Levels[i]: 0 for i < 256, i - 256 up to 511, then 511.
    std::array<int16_t, 1024> Levels{};

protected:
    virtual bool Darkens() const { return false; }

private:
    std::vector<uint8_t> greys_;
};

// WP_MASKBLACK: the same through black.
class TWipeShadowBlack final : public TWipeShadowWhite {
public:
    using TWipeShadowWhite::TWipeShadowWhite;

protected:
    bool Darkens() const override { return true; }
};

// WP_RIPPLE: p0 is the wave's amplitude in pixels. Each point of the screen's top-left quarter stands for
// its four mirror images.
class TWipeRipple final : public TCustomWipe {
public:
    TWipeRipple(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);
    // Parameter 0 also rebuilds the wave.
    void SetParam(int index, int32_t value) override;
    bool Step() override;

    // The wave's width n and its sawtooth, period n div 4 (all 0 when that is 0).
    int32_t WaveWidth() const { return n_; }
    const std::vector<int64_t>& Wave() const { return wave_; }

protected:
    bool CanDraw() override;

private:
    void BuildWave(int64_t amplitude);

    int32_t cx_, cy_, n_;
    std::vector<int32_t> distances_;
    std::vector<int32_t> cos_;
    std::vector<int32_t> sin_;
    std::vector<int64_t> wave_;
};

// One square of the crack: where it sits, when it starts and how it drifts.
struct TWipeCrackDraw {
    int64_t Column = 0;
    int64_t Row = 0;
    int64_t Start = 0;
    int64_t Drift = 0;
};

// WP_CRACK: p0 the piece size (at least 16), p1 the steps between the pieces' starts (at least 0).
class TWipeCrack final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    void SetParam(int index, int32_t value) override;
    bool Step() override;

    // The pieces in start order; a piece gone off the screen is null.
    const std::vector<std::unique_ptr<TWipeCrackDraw>>& Pieces() const { return pieces_; }
    int64_t FallTime = 0;
    int64_t LastStart = 0;

private:
    // Draws the piece at step s; true when it has left the screen.
    bool DrawPiece(const TWipeCrackDraw& piece, int64_t s, bool falling);

    std::vector<std::unique_ptr<TWipeCrackDraw>> pieces_;
};

}  // namespace kavo
