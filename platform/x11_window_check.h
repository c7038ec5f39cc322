#pragma once
// Whether an X11 window id names a window on the display of $DISPLAY.
#include <cstdint>

namespace kavo::platform {

// False without a display. Asked on a connection of our own with an error handler of our own, because
// the default one ends the program on an id that names no window.
bool X11WindowExists(uint64_t id);

}  // namespace kavo::platform
