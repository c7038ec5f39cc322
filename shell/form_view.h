#pragma once
// The main window TFormView: window creation with the file sources and the variable store, the engine
// initialisation and shut-down, the tick with its fixed order of steps, the routing of keys, buttons,
// pointer and wheel, the close rules and the reaction to losing and regaining activation. Everything
// runs on the main thread: the tick drivers are deadlines of the form's event loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "shell/engine_ports.h"
#include "shell/tick_drivers.h"

namespace kavo {
namespace platform {
class IWindow;
struct TWindowEvent;
}

struct TFormOptions {
    bool preview = false;
    // The executable (disk path): its folder holds the stale log, and it may carry archives.
    std::string executablePath;
    // The command line's second argument.
    std::optional<std::string> secondArgument;
};

struct TFormParts {
    platform::IWindow* window = nullptr;
    TTickDrivers::TClockSource clock;
    IProjectPort* project = nullptr;
    IScenePort* scene = nullptr;  // nullptr: the scene's steps are left out
    IMediaPort* media = nullptr;  // nullptr: the media start-up and the present are left out
    // Starts the termination watchdog: called by the engine initialisation once the window is open and
    // the sound started, before the project is read, so that no start-up work after it keeps a signal
    // waiting; nullptr for none.
    std::function<void()> startWatchdog;
};

class TFormView {
public:
    // The platform reports itself as the NT family, where closing is always allowed.
    static constexpr int32_t kPlatformId = 2;
    static constexpr const char* kStaleLogName = "kavoplay.log";
    static constexpr uint32_t kSignalLookMs = 100;

    TFormView(const TFormOptions& options, const TFormParts& parts);
    ~TFormView();
    TFormView(const TFormView&) = delete;
    TFormView& operator=(const TFormView&) = delete;

    // Window creation; in a full run it ends with the engine initialisation (guarded: a failure shows
    // a warning box and closes the window). False when the window closed during it.
    bool FormCreate();
    void InitializeEngine();
    void ShutdownEngine();
    // One tick, in the fixed order of steps. An exception ends only the tick: it is reported once per
    // distinct message (message box, standard error, trace) and the next tick runs.
    void DoTick();
    // A failure shown once per distinct text: message box, standard error and trace.
    void ReportFailure(const std::string& cp932Text);

    // The event loop: waits for window events and the drivers' deadlines until the window closes.
    void Run();
    // One pass of the loop: the events waiting (at most maxWaitMs for the first), then the due ticks.
    void RunOnce(uint32_t maxWaitMs);
    // Handles one window event.
    void HandleEvent(const platform::TWindowEvent& event);

    // The close request that commands post: handled by the loop after the current tick.
    void PostClose() { closePosted_ = true; }
    // Whether the window is to close once the running tick ends: closed or a close posted, a
    // termination signal, or an event waiting that closes it by the rules of HandleEvent. Events are
    // only looked at, never taken.
    bool CloseWaiting() const;
    // FormCloseQuery, then FormClose.
    void Close();
    bool Closed() const { return closed_; }
    // The window's creation or the engine's start failed (and said why).
    bool StartFailed() const { return startFailed_; }

    void Activate();
    void Deactivate();

    void SetCursorX(int32_t x);
    void SetCursorY(int32_t y);

    // Switches between the window and the screen manager's selected full-screen mode, the scene's
    // surfaces released and made again around it.
    void SetFullScreen(bool full);
    // In full screen, switches to the selected mode when it is valid and not the one in force.
    void ApplyDisplayMode();

    bool Preview() const { return options_.preview; }
    bool Active() const { return active_; }
    int32_t PanelLeft() const { return panelLeft_; }
    int32_t PanelTop() const { return panelTop_; }
    int32_t PanelWidth() const { return panelWidth_; }
    int32_t PanelHeight() const { return panelHeight_; }
    int32_t Zoom() const { return zoom_; }
    int32_t SkipDraw() const { return skipDraw_; }
    TTickDrivers* Drivers() const { return drivers_.get(); }

    // Zoom percentage that fits a scene into a client area: the smaller of the two truncated ratios,
    // truncated to a multiple of 10, at least 10; 100 for a scene without a size.
    static int32_t PreviewZoom(int32_t clientWidth, int32_t clientHeight, int32_t sceneWidth, int32_t sceneHeight);

private:
    void TickSteps();
    bool CloseQuery() const { return options_.preview || kPlatformId == 2; }
    void FormClose();
    void FormMouseMove(int32_t x, int32_t y);
    void PlacePanel();
    // Tells the window and the scene where the panel now lies.
    void ShowPanelBounds();
    // The end of a display change: the panel centred in full screen or at the top of the window, the
    // surfaces made again.
    void FinishDisplayChange(bool full);
    // The screen-saver driver ticks at the refresh of the display the window is on.
    void PaceSaver();
    // A panel coordinate of the script as a client coordinate inside the window.
    int32_t ClientCursorX(int32_t x) const;
    int32_t ClientCursorY(int32_t y) const;

    TFormOptions options_;
    TFormParts parts_;
    std::unique_ptr<TTickDrivers> drivers_;
    bool saverDriver_ = false;  // the full run's screen-saver driver exists (created suspended)
    int32_t firstMouseX_ = -1;
    int32_t firstMouseY_ = -1;
    bool closed_ = false;
    bool closePosted_ = false;
    bool created_ = false;  // the window's creation made the variable store
    bool engineShutDown_ = false;
    bool startFailed_ = false;
    int32_t panelLeft_ = 0, panelTop_ = 0, panelWidth_ = 0, panelHeight_ = 0;
    int32_t zoom_ = 100;
    bool active_ = false;
    int32_t skipDraw_ = 0;
    std::set<std::string> reportedFailures_;
};

// The form of the run, for the close request of the commands; nullptr while there is none.
extern TFormView* FormView;

}  // namespace kavo
