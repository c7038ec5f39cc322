#pragma once
// The main window's scene port bound to the drawing panel and the main scene.
#include "components/base_panel.h"
#include "shell/engine_ports.h"

namespace kavo {
namespace platform {
class IDisplay;
}
class IPresentScene;

// The drawing panel and the main scene with the components' globals (components/base_panel.h).
class TSceneBinding : public IScenePort {
public:
    // display: what the panel repaints through; not owned, may be nullptr.
    TSceneBinding(platform::IDisplay* display, TBasePanel::TServices services);
    ~TSceneBinding() override;

    void CreateGlobals() override;
    void Finalize() override;
    bool Exists() const override;
    void InitColor() override;
    void SetSize(int32_t width, int32_t height) override;
    int32_t Width() const override;
    int32_t Height() const override;
    void SetZoom(int32_t percent) override;
    void SetPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void ProcessInput() override;
    void Update() override;
    void Draw() override;
    void ClearDirtyLists(int screen) override;
    void Repaint() override;
    void SetKeyState(uint8_t key, bool down) override;
    void SetKeyClicked(uint8_t key, bool clicked) override;
    void ResetKeys() override;
    void ReleaseButtons() override;
    void SetWheel(bool down) override;
    bool HasTextFocus() const override;
    bool TextKeyDown(uint8_t key, bool shift, bool ctrl) override;
    void TextInput(const std::string& utf8) override;
    void TextComposition(const std::string& utf8) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;

    // What the screen manager presents: the main scene's view, nullptr while there is no scene.
    IPresentScene* PresentScene() const;

private:
    TBasePanel panel_;
    bool created_ = false;
};

}  // namespace kavo
