#pragma once
// The movie host: a panel that carries the movie player control (platform/movie_control.h), forwards
// the player's properties by dispatch id, places the video inside itself, turns the player's events into
// its own (open, play state, end and disconnect later, from its 50 ms poll) and captures pictures: a
// frame grabber hands each picture to TSampleGrabberCB on the decoding thread, and the main thread gets
// it as a bitmap, saved as a BMP or JPEG file when asked (an existing file is never overwritten).
// Window timers and posted messages are calls on platform/posted_calls.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "graphics/dib_surface.h"
#include "graphics/geometry.h"
#include "platform/movie_control.h"

namespace kavo {

enum TAuto_Filename { fnSequential, fnDateTime };
enum TDisplayMode { mpTime, mpFrames };
enum TDisplaySize { mpDefaultSize, mpHalfSize, mpDoubleSize, mpFitToSize, mpCustomSize };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };

// A scroll bar of the control, shown while the video of mpCustomSize is larger than the control that
// way; its position runs from 0 to max.
struct TMovieScrollBar {
    bool visible = false;
    int32_t position = 0;
    int32_t max = 0;
    int32_t smallChange = 1;
    int32_t largeChange = 1;
    TRect bounds{};  // in the control
};

// The forwarded properties by name, with their dispatch id and type.
enum class TDispType { Bool, Int, Text, Color };
struct TForwardedProperty {
    const char* name;
    int32_t id;
    TDispType type;
};
// nullptr for a name the player does not forward.
const TForwardedProperty* FindForwardedProperty(std::string_view name);

class TActiveMovie;

// The grabber's callback: keeps one captured picture until the main thread has taken it.
class TSampleGrabberCB {
public:
    explicit TSampleGrabberCB(TActiveMovie& window) : window_(window) {}

    // On the decoding thread: one picture of the connected format (bottom-up RGB24 rows).
    void BufferCB(double sampleTime, const uint8_t* buffer, size_t size);
    // The same for the player's picture, whose rows are made only when it is taken.
    void FrameCB(const platform::TGrabbedFrame& frame);

    // The connected format: 1 video info header, 2 video info header 2, 0 none.
    void SetMediaType(int32_t formatKind, int32_t width, int32_t height, int32_t bitCount);
    void SetBurstMode(bool value);
    bool SetBurstCount(int32_t value);
    bool SetBurstInterval(int32_t value);
    int32_t BurstCount() const;
    int32_t BurstInterval() const;
    // Arms a capture; pauseAfter pauses the player once the picture is handed over.
    void Arm(bool pauseAfter);
    void Disarm();
    bool Armed() const;
    // On the main thread: the picture waiting, taken over; busy is cleared by Release.
    std::unique_ptr<TDIBSurface> TakeBitmap(double& sampleTime);
    // The picture handed over is done with; its memory serves the next capture.
    void Release(std::unique_ptr<TDIBSurface> done);

private:
    // A picture being taken: the connected size, what the grabber stood at before, the spare bitmap.
    struct TTake {
        int32_t width = 0, height = 0;
        bool pauseAfter = false;
        struct {
            int32_t countdown = 0, remaining = 0;
            bool armed = false, pauseAfter = false;
        } before;
        uint64_t arming = 0;
        std::unique_ptr<TDIBSurface> spare;
    };
    // Whether this picture is taken (arming, the burst's countdown); busy from then on.
    bool Take(TTake& take);
    // A picture taken that could not be converted: as if it had never come, unless the main thread armed
    // or disarmed the grabber meanwhile, which then stands.
    void Untake(TTake& take);
    // The picture (none: nothing captured, no longer busy) goes to the main thread.
    void Hand(std::unique_ptr<TDIBSurface> bitmap, double sampleTime, bool pauseAfter);

