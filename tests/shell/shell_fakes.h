/*
 * Stands in for the project, scene and media ports with objects that do no real work: a command
 * appends a line of text to the log and at most updates a few public fields. All the fakes of a
 * test can be given the same log by reference, so the order of calls across ports can be compared,
 * and the log must outlive them. A test steers the fakes by setting fields beforehand, such as an
 * error text, a flag or a callback. Queries just return those fields or constants and leave no
 * entry, so polling them does not disturb the expected order.
 */
#pragma once
// Fakes of the main window's ports that write every call into one shared log, so that a test reads the
// order of the steps.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/error.h"
#include "script/run_state.h"
#include "shell/engine_ports.h"

namespace kavo::test {

using CallLog = std::vector<std::string>;

// Keeps just enough state for its caller to go on: Create and Free switch the exists flag, while
// the steps for variables and functions are only logged and are not checked for order.
class FakeProject : public IProjectPort {
public:
    explicit FakeProject(CallLog& log) : log_(log) {}

    void SeedRandom(uint32_t value) override {
        log_.push_back("project.SeedRandom");
        seed = value;
    }
    // The entry is written before the throw, so a failed attempt still shows in the log. The error
    // text wins over folderMissing, and folderMissing counts only when a folder is passed: with
    // nullopt the result is true even if the flag is set.
    bool AddFileSources(const std::optional<std::string>& folder, const std::string&) override {
        log_.push_back("project.AddFileSources");
        if (!sourcesError.empty()) throw EKavoError(sourcesError);
        return !(folder && folderMissing);
    }
    void CreateVariables() override { log_.push_back("project.CreateVariables"); }
    void CreateFunctions() override { log_.push_back("project.CreateFunctions"); }
    void FreeFunctions() override { log_.push_back("project.FreeFunctions"); }
    void FreeVariables() override { log_.push_back("project.FreeVariables"); }
    void Create() override {
        log_.push_back("project.Create");
        // The throw comes before the flag changes, so a failed Create does not make the project
        // exist.
        if (!createError.empty()) throw EKavoError(createError);
        exists = true;
    }
    void Free() override {
        log_.push_back("project.Free");
        exists = false;
    }
    bool Exists() const override { return exists; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    // The full screen size is fixed and differs from the default 640x480, so a mix-up of the two
    // sizes shows in the log.
    int32_t FullScreenWidth() const override { return 1024; }
    int32_t FullScreenHeight() const override { return 768; }
    std::string Title() const override { return title; }
    void DeleteTempFiles() override { log_.push_back("project.DeleteTempFiles"); }
    void Run() override {
        log_.push_back("project.Run");
        // TerminateFlag is shared state outside this class and is not cleared here, so a test that
        // sets it has to reset it. It is set before the callback, which therefore already sees it.
        if (terminateOnRun) TerminateFlag = true;
        if (onRun) onRun();
    }
    // A load request is answered once: the first call returns true and clears it, and the next
    // returns false unless the test sets it again.
    bool ProcessPending() override {
        log_.push_back("project.ProcessPending");
        const bool load = loadRequest;
        loadRequest = false;
        return load;
    }

    bool exists = false;
    int32_t width = 640, height = 480;
    std::string title;
    uint32_t seed = 0;
    // Empty means that AddFileSources succeeds; other text becomes the message of the EKavoError.
    // createError works the same way for Create.
    std::string sourcesError;
    bool folderMissing = false;
    std::string createError;
    bool terminateOnRun = false;
    bool loadRequest = false;
    std::function<void()> onRun;

private:
    CallLog& log_;
};

// Remembers the last size, the panel bounds and whether the scene exists. Key, wheel and text
// input is not stored, so a test finds it only in the log.
class FakeScene : public IScenePort {
public:
    explicit FakeScene(CallLog& log) : log_(log) {}

