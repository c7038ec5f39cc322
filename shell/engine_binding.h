#pragma once
// The ports of the main window bound to the real subsystems of the player.
#include <functional>
#include <memory>

#include "shell/engine_ports.h"

namespace kavo {
namespace platform {
class IDisplay;
}
class IPresentScene;
struct TMediaHost;

// The global project (engine/project.h), the file system (files/vr_file_manager.h), the variable store
// (script/param_store.h), the system functions (engine/sys_func_man.h) and the shared random generator.
class TProjectBinding : public IProjectPort {
public:
    ~TProjectBinding() override;
    void SeedRandom(uint32_t seed) override;
    bool AddFileSources(const std::optional<std::string>& folder, const std::string& executablePath) override;
    void CreateVariables() override;
    void CreateFunctions() override;
    void FreeFunctions() override;
    void FreeVariables() override;
    void Create() override;
    void Free() override;
    bool Exists() const override;
    int32_t Width() const override;
    int32_t Height() const override;
    int32_t FullScreenWidth() const override;
    int32_t FullScreenHeight() const override;
    std::string Title() const override;
    void DeleteTempFiles() override;
    void Run() override;
    bool ProcessPending() override;
};

// The media start-up, its managers and its screen manager (media/media_startup.h).
class TMediaStartupPort : public IMediaPort {
public:
    // display: what the screen manager presents to (not owned; it must outlive Final); nullptr leaves
    // the player without a screen manager.
    TMediaStartupPort(platform::IDisplay* display, bool preview);
    ~TMediaStartupPort() override;

    // What the present step shows: the main scene's view, nullptr while there is none.
    using TPresentSource = std::function<IPresentScene*()>;
    void SetPresentSource(TPresentSource source) { presentScene_ = std::move(source); }

    void StartSound(const TMediaWindows& windows) override;
    void Init(const TMediaWindows& windows, int32_t width, int32_t height, int32_t fullWidth,
              int32_t fullHeight) override;
    void Final() override;
    void Present() override;
    void ReleaseFrames() override;
    void Deactivate() override;
    void Activate() override;
    void SuspendVideo() override;
    void ResumeVideo() override;
    bool HasScreenManager() const override;
    bool IsFullScreen() const override;
    int32_t ModeCount() const override;
    int32_t SelectedModeIndex() const override;
    int32_t ModeIndex() const override;
    void SetModeIndex(int32_t index) override;
    void FreeScreenSurfaces() override;

private:
    TMediaHost Host(const TMediaWindows& windows) const;

    platform::IDisplay* display_;
    bool preview_;
    bool started_ = false;
    TPresentSource presentScene_;
};

}  // namespace kavo
