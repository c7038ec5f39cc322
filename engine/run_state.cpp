/*
 * Defines the run's shared globals; termination sets the flag first, so the window closer already
 * finds it set.
 */
#include "engine/run_state.h"

namespace kavo {

std::atomic<uint32_t> GlobalClock{0};
std::atomic<int32_t> TickGap{0};
bool TerminateFlag = false;
TCloseRequest CloseMainWindow = nullptr;
TKavoLogWrite KavoLogWrite = nullptr;

void RequestTermination() {
    TerminateFlag = true;
    if (CloseMainWindow != nullptr) CloseMainWindow();
}

}  // namespace kavo
