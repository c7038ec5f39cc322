#pragma once
// Threads that keep time for sound (the MIDI timer, the wave-out pump) ask to run before the ordinary
// threads of the machine, as a time-critical thread does on the system the player was made for. No
// privileges are asked for: what the system grants is taken, and a refusal leaves the thread as it was.
namespace kavo::platform {

enum class TPriorityGrant {
    RealTime,   // round-robin real-time at `level`
    Nice,       // the ordinary policy at nice value `level`
    Unchanged,  // nothing was granted
};

struct TThreadPriority {
    TPriorityGrant grant = TPriorityGrant::Unchanged;
    int level = 0;
};

// For the calling thread: real-time at the lowest real-time level (above every ordinary thread, below
// the system's own real-time threads) where the process may use it, else the lowest nice value allowed.
TThreadPriority RaiseToTimeCritical();

}  // namespace kavo::platform
