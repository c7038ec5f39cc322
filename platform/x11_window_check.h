#pragma once
// Whether an X11 window id names a window on the display of $DISPLAY, asked on a connection of our own
// with an error handler of our own, because the default one ends the program on an id that names no
// window.
#include <cstdint>

struct SDL_Window;

namespace kavo::platform {

// Whether the X server that $DISPLAY names answers.
bool XServerAnswers();

// Watches another program's window, so that a preview ends when its pane goes away. The pane may go at
// any moment, between two looks too: while the watch lives, an X error about the window (a draw into it
// sent before its end was seen) marks it gone, where Xlib's own handler would end the program, and so
// does every error after that one (what was made for the window fails with it); errors before go on to
// the handler before. One watch at a time takes the errors.
class TX11WindowWatch {
public:
    explicit TX11WindowWatch(uint64_t id);
    ~TX11WindowWatch();
    TX11WindowWatch(const TX11WindowWatch&) = delete;
    TX11WindowWatch& operator=(const TX11WindowWatch&) = delete;

    // False once the window is gone (or when no display can be reached).
    bool Exists();
    // Whether a request about the window failed: it is gone; asks nothing.
    bool RequestFailed() const;
    // Waits for the answers to every request sent on connection (a Display*) so far, so that their errors
    // come while the watch still takes them: the end of SDL's video puts Xlib's handler back first.
    void Settle(void* connection);

private:
    void* display_;  // Display*
    uint64_t id_;
    bool takesErrors_ = false;
};

// The X connection (Display*) an SDL window is drawn through; nullptr outside X11.
void* X11ConnectionOf(SDL_Window* window);

}  // namespace kavo::platform
