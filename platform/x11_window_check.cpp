#include "platform/x11_window_check.h"

#include <X11/Xlib.h>

namespace kavo::platform {
namespace {

bool badWindow = false;

int NoteBadWindow(Display*, XErrorEvent*) {
    badWindow = true;
    return 0;
}

}  // namespace

bool X11WindowExists(uint64_t id) {
    if (id == 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    badWindow = false;
    const auto previous = XSetErrorHandler(NoteBadWindow);
    XWindowAttributes attributes{};
    const Status status = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return status != 0 && !badWindow;
}

}  // namespace kavo::platform