    void CreateGlobals() override {
        log_.push_back("scene.CreateGlobals");
        exists = true;
    }
    void Finalize() override {
        log_.push_back("scene.Finalize");
        exists = false;
    }
    bool Exists() const override { return exists; }
    void InitColor() override { log_.push_back("scene.InitColor"); }
    void SetSize(int32_t w, int32_t h) override {
        log_.push_back("scene.SetSize " + std::to_string(w) + "x" + std::to_string(h));
        width = w;
        height = h;
    }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void SetZoom(int32_t percent) override { log_.push_back("scene.SetZoom " + std::to_string(percent)); }
    // Unlike the other setters this one writes no entry; a test reads the last bounds from panel.
    void SetPanelBounds(int32_t left, int32_t top, int32_t w, int32_t h) override {
        panel = {left, top, w, h};
    }
    void ProcessInput() override { log_.push_back("scene.ProcessInput"); }
    void Update() override { log_.push_back("scene.Update"); }
    void Draw() override {
        log_.push_back("scene.Draw");
        // The callback runs after the entry, so whatever it logs comes after "scene.Draw".
        if (onDraw) onDraw();
    }
    void ClearDirtyLists(int screen) override { log_.push_back("scene.ClearDirtyLists " + std::to_string(screen)); }
    void Repaint() override { log_.push_back("scene.Repaint"); }
    void SetKeyState(uint8_t key, bool down) override {
        // Keys are logged in decimal: 0x41 pressed gives "scene.SetKeyState 65 down".
        log_.push_back("scene.SetKeyState " + std::to_string(key) + (down ? " down" : " up"));
    }
    void SetKeyClicked(uint8_t key, bool clicked) override {
        log_.push_back("scene.SetKeyClicked " + std::to_string(key) + (clicked ? " on" : " off"));
    }
    void ResetKeys() override { log_.push_back("scene.ResetKeys"); }
    void ReleaseButtons() override { log_.push_back("scene.ReleaseButtons"); }
    void SetWheel(bool down) override { log_.push_back(down ? "scene.WheelDown" : "scene.WheelUp"); }
    bool HasTextFocus() const override { return textFocus; }
    bool TextKeyDown(uint8_t key, bool shift, bool ctrl) override {
        // Without text focus the key is refused and leaves no entry. With it, 0x41 with both
        // modifiers gives "scene.TextKeyDown 65 shift ctrl".
        if (!textFocus) return false;
        log_.push_back("scene.TextKeyDown " + std::to_string(key) + (shift ? " shift" : "") + (ctrl ? " ctrl" : ""));
        return true;
    }
    void TextInput(const std::string& utf8) override { log_.push_back("scene.TextInput " + utf8); }
    void TextComposition(const std::string& utf8) override { log_.push_back("scene.TextComposition " + utf8); }
    bool textFocus = false;
    void ReleaseSurfaces() override { log_.push_back("scene.ReleaseSurfaces"); }
    void RecreateSurfaces() override { log_.push_back("scene.RecreateSurfaces"); }

    bool exists = false;
    int32_t width = 0, height = 0;
    std::array<int32_t, 4> panel{};  // left, top, width, height
    std::function<void()> onDraw;

private:
    CallLog& log_;
};

// Models the choice of a screen mode; sound, video and frames are only logged.
class FakeMedia : public IMediaPort {
public:
    explicit FakeMedia(CallLog& log) : log_(log) {}

    void StartSound(const TMediaWindows&) override { log_.push_back("media.StartSound"); }
    void Init(const TMediaWindows&, int32_t w, int32_t h, int32_t fw, int32_t fh) override {
        // The entry holds both sizes, for example "media.Init 640x480 1024x768"; the windows
        // passed in are not recorded.
        log_.push_back("media.Init " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(fw) +
                       "x" + std::to_string(fh));
    }
    void Final() override { log_.push_back("media.Final"); }
    void Present() override { log_.push_back("media.Present"); }
    void ReleaseFrames() override { log_.push_back("media.ReleaseFrames"); }
    void Deactivate() override { log_.push_back("media.Deactivate"); }
    void Activate() override { log_.push_back("media.Activate"); }
    void SuspendVideo() override { log_.push_back("media.SuspendVideo"); }
    void ResumeVideo() override { log_.push_back("media.ResumeVideo"); }
    bool HasScreenManager() const override { return screenManager; }
    // Derived from the mode index, so the two cannot disagree: -1 is windowed, 0 and up is full
    // screen.
    bool IsFullScreen() const override { return modeIndex >= 0; }
    int32_t ModeCount() const override { return modeCount; }
    int32_t SelectedModeIndex() const override { return selected; }
    int32_t ModeIndex() const override { return modeIndex; }
    void SetModeIndex(int32_t index) override {
        log_.push_back("media.SetModeIndex " + std::to_string(index));
        // With three modes, 0 to 2 are taken, while 3 or -1 gives -1. The log holds the index
        // asked for, even when it is refused, so a test must read modeIndex for the outcome.
        modeIndex = index >= 0 && index < modeCount && !refuseModes ? index : -1;
    }
    void FreeScreenSurfaces() override { log_.push_back("media.FreeScreenSurfaces"); }

    bool screenManager = true;
    int32_t modeCount = 3;
    // Set only by the test; SetModeIndex does not change it.
    int32_t selected = -1;
    int32_t modeIndex = -1;
    // Makes valid indexes fail as well, which lets a test follow the path where full screen cannot
    // be entered.
    bool refuseModes = false;

private:
    CallLog& log_;
};

}  // namespace kavo::test
