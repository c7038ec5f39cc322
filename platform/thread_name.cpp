#include "platform/thread_name.h"

#include <pthread.h>

namespace kavo::platform {

void NameThisThread(TThreadName name) {
    // Only a name over the limit is refused, and TThreadName rules that out.
    pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace kavo::platform
