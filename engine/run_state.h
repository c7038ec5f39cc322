#pragma once
// The few globals that the tick drivers write and the interpreter, the commands and the components read.
#include <atomic>
#include <cstdint>

namespace kavo {

// Milliseconds, advanced only by the tick drivers; wraps after 49 days.
extern std::atomic<uint32_t> GlobalClock;
// Milliseconds that the driver of the current tick added to the clock.
extern std::atomic<int32_t> TickGap;
// The interpreter and the tick stop while it is set.
extern bool TerminateFlag;

// Asks the main window to close (the shell installs it); nullptr while there is no window.
using TCloseRequest = void (*)();
extern TCloseRequest CloseMainWindow;
// Sets the terminate flag and asks the main window to close.
void RequestTermination();

// The log library's write entry point; nullptr while the library is not loaded.
using TKavoLogWrite = void (*)(const char* text);
extern TKavoLogWrite KavoLogWrite;

}  // namespace kavo
