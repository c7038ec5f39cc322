#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace kavo::platform {

TThreadPriority RaiseToTimeCritical() {
    // Granted by RLIMIT_RTPRIO or by the capability to change priorities; refused otherwise.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return {TPriorityGrant::RealTime, param.sched_priority};
    // On Linux a nice value set for a thread id holds for that thread alone. RLIMIT_NICE (or the
    // capability) bounds how low it may go; the lowest value allowed is the first that is taken.
    const pid_t thread = gettid();
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno != 0) return {};
    for (int nice = -20; nice < current; ++nice)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0)
            return {TPriorityGrant::Nice, nice};
    return {};
}

}  // namespace kavo::platform
