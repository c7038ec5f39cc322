/*
 * Draws a screen's dirty areas and turns the polled mouse state into events for the objects on it.
 * Drawing goes straight to the scene's image or into the screen's own buffer, as GetImage decides.
 * ProcessMouse takes over the presses noted since its last pass, finds the object under the
 * pointer or holding the capture, and sends click, wheel, leave, enter and move. Event handlers
 * may free objects, so it keeps handles and looks the object up again after a call.
 */
#include "components/kavo_base.h"

#include <algorithm>

#include "components/base_panel.h"
#include "components/kavo_base_list.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "script/param_store.h"

namespace kavo {
namespace {

// Mouse-ignore values that may take the event, as bits: the left click goes to IM_NONE and IM_RCLICK,
// the right click to IM_NONE and IM_LCLICK, anything else to every value but IM_ALL.
constexpr uint32_t Bit(uint8_t value) {
    // The value is a shift count, so it must stay below 32.
    return 1u << value;
}
constexpr uint32_t kLeftClickMask = Bit(IM_NONE) | Bit(IM_RCLICK);
constexpr uint32_t kRightClickMask = Bit(IM_NONE) | Bit(IM_LCLICK);
constexpr uint32_t kHoverMask = Bit(IM_NONE) | Bit(IM_CLICK) | Bit(IM_LCLICK) | Bit(IM_RCLICK);

}  // namespace

TKavoBase::TKavoBase(TKavoBaseList* owner)
    : TKavoScreen(owner), scene_(owner), backBuffer_(std::make_unique<TDIBX>()) {}

TKavoBase::~TKavoBase() = default;

void TKavoBase::SetWidth(int32_t value) {
    if (value == GetWidth()) return;
    TKavoScreen::SetWidth(value);
    ResizeBackBuffer();
}

void TKavoBase::SetHeight(int32_t value) {
    if (value == GetHeight()) return;
    TKavoScreen::SetHeight(value);
    ResizeBackBuffer();
}

void TKavoBase::ResizeBackBuffer() {
    // Nothing is resized until both sides are positive, so setting the width first on a new screen
    // waits for the height.
    if (backBuffer_ && GetWidth() > 0 && GetHeight() > 0)
        backBuffer_->SetSize(GetWidth(), GetHeight(), ScreenDepth());
}

TCustomDIBX* TKavoBase::GetImage() const {
    // The active screen draws directly into the scene's image; during a wipe, or while another
    // screen is active, it draws into its own buffer.
    if (scene_ && scene_->ActiveBase() == this && !scene_->Wipe()) return scene_->GetImage();
    return backBuffer_.get();
}

TRect TKavoBase::FirstDrawnCover() const {
    for (int i = 0; i < GetChildCount(); ++i) {
        const TKavoControl* child = GetChild(i);
        if (!child->GetVisible()) continue;
        // Only the first: a control drawn before it might read what lies beneath.
        return ClipRectToRect(child->OpaqueScreenRect(), GetDrawRect());
    }
    return {};
}

void TKavoBase::Draw() {
    TCustomDIBX* image = GetImage();
    // A missing or empty image ends the call before a colour is converted or a clip is set on it.
    if (!GetVisible() || !image || image->IsEmpty()) return;
    const int32_t color = GetColor();
    const uint32_t pixel = static_cast<uint32_t>(color >= 0 ? image->ColorToPixel(color) : 0);
    const TRect bounds = image->GetBoundsRect();
    for (int i = 0; i < dirty_.Count(); ++i) {
        const TRect& rect = dirty_.GetRect(i);
        // An empty clip means the whole surface: a rectangle off the image is not drawn at all.
        if (!RectsOverlap(rect, bounds)) continue;
        image->ResetClip();
        image->IncludeClip(rect);
        if (color >= 0) {
            TRect fill = GetBoundsRect();
            // With a clip rectangle only the part of the screen inside it is filled; if the two
            // don't meet, no fill is made.
            if (!HasClipRect() || IntersectRectInPlace(fill, GetScreenClipRect())) {
                // What the first control overwrites whole need not be filled first.
                const TRect cover = FirstDrawnCover();
                if (!RectsOverlap(fill, cover)) {
                    image->FillRect(fill, pixel);
                } else {
                    // The fill is split into four bands around the cover. For a fill of 0,0 to
                    // 640,480 and a cover of 100,50 to 300,200: full-width strips from 0 to 50 and
                    // from 200 to 480, and between them 0 to 100 and 300 to 640. Where the cover
                    // reaches an edge, the band there has no area and is skipped.
                    const int32_t top = std::max(fill.Top, cover.Top),
                                  bottom = std::min(fill.Bottom, cover.Bottom);
                    for (const TRect& band : {TRect{fill.Left, fill.Top, fill.Right, top},
                                              TRect{fill.Left, top, cover.Left, bottom},
                                              TRect{cover.Right, top, fill.Right, bottom},
                                              TRect{fill.Left, bottom, fill.Right, fill.Bottom}})
                        if (!RectIsEmpty(band)) image->FillRect(band, pixel);
                }
            }
        }
        // Runs once for each dirty rectangle, with the image clipped to it, so controls repaint
        // just that part.
        TKavoScreen::Draw();
    }
    // The image may be the scene's own, so the last rectangle must not go on limiting what is
    // drawn to it next.
    image->ResetClip();
}

void TKavoBase::ReleaseSurfaces() {
    TKavoScreen::ReleaseSurfaces();
    if (backBuffer_) backBuffer_->ReleaseSurface();
}

void TKavoBase::RecreateSurfaces() {
    TKavoScreen::RecreateSurfaces();
    // The size has not changed, so SetWidth and SetHeight would do nothing; the buffer is sized
    // directly.
    ResizeBackBuffer();
}

void TKavoBase::AddDirtyRect(const TRect& rect) {
    // On a 640 by 480 screen, -10,5 to 50,900 becomes 0,5 to 50,480. A rectangle wholly outside
    // ends up empty and is dropped.
    const TRect clamped{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, GetWidth()),
                        std::min(rect.Bottom, GetHeight())};
    if (!RectIsEmpty(clamped)) dirty_.AddRect(clamped);
}

