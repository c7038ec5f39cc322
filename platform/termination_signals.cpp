#include "platform/termination_signals.h"

#include <SDL.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/private_files.h"
#include "platform/thread_name.h"

namespace kavo::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr time_t kLastResortSeconds = 2;

std::atomic<bool> signalled{false};
std::atomic<std::atomic<bool>*> alsoSet{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// Posted by every signal (sem_post is async-signal-safe) and by the release, which sets releasing first.
sem_t wakeUp;
bool wakeUpMade = false;
std::atomic<bool> releasing{false};
// Started and joined by the thread that catches and releases the signals. Never destroyed by the end of
// the process: a run that calls exit() while the watchdog waits must not end in std::terminate.
std::thread* watchdog = nullptr;
int watchdogStatus = 0;

void OnSignal(int) {
    signalled.store(true);
    if (std::atomic<bool>* flag = alsoSet.load()) flag->store(true);
    sem_post(&wakeUp);
}

// Waits for the first signal, then 2 s for the release; only a run stuck past that is ended here. What
// an ordered end would remove of the player's files goes first (the new files of writes in progress, the
// exit files, the temporary folders), under their own lock, so a shut-down removing them meanwhile is
// waited for and nothing is removed twice.
void Watch(int status) {
    NameThisThread("term-watchdog");
    while (sem_wait(&wakeUp) != 0 && errno == EINTR) {
    }
    if (releasing.load()) return;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kLastResortSeconds;
    for (;;) {
        if (sem_clockwait(&wakeUp, CLOCK_MONOTONIC, &deadline) == 0) {
            if (releasing.load()) return;
        } else if (errno == ETIMEDOUT) {
            break;
        }
    }
    RemovePrivateFilesBeforeExit();
    _exit(status);
}

}  // namespace

void CatchTerminationSignals(std::atomic<bool>* flag, int lastResortStatus) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    alsoSet.store(flag);
    watchdogStatus = lastResortStatus;
    if (!wakeUpMade) wakeUpMade = sem_init(&wakeUp, 0, 0) == 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
}

void StartTerminationWatchdog() {
    if (wakeUpMade && !watchdog) {
        releasing.store(false);
        watchdog = new std::thread(Watch, watchdogStatus);
    }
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
    if (watchdog) {
        releasing.store(true);
        sem_post(&wakeUp);
        watchdog->join();
        delete watchdog;
        watchdog = nullptr;
        // What the handlers posted meanwhile is not left for the next watchdog.
        while (sem_trywait(&wakeUp) == 0) {
        }
    }
    alsoSet.store(nullptr);
    signalled.store(false);
}

}  // namespace kavo::platform
