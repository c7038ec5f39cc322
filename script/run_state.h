#pragma once
// The few globals that the tick drivers write and the interpreter, the commands and the components read.
#include <atomic>
#include <cstdint>
#include <string>

namespace kavo {

// Milliseconds, advanced only by the tick drivers; wraps after 49 days.
extern std::atomic<uint32_t> GlobalClock;
// Milliseconds that the driver of the current tick added to the clock.
extern std::atomic<int32_t> TickGap;
// The interpreter and the tick stop while it is set. Atomic: the termination signals set it.
extern std::atomic<bool> TerminateFlag;

// Asks the main window to close (the shell installs it); nullptr while there is no window.
using TCloseRequest = void (*)();
extern TCloseRequest CloseMainWindow;
// Sets the terminate flag and asks the main window to close.
void RequestTermination();

// Asked by a run of the script that has lasted a while, every few thousand steps: whether the window
// has been asked to close (a key, a button, a movement, the window closed, a termination signal). The
// run then stops as on the terminate flag. nullptr: never asked.
using TCloseQuery = bool (*)();
extern TCloseQuery CloseRequestPending;
// The millisecond counter that times a run of the script (platform::TimeGetTime unless a test sets
// another).
using TMillisecondClock = uint32_t (*)();
extern TMillisecondClock RunTimer;
// The system's millisecond counter for what the components time in real time rather than by the global
// clock (a movie's look for new pictures); tests install their own.
extern TMillisecondClock SystemMilliseconds;

// Reports a failure that the script alone would pass over without a word, as a failing tick is reported:
// once per distinct text (the shell installs it). nullptr: not reported.
using TFailureReport = void (*)(const std::string& cp932Text);
extern TFailureReport ReportScriptFailure;

// The log library's write entry point; nullptr while the library is not loaded.
using TKavoLogWrite = void (*)(const char* text);
extern TKavoLogWrite KavoLogWrite;

}  // namespace kavo
