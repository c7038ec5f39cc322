/*
 * Keeps changing what a name in a folder leads to while other code uses it, and tells from inotify
 * events what that code reached. TNameSwapper cycles a file name through an inside file, a link to
 * an outside file and a FIFO; TFolderSwapper exchanges a real folder with a link to an outside
 * one. Each does its swapping on its own thread, while events queue in the kernel until a query or
 * Stop reads them.
 */
#include "tests/support/name_swapper.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kavo::test {
namespace {

// Hands each event the kernel has queued on the watch (none after it is closed) to the handler.
template <typename THandler>
void ForEachEvent(int watch, THandler handler) {
    if (watch < 0) return;
    // The buffer is aligned because the events are read in place as structures.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(watch, events, sizeof events);
        // The watch is non-blocking, so an empty queue makes read fail and ends the loop instead
        // of waiting.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            handler(*event);
            // Events vary in size: len counts the name after the header, padding included, and is
            // zero when there is no name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

TNameSwapper::TNameSwapper(const std::filesystem::path& folder, const std::string& name,
                           const std::string& inside, const std::string& outside) {
    target_ = (folder / name).string();
    spare_ = (folder / ".swap").string();
    insideFile_ = (folder / ".inside").string();
    fifo_ = (folder / ".fifo").string();
    std::ofstream(insideFile_, std::ios::binary) << inside;
    outsideFile_ = outsideDir_.Write("secret", outside);
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) throw std::runtime_error("inotify");
    // Both files are written before the watches are added, so those writes are not reported.
    // Linking and renaming open nothing, so the swapping itself raises no open events. A watch
    // belongs to the file, not the name, and so sees opens through any link.
    outsideWatch_ = ::inotify_add_watch(watch_, outsideFile_.c_str(), IN_OPEN);
    insideWatch_ = ::inotify_add_watch(watch_, insideFile_.c_str(), IN_OPEN);
    if (outsideWatch_ < 0 || insideWatch_ < 0) throw std::runtime_error("inotify");
    // The name holds the inside file before the first look.
    ::link(insideFile_.c_str(), spare_.c_str());
    ::rename(spare_.c_str(), target_.c_str());
    thread_ = std::thread([this] {
        while (!stop_)
            Swap();
    });
}

TNameSwapper::~TNameSwapper() {
    stop_ = true;
    // The thread checks stop_ only between rounds, so the current round is finished first.
    thread_.join();
    if (watch_ >= 0) ::close(watch_);
}

// The steady clock keeps measured waits unaffected by changes to the system time.
int64_t TNameSwapper::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TNameSwapper::Swap() {
    // rename puts each state in place at once, so the name always exists. A rename onto another name
    // of the same file does nothing, so the spare name is cleared before each state.
    const auto put = [this](auto make) {
        ::unlink(spare_.c_str());
        make();
        ::rename(spare_.c_str(), target_.c_str());
    };
    put([this] { ::link(insideFile_.c_str(), spare_.c_str()); });
    put([this] { ::symlink(outsideFile_.c_str(), spare_.c_str()); });
    // The name is a hard link to the one FIFO, so a reader that opened it there can still be
    // reached through fifo_ after the name has moved on.
    put([this] { ::link(fifo_.c_str(), spare_.c_str()); });
    // A reader waiting on the FIFO lets a writer open it at once; opened and closed, the reader sees
    // its end.
    const int64_t start = callStart_;
    // Zero means no call is being timed. With a start of 1000, the FIFO is first tried at 1501.
    if (start != 0 && Now() - start > 500) {
        // Without a reader, a non-blocking open for writing fails, so success shows that someone
        // has the FIFO open.
        const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ++blocked_;
            ::close(writer);
            // Restarts the 500 milliseconds, so a further block in the same call is counted
            // separately.
            callStart_ = Now();
        }
    }
}

void TNameSwapper::ReadEvents() {
    ForEachEvent(watch_, [this](const inotify_event& event) {
        // Reading removes events from the queue, so the flags accumulate and stay set once raised.
        outsideOpened_ |= event.wd == outsideWatch_;
        insideOpened_ |= event.wd == insideWatch_;
    });
}

bool TNameSwapper::OutsideOpened() {
    ReadEvents();
    return outsideOpened_;
}

bool TNameSwapper::InsideOpened() {
    ReadEvents();
    return insideOpened_;
}

// --- TFolderSwapper

TFolderSwapper::TFolderSwapper(const std::filesystem::path& folder, const std::string& name,
                               const std::map<std::string, std::string>& outsideFiles) {
    target_ = (folder / name).string();
    link_ = target_ + ".link";
    std::filesystem::create_directories(target_);
    for (const auto& [file, bytes] : outsideFiles)
        outsideDir_.Write(file, bytes);
    std::filesystem::create_directory_symlink(outsideDir_.Path(), link_);
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) throw std::runtime_error("inotify");
    // Opening and reading are left out, so only changes to the outside folder, its direct entries
    // or their attributes are reported.
    constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    outsideWatch_ = ::inotify_add_watch(watch_, outsideDir_.Path().c_str(), kChanges);
    // The watch follows the folder wherever the exchanges put it.
    insideWatch_ = ::inotify_add_watch(watch_, target_.c_str(), IN_CREATE | IN_MOVED_TO);
    if (outsideWatch_ < 0 || insideWatch_ < 0) throw std::runtime_error("inotify");
    thread_ = std::thread([this] {
        while (!stop_) {
            // The exchange is atomic, so the name always leads to either the folder or the link.
            // Failed exchanges are not counted.
            if (::renameat2(AT_FDCWD, target_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps_;
        }
    });
}

void TFolderSwapper::Stop() {
    // A second call finds no thread to join and returns.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    // After an odd number of exchanges the name holds the link; one more puts the real folder
    // back.
    if (std::filesystem::is_symlink(target_))
        ::renameat2(AT_FDCWD, target_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    // Collects what is still queued before the watch closes; later queries return these results.
    ReadEvents();
    ::close(watch_);
    watch_ = -1;
}

void TFolderSwapper::ReadEvents() {
    ForEachEvent(watch_, [this](const inotify_event& event) {
        // An event about an entry carries its name, while one about the folder itself has none and
        // is listed as ".". IN_IGNORED only tells that the watch is gone.
        if (event.wd == outsideWatch_ && !(event.mask & IN_IGNORED))
            outsideChanges_.push_back(event.len > 0 ? event.name : ".");
        insideWritten_ |= event.wd == insideWatch_;
    });
}

std::vector<std::string> TFolderSwapper::OutsideChanges() {
    ReadEvents();
    return outsideChanges_;
}

bool TFolderSwapper::InsideWritten() {
    ReadEvents();
    return insideWritten_;
}

}  // namespace kavo::test