    TActiveMovie& window_;
    mutable std::mutex mutex_;
    double sampleTime_ = 0;
    std::unique_ptr<TDIBSurface> bitmap_;
    std::unique_ptr<TDIBSurface> spare_;
    bool busy_ = false;
    bool burstMode_ = false;
    int32_t countdown_ = 0;
    int32_t remaining_ = 0;
    int32_t burstCount_ = 1;
    int32_t burstInterval_ = 1;
    int32_t formatKind_ = 0;
    int32_t width_ = 0, height_ = 0, bitCount_ = 0;
    bool pauseAfter_ = false;
    bool armed_ = false;
    uint64_t arming_ = 0;  // counts Arm and Disarm
};

class TActiveMovie : private platform::IMovieControlEvents {
public:
    // decodingThread false: only Control().Decode() moves the pictures (tests). output must outlive
    // the control.
    explicit TActiveMovie(platform::TSoundOutput& output, bool decodingThread = true);
    ~TActiveMovie() override;
    TActiveMovie(const TActiveMovie&) = delete;
    TActiveMovie& operator=(const TActiveMovie&) = delete;

    // Nothing while FileName is empty; a file playing stops first.
    void Open();
    void Play();
    // True when the player was playing and is paused now.
    bool Pause();
    void Stop();
    // 0 a bitmap only, 1 a BMP file, 2 a JPEG file. Nothing unless the grabber is ready.
    void StartCapture(int32_t destination);
    // Nothing beyond the duration.
    void SeekTo(double seconds);

    // Forwarded properties: read converted to their type, written as VT_BOOL (true −1), VT_I4 or
    // VT_BSTR; writing a Boolean lays the video out again. Unknown names read empty and write nothing.
    platform::TDispValue GetProperty(std::string_view name);
    void SetProperty(std::string_view name, const platform::TDispValue& value);
    // The player's own dispatch ids.
    platform::TDispValue GetDispatch(int32_t id) { return player_.Get(id); }
    void SetDispatch(int32_t id, const platform::TDispValue& value) { player_.Set(id, value); }
    platform::TMovieControl& Control() { return player_; }
    TSampleGrabberCB* Grabber() const { return grabber_.get(); }
    bool GrabberReady() const { return grabberReady_; }

    // The control's place on its parent and its size.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    TRect Bounds() const { return bounds_; }
    // Where the video stands inside the control (the host panel).
    TRect VideoRect() const { return host_; }
    // Runs the layout: the host panel's place by the display size, the zoom and the scroll bars.
    void UpdateLayout();
    const TMovieScrollBar& HorzScrollBar() const { return horzBar_; }
    const TMovieScrollBar& VertScrollBar() const { return vertBar_; }
    // The small panel in the corner where both scroll bars meet.
    bool CornerVisible() const { return cornerVisible_; }
    TRect CornerBounds() const { return corner_; }
    // A scroll bar moved (its OnScroll): the position, kept within the bar's range, places the video.
    void Scroll(bool horizontal, int32_t position);

    // The hook on the player's renderer window, for a key released there: queued for the poll and
    // swallowed (true) while OnFullScreenKeyPress is set and no key waits; otherwise it goes on (false).
    bool RendererKeyUp(int32_t key, int32_t shift);
    // The same through the hidden auxiliary form, which takes keys only while the player shows full
    // screen (its display size 3).
    bool AuxiliaryKeyUp(int32_t key, int32_t shift);
    // The auxiliary form is about to move or change its size: a player open and not playing seeks to
    // where it stands, so that its picture is drawn again.
    void AuxiliaryWindowPosChanging();

    // Properties of the control itself.
    TAuto_Filename AutoFileName = fnSequential;
    std::string AutoFilePrefix = "am";
    bool AutoStart = true;
    int32_t CaptureSize = 100;
    int32_t JPEGQuality = 100;
    TJPEGPerformance JPEGPerformance = jpBestQuality;
    bool JPEGProgressiveDisplay = false;
    bool Loop = false;
    std::string StoragePath;
    uint32_t Color = 0;
    bool ParentColor = true;

