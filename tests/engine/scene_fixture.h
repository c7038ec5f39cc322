#pragma once
// A project played through the interpreter against the real scene and a screen manager over a fake
// display; ticks run as the shell runs them and the screen surface is read back.
#include <memory>
#include <string>

#include "components/base_panel.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "graphics/custom_dibx.h"
#include "graphics/screen_manager.h"
#include "tests/engine/script_fixture.h"
#include "tests/support/fake_display.h"
#include "tests/support/project_writer.h"

namespace kavo::test {

class SceneScriptTest : public ScriptTest {
protected:
    explicit SceneScriptTest(int32_t width = 64, int32_t height = 48) : width_(width), height_(height) {
        manager = std::make_unique<TScreenManager>(display, width, height, width, height, false);
        ScreenManager = manager.get();
        panel.CreateGlobals();
    }
    ~SceneScriptTest() override {
        EndScene();
        ScreenManager = nullptr;
    }

    // The interpreter goes first, as at shut-down; then the scene and its globals. Fixtures with media
    // call it before the media managers go.
    void EndScene() {
        project.reset();
        Project = nullptr;
        callMan.reset();
        KavoFinalize();
    }

    // Writes the project around the start page and opens it as the engine start-up does.
    void Play(const PageWriter& start) {
        ProjectFile file;
        file.screenWidth = width_;
        file.screenHeight = height_;
        dir.Write("kavo.kpb", ProjectFileBytes(file));
        WritePage("start.ksb", start);
        project = std::make_unique<TProject>();
        Project = project.get();
        Bases->SetWidth(project->Width());
        Bases->SetHeight(project->Height());
    }
    // Ticks as the shell runs them: input, script, update, draw, present; the clock advancing by the gap.
    void Frames(int count = 1, int32_t gap = 16) {
        for (int i = 0; i < count; ++i) {
            TickGap = gap;
            GlobalClock += static_cast<uint32_t>(gap);
            Bases->ProcessInput();
            project->Run();
            Bases->Update();
            Bases->Draw();
            manager->Present(&Bases->PresentView());
        }
    }
    uint32_t Pixel(int32_t x, int32_t y) const { return manager->ScreenSurface()->GetPixel(x, y) & 0xFFFFFF; }
    uint32_t Native(int32_t colour) const {
        return static_cast<uint32_t>(manager->ScreenSurface()->ColorToPixel(colour)) & 0xFFFFFF;
    }
    TKavoBox* BoxNamed(const std::string& name) const {
        return dynamic_cast<TKavoBox*>(Bases->FindComponent(name));
    }

    const int32_t width_;
    const int32_t height_;
    FakeDisplay display;
    std::unique_ptr<TScreenManager> manager;
    TBasePanel panel;
};

}  // namespace kavo::test
