#include "platform/x11_window_check.h"

#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace kavo::platform {
namespace {

bool badWindow = false;

// The window whose errors a watch takes, and whether one came; the handler they replaced.
std::atomic<uint64_t> watchedWindow{0};
std::atomic<bool> watchedWindowFailed{false};
XErrorHandler beforeWatch = nullptr;

// Errors come in the order of their requests, so the first that the window's end causes names the window;
// after it, what was made for the window fails too (a graphics context created on it once it was gone),
// and every error is taken as a consequence of its end: the run is ending in order.
int NoteWatchedWindowError(Display* display, XErrorEvent* error) {
    if (watchedWindowFailed.load() || (error->resourceid != 0 && error->resourceid == watchedWindow.load())) {
        watchedWindowFailed.store(true);
        return 0;
    }
    return beforeWatch != nullptr ? beforeWatch(display, error) : 0;
}

int NoteBadWindow(Display*, XErrorEvent*) {
    badWindow = true;
    return 0;
}

bool AskAbout(Display* display, uint64_t id) {
    badWindow = false;
    const auto previous = XSetErrorHandler(NoteBadWindow);
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    return status != 0 && !badWindow;
}

}  // namespace

bool XServerAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

TX11WindowWatch::TX11WindowWatch(uint64_t id) : display_(id != 0 ? XOpenDisplay(nullptr) : nullptr), id_(id) {
    if (display_ == nullptr || watchedWindow.load() != 0) return;
    watchedWindowFailed.store(false);
    watchedWindow.store(id);
    beforeWatch = XSetErrorHandler(NoteWatchedWindowError);
    takesErrors_ = true;
}

TX11WindowWatch::~TX11WindowWatch() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
    if (!takesErrors_) return;
    // A handler put in since (SDL's end puts back the one it found) stays.
    const XErrorHandler current = XSetErrorHandler(beforeWatch);
    if (current != NoteWatchedWindowError) XSetErrorHandler(current);
    watchedWindow.store(0);
}

bool TX11WindowWatch::Exists() {
    return !RequestFailed() && display_ != nullptr && AskAbout(static_cast<Display*>(display_), id_);
}

bool TX11WindowWatch::RequestFailed() const {
    return takesErrors_ && watchedWindowFailed.load();
}

void TX11WindowWatch::Settle(void* connection) {
    if (connection != nullptr) XSync(static_cast<Display*>(connection), False);
}

void* X11ConnectionOf(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

uint64_t X11WindowId(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
}

}  // namespace kavo::platform
