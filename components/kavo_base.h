#pragma once
// TKavoBase, one of the two screens of a scene: a control without a parent that owns the surface its
// controls draw into while it is not on display, keeps the rectangles that changed this frame and, on
// the active screen, routes the mouse to the controls under the pointer.
#include <cstdint>
#include <memory>
#include <string>

#include "components/kavo_handle.h"
#include "components/kavo_screen.h"
#include "graphics/clip_list.h"

namespace kavo {

class TDIBX;
class TKavoBaseList;

class TKavoBase : public TKavoScreen {
public:
    // Bits of Capture.
    static constexpr uint8_t kLeftCaptured = 4;
    static constexpr uint8_t kRightCaptured = 8;

    explicit TKavoBase(TKavoBaseList* owner);
    ~TKavoBase() override;

    // The scene names its screens.
    bool HasDefaultName() const override { return false; }
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    // The scene's image while this screen is on display and no transition runs, else the back buffer.
    TCustomDIBX* GetImage() const override;
    // Redraws the dirty rectangles: the background colour (none when negative), then the controls.
    void Draw() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    void AddDirtyRect(const TRect& rect) override;
    TPoint GetMousePos() const override { return {MouseX, MouseY}; }
    void CaptureButton(TMouseButton button) override;
    void TakeClick(TMouseButton button) override;
    void ReleaseCapture(TMouseButton button) override;
    void ForgetObject(const TKavoObject& object) override;

    // The mouse step of the active screen, once per frame.
    void ProcessMouse();
    // Sets Moved when the point differs.
    void SetMousePos(TPoint point);
    // Held and not taken by a component.
    bool IsLeftPushed() const { return LeftHeld && !(Capture & kLeftCaptured); }
    bool IsRightPushed() const { return RightHeld && !(Capture & kRightCaptured); }

    TClipList& DirtyRects() { return dirty_; }
    TDIBX& BackBuffer() const { return *backBuffer_; }
    // The object under the pointer or holding the capture, while it exists.
    TKavoObject* HoverObject() const;

    // Written by the window layer and the script, latched by the mouse step.
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    bool LeftPressPending = false;
    bool LeftClick = false;
    bool RightPressPending = false;
    bool RightClick = false;
    bool LeftHeld = false;
    bool RightHeld = false;
    bool Moved = false;
    uint8_t Capture = 0;
    bool WheelDownPending = false;
    bool WheelDown = false;
    bool WheelUpPending = false;
    bool WheelUp = false;
    // The cursor file installed last.
    std::string CursorFile;

private:
    // The part of the screen the first visible control overwrites whole when drawn.
    TRect FirstDrawnCover() const;
    // Sizes the back buffer to the screen at the screen depth; nothing while either side is not positive.
    void ResizeBackBuffer();
    bool Exists(const TKavoHandle& handle) const;
    void ShowCursorOf(const TKavoObject& object);
    void InstallCursor(const std::string& name);

    TKavoBaseList* scene_;
    TClipList dirty_;
    std::unique_ptr<TDIBX> backBuffer_;
    TKavoHandle hover_;
};

}  // namespace kavo