    bool DisplayLogo() const { return displayLogo_; }
    void SetDisplayLogo(bool value);
    TDisplayMode DisplayMode();
    void SetDisplayMode(TDisplayMode value);
    TDisplaySize DisplaySize() const { return displaySize_; }
    // Refused (with the message) while ShowControls is on and the value is mpCustomSize.
    void SetDisplaySize(TDisplaySize value);
    bool ShowControls() const { return showControls_; }
    // Refused (with the message) while DisplaySize is mpCustomSize and the value is true.
    void SetShowControls(bool value);
    bool FullScreenMode() const { return fullScreen_; }
    void SetFullScreenMode(bool value);
    int32_t ZoomSize() const { return zoomSize_; }
    void SetZoomSize(int32_t value);
    bool ShowScrollBars() const { return showScrollBars_; }
    void SetShowScrollBars(bool value);
    int32_t ScrollBarsThickness() const { return scrollBarsThickness_; }
    // Negative values are refused.
    void SetScrollBarsThickness(int32_t value);
    double SelectionStart() const { return selectionStart_; }
    double SelectionEnd() const { return selectionEnd_; }
    // −1 clears; otherwise at least 0 and start ≤ end, else refused.
    void SetSelectionStart(double value);
    void SetSelectionEnd(double value);
    double Rate() const { return rate_; }
    void SetRate(double value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    std::string FileName() const { return fileName_; }
    void SetFileName(std::string value) { fileName_ = std::move(value); }
    bool FGrabber_Enabled = false;
    int32_t FGrabber_BurstCount() const { return burstCount_; }
    void SetFGrabber_BurstCount(int32_t value);
    int32_t FGrabber_BurstInterval() const { return burstInterval_; }
    void SetFGrabber_BurstInterval(int32_t value);
    bool FGrabber_BurstMode() const { return burstMode_; }
    void SetFGrabber_BurstMode(bool value);
    // The last play state the player reported (6 before any).
    int32_t LastPlayState() const { return lastPlayState_; }
    // Frames of the open movie; 0 when the player gives none.
    double FrameCount() const { return frameCount_; }

    // Events.
    std::function<void(int32_t, int32_t)> OnOpenStateChange, OnPlayStateChange;
    std::function<void(int32_t)> OnEndOfStream, OnDisconnect, OnReadyStateChange;
    std::function<void()> OnOpenComplete;
    std::function<void(double, double, double, double)> OnPositionChange;
    std::function<void(const TDIBSurface&, int32_t, const std::string&, bool)> OnFGrabberCaptureCompleted;
    // The player's error: its code and description.
    std::function<void(int32_t, const std::string&)> OnError;
    // The player's window exists (soon after construction, from the posted calls).
    std::function<void()> OnCreate;
    // A key released in full screen (Escape excepted, which leaves full screen): key, shift state.
    std::function<void(int32_t, int32_t)> OnFullScreenKeyPress;
    // The player's input events: button, shift state, x and y; key and shift state; the character.
    std::function<void()> OnClick, OnDblClick;
    std::function<void(platform::TMovieButton, int32_t, int32_t, int32_t)> OnMouseDown, OnMouseUp;
    std::function<void(int32_t, int32_t, int32_t)> OnMouseMove;
    std::function<void(int32_t, int32_t)> OnKeyDown, OnKeyUp;
    std::function<void(int32_t)> OnKeyPress;
    // The player took the input focus, or lost it.
    std::function<void()> OnEnter, OnExit;
    // Drags of the class library: one starts on the player, and ends (target: the control it was dropped
    // on, nullptr when none took it); one from source enters, moves over or leaves the player (state
    // Enter, Move or Leave; accept comes in true and is the player's answer), or is dropped on it.
    std::function<void()> OnStartDrag;
    std::function<void(const void* target, int32_t x, int32_t y)> OnEndDrag;
    std::function<void(const void* source, int32_t x, int32_t y, platform::TMovieDrag state, bool& accept)>
        OnDragOver;
    std::function<void(const void* source, int32_t x, int32_t y)> OnDragDrop;
    // The player's display mode changed; F1 was pressed in the player.
    std::function<void()> OnDisplayModeChange, OnF1HelpInvoked;
    // The refusals of forbidden settings; the class library's message box when not set.
    std::function<void(const std::string&)> OnMessage;

    // The next capture file's full name (a running number, or the time).
    std::string MakeCaptureFileName(const std::string& extension);
    // The running numbers, one per extension for every control of the run, count again from the
    // captures present (as in a new run).
    static void ResetCaptureCounters();
    // Main thread: the picture the grabber holds, announced by its callback.
    void HandOverCapture(bool pauseAfter);

    // The frame copy of the grabber (row by row, inside both buffers): the bottom-up RGB24 picture of
    // width × height in buffer into a 24-bit bitmap (reuse when it has that size, else a new one);
    // nullptr when the sizes give no picture.
    static std::unique_ptr<TDIBSurface> CopyFrame(const uint8_t* buffer, size_t size, int32_t width,
                                                  int32_t height,
                                                  std::unique_ptr<TDIBSurface> reuse = nullptr);

private:
    void OpenStateChange(int32_t oldState, int32_t newState) override;
    void PlayStateChange(int32_t oldState, int32_t newState) override;
    void EndOfStream(int32_t result) override;
    void ReadyStateChange(int32_t state) override;
    void Error() override;
    void Disconnect(int32_t result) override;
    void MouseEvent(platform::TMovieMouse kind, platform::TMovieButton button, int32_t shift, int32_t x,
                    int32_t y) override;
    void KeyEvent(platform::TMovieKey kind, int32_t key, int32_t shift) override;
    void FocusEvent(bool entered) override;
    void DisplayModeChange() override;
    void F1HelpInvoked() override;
    bool DragEvent(platform::TMovieDrag kind, const void* other, int32_t x, int32_t y) override;
    void WindowCreated();
    // Lays out the video of mpCustomSize, w × h, with its scroll bars in a client of W × H.
    void LayOutCustomSize(int32_t W, int32_t H, int32_t w, int32_t h);
    void HideScrollBars();

    bool InsertGrabber();
    void Poll();
    void ApplyDisplaySize();
    void Message(const std::string& text);
    int32_t OpenState() { return std::get<int32_t>(player_.Get(platform::disp::kOpenState)); }
    double Position();

    platform::TMovieControl player_;
    std::unique_ptr<TSampleGrabberCB> grabber_;
    uint64_t pollTimer_ = 0;
    TRect bounds_{0, 0, 240, 200};
    TRect host_{0, 0, 240, 200};
    bool grabberReady_ = false;
    bool displayLogo_ = true;
    TDisplaySize displaySize_ = mpDefaultSize;
    bool showControls_ = false;
    bool fullScreen_ = false;
    int32_t zoomSize_ = 100;
    bool showScrollBars_ = true;
    int32_t scrollBarsThickness_ = 16;
    TMovieScrollBar horzBar_, vertBar_;
    bool cornerVisible_ = false;
    TRect corner_{};
    // The display size waits for the movie's play when set before the movie opened.
    bool pendingDisplaySize_ = false;
    // A key released in full screen, waiting for the poll.
    bool keyPending_ = false;
    int32_t pendingKey_ = 0, pendingKeyShift_ = 0;
    double selectionStart_ = -1, selectionEnd_ = -1;
    double rate_ = 1.0;
    bool visible_ = true;
    std::string fileName_;
    int32_t burstCount_ = 0, burstInterval_ = 0;
    bool burstMode_ = false;
    bool hideVideo_ = false;
    double lastPosition_ = -1;
    double durationSeconds_ = 0;
    double frameCount_ = 0;
    int32_t lastPlayState_ = 6;
    bool justOpened_ = false;
    bool pendingPause_ = false;
    bool pendingFullScreen_ = false;
    bool inPoll_ = false;
    double scrollX_ = 0.5, scrollY_ = 0.5;
    int32_t destination_ = 0;
    // Events waiting for the poll.
    bool pendingOpen_ = false, pendingPlay_ = false, pendingEnd_ = false, pendingDisconnect_ = false;
    int32_t openOld_ = 0, openNew_ = 0, playOld_ = 0, playNew_ = 0, endResult_ = 0, disconnectResult_ = 0;
};

}  // namespace kavo
