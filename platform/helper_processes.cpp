#include "platform/helper_processes.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace kavo::platform {
namespace {

std::atomic<pid_t> forkingProcess{0};

void BeforeFork() {
    forkingProcess.store(getpid(), std::memory_order_relaxed);
}

void InForkedChild() {
    EndWithParent(forkingProcess.load(std::memory_order_relaxed));
}

}  // namespace

void EndWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the signal was asked for.
    if (getppid() != parent) raise(SIGKILL);
}

void EndForkedChildrenWithPlayer() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        pthread_atfork(BeforeFork, nullptr, InForkedChild);
        // Called once here, so that a forked child finds them bound: binding them there would look
        // them up in every library loaded, each a page the child has not touched yet (about 1 ms, and
        // a child that a library starts and waits for, as the display's start does, is waited for).
        int ignored = 0;
        prctl(PR_GET_PDEATHSIG, &ignored);
        static_cast<void>(getppid());
    });
}

}  // namespace kavo::platform
