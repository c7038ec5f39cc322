#pragma once
// TWipeMask: the transitions that show the to-image through an 8-bit mask (0 the from-image, 255 the
// to-image, values between blend). A kind redraws its mask in DrawMaskStep only when its step value
// changes, and the frame is composed only then; between changes the destination keeps its pixels. A mask
// lower than the screen repeats down it.
#include <cstdint>
#include <memory>

#include "graphics/custom_wipe.h"

namespace kavo {

class TDIBX;

class TWipeMask : public TCustomWipe {
public:
    TWipeMask(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);
    ~TWipeMask() override;

    // Parameter 0 is at least 2, parameter 1 at least 1.
    void SetParam(int index, int32_t value) override;
    // The mask, destination width x GetMaskHeight(), all 0. Room that cannot be had leaves it empty,
    // and the steps then draw nothing.
    void Prepare() override;
    bool Step() override;

    TDIBX& Mask() const { return *mask_; }
    int64_t LastStep = -1;
    bool BinaryMask = false;

protected:
    // Redraws the mask for the elapsed time; false when the step value is unchanged.
    virtual bool DrawMaskStep() { return false; }
    virtual int32_t GetMaskHeight();
    bool CanDraw() override;
    // The common rule of the pattern kinds: false when s is LastStep, else LastStep := s and true.
    bool NewStep(int64_t s);
    // The frame through the mask on the fast path (16 or 32 bits, UseMMX on).
    virtual void ComposeFast();

private:
    void ComposeEachPixel();

    std::unique_ptr<TDIBX> mask_;
};

}  // namespace kavo
