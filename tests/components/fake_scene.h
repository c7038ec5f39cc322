#pragma once
// A small stand-in for the scene root: an owning object list, a scrap list of handles, two screens that
// record their dirty rectangles and mouse state, a focus, an event queue and the key codes of a frame.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "components/kavo_handle.h"
#include "components/kavo_scene.h"
#include "components/kavo_screen.h"
#include "components/right_click_list.h"
#include "graphics/custom_dibx.h"

namespace kavo::test {

// A surface with a size and a clip rectangle but no pixels: enough to watch the clipping of draws.
class TClipOnlySurface : public TCustomDIBX {
public:
    TClipOnlySurface(int32_t width, int32_t height) { SetSize(width, height, 32); }
};

class TFakeScreen : public TKavoScreen {
public:
    TFakeScreen(TKavoScene* owner, int32_t width, int32_t height);

    TCustomDIBX* GetImage() const override { return surface.get(); }

    void AddDirtyRect(const TRect& rect) override;
    TPoint GetMousePos() const override { return mouse; }
    void CaptureButton(TMouseButton button) override;
    void TakeClick(TMouseButton button) override { clicked[Index(button)] = false; }
    void ReleaseCapture(TMouseButton button) override { captured[Index(button)] = false; }
    void ForgetObject(const TKavoObject& object) override;

    static int Index(TMouseButton button) { return button == TMouseButton::Left ? 0 : 1; }

    std::unique_ptr<TClipOnlySurface> surface;
    std::vector<TRect> dirty;
    TPoint mouse;
    std::array<bool, 2> clicked{};
    std::array<bool, 2> captured{};
    TKavoObject* hover = nullptr;
};

struct TFakeEvent {
    uint64_t sender = 0;
    std::string handler;
    uint8_t eventId = 0;
    std::vector<std::string> args;
    int level = 0;
};

class TFakeScene : public TKavoScene {
public:
    TFakeScene(int32_t width = 640, int32_t height = 480);
    ~TFakeScene() override;

    int AddObject(std::unique_ptr<TKavoObject> object) override;
    std::unique_ptr<TKavoObject> RemoveObject(TKavoObject& object) override;
    int IndexOfObject(const TKavoObject* object) const override;
    bool IsInScrapList(const TKavoObject& object) const override;
    void AddToScrapList(TKavoObject& object) override;
    TKavoObject* GetObjectAt(int index) const override;
    int GetObjectCount() const override { return static_cast<int>(objects_.size()); }
    TKavoControl* FindControl(std::string_view name) const override;
    TKavoControl* GetFocusedControl() const override { return focused_; }
    void SetFocusedControl(TKavoControl* control) override;
    void SetFocusSearchPending(bool pending) override { focusSearchPending = pending; }
    TKavoScreen* GetBase(int index) const override;
    int GetActiveIndex() const override { return activeIndex; }
    void AddEvent(const TKavoObject& sender, std::string_view handler, uint8_t eventId,
                  const TArrayString* args) override;
    int IndexOfEvent(const TKavoObject& sender, uint8_t eventId) const override;
    void RemoveWaitingOf(const TKavoObject& sender) override;
    std::span<const uint8_t> GetKeyDownCodes() const override { return keyDown; }
    std::span<const uint8_t> GetKeyUpCodes() const override { return keyUp; }
    std::span<const uint8_t> GetKeyRepeatCodes() const override { return keyRepeat; }
    // A code that went down in the frame was clicked; one that went down or repeated was repeated.
    bool WasKeyClicked(int code) const override;
    bool WasKeyRepeated(int code) const override;
    TKavoList& RightClickList() override { return rightClickList; }

    TFakeScreen& Screen(int index) const { return *screens_[static_cast<size_t>(index)]; }
    int ScrapCount() const { return static_cast<int>(scrap_.size()); }
    // The end of the update step: every scheduled object that still exists is freed.
    void FreeScrapped();
    // The entries of one event id, in queue order.
    std::vector<TFakeEvent> EventsWithId(uint8_t eventId) const;

    int activeIndex = 0;
    bool focusSearchPending = false;
    std::vector<TFakeEvent> events;
    std::vector<uint8_t> keyDown, keyUp, keyRepeat;
    TKavoList rightClickList;

private:
    std::vector<std::unique_ptr<TKavoObject>> objects_;
    std::vector<TKavoHandle> scrap_;
    std::array<std::unique_ptr<TFakeScreen>, 2> screens_;
    TKavoControl* focused_ = nullptr;
};

}  // namespace kavo::test
