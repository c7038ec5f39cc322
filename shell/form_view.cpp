#include "shell/form_view.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "files/trace_hook.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/posted_calls.h"
#include "platform/termination_signals.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "script/run_state.h"
#include "script/shell_state.h"
#include "shell/file_sources.h"

namespace kavo {

TFormView* FormView = nullptr;

namespace {

void ShowWarning(const std::string& cp932Text) {
    static const std::string caption = platform::Utf8ToCp932("警告");
    platform::CurrentMessageBox().Show(cp932Text, caption, platform::MessageButtons::Ok,
                                       platform::MessageIcon::Warning);
}

}  // namespace

TFormView::TFormView(const TFormOptions& options, const TFormParts& parts) : options_(options), parts_(parts) {}

TFormView::~TFormView() {
    // A run that ends by an exception still shuts the engine down in its order.
    if (created_) ShutdownEngine();
    if (FormView == this) FormView = nullptr;
}

int32_t TFormView::PreviewZoom(int32_t clientWidth, int32_t clientHeight, int32_t sceneWidth,
                               int32_t sceneHeight) {
    // An axis without a size sets no limit; a scene without any keeps one to one.
    int64_t zoom = INT64_MAX;
    if (sceneWidth > 0) zoom = std::min<int64_t>(zoom, int64_t{clientWidth} * 100 / sceneWidth);
    if (sceneHeight > 0) zoom = std::min<int64_t>(zoom, int64_t{clientHeight} * 100 / sceneHeight);
    if (zoom == INT64_MAX) return 100;
    zoom = std::min<int64_t>(zoom, INT32_MAX) / 10 * 10;
    return zoom <= 0 ? 10 : static_cast<int32_t>(zoom);
}

bool TFormView::FormCreate() {
    std::error_code ignored;
    std::filesystem::remove(FolderOf(options_.executablePath) + kStaleLogName, ignored);
    TraceHook("FormCreate", 0);
    const platform::TLocalDateTime now = platform::LocalDateTimeNow();
    const int32_t secondOfDay = (now.hour * 60 + now.minute) * 60 + now.second;
    parts_.project->SeedRandom(static_cast<uint32_t>(secondOfDay * 1000 + now.millisecond));
    firstMouseX_ = -1;
    firstMouseY_ = -1;
    panelLeft_ = 0;
    panelTop_ = 0;
    if (!options_.preview) parts_.window->SetCursorVisible(false);
    closed_ = false;
    saverDriver_ = !options_.preview;

    try {
        if (!parts_.project->AddFileSources(options_.secondArgument, options_.executablePath) &&
            !options_.preview) {
            // The project then comes from the program's own folder; the user is told that the folder
            // asked for is not there, not left to think it was searched.
            static const std::string missing = platform::Utf8ToCp932("フォルダがありません");
            ShowWarning(platform::Utf8ToCp932(*options_.secondArgument) + "\r\n" + missing);
        }
    } catch (const std::exception& e) {
        startFailed_ = true;
        ShowWarning(e.what());
        Close();
        return false;
    }

    TraceHook("TBasePanel.Create", 0);
    panelWidth_ = parts_.window->ClientWidth();
    panelHeight_ = parts_.window->ClientHeight();
    parts_.project->CreateVariables();
    parts_.project->CreateFunctions();
    created_ = true;

    // The preview's entry starts the engine itself.
    if (options_.preview) return true;
    try {
        InitializeEngine();
    } catch (const std::exception& e) {
        startFailed_ = true;
        ShowWarning(e.what());
        Close();
        return false;
    }
    return !closed_;
}

void TFormView::InitializeEngine() {
    // The library switches display modes in the SDL window it is given.
    TMediaWindows windows;
    windows.window = parts_.window->NativeWindow();
    windows.panel = windows.window;
    // The sound device is the media library's on this platform: it opens here, where the sound starts.
    TraceHook("DXSound.Initialize", 0);
    if (parts_.media) parts_.media->StartSound(windows);
    // A second thread makes the C library lock every character it reads, and the window's and the
    // sound's start-up read their configurations a character at a time: the watchdog thread waits for
    // them, and no longer, since what follows (the project above all) may take any time.
    if (parts_.startWatchdog) parts_.startWatchdog();
    TraceHook("KavoInitialize", 0);
    if (parts_.scene) parts_.scene->CreateGlobals();
    TraceHook("TProject.Create", 0);
    parts_.project->Create();
    const std::string title = parts_.project->Title();
    if (!title.empty()) parts_.window->SetTitle(platform::Cp932ToUtf8(title));
    TraceHook("MediaInit", 0);
    if (parts_.media)
        parts_.media->Init(windows, parts_.project->Width(), parts_.project->Height(),
                           parts_.project->FullScreenWidth(), parts_.project->FullScreenHeight());
    TraceHook("KavoInitColor", 0);
    if (parts_.scene) {
        parts_.scene->InitColor();
        parts_.scene->SetSize(parts_.project->Width(), parts_.project->Height());
    }
    PlacePanel();
    // The loop driver, with the full run's screen-saver driver or the preview's timer beside it.
    drivers_ = std::make_unique<TTickDrivers>(parts_.clock, saverDriver_, options_.preview);
    PaceSaver();
}

void TFormView::PaceSaver() {
    const platform::TRefreshPace pace = parts_.window->RefreshPace();
    if (drivers_) drivers_->SetSaverPace(pace.rate, pace.presentWaits);
}

void TFormView::PlacePanel() {
    const int32_t clientWidth = parts_.window->ClientWidth();
    const int32_t clientHeight = parts_.window->ClientHeight();
    const int32_t sceneWidth = parts_.scene ? parts_.scene->Width() : parts_.project->Width();
    const int32_t sceneHeight = parts_.scene ? parts_.scene->Height() : parts_.project->Height();
    int64_t width = sceneWidth;
    int64_t height = sceneHeight;
    if (options_.preview) {
        zoom_ = PreviewZoom(clientWidth, clientHeight, sceneWidth, sceneHeight);
        if (parts_.scene) parts_.scene->SetZoom(zoom_);
        width = width * zoom_ / 100;
        height = height * zoom_ / 100;
    }
    panelWidth_ = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
    panelHeight_ = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    // Truncating toward zero: a panel wider than the window starts left of it.
    panelLeft_ = static_cast<int32_t>((int64_t{clientWidth} - panelWidth_) / 2);
    panelTop_ = static_cast<int32_t>((int64_t{clientHeight} - panelHeight_) / 2);
    ShowPanelBounds();
}

void TFormView::ShowPanelBounds() {
    parts_.window->SetPanelArea(panelLeft_, panelTop_, panelWidth_, panelHeight_);
    if (parts_.scene) parts_.scene->SetPanelBounds(panelLeft_, panelTop_, panelWidth_, panelHeight_);
}

void TFormView::ShutdownEngine() {
    if (engineShutDown_) return;
    engineShutDown_ = true;
    drivers_.reset();
    TraceHook("Project.Free", 0);
    parts_.project->Free();
    TraceHook("SysFuncMan.Free", 0);
    parts_.project->FreeFunctions();
    TraceHook("ParamMan.Free", 0);
    parts_.project->FreeVariables();
    TraceHook("KavoFinalize", 0);
    if (parts_.scene) parts_.scene->Finalize();
    TraceHook("MediaFinal", 0);
    if (parts_.media) parts_.media->Final();
}

void TFormView::DoTick() {
    // A failing component (a picture that cannot be decoded mid-play, an allocation that fails) costs
    // the rest of its tick, not the run.
    try {
        TickSteps();
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    }
}

void TFormView::ReportFailure(const std::string& cp932Text) {
    if (!reportedFailures_.insert(cp932Text).second) return;
    platform::TMessageBox& box = platform::CurrentMessageBox();
    // Where no one sees a box its console form already writes standard error.
    if (box.Interactive())
        std::fprintf(stderr, "KavoPlayerSS: %s\n", platform::Cp932ToUtf8(cp932Text).c_str());
    if (KavoLogWrite != nullptr) {
        char clock[16];
        std::snprintf(clock, sizeof clock, "%.8x", GlobalClock.load(std::memory_order_relaxed));
        KavoLogWrite((std::string(clock) + " : <Error>" + cp932Text).c_str());
    }
    // The application's title, as the class library captions the exceptions it shows.
    std::string caption = parts_.project->Title();
    if (caption.empty()) caption = "KavoPlayer";
    box.Show(cp932Text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

void TFormView::TickSteps() {
    if (!parts_.project->Exists()) return;
    // Delayed releases of extracted files are never made on this player: every extracted file stays
    // until shut-down, so only the deletion list is worked off.
    parts_.project->DeleteTempFiles();
    if (parts_.scene) parts_.scene->ProcessInput();
    parts_.project->Run();
    if (TerminateFlag) return;
    // The media library decodes Ogg on its own thread in this build, so the tick never feeds it.
    if (parts_.scene) parts_.scene->Update();
    ++UpdateCount;
    if (parts_.project->ProcessPending()) skipDraw_ = 1;
    if (skipDraw_ >= 1) {
        --skipDraw_;
        return;
    }
    if (parts_.scene) parts_.scene->Draw();
    if (parts_.media) parts_.media->Present();
    if (parts_.scene) {
        parts_.scene->ClearDirtyLists(0);
        parts_.scene->ClearDirtyLists(1);
    }
    if (parts_.media) parts_.media->ReleaseFrames();
}

void TFormView::Run() {
    while (!closed_) RunOnce(UINT32_MAX);
}

void TFormView::RunOnce(uint32_t maxWaitMs) {
    uint32_t wait = drivers_ ? std::min(drivers_->TimeUntilDue(), maxWaitMs) : maxWaitMs;
    if (parts_.clock) wait = std::min(wait, platform::PostedCalls().TimeUntilDue(parts_.clock()));
    // A termination signal and a call posted from another thread wake no wait: look for them at least
    // every tenth of a second.
    wait = std::min(wait, kSignalLookMs);
    platform::TWindowEvent event;
    while (!closed_ && !platform::TerminationSignalled() && parts_.window->WaitEvent(wait, event)) {
        HandleEvent(event);
        wait = 0;
    }
    // Device notices and timers run between ticks, never inside one.
    if (!closed_ && parts_.clock) platform::PostedCalls().RunDue(parts_.clock());
    if (!closed_ && !platform::TerminationSignalled() && drivers_) drivers_->RunDue([this] { DoTick(); });
    if ((closePosted_ || platform::TerminationSignalled()) && !closed_) {
        closePosted_ = false;
        Close();
    }
}

bool TFormView::CloseWaiting() const {
    if (closed_ || closePosted_ || platform::TerminationSignalled()) return true;
    std::vector<platform::TWindowEvent> events;
    parts_.window->PeekEvents(events);
    int32_t firstX = firstMouseX_, firstY = firstMouseY_;
    for (const platform::TWindowEvent& event : events) {
        switch (event.kind) {
            case platform::WindowEventKind::CloseRequest:
                return true;
            case platform::WindowEventKind::KeyDown:
                // Keys typed into a text box do not close the saver.
                if (!options_.preview && !(active_ && parts_.scene && parts_.scene->HasTextFocus())) return true;
                break;
            case platform::WindowEventKind::ButtonDown:
                if (!options_.preview) return true;
                break;
            case platform::WindowEventKind::MouseMove:
                if (firstX == -1 && firstY == -1) {
                    firstX = event.x;
                    firstY = event.y;
                } else if ((event.x != firstX || event.y != firstY) && !options_.preview) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

void TFormView::HandleEvent(const platform::TWindowEvent& event) {
    using platform::WindowEventKind;
    switch (event.kind) {
        case WindowEventKind::KeyDown:
            // A focused text box takes the key, as the focused child window does: the scene's key state
            // and the form's close never see it.
            if (active_ && parts_.scene && parts_.scene->Exists() &&
                parts_.scene->TextKeyDown(event.key, event.shift, event.ctrl))
                break;
            // The panel's key state first, then the form's close.
            if (active_ && event.key != 0 && parts_.scene && parts_.scene->Exists()) {
                parts_.scene->SetKeyState(event.key, true);
                parts_.scene->SetKeyClicked(event.key, true);
            }
            if (!options_.preview) Close();
            break;
        case WindowEventKind::KeyUp:
            if (event.key != 0 && parts_.scene && parts_.scene->Exists()) parts_.scene->SetKeyState(event.key, false);
            break;
        case WindowEventKind::ButtonDown:
            if (!options_.preview) Close();
            break;
        case WindowEventKind::ButtonUp:
            if (parts_.scene && parts_.scene->Exists()) parts_.scene->ReleaseButtons();
            break;
        case WindowEventKind::MouseMove:
            FormMouseMove(event.x, event.y);
            break;
        case WindowEventKind::Wheel:
            if (parts_.scene && parts_.scene->Exists()) parts_.scene->SetWheel(event.wheel < 0);
            break;
        case WindowEventKind::FocusGained:
            Activate();
            break;
        case WindowEventKind::FocusLost:
            Deactivate();
            break;
        case WindowEventKind::CloseRequest:
            Close();
            break;
        case WindowEventKind::Exposed:
            if (parts_.scene) parts_.scene->Repaint();
            break;
        case WindowEventKind::TextInput:
            if (active_ && parts_.scene && parts_.scene->Exists()) parts_.scene->TextInput(event.text);
            break;
        case WindowEventKind::TextEditing:
            if (active_ && parts_.scene && parts_.scene->Exists()) parts_.scene->TextComposition(event.text);
            break;
    }
}

void TFormView::FormMouseMove(int32_t x, int32_t y) {
    if (firstMouseX_ == -1 && firstMouseY_ == -1) {
        firstMouseX_ = x;
        firstMouseY_ = y;
        return;
    }
    if ((x != firstMouseX_ || y != firstMouseY_) && !options_.preview) Close();
}

void TFormView::Close() {
    if (closed_) return;
    if (!CloseQuery()) {
        // A refused close lets the saver go on and records the next pointer position afresh.
        firstMouseX_ = -1;
        firstMouseY_ = -1;
        return;
    }
    FormClose();
}

void TFormView::FormClose() {
    if (drivers_) drivers_->StopSaver();
    saverDriver_ = false;
    closed_ = true;
    parts_.window->SetCursorVisible(true);
    parts_.window->Hide();
    TerminateFlag = true;
    if (!options_.preview) ShutdownEngine();
    TraceHook("FormClose", 0);
}

void TFormView::Deactivate() {
    if (drivers_) drivers_->SuspendLoop();
    if (!parts_.scene || !parts_.scene->Exists()) return;
    active_ = false;
    if (parts_.media) parts_.media->Deactivate();
    parts_.scene->ResetKeys();
}

void TFormView::Activate() {
    if (drivers_) drivers_->ResumeLoop();
    if (!parts_.scene || !parts_.scene->Exists()) return;
    active_ = true;
    if (drivers_) drivers_->SetLastWakeTime(parts_.clock());
    if (parts_.media) parts_.media->Activate();
}

void TFormView::SetFullScreen(bool full) {
    TraceHook("SetFullScreen", 0);
    // Without a screen manager there is no display mode to switch.
    IMediaPort* media = parts_.media;
    if (media == nullptr || !media->HasScreenManager() || full == media->IsFullScreen()) return;
    const int32_t sceneWidth = parts_.scene ? parts_.scene->Width() : parts_.project->Width();
    const int32_t sceneHeight = parts_.scene ? parts_.scene->Height() : parts_.project->Height();
    if (full) {
        TraceHook("SetFullScreen.Full", 0);
        const int32_t selected = media->SelectedModeIndex();
        if (selected < 0) return;
        TraceHook("SetFullScreen.Full.Bases.FreeDX", 0);
        if (parts_.scene) parts_.scene->ReleaseSurfaces();
        TraceHook("SetFullScreen.Full.MediaSuspend", 0);
        media->SuspendVideo();
        TraceHook("SetFullScreen.Full.ScreenMan.FreeDX", 0);
        media->FreeScreenSurfaces();
        TraceHook("SetFullScreen.Full.StoreWindow", 0);
        parts_.window->SetPlacement(false, 0, 0, sceneWidth, sceneHeight);
        TraceHook("SetFullScreen.Full.SetScreenManIndex", 0);
        media->SetModeIndex(selected);
        if (!media->IsFullScreen()) {
            TraceHook("SetFullScreen.Full.SetScreenManIndexFail", 0);
            parts_.window->SetPlacement(true, platform::IWindow::kKeepPosition, platform::IWindow::kKeepPosition,
                                        sceneWidth, sceneHeight);
        }
    } else {
        TraceHook("SetFullScreen.Normal", 0);
        if (parts_.scene) parts_.scene->ReleaseSurfaces();
        media->FreeScreenSurfaces();
        media->SuspendVideo();
        parts_.window->SetPlacement(true, platform::IWindow::kKeepPosition, platform::IWindow::kKeepPosition,
                                    sceneWidth, sceneHeight);
        media->SetModeIndex(-1);
    }
    FinishDisplayChange(media->IsFullScreen());
}

void TFormView::ApplyDisplayMode() {
    IMediaPort* media = parts_.media;
    if (media == nullptr || !media->HasScreenManager() || !media->IsFullScreen()) return;
    const int32_t selected = media->SelectedModeIndex();
    if (selected < 0 || selected >= media->ModeCount() || selected == media->ModeIndex()) return;
    if (parts_.scene) parts_.scene->ReleaseSurfaces();
    media->SuspendVideo();
    media->FreeScreenSurfaces();
    media->SetModeIndex(selected);
    FinishDisplayChange(media->IsFullScreen());
}

void TFormView::FinishDisplayChange(bool full) {
    TraceHook("SetFullScreen.SetBounds", 0);
    const int32_t sceneWidth = parts_.scene ? parts_.scene->Width() : parts_.project->Width();
    const int32_t sceneHeight = parts_.scene ? parts_.scene->Height() : parts_.project->Height();
    panelWidth_ = std::max(sceneWidth, 0);
    panelHeight_ = std::max(sceneHeight, 0);
    panelLeft_ = static_cast<int32_t>((int64_t{parts_.window->ClientWidth()} - panelWidth_) / 2);
    // The window has no toolbar above the panel on this platform.
    panelTop_ = full ? static_cast<int32_t>((int64_t{parts_.window->ClientHeight()} - panelHeight_) / 2) : 0;
    ShowPanelBounds();
    TraceHook("SetFullScreen.Bases.Reload", 0);
    if (parts_.scene) parts_.scene->RecreateSurfaces();
    TraceHook("SetFullScreen.MediaResume", 0);
    parts_.media->ResumeVideo();
    // Another display mode may refresh at another rate.
    PaceSaver();
}

// The script's coordinate is added to the panel's in 64 bits and the point kept inside the window.
int32_t TFormView::ClientCursorX(int32_t x) const {
    const int64_t client = int64_t{panelLeft_} + x;
    return static_cast<int32_t>(std::clamp<int64_t>(client, 0, std::max(parts_.window->ClientWidth() - 1, 0)));
}

int32_t TFormView::ClientCursorY(int32_t y) const {
    const int64_t client = int64_t{panelTop_} + y;
    return static_cast<int32_t>(std::clamp<int64_t>(client, 0, std::max(parts_.window->ClientHeight() - 1, 0)));
}

void TFormView::SetCursorX(int32_t x) {
    const platform::TWindowPoint cursor = parts_.window->GetCursorPos();
    const platform::TWindowPoint point = parts_.window->ClientToScreen({ClientCursorX(x), ClientCursorY(0)});
    parts_.window->SetCursorPos({point.x, cursor.y});
}

void TFormView::SetCursorY(int32_t y) {
    const platform::TWindowPoint cursor = parts_.window->GetCursorPos();
    const platform::TWindowPoint point = parts_.window->ClientToScreen({ClientCursorX(0), ClientCursorY(y)});
    parts_.window->SetCursorPos({cursor.x, point.y});
}

}  // namespace kavo
