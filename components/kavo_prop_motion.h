#pragma once
// TKavoPropMotion (kind 26): moves one numeric property of another component, named by its name, from
// the property's value at the first update to a target value over a duration, linearly or eased, and
// then frees itself. Each value goes through SetComponentProp, so it is converted as a script
// assignment would be.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kavo_handle.h"
#include "components/kavo_object.h"
#include "script/param_value.h"

namespace kavo {

class TKavoPropMotion final : public TKavoComponent {
public:
    // The course: a slow start, a slow end; any other value is linear.
    static constexpr uint8_t kSlowStart = 1;
    static constexpr uint8_t kSlowEnd = 2;

    using TKavoComponent::TKavoComponent;

    uint8_t GetCompoType() const override { return LT_PROPMOTION; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }
    // Writes one value per frame; true (free me) after the last, or when the target or the property
    // cannot be had, or when the property refuses a value.
    bool Update() override;

    Extended To = 0;
    int32_t Duration = 0;
    std::string TargetName;
    uint8_t PropId = 255;
    uint8_t Mode = 0;

    Extended From() const { return from_; }
    int64_t Elapsed() const { return elapsed_; }

private:
    Extended ValueAt(int64_t elapsed, bool& ended) const;

    TKavoHandle target_;
    // Milliseconds since the first update; 64 bits, so that no duration makes it wrap.
    int64_t elapsed_ = 0;
    Extended from_ = 0;
    bool paused_ = false;
    TParamFloat value_;
};

}  // namespace kavo
