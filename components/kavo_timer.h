#pragma once
// TKavoTimer (kind LT_TIMER): fires its notify event once per period of the player's clock. With
// AutoScrap it fires once and goes when that event's handler has finished.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kavo_object.h"

namespace kavo {

class TKavoTimer : public TKavoComponent {
public:
    using TKavoComponent::TKavoComponent;

    uint8_t GetCompoType() const override { return LT_TIMER; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    // Negative: never fires; 0: fires every frame. Setting it restarts the period, changed or not.
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override;
    bool GetPaused() const override { return paused_; }
    // A change restarts the period, so a resumed timer counts from the moment it resumed.
    void SetPaused(bool value) override;
    std::string GetOnNotify() const override { return onNotify_; }
    void SetOnNotify(std::string_view value) override;

    bool Update() override;

private:
    // Drops the timer's waiting events and starts the period at the current clock.
    void Restart();

    std::string onNotify_;
    int32_t delay_ = 0;
    bool paused_ = false;
    bool autoScrap_ = false;
    uint32_t lastTime_ = 0;
    bool fired_ = false;
};

}  // namespace kavo