void TKavoBase::CaptureButton(TMouseButton button) {
    if (button == TMouseButton::Left) {
        Capture |= kLeftCaptured;
        // The click counts as used once its button is captured. From then on ProcessMouse stays
        // with the hovered object until that button is up.
        LeftClick = false;
    } else {
        Capture |= kRightCaptured;
        RightClick = false;
    }
}

void TKavoBase::TakeClick(TMouseButton button) {
    (button == TMouseButton::Left ? LeftClick : RightClick) = false;
}

void TKavoBase::ReleaseCapture(TMouseButton button) {
    Capture &= static_cast<uint8_t>(~(button == TMouseButton::Left ? kLeftCaptured : kRightCaptured));
}

void TKavoBase::ForgetObject(const TKavoObject& object) {
    // Clears the hover only if it is this object, so ProcessMouse sends it no later leave or
    // release.
    if (hover_.Refers(object)) hover_ = {};
}

void TKavoBase::SetMousePos(TPoint point) {
    // Moved is set by a real change of position only, and stays set until ProcessMouse has used
    // it.
    if (point.x == MouseX && point.y == MouseY) return;
    MouseX = point.x;
    MouseY = point.y;
    Moved = true;
}

TKavoObject* TKavoBase::HoverObject() const {
    return scene_ ? hover_.Get(*scene_) : nullptr;
}

bool TKavoBase::Exists(const TKavoHandle& handle) const {
    return scene_ && handle.Get(*scene_) != nullptr;
}

void TKavoBase::InstallCursor(const std::string& name) {
    TBasePanel* panel = DrawingPanel;
    if (!panel) return;
    if (name != CursorFile) {
        std::string file;
        try {
            // Only a file the project has: a name found nowhere would be looked for in the current folder.
            TVrFileManager* files = VrFileManager();
            if (files != nullptr && files->HasFile(name)) file = files->GetRealFileName(name);
        } catch (const std::exception&) {
            // A cursor that cannot be had installs no cursor; nothing is reported.
        }
        // When no file was found this passes an empty name. CursorFile still takes the requested
        // name, so the next pass doesn't search for it again.
        panel->LoadCursor(file);
        CursorFile = name;
        panel->SetCursor(1);
    } else if (panel->GetCursor() != 1) {
        panel->SetCursor(1);
    }
}

void TKavoBase::ShowCursorOf(const TKavoObject& object) {
    const std::string own = object.GetHoverCursor();
    if (!own.empty()) {
        InstallCursor(own);
        return;
    }
    // The object's own cursor comes first, then the project's; with neither, the panel goes back
    // to cursor 0.
    const std::string fallback = ParamMan ? ParamMan->CursorFile() : std::string();
    if (!fallback.empty())
        InstallCursor(fallback);
    else if (DrawingPanel)
        DrawingPanel->SetCursor(0);
}

