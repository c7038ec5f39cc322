#pragma once
// TKavoScreen: what the controls need of the screen they stand on. The screens of the scene derive from
// it and keep the dirty rectangles and the mouse state of the frame. A screen has no parent: it is
// visible by its own flag, is its own owner screen and draws into its image.
#include "components/kavo_control.h"
#include "graphics/geometry.h"

namespace kavo {

class TKavoScreen : public TKavoControl {
public:
    using TKavoControl::TKavoControl;

    bool IsScreen() const final { return true; }
    bool GetVisible() const override { return GetVisibleFlag(); }
    TKavoScreen* GetOwnerBase() const override { return const_cast<TKavoScreen*>(this); }
    TCustomDIBX* GetTargetSurface() const override { return GetImage(); }

    // Clamped to the screen and added to the rectangles redrawn this frame.
    virtual void AddDirtyRect(const TRect& rect) = 0;
    virtual TPoint GetMousePos() const = 0;
    // A component took a press of the button: the button is captured by the object under the mouse
    // and this frame's click of it is taken.
    virtual void CaptureButton(TMouseButton button) = 0;
    // Only the click is taken.
    virtual void TakeClick(TMouseButton button) = 0;
    virtual void ReleaseCapture(TMouseButton button) = 0;
    // A control that is being destroyed is no longer the object under the mouse or holding the capture.
    virtual void ForgetObject(const TKavoObject& object) = 0;
};

}  // namespace kavo
