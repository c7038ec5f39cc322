/*
 * Connects the shell to the engine's global objects. TProjectBinding creates and deletes the
 * project, the script variables and the system functions, while TMediaStartupPort starts and stops
 * the media managers and passes window and scene events on to them. Both look the globals up at
 * each call instead of keeping pointers, so queries answer 0, -1, false or an empty string while
 * the object behind them is absent. Media start-up also installs the MIDI device list and the
 * sound switch, which Final takes away again.
 */
#include "shell/engine_binding.h"

#include "components/kavo_base_list.h"
#include "engine/midi_devices.h"
#include "engine/project.h"
#include "engine/sys_func_man.h"
#include "engine/system_variables.h"
#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "graphics/vesk_collection.h"
#include "media/media_managers.h"
#include "media/media_startup.h"
#include "script/param_store.h"
#include "script/shared_random.h"
#include "shell/file_sources.h"

namespace kavo {

namespace {

// The MIDI manager's devices as the script's @MidiPort and @MidiPorts see them.
class TMidiManagerDevices : public IMidiDevices {
public:
    int32_t GetDeviceCount() const override { return MidiMan() ? MidiMan()->GetDeviceCount() : 0; }
    std::string GetDeviceName(int32_t index) const override {
        return MidiMan() ? MidiMan()->GetDeviceName(index) : std::string();
    }
    std::string GetSelectedDeviceName() const override {
        return MidiMan() ? MidiMan()->GetSelectedDeviceName() : std::string();
    }
    void SelectDeviceByName(std::string_view name) override {
        if (MidiMan()) MidiMan()->SelectDeviceByName(name);
    }
};
// Holds no state and lives as long as the program, so MidiDevices can point at it while the MIDI
// manager behind it comes and goes.
TMidiManagerDevices midiManagerDevices;

}  // namespace

TProjectBinding::~TProjectBinding() {
    Free();
}

void TProjectBinding::SeedRandom(uint32_t seed) {
    // The namespace is spelled out because the plain name would find this method and call it
    // without end; DeleteTempFiles, SuspendVideo and ResumeVideo below do the same.
    kavo::SeedRandom(seed);
}

bool TProjectBinding::AddFileSources(const std::optional<std::string>& folder,
                                     const std::string& executablePath) {
    // Without a file manager there is nothing to register, which counts as success.
    return VrFileManager() == nullptr || RegisterFileSources(*VrFileManager(), folder, executablePath);
}

void TProjectBinding::CreateVariables() {
    // The global owns the collection until FreeVariables. Unlike Create, this does not release an
    // earlier object first, so the calls must be paired; the same holds for CreateFunctions and
    // FreeFunctions.
    ParamMan = new TParamCollection(MakeSystemValue);
}

void TProjectBinding::CreateFunctions() {
    SysFuncMan = new TSysFuncMan();
}

void TProjectBinding::FreeFunctions() {
    delete SysFuncMan;
    SysFuncMan = nullptr;
}

void TProjectBinding::FreeVariables() {
    delete ParamMan;
    ParamMan = nullptr;
}

void TProjectBinding::Create() {
    // An earlier project is destroyed completely, its exit page included, before the new one is
    // built. Project is therefore null while the new constructor runs.
    Free();
    Project = new TProject();
    // The image cache reads the project's scrambled pictures with its key and asks it for disc files.
    if (VeskCollection)
        VeskCollection->SetProject(Project->ImageCode(), [](std::string_view name) {
            // Reads the global at call time rather than capturing the pointer, so the image cache
            // gets false, not a dead object, after Free.
            return Project && Project->IsFileAvailable(name);
        });
}

void TProjectBinding::Free() {
    // The exit page runs inside the destructor and may still reach the project through the global.
    delete Project;
    // Cleared only after the delete; a second Free then deletes null, which does nothing.
    Project = nullptr;
}

bool TProjectBinding::Exists() const {
    return Project != nullptr;
}

int32_t TProjectBinding::Width() const {
    return Project ? Project->Width() : 0;
}

int32_t TProjectBinding::Height() const {
    return Project ? Project->Height() : 0;
}

int32_t TProjectBinding::FullScreenWidth() const {
    return Project ? Project->FullScreenWidth() : 0;
}

int32_t TProjectBinding::FullScreenHeight() const {
    return Project ? Project->FullScreenHeight() : 0;
}

std::string TProjectBinding::Title() const {
    return Project ? Project->Title() : std::string();
}

void TProjectBinding::DeleteTempFiles() {
    kavo::DeleteTempFiles();
}

void TProjectBinding::Run() {
    if (Project) Project->Run();
}

bool TProjectBinding::ProcessPending() {
    return Project && Project->ProcessPending();
}

TMediaStartupPort::TMediaStartupPort(platform::IDisplay* display, bool preview)
    : display_(display), preview_(preview) {}

TMediaStartupPort::~TMediaStartupPort() {
    Final();
}

TMediaHost TMediaStartupPort::Host(const TMediaWindows& windows) const {
    TMediaHost host;
    host.mainWindow = windows.window;
    host.panel = windows.panel;
    host.display = display_;
    host.preview = preview_;
    // Evaluated at each request, so media started before the project exists still get its key
    // later.
    host.projectKey = [] { return Project ? Project->RegistryKey() : std::string(); };
    return host;
}

void TMediaStartupPort::StartSound(const TMediaWindows& windows) {
    // Set here as well as in Init, so Final also shuts the media down when only the sound was
    // started.
    started_ = true;
    MediaStartSound(Host(windows));
}

void TMediaStartupPort::Init(const TMediaWindows& windows, int32_t width, int32_t height, int32_t fullWidth,
                             int32_t fullHeight) {
    started_ = true;
    MediaInit(Host(windows), width, height, fullWidth, fullHeight);
    MidiDevices = &midiManagerDevices;
    // The scene's sound switch reaches every manager that has one (the video manager has none).
    SoundEnabledHook = [](bool enabled) {
        if (WmpMan()) WmpMan()->SetEnabled(enabled);
        if (OggMan()) OggMan()->SetEnabled(enabled);
        if (CddaMan()) CddaMan()->SetEnabled(enabled);
        if (MidiMan()) MidiMan()->SetEnabled(enabled);
    };
}

void TMediaStartupPort::Final() {
    if (!started_) return;
    // Cleared first so that a repeated call, such as the destructor's after an explicit Final,
    // returns at once. The hooks go before MediaFinal, so nobody reaches the managers through them
    // during the shutdown.
    started_ = false;
    SoundEnabledHook = nullptr;
    MidiDevices = nullptr;
    MediaFinal();
}

void TMediaStartupPort::Present() {
    // The scene callback is asked only when there is a screen manager; with no callback set, null
    // is passed on.
    if (ScreenMan() != nullptr) ScreenMan()->Present(presentScene_ ? presentScene_() : nullptr);
}

void TMediaStartupPort::ReleaseFrames() {
    if (VideoMan()) VideoMan()->ReleaseFrames();
}

void TMediaStartupPort::Deactivate() {
    if (VideoMan()) VideoMan()->SuspendAll();
    if (WmpMan()) WmpMan()->SuspendAll();
    if (OggMan()) OggMan()->SuspendAll();
    if (CddaMan()) CddaMan()->SuspendAll();
    // The user's CD volume goes back whether or not CD audio is on.
    if (CddaMan()) CddaMan()->RestoreMixerVolume();
    if (MidiMan()) MidiMan()->SuspendAll();
}

void TMediaStartupPort::Activate() {
    if (VideoMan()) VideoMan()->ResumeAll();
    if (WmpMan()) WmpMan()->ResumeAll();
    if (OggMan()) OggMan()->ResumeAll();
    // Mirrors Deactivate, which suspends CD audio and then restores the volume: here the level is
    // saved before CD audio resumes.
    if (CddaMan()) CddaMan()->SaveMixerVolume();
    if (CddaMan()) CddaMan()->ResumeAll();
    if (MidiMan()) MidiMan()->ResumeAll();
}

void TMediaStartupPort::SuspendVideo() {
    kavo::SuspendVideo();
}

void TMediaStartupPort::ResumeVideo() {
    kavo::ResumeVideo();
}

bool TMediaStartupPort::HasScreenManager() const {
    return ScreenMan() != nullptr;
}

bool TMediaStartupPort::IsFullScreen() const {
    return ScreenMan() != nullptr && ScreenMan()->IsFullScreen != 0;
}

int32_t TMediaStartupPort::ModeCount() const {
    return ScreenMan() != nullptr ? ScreenMan()->GetModeCount() : 0;
}

int32_t TMediaStartupPort::SelectedModeIndex() const {
    // -1 marks the missing screen manager, as 0 would look like a real index.
    return ScreenMan() != nullptr ? ScreenMan()->SelectedModeIndex : -1;
}

int32_t TMediaStartupPort::ModeIndex() const {
    return ScreenMan() != nullptr ? ScreenMan()->ModeIndex() : -1;
}

void TMediaStartupPort::SetModeIndex(int32_t index) {
    // Without a screen manager the choice is dropped, not remembered for later.
    if (ScreenMan() != nullptr) ScreenMan()->SetModeIndex(index);
}

void TMediaStartupPort::FreeScreenSurfaces() {
    if (ScreenMan() != nullptr) ScreenMan()->FreeSurfaces();
}

}  // namespace kavo
