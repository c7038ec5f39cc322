/*
 * Caches one date-time reading keyed by GlobalClock; the other globals are plain slots that start
 * at zero or null.
 */
#include "script/shell_state.h"

#include "script/run_state.h"

namespace kavo {
namespace {

struct TSnapshot {
    // Needed beside the clock value: an empty snapshot has clock 0, which GlobalClock may equal,
    // and its unread value would then be returned.
    bool taken = false;
    uint32_t clock = 0;
    platform::TLocalDateTime value;
};
TSnapshot snapshot;
TDateTimeSource dateTimeSource = nullptr;

}  // namespace

int32_t UpdateCount = 0;
TCursorSetter SetCursorX = nullptr;
TCursorSetter SetCursorY = nullptr;
TFullScreenSetter SetFullScreen = nullptr;
TDisplayModeApplier ApplyDisplayMode = nullptr;

platform::TLocalDateTime GetClockDateTime() {
    const uint32_t clock = GlobalClock.load(std::memory_order_relaxed);
    if (!snapshot.taken || snapshot.clock != clock) {
        snapshot.value = dateTimeSource != nullptr ? dateTimeSource() : platform::LocalDateTimeNow();
        snapshot.clock = clock;
        snapshot.taken = true;
    }
    return snapshot.value;
}

void ResetClockDateTime() {
    snapshot = TSnapshot();
}

void SetClockDateTimeSource(TDateTimeSource source) {
    dateTimeSource = source;
    // Without this, a reading from the previous source would be returned until the clock changed.
    snapshot = TSnapshot();
}

}  // namespace kavo
