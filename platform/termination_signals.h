#pragma once
// SIGTERM, SIGINT and SIGHUP end the player in its order rather than killing it: each sets a flag that
// the interpreter stops on (async-signal-safe, so straight from the handler) and is remembered, so that
// the event loop closes the window and the shut-down removes what the run left on disk.
#include <atomic>

namespace kavo::platform {

// Installs the handlers; flag (may be nullptr) is set by every signal from then on. SDL is told to keep
// its own handlers, which would only queue a quit event that a busy tick never reads.
void CatchTerminationSignals(std::atomic<bool>* flag);
// Whether one of the signals came since the handlers were installed.
bool TerminationSignalled();
// The default dispositions back, the remembered signal forgotten.
void ReleaseTerminationSignals();

}  // namespace kavo::platform
