#pragma once
// Whether an X11 window id names a window on the display of $DISPLAY, asked on a connection of our own
// with an error handler of our own, because the default one ends the program on an id that names no
// window.
#include <cstdint>

namespace kavo::platform {

// Whether the X server that $DISPLAY names answers.
bool XServerAnswers();

// Watches another program's window, so that a preview ends when its pane goes away.
class TX11WindowWatch {
public:
    explicit TX11WindowWatch(uint64_t id);
    ~TX11WindowWatch();
    TX11WindowWatch(const TX11WindowWatch&) = delete;
    TX11WindowWatch& operator=(const TX11WindowWatch&) = delete;

    // False once the window is gone (or when no display can be reached).
    bool Exists();

private:
    void* display_;  // Display*
    uint64_t id_;
};

}  // namespace kavo::platform
