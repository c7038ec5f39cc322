/*
 * Runs the work on one thread, again after each period or as soon as Wake asks. mutex_ guards both
 * flags but is not held during the work.
 */
#include "platform/media_library/decode_thread.h"

#include <chrono>

#include "platform/thread_name.h"

namespace kavo::medialib {

namespace {

// A voice's ring holds about 0.7 s, so this leaves a wide margin.
constexpr auto kPeriod = std::chrono::milliseconds(10);

}  // namespace

void TDecodeThread::Start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    thread_ = std::thread(&TDecodeThread::Run, this);
}

void TDecodeThread::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TDecodeThread::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void TDecodeThread::Run() {
    platform::NameThisThread("kavo-decoder");
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Cleared before the work, not after: a Wake that comes while the work runs leaves the
        // flag set, so the wait ends at once and another pass follows.
        woken_ = false;
        lock.unlock();
        work_();
        lock.lock();
        wake_.wait_for(lock, kPeriod, [this] { return stop_ || woken_; });
    }
}

}  // namespace kavo::medialib
