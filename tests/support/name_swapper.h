#pragma once
// A name in a project folder swapped over and over, as fast as a thread can, between a regular file
// inside the project, a link to a file outside it and a FIFO, so that a route that checks the name and
// opens it afterwards meets every state in between. Whether anything opened the outside file is told by
// the kernel (inotify); a route stuck opening the FIFO is released after a while and counted.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kavo::test {

class TNameSwapper {
public:
    // name: below folder, "/" between components (its folder exists); inside and outside: the bytes of
    // the file put there and of the one the link leads to.
    TNameSwapper(const std::filesystem::path& folder, const std::string& name, const std::string& inside,
                 const std::string& outside);
    // Stops swapping; the name is left in one of its states.
    ~TNameSwapper();
    TNameSwapper(const TNameSwapper&) = delete;
    TNameSwapper& operator=(const TNameSwapper&) = delete;

    // Whether anything opened the outside file since the swapping began.
    bool OutsideOpened();
    // Whether anything opened the inside file: the route did read it at times.
    bool InsideOpened();
    // Calls stuck on the FIFO until they were released.
    int Blocked() const { return blocked_; }
    // Either of the two: a loop over the route may stop there.
    bool Faulted() { return OutsideOpened() || Blocked() > 0; }

    // Marks a call of the route: one still running after half a second is taken for stuck on the FIFO.
    class TCall {
    public:
        explicit TCall(TNameSwapper& swapper) : swapper_(swapper) { swapper_.callStart_ = Now(); }
        ~TCall() { swapper_.callStart_ = 0; }
        TCall(const TCall&) = delete;
        TCall& operator=(const TCall&) = delete;

    private:
        TNameSwapper& swapper_;
    };
    TCall Call() { return TCall(*this); }

private:
    static int64_t Now();
    void Swap();
    void ReadEvents();

    TempDir outsideDir_;
    std::string target_, spare_, insideFile_, fifo_, outsideFile_;
    int watch_ = -1, outsideWatch_ = -1, insideWatch_ = -1;
    bool outsideOpened_ = false, insideOpened_ = false;
    std::atomic<int64_t> callStart_{0};
    std::atomic<int> blocked_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kavo::test
