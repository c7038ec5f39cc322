/*
 * Opens a name below a folder by one of two path walks and reads from the descriptor. Adopt
 * decides whether the descriptor is kept; reading, ReachPath and the destructor then depend on fd_
 * alone.
 */
#include "platform/loose_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/path_map.h"

namespace kavo::platform {

namespace {

// Without blocking: opening a FIFO for reading would wait for a writer.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK;

}  // namespace

TLooseFile::TLooseFile(const std::string& diskFolder, std::string_view name, TNameForm form) {
    Adopt(form == TNameForm::RealPath ? OpenRealFileBelow(diskFolder, name, kOpenFlags)
                                      : OpenFileBelow(diskFolder, name, kOpenFlags));
}

// O_NONBLOCK served only the opening and is cleared here. fd_ is set after every check has passed,
// so a refused file leaves -1 and size 0.
void TLooseFile::Adopt(int fd) {
    if (fd < 0) return;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    // The size at opening; later growth does not change it.
    size_ = static_cast<int64_t>(info.st_size);
}

TLooseFile::~TLooseFile() {
    if (fd_ >= 0) ::close(fd_);
}

// One read may return less than asked, so it loops until count, the end or an error. Each call
// asks for at most 1 GiB: 3 GiB take at least three.
int64_t TLooseFile::Read(void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::read(fd_, bytes + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TLooseFile::ReadAt(void* buffer, int64_t count, int64_t offset) {
    if (fd_ < 0 || count <= 0 || offset < 0) return 0;
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // pread takes its own offset, advanced by what has already been read.
        const ssize_t n =
            ::pread(fd_, bytes + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)),
                    static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

std::string TLooseFile::ReachPath() const {
    return fd_ >= 0 ? "/proc/self/fd/" + std::to_string(fd_) : std::string();
}

}  // namespace kavo::platform
