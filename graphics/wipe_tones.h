#pragma once
// The transitions that pass through a uniform tone or an image filter: through white, through black, a
// flash, a mosaic, and a blur through white or black. None reads Reverse or the parameters.
#include <cstdint>
#include <memory>

#include "graphics/custom_wipe.h"

namespace kavo {

class TDIBX;

// WP_WHITE: the old picture washes out to white by half time, the new one comes out of white.
class TWipeWhite : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_BLACK: the same through black.
class TWipeBlack : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_FLASH: the new picture at once in full white, settling.
class TWipeFlash : public TCustomWipe {
public:
    using TCustomWipe::TCustomWipe;
    bool Step() override;
};

// WP_MOSAIC: both pictures reduced into a work surface and enlarged over the screen, the blocks growing
// to about 43 pixels at half time and shrinking again while the new picture takes over.
class TWipeMosaic : public TCustomWipe {
public:
    TWipeMosaic(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);
    ~TWipeMosaic() override;
    bool Step() override;

protected:
    bool CanDraw() override;

private:
    std::unique_ptr<TDIBX> work_;
};

// WP_BLURWHITE: the old picture blurs, its blurred copy washes to white, the blurred new picture comes
// out of white and comes into focus. The blurred copies are made once, at construction.
class TWipeBlurWhite : public TCustomWipe {
public:
    TWipeBlurWhite(TCustomDIBX& dest, TCustomDIBX& from, TCustomDIBX& to);
    ~TWipeBlurWhite() override;
    bool Step() override;

    TDIBX& BlurredFrom() const { return *blurredFrom_; }
    TDIBX& BlurredTo() const { return *blurredTo_; }

protected:
    bool CanDraw() override;
    // The tone between the blurred pictures: white adds, black subtracts.
    virtual void Tone(uint32_t grey);

private:
    std::unique_ptr<TDIBX> blurredFrom_;
    std::unique_ptr<TDIBX> blurredTo_;
};

// WP_BLURBLACK: the same through black.
class TWipeBlurBlack final : public TWipeBlurWhite {
public:
    using TWipeBlurWhite::TWipeBlurWhite;

protected:
    void Tone(uint32_t grey) override;
};

}  // namespace kavo
