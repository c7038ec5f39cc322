#pragma once
// TKavoEdit (kind LT_EDIT) and TKavoMemo (LT_MEMO): a one-line and a many-line text box that the user
// types into. Each keeps a TTextBox laid over the drawing panel at its screen place (the panel keeps the
// boxes and the text focus), in step with the scene: shown exactly while the control shows, taking the
// focus whenever it is placed while shown. Key-downs in the box reach the script as the notify event
// with the key's code and the text before the key acted. The scene draws nothing of the box.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kavo_control.h"
#include "components/text_box.h"

namespace kavo {

class TKavoEdit : public TKavoControl, public ITextBoxOwner {
public:
    explicit TKavoEdit(TKavoScene* owner) : TKavoEdit(owner, false) {}
    // Drops the scene's focus when it held it and asks the scene to look for another.
    ~TKavoEdit() override;

    uint8_t GetCompoType() const override { return LT_EDIT; }
    std::string GetText() const override { return box_.GetText(); }
    void SetText(std::string_view value) override { box_.SetText(value); }
    std::string GetFontName() const override { return box_.GetFontName(); }
    void SetFontName(std::string_view value) override { box_.SetFontName(value); }
    // The absolute value; a negative height is the character's, a positive one the cell's.
    int32_t GetFontHeight() const override;
    void SetFontHeight(int32_t value) override { box_.SetFontHeight(value); }
    FontStyleSet GetFontStyle() const override;
    void SetFontStyle(FontStyleSet value) override;
    int32_t GetFontColor() const override { return box_.GetFontColor(); }
    void SetFontColor(int32_t value) override { box_.SetFontColor(value); }
    int32_t GetColor() const override { return box_.GetColor(); }
    void SetColor(int32_t value) override { box_.SetColor(value); }
    bool GetReadOnly() const override { return box_.GetReadOnly(); }
    void SetReadOnly(bool value) override { box_.SetReadOnly(value); }
    // Paused disables the box: it cannot take the focus.
    bool GetPaused() const override { return !box_.GetEnabled(); }
    void SetPaused(bool value) override;
    bool GetHandleKey() const override { return true; }
    std::string GetOnNotify() const override { return onNotify_; }
    void SetOnNotify(std::string_view value) override { onNotify_ = value; }

    // Sets the box's visibility to the value itself; the update step hides it again where the
    // control does not show.
    void SetVisible(bool value) override;
    void SetLeft(int32_t value) override;
    void SetTop(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetOffsetX(int32_t value) override;
    void SetOffsetY(int32_t value) override;
    void SetPlusX(int32_t value) override;
    void SetPlusY(int32_t value) override;
    void SetParent(TKavoControl* parent) override;

    bool Update() override;
    void TakeFocus() override;
    void PositionChanged() override;

    // The control, every ancestor visible and on the active screen.
    bool IsShowing() const override;

    TTextBox& Box() { return box_; }
    const TTextBox& Box() const { return box_; }

    void BoxEntered() override;
    void BoxKeyDown(uint8_t key) override;

protected:
    TKavoEdit(TKavoScene* owner, bool multiLine);
    // Places the box at the control's screen place, shows it exactly while the control shows, and
    // gives a shown box the focus.
    void UpdateNativeBox();

private:
    void ShowBox(bool value);

    TTextBox box_;
    std::string onNotify_;
};

class TKavoMemo final : public TKavoEdit {
public:
    explicit TKavoMemo(TKavoScene* owner) : TKavoEdit(owner, true) {}

    uint8_t GetCompoType() const override { return LT_MEMO; }
    // 0 left, 1 right, 2 centre.
    uint8_t GetHAlign() const override { return Box().GetAlignment(); }
    void SetHAlign(uint8_t value) override { Box().SetAlignment(value); }
};

}  // namespace kavo
