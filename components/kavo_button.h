#pragma once
// TKavoButton: the image button. Four looks, one per state (normal, hover, pressed, clicked), each a
// picture or a film; a left click, or Enter or Space while it has the focus, fires OnNotify. Ungrouped, a
// click plays the clicked look once and returns to the look asked for meanwhile; grouped with siblings
// of the same GroupIndex it acts as a radio or (AllowAllUp) toggle button. A one-line caption is drawn
// centred over the picture.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_images.h"
#include "graphics/qr_label_list.h"

namespace kavo {

class TKavoButton : public TKavoImages {
public:
    enum State : int32_t { kNormal = 0, kHover = 1, kPressed = 2, kClicked = 3 };

    explicit TKavoButton(TKavoScene* owner);
    ~TKavoButton() override;

    uint8_t GetCompoType() const override { return LT_BUTTON; }
    int32_t GetGroupIndex() const override { return groupIndex_; }
    void SetGroupIndex(int32_t value) override;
    bool GetSelected() const override { return selected_; }
    void SetSelected(bool value) override;
    bool GetAllowAllUp() const override { return allowAllUp_; }
    void SetAllowAllUp(bool value) override;
    int32_t GetFontHeight() const override { return caption_.Size; }
    void SetFontHeight(int32_t value) override;
    std::string GetFontName() const override { return caption_.Face; }
    void SetFontName(std::string_view value) override;
    FontStyleSet GetFontStyle() const override { return IntToFontStyle(caption_.Style); }
    void SetFontStyle(FontStyleSet value) override;
    int32_t GetFontColor() const override { return caption_.Colour; }
    void SetFontColor(int32_t value) override;
    bool GetAntialias() const override { return caption_.Quality > 0; }
    void SetAntialias(bool value) override;
    std::string GetText() const override { return line_.GetText(); }
    void SetText(std::string_view value) override;
    std::string GetHoverSource() const override { return StateSource(kHover); }
    void SetHoverSource(std::string_view value) override { SetStateSource(kHover, value); }
    std::string GetPressedSource() const override { return StateSource(kPressed); }
    void SetPressedSource(std::string_view value) override { SetStateSource(kPressed, value); }
    std::string GetClickedSource() const override { return StateSource(kClicked); }
    void SetClickedSource(std::string_view value) override { SetStateSource(kClicked, value); }
    // Every look loops but the clicked one.
    bool GetRepeat() const override { return state_ != kClicked; }
    void SetPaused(bool value) override;
    std::string GetOnNotify() const override { return onNotify_; }
    void SetOnNotify(std::string_view value) override { onNotify_ = value; }

    bool Update() override;
    void DoLBtnDown() override;
    void DoLBtnUp() override;
    void DoMouseMove() override;
    void DoMouseOut(TKavoObject* hit) override;
    void DoKeyRepeat() override;
    void SetSelectedInGroup(bool value) override;
    void SetAllowAllUpInGroup(bool value) override { allowAllUp_ = value; }
    // State 0 plays the control's own motion, states 1..3 their own; any other state none.
    TKavoMotion* GetMotion() const override;
    void PostDrawImage() override;

    int32_t GetState() const override { return state_; }
    void SetState(int32_t value) override;

    // OnNotify is queued; ungrouped the clicked look plays, grouped the selection follows the click.
    void Click();
    // 1 while the left button that went down on the button is held, -1 when it frees itself next update.
    int32_t PressState() const { return pressState_; }

private:
    std::string StateSource(int state) const { return stateSources_[static_cast<size_t>(state)]; }
    void SetStateSource(int state, std::string_view name);
    // A state above 0 is entered only with a picture or a film.
    bool HasLook(int32_t state) const;
    // A caption setting changed: a caption that shows is rendered again.
    void CaptionChanged();
    bool PointerOnButton() const;

    int32_t pressState_ = 0;
    int32_t state_ = kNormal;
    int32_t pendingState_ = kNormal;
    std::array<std::string, 4> stateSources_;
    int32_t groupIndex_ = 0;
    bool selected_ = false;
    bool allowAllUp_ = false;
    std::string onNotify_;
    // Films of states 1..3 (index 0 unused: the control's own motion).
    std::array<std::unique_ptr<TKavoMotion>, 4> stateMotions_;
    TQrLabelList caption_;
    // The caption's one line, owned by the list.
    TQrLabelDIB& line_;
};

}  // namespace kavo
