#pragma once

// What the system runs the calling thread with: its policy, its real-time priority and its nice value.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

namespace kavo::test {

using TThreadScheduling = std::tuple<int, int, int>;  // policy, real-time priority, nice value

inline TThreadScheduling ThisThreadsScheduling() {
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return {policy, param.sched_priority, nice};
}

}  // namespace kavo::test
