#pragma once
// The player's one window: in a full run a borderless window covering the display and kept on top; in
// the preview a window of another program (an X11 window id) or, where that id names none, a small
// window of our own. Input arrives as events with virtual-key codes and client coordinates. The real
// form is SDL2 (window_sdl.cpp); tests use TFakeWindow (tests/support/fake_window.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cursor_image.h"
#include "platform/window_renderer.h"

struct SDL_Window;

namespace kavo::platform {

enum class WindowEventKind : uint8_t {
    KeyDown,  // also each auto-repeat while a key is held
    KeyUp,
    ButtonDown,
    ButtonUp,
    MouseMove,
    Wheel,
    FocusGained,
    FocusLost,
    Exposed,       // the picture must be shown again
    CloseRequest,  // the window manager or the session asks the program to end
    TextInput,     // typed text, committed (text input on only)
    TextEditing,   // the input method's text being composed; empty when it ends
};

enum class MouseButton : uint8_t { None, Left, Middle, Right, Other };

struct TWindowEvent {
    WindowEventKind kind = WindowEventKind::Exposed;
    uint8_t key = 0;  // virtual-key code; 0 for a key the table does not know
    MouseButton button = MouseButton::None;
    int32_t x = 0;  // client coordinates of the pointer
    int32_t y = 0;
    int32_t wheel = 0;  // > 0 away from the user (up), < 0 towards the user (down)
    bool shift = false;  // modifiers held with a key
    bool ctrl = false;
    std::string text = {};  // UTF-8, of TextInput and TextEditing
};

struct TWindowPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const TWindowPoint&, const TWindowPoint&) = default;
};

// Dialog: a small bordered window of the given size in the middle of the screen.
enum class WindowKind : uint8_t { FullRun, Preview, Dialog };

struct TWindowOptions {
    WindowKind kind = WindowKind::FullRun;
    // Preview: the X11 window id to draw into; 0 or an id that names no window opens our own window.
    uint64_t parentId = 0;
    std::string title;  // UTF-8
    // Dialog: the client size.
    int32_t width = 0;
    int32_t height = 0;
};

// The size of the preview window the player opens for itself.
inline constexpr int32_t kOwnPreviewWidth = 152;
inline constexpr int32_t kOwnPreviewHeight = 112;

class IWindow {
public:
    virtual ~IWindow() = default;

    virtual int32_t ClientWidth() const = 0;
    virtual int32_t ClientHeight() const = 0;
    // Whether the window belongs to another program (the preview pane).
    virtual bool IsForeign() const = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void Hide() = 0;
    // Places the window: with or without a border, at a screen position (kKeepPosition: where it is),
    // with a client size. Nothing for another program's window.
    static constexpr int32_t kKeepPosition = INT32_MIN;
    virtual void SetPlacement(bool bordered, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) = 0;

    // Where the drawing panel lies in the client area: the picture the display draws lands there (the
    // window's renderer draws into that part).
    virtual void SetPanelArea(int32_t left, int32_t top, int32_t width, int32_t height) = 0;

    // Waits at most timeoutMs for the next event (0: only looks); false when none came.
    virtual bool WaitEvent(uint32_t timeoutMs, TWindowEvent& event) = 0;
    // The events waiting now, left in place for WaitEvent; cheap enough for a busy tick to ask.
    virtual void PeekEvents(std::vector<TWindowEvent>& events) = 0;

    // The pointer in screen coordinates, and a client point in screen coordinates.
    virtual TWindowPoint GetCursorPos() const = 0;
    virtual void SetCursorPos(TWindowPoint screen) = 0;
    virtual TWindowPoint ClientToScreen(TWindowPoint client) const = 0;

    // The pace of the display the window is on, with the renderer it has.
    virtual TRefreshPace RefreshPace() const = 0;

    // Typed text and the input method: on only while asked for, the composition's window placed by the
    // caret's client rectangle.
    virtual void SetTextInput(bool on, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The system clipboard's text, UTF-8.
    virtual std::string ClipboardText() const = 0;
    virtual void SetClipboardText(const std::string& utf8) = 0;

    // The pointer's picture while it is over the panel: the image's frames in turn, or the standard
    // arrow for nullptr. Where the pointer is hidden it stays hidden.
    virtual void SetPanelCursor(std::shared_ptr<const TCursorImage> image) = 0;

    // What the display draws into; nullptr for a window without one.
    virtual SDL_Window* NativeWindow() const = 0;
};

// Starts SDL's video and opens the window; nullptr with error filled in when no window can be had.
std::unique_ptr<IWindow> CreateSdlWindow(const TWindowOptions& options, std::string& error);
// The X11 id of an SDL window, which other programs' windows can be attached to; 0 elsewhere.
uint64_t X11WindowId(SDL_Window* window);

}  // namespace kavo::platform
