#include "platform/termination_signals.h"

#include <SDL.h>
#include <signal.h>

namespace kavo::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> signalled{false};
std::atomic<std::atomic<bool>*> alsoSet{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void OnSignal(int) {
    signalled.store(true);
    if (std::atomic<bool>* flag = alsoSet.load()) flag->store(true);
}

}  // namespace

void CatchTerminationSignals(std::atomic<bool>* flag) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    alsoSet.store(flag);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
}

bool TerminationSignalled() {
    return signalled.load();
}

void ReleaseTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
    alsoSet.store(nullptr);
    signalled.store(false);
}

}  // namespace kavo::platform
