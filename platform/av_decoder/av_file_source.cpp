/*
 * Serves byte ranges of a regular file whose size is taken once, when it is opened. Reads name
 * their own offset and use no shared file position, so their order does not matter.
 */
#include "platform/av_decoder/av_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kavo::av {

std::unique_ptr<TFileAvSource> TFileAvSource::Open(const std::string& path) {
    // Without blocking: a FIFO would wait for a writer before it could be refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TFileAvSource>(new TFileAvSource(fd, info.st_size));
}

TFileAvSource::~TFileAvSource() {
    ::close(fd_);
}

int64_t TFileAvSource::ReadAt(int64_t offset, void* buffer, int64_t count) {
    // This also keeps the subtraction below positive: with size 100 and offset 90, a count of 50
    // becomes 10.
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    int64_t total = 0;
    while (total < count) {
        const ssize_t got = ::pread(fd_, static_cast<uint8_t*>(buffer) + total,
                                    static_cast<size_t>(std::min<int64_t>(count - total, 1 << 30)),
                                    static_cast<off_t>(offset + total));
        // An interrupted call is retried; an error or the end of the file leaves a short count.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += got;
    }
    return total;
}

}  // namespace kavo::av
