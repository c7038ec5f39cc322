#include "platform/posted_calls.h"

#include <algorithm>
#include <utility>

namespace kavo::platform {

namespace {
// Differences of the wrapping millisecond counter.
int32_t Until(uint32_t deadline, uint32_t now) { return static_cast<int32_t>(deadline - now); }
}  // namespace

void TPostedCalls::Post(const void* owner, TCall call) {
    std::lock_guard lock(mutex_);
    posted_.push_back({owner, std::move(call)});
}

uint64_t TPostedCalls::SetTimer(const void* owner, uint32_t intervalMs, TCall call) {
    std::lock_guard lock(mutex_);
    uint64_t id = nextId_++;
    timers_.push_back({id, owner, std::max<uint32_t>(intervalMs, 1), 0, false, std::move(call)});
    return id;
}

void TPostedCalls::KillTimer(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [id](const TTimer& timer) { return timer.id == id; });
}

void TPostedCalls::Cancel(const void* owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(posted_, [owner](const TPosted& posted) { return posted.owner == owner; });
    std::erase_if(timers_, [owner](const TTimer& timer) { return timer.owner == owner; });
}

void TPostedCalls::RunDue(uint32_t nowMs) {
    // Only what was posted before this run: a call that posts again runs at the next one, so a notice
    // that re-posts itself cannot hold the loop.
    size_t count;
    {
        std::lock_guard lock(mutex_);
        count = posted_.size();
    }
    for (; count > 0; --count) {
        TCall call;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) break;  // cancelled meanwhile
            call = std::move(posted_.front().call);
            posted_.pop_front();
        }
        if (call) call();
    }

    // Timers by id, looked up afresh before each: a call may kill or add timers.
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(mutex_);
        for (TTimer& timer : timers_) {
            if (!timer.started) {
                timer.started = true;
                timer.due = nowMs + timer.interval;
            } else if (Until(timer.due, nowMs) <= 0) {
                ids.push_back(timer.id);
            }
        }
    }
    for (uint64_t id : ids) {
        TCall call;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(timers_.begin(), timers_.end(), [id](const TTimer& t) { return t.id == id; });
            if (it == timers_.end()) continue;
            it->due = nowMs + it->interval;
            call = it->call;  // the timer may be killed inside its own call
        }
        if (call) call();
    }
}

uint32_t TPostedCalls::TimeUntilDue(uint32_t nowMs) const {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) return 0;
    uint32_t wait = UINT32_MAX;
    for (const TTimer& timer : timers_) {
        if (!timer.started) return 0;
        int32_t until = Until(timer.due, nowMs);
        wait = std::min(wait, static_cast<uint32_t>(std::max(until, 0)));
    }
    return wait;
}

bool TPostedCalls::Empty() const {
    std::lock_guard lock(mutex_);
    return posted_.empty() && timers_.empty();
}

TPostedCalls& PostedCalls() {
    static TPostedCalls calls;
    return calls;
}

}  // namespace kavo::platform
