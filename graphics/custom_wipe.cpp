/*
 * Turns elapsed time into transition frames and builds the transition object for a type number.
 * CreateWipe picks the class and loads its default parameters, PrepareWipe runs the one-time
 * setup, and from then on each Step begins with BeginStep, which refreshes the destination bounds
 * and reports the end. A step that goes on to draw first asks CanDraw, then derives positions and
 * opacity from Elapsed and Total. The three surfaces are held as plain pointers and not owned, so
 * they must outlive the transition.
 */
#include "graphics/custom_wipe.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "graphics/custom_dibx.h"
#include "graphics/wipe_patterns.h"
#include "graphics/wipe_tones.h"
#include "graphics/wipe_motions.h"
#include "graphics/wipe_pixels.h"
#include "graphics/wipe_shapes.h"

namespace kavo {

TCustomWipe::TCustomWipe(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to)
    : dest_(&dest), from_(&from), to_(&to) {}

TCustomWipe::~TCustomWipe() = default;

int32_t TCustomWipe::GetParam(int index) const {
    return index == 0 || index == 1 ? Params[static_cast<size_t>(index)] : 0;
}

void TCustomWipe::SetParam(int index, int32_t value) {
    if (index == 0 || index == 1) Params[static_cast<size_t>(index)] = value;
}

int64_t TCustomWipe::Total() const {
    // The floor of 1 lets the other methods divide by the total without testing for zero.
    return std::max<int64_t>(TotalTime, 1);
}

int64_t TCustomWipe::Elapsed() const {
    return std::clamp<int64_t>(ElapsedTime, 0, Total());
}

// Multiplies before dividing, so only the final quotient is truncated: 640 at 250 of 1000 ms gives
// 160. Elapsed never exceeds the total, so the result is no larger than value and fits the cast
// back to 64 bits.
int64_t TCustomWipe::Scaled(int64_t value) const {
    // Script parameters make value up to about 2^33, so the product needs more than 64 bits.
    return static_cast<int64_t>(static_cast<__int128>(value) * Elapsed() / Total());
}

// The bounds are recorded even on the call that reports the end. A total of 0 counts as 1 here
// too, so such a transition still gets a frame at elapsed 0 and ends at 1.
bool TCustomWipe::BeginStep() {
    DestRect = dest_->GetBoundsRect();
    return ElapsedTime >= Total();
}

// The channel masks are compared as well because a bit count does not settle the layout: 5-5-5 and
// 5-6-5 pixels can both sit in 16 bits.
bool TCustomWipe::MatchesDest(TCustomDIBX& surface) const {
    TCustomDIBX& d = *dest_;
    return surface.GetWidth() == d.GetWidth() && surface.GetHeight() == d.GetHeight() &&
           surface.GetBitCount() == d.GetBitCount() && surface.GetRedMask() == d.GetRedMask() &&
           surface.GetGreenMask() == d.GetGreenMask() && surface.GetBlueMask() == d.GetBlueMask();
}

bool TCustomWipe::CanDraw() {
    return !dest_->IsEmpty() && MatchesDest(*from_) && MatchesDest(*to_);
}

// The base kind draws nothing and only reports the end; kinds override this to draw.
bool TCustomWipe::Step() {
    return BeginStep();
}

bool TWipeFade::Step() {
    if (BeginStep()) return true;
    // False means "still running", not failure: a mismatch skips this frame, and the transition
    // can resume drawing later or end by time.
    if (!CanDraw()) return false;
    const int64_t e = Elapsed(), t = Total();
    // Here e lies in 0 .. t - 1, so the ratio falls to exactly 0 on the last possible frame and
    // the to-image lands at (0, 0). With t = 1000 and a parameter of 100, e = 0 gives 99.9,
    // rounded to 100; e = 499 gives 50; e = 999 gives 0.
    const double r = static_cast<double>(t - 1 - e) / static_cast<double>(t);
    const auto ox = static_cast<int32_t>(std::nearbyint(Params[0] * r));
    const auto oy = static_cast<int32_t>(std::nearbyint(Params[1] * r));
    TCustomDIBX& dest = Dest();
    dest.IncludeClip(dest.GetBoundsRect());
    // The from-image has to go down first: the blend below mixes with it, and it stays visible
    // where the shifted to-image does not reach.
    dest.Assign(From());
    // Since e is below t the opacity stays within 0 .. 255: at t = 1000, e = 500 gives 128 and e =
    // 999 gives 255.
    dest.DrawAlpha(ox, oy, To(), To().GetBoundsRect(), false, false, false,
                   static_cast<int32_t>(e * 256 / t));
    return false;
}

namespace {

// Returns the base pointer so that every case of the switch has the same type; deleting through it
// works because the base destructor is virtual.
template <typename T>
std::unique_ptr<TCustomWipe> Make(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) {
    return std::make_unique<T>(dest, from, to);
}

}  // namespace

// Call this after the parameters and mask file are set, since Prepare may read them. Exceptions
// not derived from std::exception still reach the caller.
void PrepareWipe(TCustomWipe& wipe) {
    try {
        wipe.Prepare();
    } catch (const std::exception&) {
        // The mask made before the file was read stands.
    }
}

std::unique_ptr<TCustomWipe> CreateWipe(uint8_t type, TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to) {
    std::unique_ptr<TCustomWipe> wipe;
    switch (type) {
        case WP_FADE:
            wipe = Make<TWipeFade>(dest, from, to);
            break;
        case WP_BLINDH:
            wipe = Make<TWipeBlindH>(dest, from, to);
            break;
        case WP_BLINDV:
            wipe = Make<TWipeBlindV>(dest, from, to);
            break;
        case WP_CURTAINH:
            wipe = Make<TWipeCurtainH>(dest, from, to);
            break;
        case WP_CURTAINV:
            wipe = Make<TWipeCurtainV>(dest, from, to);
            break;
        case WP_GRID:
            wipe = Make<TWipeGrid>(dest, from, to);
            break;
        case WP_GRIDH:
            wipe = Make<TWipeGridH>(dest, from, to);
            break;
        case WP_GRIDV:
            wipe = Make<TWipeGridV>(dest, from, to);
            break;
        case WP_DITHER:
            wipe = Make<TWipeDither>(dest, from, to);
            break;
        case WP_WHITE:
            wipe = Make<TWipeWhite>(dest, from, to);
            break;
        case WP_BLACK:
            wipe = Make<TWipeBlack>(dest, from, to);
            break;
        case WP_FLASH:
            wipe = Make<TWipeFlash>(dest, from, to);
            break;
        case WP_MOSAIC:
            wipe = Make<TWipeMosaic>(dest, from, to);
            break;
        case WP_BLURWHITE:
            wipe = Make<TWipeBlurWhite>(dest, from, to);
            break;
        case WP_BLURBLACK:
            wipe = Make<TWipeBlurBlack>(dest, from, to);
            break;
        case WP_SCROLLH:
            wipe = Make<TWipeScrollH>(dest, from, to);
            break;
        case WP_SCROLLV:
            wipe = Make<TWipeScrollV>(dest, from, to);
            break;
        case WP_SUDAREH:
            wipe = Make<TWipeSudareH>(dest, from, to);
            break;
        case WP_SUDAREV:
            wipe = Make<TWipeSudareV>(dest, from, to);
            break;
        case WP_SPOT:
            wipe = Make<TWipeSpot>(dest, from, to);
            break;
        // The three mask types are served by the classes named Shadow.
        case WP_MASKFADE:
            wipe = Make<TWipeShadow>(dest, from, to);
            break;
        case WP_MASKWHITE:
            wipe = Make<TWipeShadowWhite>(dest, from, to);
            break;
        case WP_MASKBLACK:
            wipe = Make<TWipeShadowBlack>(dest, from, to);
            break;
        case WP_SMALL:
            wipe = Make<TWipeSmall>(dest, from, to);
            break;
        case WP_BIG:
            wipe = Make<TWipeBig>(dest, from, to);
            break;
        case WP_RIPPLE:
            wipe = Make<TWipeRipple>(dest, from, to);
            break;
        case WP_TWISTH:
            wipe = Make<TWipeTwistH>(dest, from, to);
            break;
        case WP_TWISTV:
            wipe = Make<TWipeTwistV>(dest, from, to);
            break;
        case WP_CRACK:
            wipe = Make<TWipeCrack>(dest, from, to);
            break;
        case WP_ZOOMIN:
            wipe = Make<TWipeZoomin>(dest, from, to);
            break;
        case WP_CLOCKHAND:
            wipe = Make<TWipeClockhand>(dest, from, to);
            break;
        case WP_RUBBERH:
            wipe = Make<TWipeRubberH>(dest, from, to);
            break;
        case WP_RUBBERV:
            wipe = Make<TWipeRubberV>(dest, from, to);
            break;
        case WP_FAN:
            wipe = Make<TWipeFan>(dest, from, to);
            break;
        case WP_WFAN:
            wipe = Make<TWipeWFan>(dest, from, to);
            break;
        case WP_CIRCLE:
            wipe = Make<TWipeCircle>(dest, from, to);
            break;
        case WP_BLOCKCOIL:
            wipe = Make<TWipeBlockCoil>(dest, from, to);
            break;
        case WP_BLOCKRANDOM:
            wipe = Make<TWipeBlockRandom>(dest, from, to);
            break;
        default:
            // Leaving here keeps an unknown type from indexing the defaults table below; callers
            // must test for nullptr.
            return nullptr;
    }
    // The index is unchecked, so a new case also needs a row in the table. The row is read at
    // creation, so later changes to the table do not affect existing transitions.
    const auto& defaults = WipeDefaultParams[type];
    wipe->SetParam(0, defaults[0]);
    wipe->SetParam(1, defaults[1]);
    return wipe;
}

}  // namespace kavo
