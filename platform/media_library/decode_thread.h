#pragma once
// The library's own decoding thread: runs the fill work every few milliseconds, and at once when woken.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kavo::medialib {

class TDecodeThread {
public:
    explicit TDecodeThread(std::function<void()> work) : work_(std::move(work)) {}
    ~TDecodeThread() { Stop(); }
    TDecodeThread(const TDecodeThread&) = delete;
    TDecodeThread& operator=(const TDecodeThread&) = delete;

    void Start();
    // Returns after the work in progress, if any, has finished.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    void Wake();

private:
    void Run();

    std::function<void()> work_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool woken_ = false;
};

}  // namespace kavo::medialib
