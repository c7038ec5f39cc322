#pragma once
// SIGTERM, SIGINT and SIGHUP end the player in its order rather than killing it: each sets a flag that
// the interpreter stops on (async-signal-safe, so straight from the handler) and is remembered, so that
// the event loop closes the window and the shut-down removes what the run left on disk.
//
// A command that runs long never reaches a check of the flag, so a watchdog thread, woken by the first
// signal, is the last resort: when the run has not ended 2 s after it, the watchdog removes the private
// temporary folders and ends the process itself. Every file the player writes is written whole or not
// at all, and the trace line by line, so nothing is lost by ending at any moment.
#include <atomic>

namespace kavo::platform {

// Installs the handlers and starts the watchdog; flag (may be nullptr) is set by every signal from then
// on. lastResortStatus is the exit status the watchdog ends the process with. SDL is told to keep its own
// handlers, which would only queue a quit event that a busy tick never reads.
void CatchTerminationSignals(std::atomic<bool>* flag, int lastResortStatus);
// Whether one of the signals came since the handlers were installed.
bool TerminationSignalled();
// The default dispositions back, the watchdog stopped and the remembered signal forgotten.
void ReleaseTerminationSignals();

}  // namespace kavo::platform
