#include "platform/thread_name.h"

#include <pthread.h>

namespace kavo::platform {

void NameThisThread(TThreadName name) {
    // Only a name over the limit is refused, and TThreadName rules that out.
    pthread_setname_np(pthread_self(), name.c_str());
}

TThreadNamedWhile::TThreadNamedWhile(TThreadName name) {
    if (pthread_getname_np(pthread_self(), own_, sizeof own_) != 0) own_[0] = '\0';
    NameThisThread(name);
}

TThreadNamedWhile::~TThreadNamedWhile() {
    if (own_[0] != '\0') pthread_setname_np(pthread_self(), own_);
}

}  // namespace kavo::platform
