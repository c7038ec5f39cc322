#pragma once
// TKavoCabinet (kind 27): a container that hides what it holds. Controls parked in a cabinet are neither
// drawn, nor hit, nor updated, nor given idle events, and keep their state until they are taken out.
#include "components/kavo_control.h"

namespace kavo {

class TKavoCabinet final : public TKavoControl {
public:
    using TKavoControl::TKavoControl;

    uint8_t GetCompoType() const override { return LT_CABINET; }
    // Whatever its own flag says.
    bool GetVisible() const override { return false; }
    // Nothing, not even the children.
    void Draw() override {}
};

}  // namespace kavo
