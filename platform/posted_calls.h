#pragma once
// Timers and posted calls, run on the main thread by the shell's event loop between ticks. They stand in
// for window timers and posted window messages: a device thread posts its notice here, and the notice runs
// where the owner lives, never in the middle of a tick.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace kavo::platform {

class TPostedCalls {
public:
    using TCall = std::function<void()>;

    // Any thread. Posted calls run in the order they were posted.
    void Post(const void* owner, TCall call);
    // Any thread. Repeats every intervalMs (at least 1) from the next RunDue on; returns a non-zero id.
    uint64_t SetTimer(const void* owner, uint32_t intervalMs, TCall call);
    void KillTimer(uint64_t id);
    // Main thread: the owner's pending posts and timers go, so none runs after the owner is gone. Safe
    // inside one of the owner's own calls.
    void Cancel(const void* owner);

    // Main thread: every call posted so far, then every timer that is due; a timer that fell behind runs
    // once and is due again one interval after now. Calls may post, set or kill timers, and cancel.
    void RunDue(uint32_t nowMs);
    // Milliseconds until something is due (0 when a call is pending), UINT32_MAX when nothing is waiting.
    uint32_t TimeUntilDue(uint32_t nowMs) const;
    bool Empty() const;

private:
    struct TPosted {
        const void* owner;
        TCall call;
    };
    struct TTimer {
        uint64_t id;
        const void* owner;
        uint32_t interval;
        uint32_t due;
        bool started;  // the first RunDue after SetTimer fixes the first deadline
        TCall call;
    };

    mutable std::mutex mutex_;
    std::deque<TPosted> posted_;
    std::vector<TTimer> timers_;
    uint64_t nextId_ = 1;
};

// The player's one queue.
TPostedCalls& PostedCalls();

}  // namespace kavo::platform
