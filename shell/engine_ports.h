#pragma once
// What the main window and the tick drive of the other subsystems, one narrow interface each: the
// project with its interpreter, its files, variables and random numbers, the scene and its globals, and
// the media start-up with the screen manager. The player binds each to the real subsystem (engine_binding.h);
// tests bind fakes that record the order of the calls.
#include <cstdint>
#include <optional>
#include <string>

namespace kavo {

class IProjectPort {
public:
    virtual ~IProjectPort() = default;
    // Window creation, before anything else: the script's random numbers start from the seed.
    virtual void SeedRandom(uint32_t seed) = 0;
    // Registers where the project's files come from (shell/file_sources.h): the folder named on the
    // command line, else the program's folder and the archives it carries. False when the folder named
    // is not there; a damaged archive raises its error.
    virtual bool AddFileSources(const std::optional<std::string>& folder,
                                const std::string& executablePath) = 0;
    // The variable store and the system functions, made with the drawing panel, before the project; freed
    // after it, the functions first.
    virtual void CreateVariables() = 0;
    virtual void CreateFunctions() = 0;
    virtual void FreeFunctions() = 0;
    virtual void FreeVariables() = 0;
    // Creates the global project, which reads "kavo.kpb" and starts the start page.
    virtual void Create() = 0;
    // Frees it; the project first runs its exit page.
    virtual void Free() = 0;
    virtual bool Exists() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual int32_t FullScreenWidth() const = 0;
    virtual int32_t FullScreenHeight() const = 0;
    // The project's title (CP932); it becomes the window caption.
    virtual std::string Title() const = 0;
    // The tick's first step: the extracted files queued for deletion are deleted.
    virtual void DeleteTempFiles() = 0;
    // One tick of the script.
    virtual void Run() = 0;
    // Takes the pending game save and load requests; true when a load was requested.
    virtual bool ProcessPending() = 0;
};

class IScenePort {
public:
    virtual ~IScenePort() = default;
    // The drawing panel's start-up of the scene, history formats, read marks, image cache, clip
    // manager, pattern surfaces and colour tables; and their shut-down.
    virtual void CreateGlobals() = 0;
    virtual void Finalize() = 0;
    virtual bool Exists() const = 0;
    // The colour tables for the display depth, again after the media start-up.
    virtual void InitColor() = 0;
    virtual void SetSize(int32_t width, int32_t height) = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Display zoom in percent (100 = one to one).
    virtual void SetZoom(int32_t percent) = 0;
    // Where the drawing panel lies in the window's client area.
    virtual void SetPanelBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;

    // The frame steps.
    virtual void ProcessInput() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual void ClearDirtyLists(int screen) = 0;
    // The window must be painted again: the panel shows the scene's picture.
    virtual void Repaint() = 0;

    // Input from the window.
    virtual void SetKeyState(uint8_t key, bool down) = 0;
    virtual void SetKeyClicked(uint8_t key, bool clicked) = 0;
    virtual void ResetKeys() = 0;
    // Clears the left- and right-button-held flags of both screens.
    virtual void ReleaseButtons() = 0;
    // Sets the wheel-down or wheel-up flag of the active screen.
    virtual void SetWheel(bool down) = 0;
    // A shown, enabled text box has the text focus: key-downs go to it and to nothing else.
    virtual bool HasTextFocus() const { return false; }
    // A key-down for the focused text box; false when no box took it.
    virtual bool TextKeyDown(uint8_t, bool /*shift*/, bool /*ctrl*/) { return false; }
    // Typed and composed text (UTF-8) for the focused text box.
    virtual void TextInput(const std::string&) {}
    virtual void TextComposition(const std::string&) {}

    // Around a display change: the components' device surfaces go, and are made again.
    virtual void ReleaseSurfaces() = 0;
    virtual void RecreateSurfaces() = 0;
};

// The window handles the media library is given: the main window and the drawing panel, which on this
// platform are the same SDL window.
struct TMediaWindows {
    void* window = nullptr;
    void* panel = nullptr;
};

class IMediaPort {
public:
    virtual ~IMediaPort() = default;
    // The engine initialisation's first step: hands the windows to the media library, whose sound device
    // opens.
    virtual void StartSound(const TMediaWindows& windows) = 0;
    // Hands the windows to the media library where StartSound did not, and creates the screen manager
    // (when width and height are positive) and the media managers. The screen manager's failure passes
    // out as an exception.
    virtual void Init(const TMediaWindows& windows, int32_t width, int32_t height, int32_t fullWidth,
                      int32_t fullHeight) = 0;
    // Frees the screen manager and the media managers and ends the media library.
    virtual void Final() = 0;
    // The screen manager's present step; nothing without a screen manager.
    virtual void Present() = 0;
    // Lets the video items release their captured frames; nothing without a video manager.
    virtual void ReleaseFrames() = 0;
    // Losing and regaining activation: the managers suspend and resume their items.
    virtual void Deactivate() = 0;
    virtual void Activate() = 0;

    // The video device around a display change.
    virtual void SuspendVideo() = 0;
    virtual void ResumeVideo() = 0;

    // The screen manager's display modes; false for every question without a screen manager.
    virtual bool HasScreenManager() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual int32_t ModeCount() const = 0;
    // The full-screen mode chosen (-1: none) and the mode in force (-1: the window).
    virtual int32_t SelectedModeIndex() const = 0;
    virtual int32_t ModeIndex() const = 0;
    // Switches the display; a mode that does not take leaves the window.
    virtual void SetModeIndex(int32_t index) = 0;
    virtual void FreeScreenSurfaces() = 0;
};

}  // namespace kavo
