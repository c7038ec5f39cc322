#pragma once
// TKavoBox, the filled rectangle (kind LT_BOX): the control's colour over its screen rectangle and a
// border of its own colour and width, each blended, copied or added by the opacity. A film named as
// its source animates it through the control's motion.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kavo_control.h"

namespace kavo {

class TKavoBox : public TKavoControl {
public:
    explicit TKavoBox(TKavoScene* owner);
    // Marks its area first (while it still has a parent).
    ~TKavoBox() override;

    uint8_t GetCompoType() const override { return LT_BOX; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    std::string GetOnIdle() const override { return onIdle_; }
    void SetOnIdle(std::string_view value) override { onIdle_ = value; }
    int32_t GetBorderWidth() const override { return borderWidth_; }
    void SetBorderWidth(int32_t value) override;
    int32_t GetBorderColor() const override { return borderColor_; }
    void SetBorderColor(int32_t value) override;
    // 1 .. 254 blend, 255 copy, 256 .. 511 add with Alpha - 256; other values draw nothing of the box.
    int32_t GetAlpha() const override { return alpha_; }
    void SetAlpha(int32_t value) override;
    std::string GetSource() const override { return source_; }
    // A name ending in ".kmt" starts that film on the box; any other name only stops the running one.
    void SetSource(std::string_view value) override;
    bool GetRepeat() const override { return repeat_; }
    // Switching it on restarts a film that has ended.
    void SetRepeat(bool value) override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }
    bool GetPaused() const override { return paused_; }
    void SetPaused(bool value) override { paused_ = value; }

    void Draw() override;

private:
    bool ChangeAndInvalidate(int32_t& field, int32_t value);

    int32_t borderWidth_ = 0;
    int32_t borderColor_ = 0;
    int32_t alpha_ = 255;
    // Beside the handler, both read by every tick's update.
    bool paused_ = false;
    std::string onIdle_;
    std::string source_;
    bool repeat_ = false;
    bool autoScrap_ = false;
    std::string onPlayEnd_;
};

}  // namespace kavo
