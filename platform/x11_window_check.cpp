#include "platform/x11_window_check.h"

#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kavo::platform {
namespace {

bool badWindow = false;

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

TX11WindowWatch::TX11WindowWatch(uint64_t id) : display_(id != 0 ? XOpenDisplay(nullptr) : nullptr), id_(id) {}

TX11WindowWatch::~TX11WindowWatch() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool TX11WindowWatch::Exists() {
    return display_ != nullptr && AskAbout(static_cast<Display*>(display_), id_);
}

uint64_t X11WindowId(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
}

}  // namespace kavo::platform
