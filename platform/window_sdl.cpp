/*
 * Opens an SDL2 window, or adopts another program's X11 window, and serves it as an IWindow.
 * CreateSdlWindow starts SDL's video, picks a window by kind and hands it, with a watch if it was
 * adopted, to TSdlWindow, whose destructor undoes all of it. WaitEvent asks the watch first,
 * advances the cursor animation, then takes events from SDL's queue, notes the pointer's place and
 * translates them. PeekEvents shares that translation but leaves the queue as it is. The rectangle
 * given to SetPanelArea decides both the renderer's viewport and where the panel's cursor shows.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/key_table.h"
#include "platform/window.h"
#include "platform/window_renderer.h"
#include "platform/x11_window_check.h"

namespace kavo::platform {
namespace {

MouseButton ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        default: return MouseButton::Other;
    }
}

// Owns the SDL window, the panel's cursors, the renderer if it made one, and one start of SDL's
// video. ShowPanelCursor picks the cursor from pointerInPanel_, cursorImage_ and cursorStep_, so
// code that changes any of these has to call it afterwards. For a foreign window the title, hiding
// and placement are left to its owner.
class TSdlWindow : public IWindow {
public:
    // watch: the other program's window, for a foreign one.
    TSdlWindow(SDL_Window* window, std::unique_ptr<TX11WindowWatch> watch)
        : window_(window), foreign_(watch != nullptr), watch_(std::move(watch)) {}
    ~TSdlWindow() override {
        // SDL keeps the pointer's visibility for the whole program, not per window, so a pointer
        // hidden here would stay hidden for a later window.
        if (cursorHidden_) SDL_ShowCursor(SDL_ENABLE);
        FreePanelCursors();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        // The connection is looked up through the window, so it has to be fetched before the
        // window is destroyed.
        void* connection = watch_ ? X11ConnectionOf(window_) : nullptr;
        SDL_DestroyWindow(window_);
        // What was sent into a pane gone meanwhile fails while the watch still takes its errors.
        if (watch_) watch_->Settle(connection);
        // Has to come after Settle, which still needs SDL's X connection. It balances the
        // SDL_InitSubSystem of CreateSdlWindow.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A copy would hold the same raw SDL handles and free them a second time.
    TSdlWindow(const TSdlWindow&) = delete;
    TSdlWindow& operator=(const TSdlWindow&) = delete;

    int32_t ClientWidth() const override { return Size().x; }
    int32_t ClientHeight() const override { return Size().y; }
    bool IsForeign() const override { return foreign_; }
    bool HasFocus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    void SetTitle(const std::string& utf8) override {
        if (!foreign_) SDL_SetWindowTitle(window_, utf8.c_str());
    }
    void SetCursorVisible(bool visible) override {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        cursorHidden_ = !visible;
    }
    void Hide() override {
        if (!foreign_) SDL_HideWindow(window_);
    }
    void SetPlacement(bool bordered, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) override {
        if (foreign_) return;
        SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(window_, clientWidth, clientHeight);
        // The position is set only when both coordinates are given; with kKeepPosition in either
        // one the window is not moved on either axis.
        if (x != kKeepPosition && y != kKeepPosition) SDL_SetWindowPosition(window_, x, y);
    }

    void SetPanelArea(int32_t left, int32_t top, int32_t width, int32_t height) override {
        panel_ = {left, top, width, height};
        // The display draws through the window's renderer; made here, it draws into the panel's part.
        if (!renderer_ && !SDL_GetRenderer(window_)) renderer_ = CreateWindowRenderer(window_);
        // Has to follow the making of the renderer, since without one there is no viewport to set.
        ApplyPanelArea();
        // The panel may have moved under a resting pointer, which brings no motion event, so the
        // pointer's place is asked for anew.
        pointerInPanel_ = PointerInPanel();
        ShowPanelCursor();
    }

    void SetPanelCursor(std::shared_ptr<const TCursorImage> image) override {
        // The same image again changes nothing, so a repeated call does not restart its animation.
        if (image == cursorImage_) return;
        FreePanelCursors();
        cursorImage_ = std::move(image);
        if (cursorImage_) {
            // A cursor SDL could not make is kept as nullptr, so that a step's frame number still
            // indexes the right entry.
            for (const TCursorFrame& frame : cursorImage_->frames)
                panelCursors_.push_back(MakeCursor(frame));
        }
        // The step index belongs to the old image and could lie beyond the new one's steps.
        cursorStep_ = 0;
        cursorRound_ = 0;
        if (cursorImage_)
            for (const TCursorStep& step : cursorImage_->steps)
                cursorRound_ += step.milliseconds;
        stepStarted_ = SDL_GetTicks();
        pointerInPanel_ = PointerInPanel();
        ShowPanelCursor();
    }

    // May return false well before timeoutMs has passed, because the watch and the cursor
    // animation shorten the wait; a caller that needs the full time has to measure it itself.
    bool WaitEvent(uint32_t timeoutMs, TWindowEvent& event) override {
        if (ParentGone()) {
            event = TWindowEvent{};
            event.kind = WindowEventKind::CloseRequest;
            return true;
        }
        // A foreign window's end comes as no event: look again at least twice a second.
        if (foreign_) timeoutMs = std::min<uint32_t>(timeoutMs, kWatchPeriod);
        // An animated pointer shows its next frame on time.
        AnimatePanelCursor();
        // With 80 ms of a 100 ms step gone, the wait is cut to 20 ms; the next call then shows the
        // new frame.
        timeoutMs = std::min(timeoutMs, TimeToNextCursorStep());
        SDL_Event e;
        for (;;) {
            const int got = timeoutMs == 0 ? SDL_PollEvent(&e)
                                           : SDL_WaitEventTimeout(&e, static_cast<int>(timeoutMs));
            if (got == 0) return false;
            // Done for ignored events too: entering and leaving the window reach the cursor only
            // here, as Translate drops them.
            NotePointer(e);
            if (Translate(e, event)) return true;
            timeoutMs = 0;  // an event we ignore ends the wait like any other
        }
    }

    // Does not note the pointer or advance the cursor; that happens when WaitEvent takes the same
    // events.
    void PeekEvents(std::vector<TWindowEvent>& events) override {
        events.clear();
        TWindowEvent event;
        if (ParentGone()) {
            event.kind = WindowEventKind::CloseRequest;
            events.push_back(event);
        }
        // SDL_PeepEvents does not gather input by itself; without the pump only events already in
        // the queue would be seen.
        SDL_PumpEvents();
        SDL_Event waiting[kPeekLimit];
        // At most kPeekLimit events are seen, and those beyond it stay in the queue. On an error
        // the count is negative and the loop does not run.
        const int count = SDL_PeepEvents(waiting, kPeekLimit, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < count; ++i)
            if (Translate(waiting[i], event)) events.push_back(event);
    }

    TWindowPoint GetCursorPos() const override {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }
    void SetCursorPos(TWindowPoint screen) override { SDL_WarpMouseGlobal(screen.x, screen.y); }
    TWindowPoint ClientToScreen(TWindowPoint client) const override {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        // With the window at (100, 50), the client point (5, 7) becomes (105, 57).
        return {client.x + x, client.y + y};
    }
    TRefreshPace RefreshPace() const override { return WindowRefreshPace(window_); }
    SDL_Window* NativeWindow() const override { return window_; }
    void SetTextInput(bool on, int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (!on) {
            if (SDL_IsTextInputActive()) SDL_StopTextInput();
            return;
        }
        SDL_Rect rect{x, y, width, height};
        // Set on every call, so a caller can follow a moving caret by calling again while text
        // input is already on.
        SDL_SetTextInputRect(&rect);
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    }
    std::string ClipboardText() const override {
        // SDL hands over a buffer of its own that must go back through SDL_free, so the text is
        // copied first.
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }
    void SetClipboardText(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }

private:
    static constexpr uint32_t kWatchPeriod = 500;

    // The pixels are read as rows of 32-bit ARGB without gaps, so the frame must hold width *
    // height values; a width of 32 gives rows of 128 bytes. Returns nullptr when SDL fails, and
    // the caller owns the cursor otherwise.
    static SDL_Cursor* MakeCursor(const TCursorFrame& frame) {
        // SDL copies the pixels into the cursor; the surface only lends them.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32, frame.width * 4,
            SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) return nullptr;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, frame.hotX, frame.hotY);
        SDL_FreeSurface(surface);
        return cursor;
    }

    void FreePanelCursors() {
        if (panelCursors_.empty()) return;
        // The standard cursor takes over first, so that no cursor is freed while it is the one in
        // use.
        SDL_SetCursor(SDL_GetDefaultCursor());
        for (SDL_Cursor* cursor : panelCursors_)
            if (cursor != nullptr) SDL_FreeCursor(cursor);
        panelCursors_.clear();
    }

    // The right and bottom edges are outside: a panel at x 10 with width 100 holds 10 to 109.
    // Before SetPanelArea the panel is empty and holds no point.
    bool InPanel(int32_t x, int32_t y) const {
        return x >= panel_.x && y >= panel_.y && x - panel_.x < panel_.w && y - panel_.y < panel_.h;
    }

    bool PointerInPanel() const {
        // SDL_GetMouseState reports coordinates relative to the window with mouse focus, so they
        // mean nothing here while another window has it.
        if (SDL_GetMouseFocus() != window_) return false;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        return InPanel(x, y);
    }

    // The panel's pointer over the panel, the standard arrow elsewhere.
    void ShowPanelCursor() const {
        SDL_Cursor* wanted = nullptr;
        if (pointerInPanel_ && cursorImage_) {
            // An image without steps is a still one and shows frame 0.
            const size_t frame = cursorImage_->steps.empty() ? 0 : cursorImage_->steps[cursorStep_].frame;
            if (frame < panelCursors_.size()) wanted = panelCursors_[frame];
        }
        // Covers the pointer outside the panel, no image, a step naming a frame out of range, and
        // a frame whose cursor could not be made.
        if (wanted == nullptr) wanted = SDL_GetDefaultCursor();
        if (wanted != nullptr && wanted != SDL_GetCursor()) SDL_SetCursor(wanted);
    }

    void NotePointer(const SDL_Event& e) {
        bool inside = pointerInPanel_;
        if (e.type == SDL_MOUSEMOTION) {
            inside = InPanel(e.motion.x, e.motion.y);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
            // Once the pointer has left, no motion event would tell that it is off the panel.
            inside = false;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
            // The enter event carries no coordinates, so the pointer's place has to be asked for.
            inside = PointerInPanel();
        }
        if (inside == pointerInPanel_) return;
        pointerInPanel_ = inside;
        ShowPanelCursor();
    }

    // A round longer than zero is required because AnimatePanelCursor divides by it; steps that
    // all last 0 ms would also keep its loop from ending.
    bool Animated() const { return cursorImage_ && cursorImage_->steps.size() > 1 && cursorRound_ > 0; }

    // Moves to the step due now, also while the pointer is elsewhere. With steps of 100, 50 and
    // 100 ms, standing at step 0 with 620 ms gone: 620 % 250 leaves 120, step 0 takes 100, and
    // step 1 is shown with 20 ms already spent.
    void AnimatePanelCursor() {
        if (!Animated()) return;
        const std::vector<TCursorStep>& steps = cursorImage_->steps;
        const uint32_t now = SDL_GetTicks();
        uint64_t elapsed = now - stepStarted_;
        if (elapsed < steps[cursorStep_].milliseconds) return;
        // A long pause skips whole rounds rather than walking through them.
        if (elapsed >= cursorRound_) elapsed %= cursorRound_;
        while (elapsed >= steps[cursorStep_].milliseconds) {
            elapsed -= steps[cursorStep_].milliseconds;
            cursorStep_ = (cursorStep_ + 1) % steps.size();
        }
        // Dating the step back by the time already spent in it keeps late calls from slowing the
        // animation.
        stepStarted_ = now - static_cast<uint32_t>(elapsed);
        ShowPanelCursor();
    }

    uint32_t TimeToNextCursorStep() const {
        // The largest value sets no limit, as WaitEvent takes the smaller of the two times. With
        // the pointer off the panel there is no frame to show in time.
        if (!Animated() || !pointerInPanel_) return UINT32_MAX;
        const uint32_t passed = SDL_GetTicks() - stepStarted_;
        const uint32_t length = cursorImage_->steps[cursorStep_].milliseconds;
        return passed >= length ? 0 : length - passed;
    }
    static constexpr int kPeekLimit = 256;

    // A failed request is known without asking the server, so it is checked on every call; Exists
    // costs a round trip and runs at most once per kWatchPeriod. The unsigned subtraction stays
    // right when SDL's tick counter wraps.
    bool ParentGone() {
        if (!watch_) return false;
        if (watch_->RequestFailed()) return true;
        const uint32_t now = SDL_GetTicks();
        if (now - lastWatch_ < kWatchPeriod) return false;
        lastWatch_ = now;
        return !watch_->Exists();
    }

    void ApplyPanelArea() const {
        if (SDL_Renderer* renderer = SDL_GetRenderer(window_)) SDL_RenderSetViewport(renderer, &panel_);
    }

    TWindowPoint Size() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return {w, h};
    }

    // Returns false for events the player has no use for. PeekEvents calls it for events that
    // WaitEvent will translate again, so whatever it does here must bear repeating.
    bool Translate(const SDL_Event& e, TWindowEvent& out) const {
        // Callers reuse one event, so without the reset the text or modifiers of an earlier one
        // would carry over; out is overwritten even when the result is false.
        out = TWindowEvent{};
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.kind = e.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
                out.key = VirtualKeyFromScancode(e.key.keysym.scancode);
                out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                out.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                return true;
            case SDL_TEXTINPUT:
                out.kind = WindowEventKind::TextInput;
                out.text = e.text.text;
                return true;
            case SDL_TEXTEDITING:
                out.kind = WindowEventKind::TextEditing;
                out.text = e.edit.text;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::ButtonDown : WindowEventKind::ButtonUp;
                out.button = ButtonOf(e.button.button);
                out.x = e.button.x;
                out.y = e.button.y;
                return true;
            case SDL_MOUSEMOTION:
                out.kind = WindowEventKind::MouseMove;
                out.x = e.motion.x;
                out.y = e.motion.y;
                return true;
            case SDL_MOUSEWHEEL:
                // A purely horizontal scroll has no vertical part and is dropped.
                if (e.wheel.y == 0) return false;
                out.kind = WindowEventKind::Wheel;
                // A flipped wheel reports the opposite sign, so y = -1 becomes 1 and above zero
                // keeps meaning away from the user.
                out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                SDL_GetMouseState(&out.x, &out.y);
                return true;
            // SDL can send a quit after the close of the last window, so one action of the user
            // may arrive as two close requests.
            case SDL_QUIT:
                out.kind = WindowEventKind::CloseRequest;
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = WindowEventKind::FocusGained; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEventKind::FocusLost; return true;
                    case SDL_WINDOWEVENT_EXPOSED: out.kind = WindowEventKind::Exposed; return true;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // A new size resets the renderer to the whole window.
                        ApplyPanelArea();
                        return false;
                    case SDL_WINDOWEVENT_CLOSE: out.kind = WindowEventKind::CloseRequest; return true;
                    default: return false;
                }
            default:
                return false;
        }
    }

    SDL_Window* window_;
    // Has to stay declared before watch_: members are initialised in this order, and foreign_
    // tests the constructor's argument before watch_ moves it away.
    bool foreign_;
    // Set for a foreign window only. It outlives the destructor's body, so it still takes the X
    // errors of the teardown.
    std::unique_ptr<TX11WindowWatch> watch_;
    uint32_t lastWatch_ = 0;
    SDL_Renderer* renderer_ = nullptr;  // when the window made it
    SDL_Rect panel_{0, 0, 0, 0};
    bool cursorHidden_ = false;
    std::shared_ptr<const TCursorImage> cursorImage_;
    std::vector<SDL_Cursor*> panelCursors_;  // one per frame of cursorImage_; nullptr where SDL made none
    // An index into the image's steps, not its frames; several steps may show the same frame.
    size_t cursorStep_ = 0;
    uint64_t cursorRound_ = 0;  // the steps' milliseconds together
    uint32_t stepStarted_ = 0;
    bool pointerInPanel_ = false;
};

// Only the X11 driver can adopt another program's window, and only one that exists.
SDL_Window* AdoptForeignWindow(uint64_t id, std::unique_ptr<TX11WindowWatch>& watch) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (id == 0 || driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
    // The watch exists before SDL touches the window, so errors are taken from the first request
    // on. If adoption fails, it ends with this function.
    auto candidate = std::make_unique<TX11WindowWatch>(id);
    if (!candidate->Exists()) return nullptr;
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(id)));
    if (window != nullptr) watch = std::move(candidate);
    return window;
}

// Where no video driver is asked for, SDL that reaches no display (DISPLAY unset, or naming no X server)
// goes on with a driver that shows nothing: a window nobody sees is no window.
bool NoDisplayReached(std::string& error) {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    // A driver asked for by name is accepted even if it shows nothing, as a run without a display
    // may want just that.
    if (wanted != nullptr && *wanted != '\0') return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return false;
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr)
        error = "no display is set";
    else if (*display == '\0')
        error = "no display is set (DISPLAY is empty)";
    else
        error = std::string("the X display \"") + display + "\" cannot be opened";
    return true;
}

}  // namespace

// Each failure after the start of SDL's video ends it again before returning; on success that duty
// passes to the window.
std::unique_ptr<IWindow> CreateSdlWindow(const TWindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (NoDisplayReached(error)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Window* window = nullptr;
    std::unique_ptr<TX11WindowWatch> watch;
    if (options.kind == WindowKind::Preview) {
        // An id that cannot be adopted is no error: watch stays empty and the preview opens in a
        // window of its own.
        window = AdoptForeignWindow(options.parentId, watch);
        if (window == nullptr) {
            window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      kOwnPreviewWidth, kOwnPreviewHeight, SDL_WINDOW_SHOWN);
        }
    } else if (options.kind == WindowKind::Dialog) {
        // Sizes left at zero or below are raised to 1.
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), SDL_WINDOW_SHOWN);
        if (window != nullptr) SDL_RaiseWindow(window);
    } else {
        // These values stand if the bounds of the first display cannot be read.
        SDL_Rect bounds{0, 0, 640, 480};
        SDL_GetDisplayBounds(0, &bounds);
        window = SDL_CreateWindow(options.title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
        if (window != nullptr) SDL_RaiseWindow(window);
    }
    if (window == nullptr) {
        // Copied before SDL's video ends, while the message is still the one about the window.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // SDL starts with text input on; only a focused text box turns it on.
    SDL_StopTextInput();
    return std::make_unique<TSdlWindow>(window, std::move(watch));
}

}  // namespace kavo::platform
