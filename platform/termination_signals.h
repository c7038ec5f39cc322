#pragma once
// SIGTERM, SIGINT and SIGHUP end the player in its order rather than killing it: each sets a flag that
// the interpreter stops on (async-signal-safe, so straight from the handler) and is remembered, so that
// the event loop closes the window and the shut-down removes what the run left on disk.
//
// A command that runs long never reaches a check of the flag, so a watchdog thread, woken by the first
// signal, is the last resort: when the run has not ended 2 s after it, the watchdog ends the process
// itself (no destructor runs). What it keeps: every file the player wrote whole (a write it cuts leaves
// the old file, and its new one is removed), the trace to the line it cut, the status of an ordered end,
// and no temporary folder and no exit file. What it cuts: whatever the shut-down and the exit page had
// not done by then.
#include <atomic>

namespace kavo::platform {

// Installs the handlers; flag (may be nullptr) is set by every signal from then on. lastResortStatus is
// the exit status the watchdog ends the process with. SDL is told to keep its own handlers, which would
// only queue a quit event that a busy tick never reads.
void CatchTerminationSignals(std::atomic<bool>* flag, int lastResortStatus);
// Starts the watchdog; a signal caught before is kept and its 2 s count from here. Apart so that it can
// wait for the window and the sound to start: until a process has a second thread the C library reads
// files without locking them, and those read the input method's compose table and the sound
// configuration a character at a time (about 9 ms more with any thread beside it).
void StartTerminationWatchdog();
// Whether one of the signals came since the handlers were installed.
bool TerminationSignalled();
// The default dispositions back, the watchdog stopped and the remembered signal forgotten.
void ReleaseTerminationSignals();

}  // namespace kavo::platform
