#pragma once
// The transitions that move, stretch or scale whole pictures with the straight, stretched and rotated
// draws: slides, bamboo blinds, rubber stretches, twists, the shrinking old and growing new picture, and
// the zoom through a point.
#include <cstdint>

#include "graphics/custom_wipe.h"

namespace kavo {

// WP_SCROLLH: both pictures side by side moving left (right with Reverse).
class TWipeScrollH final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_SCROLLV: one above the other moving up (down with Reverse).
class TWipeScrollV final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_SUDAREH, WP_SUDAREV, WP_RUBBERH, WP_RUBBERV: the old picture smeared from one edge (the far one
// with Reverse) until the smear covers it, then the new one unrolling from under it. The bamboo blinds
// smear one column (row); the rubber stretches a strip that narrows to one at half time.
class TWipeSmear : public TCustomWipe {
public:
    TWipeSmear(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to, bool vertical, bool rubber)
        : TCustomWipe(dest, from, to), vertical_(vertical), rubber_(rubber) {}
    bool Step() override;

private:
    bool vertical_;
    bool rubber_;
};

class TWipeSudareH final : public TWipeSmear {
public:
    TWipeSudareH(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) : TWipeSmear(dest, from, to, false, false) {}
};
class TWipeSudareV final : public TWipeSmear {
public:
    TWipeSudareV(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) : TWipeSmear(dest, from, to, true, false) {}
};
class TWipeRubberH final : public TWipeSmear {
public:
    TWipeRubberH(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) : TWipeSmear(dest, from, to, false, true) {}
};
class TWipeRubberV final : public TWipeSmear {
public:
    TWipeRubberV(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) : TWipeSmear(dest, from, to, true, true) {}
};

// WP_TWISTH: every row turns about the vertical centre line like a slat, the rows starting one after
// the other from the top (the bottom with Reverse), through black at the quarter turn.
class TWipeTwistH final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_TWISTV: the same with columns from the left (the right with Reverse); columns of one height are
// drawn together.
class TWipeTwistV final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_SMALL: the old picture shrinks to the centre, fading and turning by up to p0 / 256 of a turn.
class TWipeSmall final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_BIG: the new picture grows from the centre, fading in and turning back to rest.
class TWipeBig final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_ZOOMIN: the view closes in on the point (p0, p1) of the old picture down to one pixel at half time
// and opens out of the same point of the new one.
class TWipeZoomin final : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

}  // namespace kavo
