#pragma once
// A name in a project folder swapped over and over, as fast as a thread can, between a regular file
// inside the project, a link to a file outside it and a FIFO, so that a route that checks the name and
// opens it afterwards meets every state in between. Whether anything opened the outside file is told by
// the kernel (inotify); a route stuck opening the FIFO is released after a while and counted.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

// A folder of a project exchanged over and over, as fast as a thread can, with a link to a folder
// outside it (renameat2 RENAME_EXCHANGE: the name always holds one of the two), so that a route that
// checks a name through the folder and writes or deletes by it afterwards meets both. Whatever is
// created, written, replaced, moved or removed in the outside folder is told by the kernel (inotify).
class TFolderSwapper {
public:
    // name: the folder below folder (made, with its parents, when missing); outsideFiles: the files of
    // the outside folder, name and bytes.
    TFolderSwapper(const std::filesystem::path& folder, const std::string& name,
                   const std::map<std::string, std::string>& outsideFiles);
    ~TFolderSwapper() { Stop(); }
    TFolderSwapper(const TFolderSwapper&) = delete;
    TFolderSwapper& operator=(const TFolderSwapper&) = delete;

    // Stops swapping and puts the folder back at its name.
    void Stop();
    // The names in the outside folder that anything changed since the swapping began.
    std::vector<std::string> OutsideChanges();
    // Whether a file was moved or created in the swapped folder: the route did write there at times.
    bool InsideWritten();
    // The outside folder, and the path of the folder that is swapped (it lies there once stopped).
    const std::filesystem::path& Outside() const { return outsideDir_.Path(); }
    std::filesystem::path Inside() const { return target_; }
    int64_t Swaps() const { return swaps_; }

private:
    void ReadEvents();

    TempDir outsideDir_;
    std::string target_, link_;
    int watch_ = -1, outsideWatch_ = -1, insideWatch_ = -1;
    std::vector<std::string> outsideChanges_;
    bool insideWritten_ = false;
    std::atomic<int64_t> swaps_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kavo::test
