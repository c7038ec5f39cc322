#include "shell/saver_entry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "engine/desktop_services.h"
#include "files/vr_file_manager.h"
#include "graphics/graphics_startup.h"
#include "graphics/surface_budget.h"
#include "media/media_binding.h"
#include "platform/display.h"
#include "platform/executable_path.h"
#include "platform/helper_processes.h"
#include "platform/http_client.h"
#include "platform/message_box_sdl.h"
#include "platform/private_files.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"
#include "platform/timing.h"
#include "platform/window.h"
#include "script/run_state.h"
#include "script/shell_state.h"
#include "shell/command_line.h"
#include "shell/engine_binding.h"
#include "shell/form_view.h"
#include "shell/panel_services.h"
#include "shell/scene_binding.h"
#include "shell/settings_dialog.h"

namespace kavo {
namespace {

// KAVO_SURFACE_BUDGET_MIB sets the pixel memory all surfaces may hold together (1 GiB unless set).
void ApplySurfaceBudgetSetting() {
    const char* setting = std::getenv("KAVO_SURFACE_BUDGET_MIB");
    if (setting == nullptr) return;
    if (const auto budget = SurfaceBudgetFromSetting(setting))
        SetSurfaceBudget(*budget);
    else
        std::fprintf(stderr,
                     "KAVO_SURFACE_BUDGET_MIB: \"%s\" is no number of MiB from 1 to 1048576;"
                     " the budget stays 1 GiB\n",
                     setting);
}

// The process-wide parts that outlive the window: made before the entry dispatches to a window,
// ended after it.
class TUnitLife {
public:
    // A media library that cannot be bound ends the program here, after its "Error" box.
    TUnitLife() {
        InitializeGraphics();
        ApplySurfaceBudgetSetting();
        InitDll();
        KavoLogWrite = KavoLogWriteEntry();
        // What a killed run extracted is left behind; this run removes it.
        platform::RemoveStaleTempFolders();
        CreateFileSystem();
    }
    ~TUnitLife() {
        // Downloads still running are cancelled and their thread joined before curl is cleaned up.
        ShutdownHttp();
        FreeFileSystem();
        platform::DeleteExitFiles();
        KavoLogWrite = nullptr;
        FreeDll();
    }
    TUnitLife(const TUnitLife&) = delete;
    TUnitLife& operator=(const TUnitLife&) = delete;
};

// The engine reaches the window only through these hooks while the form exists.
class TFormHooks {
public:
    explicit TFormHooks(TFormView& form) {
        FormView = &form;
        CloseMainWindow = [] {
            if (FormView) FormView->PostClose();
        };
        SetCursorX = [](int32_t x) {
            if (FormView) FormView->SetCursorX(x);
        };
        SetCursorY = [](int32_t y) {
            if (FormView) FormView->SetCursorY(y);
        };
        SetFullScreen = [](bool full) {
            if (FormView) FormView->SetFullScreen(full);
        };
        ApplyDisplayMode = [] {
            if (FormView) FormView->ApplyDisplayMode();
        };
        CloseRequestPending = [] { return FormView != nullptr && FormView->CloseWaiting(); };
        ReportScriptFailure = [](const std::string& cp932Text) {
            if (FormView) FormView->ReportFailure(cp932Text);
        };
    }
    ~TFormHooks() {
        CloseRequestPending = nullptr;
        ReportScriptFailure = nullptr;
        CloseMainWindow = nullptr;
        SetCursorX = nullptr;
        SetCursorY = nullptr;
        SetFullScreen = nullptr;
        ApplyDisplayMode = nullptr;
        FormView = nullptr;
    }
    TFormHooks(const TFormHooks&) = delete;
    TFormHooks& operator=(const TFormHooks&) = delete;
};

int RunWindow(const TSaverCommandLine& command, platform::TSdlMessageBox& messageBox) {
    const bool preview = command.mode == SaverMode::Preview;
    platform::TWindowOptions windowOptions;
    windowOptions.kind = preview ? platform::WindowKind::Preview : platform::WindowKind::FullRun;
    windowOptions.parentId = command.parentWindow;
    windowOptions.title = "KavoPlayer";
    std::string error;
    std::unique_ptr<platform::IWindow> window = platform::CreateSdlWindow(windowOptions, error);
    if (!window) {
        std::fprintf(stderr, "KavoPlayerSS: no window can be opened: %s\n", error.c_str());
        return 1;
    }
    messageBox.SetOwner(window->NativeWindow());
    // The desktop's dialogs open over the player's window, never behind it.
    DesktopServices().ownerWindow = platform::X11WindowId(window->NativeWindow());
    // The box never outlives the window it is owned by, however the run ends.
    struct TOwnerGuard {
        platform::TSdlMessageBox& box;
        ~TOwnerGuard() { box.SetOwner(nullptr); }
    } ownerGuard{messageBox};

    TFormOptions options;
    options.preview = preview;
    options.executablePath = platform::ExecutablePath();
    options.secondArgument = command.secondArgument;
    const std::unique_ptr<platform::IDisplay> display = platform::CreateSdlDisplay(window->NativeWindow());
    TProjectBinding project;
    TMediaStartupPort media(display.get(), preview);
    TPanelCursor cursor(*window);
    TSceneBinding scene(display.get(), MakePanelServices(*window, cursor));
    media.SetPresentSource([&scene] { return scene.PresentScene(); });
    TFormParts parts;
    parts.window = window.get();
    parts.clock = platform::TimeGetTime;
    parts.project = &project;
    parts.scene = &scene;
    parts.media = &media;
    parts.startWatchdog = platform::StartTerminationWatchdog;
    bool startFailed = false;
    {
        TFormView form(options, parts);
        TFormHooks hooks(form);
        if (preview) {
            if (form.FormCreate()) {
                form.InitializeEngine();
                form.Run();
            }
            form.ShutdownEngine();
        } else if (form.FormCreate()) {
            form.Run();
        }
        startFailed = form.StartFailed();
    }
    // A run whose engine could not start reported why and ends as a failure.
    return startFailed ? 1 : 0;
}

}  // namespace

int RunSaverCommandLine(const std::vector<std::string>& arguments) {
    const TSaverCommandLine command = ParseSaverCommandLine(arguments);
    switch (command.mode) {
        case SaverMode::Password:
            // Screen-saver passwords belong to the desktop's locker on this platform.
            return 0;
        case SaverMode::Settings:
        case SaverMode::Preview:
        case SaverMode::Run:
            break;
    }
    // From here on a termination signal ends the run in order, whatever the script is doing. A run still
    // going 2 s after it (stuck inside one command, or an exit page that long) is ended by the watchdog
    // with the status of an ordered end, its temporary folders, exit files and half-written files removed;
    // what the shut-down and the exit page had not done by then is not done.
    platform::CatchTerminationSignals(&TerminateFlag, 0);
    // A player that is killed or crashes takes the boxes and dialogs it shows with it.
    platform::EndForkedChildrenWithPlayer();
    // Boxes before the window exists (a media library that cannot be loaded) have no owner.
    platform::TSdlMessageBox messageBox;
    platform::InstallMessageBox(&messageBox);
    int status = 0;
    try {
        TUnitLife unit;
        if (command.mode == SaverMode::Settings) {
            platform::StartTerminationWatchdog();
            status = RunSettingsDialog(command.secondArgument, platform::ExecutablePath());
        } else {
            status = RunWindow(command, messageBox);
        }
    } catch (const std::exception& e) {
        // The preview's engine start has no guard of its own, and nothing else may end the program
        // without a word: the failure is shown and the program ends.
        platform::CurrentMessageBox().Show(e.what(), "Error", platform::MessageButtons::Ok,
                                           platform::MessageIcon::Error);
        status = 1;
    }
    platform::InstallMessageBox(nullptr);
    platform::ReleaseTerminationSignals();
    return status;
}

}  // namespace kavo
