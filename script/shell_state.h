#pragma once
// What the shell publishes to the engine beside the clock (script/run_state.h): the update count, the
// date-time snapshot of the tick, and the main window's cursor setters, which the shell installs. (The
// files to delete when the program ends are kept by their folders: platform::TCheckedFolder.)
#include <cstdint>

#include "platform/local_time.h"

namespace kavo {

// Incremented once per tick after the component update.
extern int32_t UpdateCount;

// The current date and time, read from the system only when the clock has moved since the previous
// call: within one tick every date part comes from the same instant.
platform::TLocalDateTime GetClockDateTime();
// Forgets the snapshot (tests).
void ResetClockDateTime();
// Where the snapshot is read: the system's local time, or a fixed source that a test sets (nullptr
// goes back to the system). Forgets the snapshot.
using TDateTimeSource = platform::TLocalDateTime (*)();
void SetClockDateTimeSource(TDateTimeSource source);

// The main window's operations that system variables call; nullptr while there is no main window.
// Moves the system cursor so that its X (or Y) in drawing-panel coordinates becomes the value, keeping
// the other coordinate.
using TCursorSetter = void (*)(int32_t value);
extern TCursorSetter SetCursorX;
extern TCursorSetter SetCursorY;
// Switches between the window and the selected full-screen mode.
using TFullScreenSetter = void (*)(bool full);
extern TFullScreenSetter SetFullScreen;
// In full screen, switches to the selected display mode.
using TDisplayModeApplier = void (*)();
extern TDisplayModeApplier ApplyDisplayMode;

}  // namespace kavo
