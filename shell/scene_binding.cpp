/*
 * Passes the form's scene calls on to the panel it owns and to the global main scene, Bases.
 * Methods that use Bases test it first, so without a scene they do nothing or return zero, false
 * or null. CreateGlobals sets the flag that lets Finalize act, and the destructor calls Finalize
 * in case nobody did.
 */
#include "shell/scene_binding.h"

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "graphics/clip_list.h"

namespace kavo {

TSceneBinding::TSceneBinding(platform::IDisplay* display, TBasePanel::TServices services) {
    panel_.SetDisplay(display);
    panel_.SetServices(std::move(services));
}

TSceneBinding::~TSceneBinding() {
    // Runs before panel_ is destroyed, so the globals end while the panel still exists.
    Finalize();
}

void TSceneBinding::CreateGlobals() {
    // Set before the call, so that a creation that throws halfway is still finalised.
    created_ = true;
    panel_.CreateGlobals();
}

void TSceneBinding::Finalize() {
    if (!created_) return;
    // Cleared first, so the destructor's call after an explicit one does nothing.
    created_ = false;
    KavoFinalize();
}

bool TSceneBinding::Exists() const {
    return Bases != nullptr;
}

void TSceneBinding::InitColor() {
    KavoInitColor();
}

void TSceneBinding::SetSize(int32_t width, int32_t height) {
    if (!Bases) return;
    Bases->SetWidth(width);
    Bases->SetHeight(height);
}

int32_t TSceneBinding::Width() const {
    return Bases ? Bases->GetWidth() : 0;
}

int32_t TSceneBinding::Height() const {
    return Bases ? Bases->GetHeight() : 0;
}

void TSceneBinding::SetZoom(int32_t percent) {
    if (Bases) Bases->SetDisplayScale(percent);
}

// Only the size is passed on; the panel's services read its place from the form.
void TSceneBinding::SetPanelBounds(int32_t, int32_t, int32_t width, int32_t height) {
    panel_.SetClientSize(width, height);
}

void TSceneBinding::ProcessInput() {
    if (Bases) Bases->ProcessInput();
}

void TSceneBinding::Update() {
    if (Bases) Bases->Update();
}

void TSceneBinding::Draw() {
    if (Bases) Bases->Draw();
}

void TSceneBinding::ClearDirtyLists(int screen) {
    if (Bases && Bases->Base(screen)) Bases->Base(screen)->DirtyRects().Clear();
}

void TSceneBinding::Repaint() {
    panel_.WMPaint();
}

void TSceneBinding::SetKeyState(uint8_t key, bool down) {
    if (Bases) Bases->SetKeyState(key, down);
}

void TSceneBinding::SetKeyClicked(uint8_t key, bool clicked) {
    if (Bases) Bases->SetKeyClicked(key, clicked);
}

bool TSceneBinding::HasTextFocus() const {
    return Bases && panel_.FocusedTextBox();
}

bool TSceneBinding::TextKeyDown(uint8_t key, bool shift, bool ctrl) {
    return Bases && panel_.TextKeyDown(key, shift, ctrl);
}

void TSceneBinding::TextInput(const std::string& utf8) {
    if (Bases) panel_.TextInput(utf8);
}

void TSceneBinding::TextComposition(const std::string& utf8) {
    if (Bases) panel_.TextComposition(utf8);
}

void TSceneBinding::ResetKeys() {
    if (Bases) Bases->ResetKeys();
}

void TSceneBinding::ReleaseButtons() {
    if (!Bases) return;
    // Both screens are released, not only the active one, so neither keeps a button held.
    for (int i = 0; i < 2; ++i) {
        if (TKavoBase* screen = Bases->Base(i)) {
            screen->LeftHeld = false;
            screen->RightHeld = false;
        }
    }
}

void TSceneBinding::SetWheel(bool down) {
    TKavoBase* screen = Bases ? Bases->ActiveBase() : nullptr;
    if (!screen) return;
    // A flag, not a count: several notches before it is cleared act as one.
    if (down) screen->WheelDownPending = true;
    else screen->WheelUpPending = true;
}

void TSceneBinding::ReleaseSurfaces() {
    if (Bases) Bases->ReleaseSurfaces();
}

void TSceneBinding::RecreateSurfaces() {
    if (Bases) Bases->RecreateSurfaces();
}

IPresentScene* TSceneBinding::PresentScene() const {
    // The view belongs to the scene, so callers ask again for each use rather than keep the
    // pointer.
    return Bases ? &Bases->PresentView() : nullptr;
}

}  // namespace kavo
