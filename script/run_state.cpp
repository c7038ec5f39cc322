/*
 * Holds the run-wide globals: the hooks start out null, while both millisecond counters start on
 * the platform's clock.
 */
#include "script/run_state.h"

#include "platform/timing.h"

namespace kavo {

std::atomic<uint32_t> GlobalClock{0};
std::atomic<int32_t> TickGap{0};
std::atomic<bool> TerminateFlag{false};
TCloseRequest CloseMainWindow = nullptr;
TKavoLogWrite KavoLogWrite = nullptr;
TCloseQuery CloseRequestPending = nullptr;
TFailureReport ReportScriptFailure = nullptr;
TMillisecondClock RunTimer = platform::TimeGetTime;
TMillisecondClock SystemMilliseconds = platform::TimeGetTime;

void RequestTermination() {
    // Set first, so that whatever the close request runs already sees it.
    TerminateFlag = true;
    if (CloseMainWindow != nullptr) CloseMainWindow();
}

}  // namespace kavo
