#pragma once
// TKavoMenu, the script's pop-up menu (kind LT_MENU): a list box that rolls open from height 0 over its
// Delay, lets an item be picked with the mouse or the keys, and rolls closed again, destroying itself
// once its closing events have been handled. It may close at once after a selection (AutoScrap) and on a
// right click anywhere or Escape (RClickScrap).
#include <cstdint>
#include <string>
#include <string_view>

#include "components/kavo_list_box.h"

namespace kavo {

class TKavoMenu : public TKavoCustomListBox {
public:
    // Menu states.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kCloseRequested = 10;
    static constexpr int32_t kOpenStart = 100;
    static constexpr int32_t kOpenClock = 101;
    static constexpr int32_t kOpening = 102;
    static constexpr int32_t kCloseStart = 200;
    static constexpr int32_t kClosing = 201;
    static constexpr int32_t kScrapStart = 300;
    static constexpr int32_t kScrapEvents = 301;
    static constexpr int32_t kScrapWait = 302;

    // Joins the scene's right-click list.
    explicit TKavoMenu(TKavoScene* owner);
    // Leaves the right-click list, which holds plain pointers.
    ~TKavoMenu() override;

    uint8_t GetCompoType() const override { return LT_MENU; }
    FontStyleSet GetFontHoverStyle() const override;
    void SetFontHoverStyle(FontStyleSet value) override;
    int32_t GetFontHoverColor() const override;
    void SetFontHoverColor(int32_t value) override;
    int32_t GetHoverColor() const override { return hoverColor_; }
    void SetHoverColor(int32_t value) override;
    int32_t GetDelay() const override { return delay_; }
    void SetDelay(int32_t value) override { delay_ = value; }
    bool GetAutoScrap() const override { return autoScrap_; }
    void SetAutoScrap(bool value) override { autoScrap_ = value; }
    bool GetRClickScrap() const override { return rClickScrap_; }
    void SetRClickScrap(bool value) override { rClickScrap_ = value; }
    std::string GetOnOpening() const override { return onOpening_; }
    void SetOnOpening(std::string_view value) override { onOpening_ = value; }
    std::string GetOnOpened() const override { return onOpened_; }
    void SetOnOpened(std::string_view value) override { onOpened_ = value; }
    std::string GetOnClosing() const override { return onClosing_; }
    void SetOnClosing(std::string_view value) override { onClosing_ = value; }
    std::string GetOnClosed() const override { return onClosed_; }
    void SetOnClosed(std::string_view value) override { onClosed_ = value; }
    // The full height while rolling (play state 1 or 3), else Height.
    int32_t GetOrigHeight() const override;
    uint8_t GetPlayState() const override { return playState_; }
    // 0 opens at once, 1 rolls open, 2 closes at once (the menu stays), 3 rolls closed and destroys it.
    void SetPlayState(uint8_t state) override;
    bool IsClosing() const override { return closing_; }
    bool RightClickClose() override;

    // The roll; true once closed and its closing events have left the queue.
    bool Update() override;
    void DoRBtnDown() override;
    void DoKeyRepeat() override;
    void SelectHovered() override;

    int32_t MenuState() const { return menuState_; }
    int32_t FullHeight() const { return fullHeight_; }

private:
    void TakeKeyboardFocus();
    // A focus search when the menu holds the focus.
    void GiveUpFocus();
    // Height after e of delay milliseconds of the roll.
    int32_t RolledHeight(uint32_t elapsed, bool opening) const;
    uint32_t Elapsed() const;

    int32_t fullHeight_ = 0;
    uint32_t startClock_ = 0;
    int32_t delay_ = 0;
    int32_t hoverColor_ = 0;
    bool autoScrap_ = false;
    bool rClickScrap_ = false;
    uint8_t playState_ = LP_STOP;
    std::string onOpening_;
    std::string onOpened_;
    std::string onClosing_;
    std::string onClosed_;
    bool closing_ = false;
};

}  // namespace kavo