void TKavoBase::ProcessMouse() {
    if (!scene_) return;
    // The noted presses are moved over and cleared at once, so each is handled in one pass, and
    // one that arrives during a handler waits for the next.
    LeftClick = LeftPressPending;
    RightClick = RightPressPending;
    WheelDown = WheelDownPending;
    WheelUp = WheelUpPending;
    LeftPressPending = RightPressPending = WheelDownPending = WheelUpPending = false;

    // A right click first closes a pop-up of this screen that closes on it. Only the main scene's list
    // is ever filled, and its screens are the only ones a listed control stands on.
    if (RightClick) {
        TKavoList& list = scene_->RightClickList();
        for (int i = 0; i < list.Count(); ++i) {
            TKavoControl* control = list.GetItem(i);
            if (!control || !control->GetRClickScrap() || !control->GetVisible() ||
                control->GetOwnerBase() != this || control->GetPaused())
                continue;
            const uint8_t ignore = control->GetIgnoreMouse();
            if ((ignore == IM_NONE || ignore == IM_LCLICK) && control->RightClickClose()) {
                // The click is used up by closing the pop-up, so what lies under the pointer
                // doesn't get it too, and no second pop-up closes.
                RightClick = false;
                break;
            }
        }
    }

    // Copied because a handler can lead to ForgetObject, which empties hover_ while the old object
    // is still needed for comparison.
    const TKavoHandle previous = hover_;
    TKavoObject* previousObject = HoverObject();
    TKavoHandle hit;
    if (Capture != 0 && previousObject) {
        if (Capture & (kLeftCaptured | kRightCaptured)) {
            // With both buttons captured the left goes first: the right button's release is looked
            // at only in a pass that starts with the left capture gone.
            if (Capture & kLeftCaptured) {
                if (!LeftHeld) {
                    previousObject->DoLBtnUp();
                    Capture &= static_cast<uint8_t>(~kLeftCaptured);
                }
            } else if (!RightHeld) {
                previousObject->DoRBtnUp();
                Capture &= static_cast<uint8_t>(~kRightCaptured);
            }
            // Looked up again, as the release handler may have freed the object; the same is done
            // between move and hold.
            if (TKavoObject* held = HoverObject()) {
                if (Moved) held->DoMouseMove();
                if ((held = HoverObject())) held->DoMouseHold();
            }
            Moved = false;
            // No hit test, leave or enter while a button is captured, not even in the pass that
            // releases it; the next pass catches up.
            return;
        }
        hit = previous;
    } else {
        // A left click outranks a right one in the same pass, both for the hit test and for the
        // events below.
        const uint32_t mask = LeftClick ? kLeftClickMask : RightClick ? kRightClickMask : kHoverMask;
        hit = TKavoHandle(HitTest({MouseX, MouseY}, mask));
        // Reached with a capture only if the object holding it is gone, so the capture ends here.
        Capture = 0;
    }

    if (TKavoObject* object = hit.Get(*scene_)) {
        ShowCursorOf(*object);
        if (LeftClick) {
            object->DoLBtnDown();
            // Focus goes to the clicked control only if it outlived its own handler, isn't paused
            // and handles keys.
            if (TKavoObject* still = hit.Get(*scene_)) {
                auto* control = dynamic_cast<TKavoControl*>(still);
                if (control && !control->GetPaused() && control->GetHandleKey())
                    scene_->SetFocusedControl(control);
            } else {
                hit = {};
            }
        } else if (RightClick) {
            object->DoRBtnDown();
            if (!Exists(hit)) hit = {};
        } else if (WheelDown) {
            // Kept as a copy, since the event may free the object the handler's name came from.
            const std::string handler = object->GetOnWheelDown();
            if (!handler.empty() && !object->IsClosing())
                object->FireEvent(handler, PR_ONWHEELDOWN, nullptr, true);
        } else if (WheelUp) {
            const std::string handler = object->GetOnWheelUp();
            if (!handler.empty() && !object->IsClosing())
                object->FireEvent(handler, PR_ONWHEELUP, nullptr, true);
        }
    }

    // Leave, then enter and move; every call may free what it is made on.
    const bool sameObject = !previous.IsNull() && !hit.IsNull() && previous.Serial() == hit.Serial();
    // Objects are compared by serial number. The old one is told which object the pointer goes to,
    // or nullptr when there is none.
    if (!previous.IsNull() && !sameObject) {
        if (TKavoObject* old = previous.Get(*scene_)) {
            old->DoMouseOut(hit.Get(*scene_));
            if (!Exists(hit)) hit = {};
        }
    }
    // A newly entered object gets a move right after the enter, even if the pointer stood still
    // and the object appeared beneath it.
    if (TKavoObject* object = hit.Get(*scene_); object && (Moved || !sameObject)) {
        if (!sameObject) {
            object->DoMouseIn(previous.Get(*scene_));
            object = hit.Get(*scene_);
        }
        if (object) object->DoMouseMove();
    }
    // Set last, so during the leave, enter and move calls HoverObject still gives the previous
    // object, if it exists.
    hover_ = hit;
    Moved = false;
}

}  // namespace kavo
