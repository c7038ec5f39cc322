/*
 * Implements two byte sources behind one interface, one over a copy in memory and one over a file
 * descriptor. Both cut a range at their size and return how many bytes they delivered, 0 for a
 * range that starts outside, so a reader can treat them alike.
 */
#include "platform/av_decoder/av_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavo::av {

TMemoryAvSource::TMemoryAvSource(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

int64_t TMemoryAvSource::ReadAt(int64_t offset, void* buffer, int64_t count) {
    if (offset < 0 || count <= 0 || offset >= Size()) return 0;
    const int64_t n = std::min(count, Size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(n));
    return n;
}

std::unique_ptr<TFileAvSource> TFileAvSource::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Only a regular file passes, as its st_size is the length that ReadAt relies on.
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
    if (offset < 0 || count <= 0 || offset >= size_) return 0;
    count = std::min(count, size_ - offset);
    int64_t total = 0;
    // pread may deliver less than asked, so the loop goes on until the range is full; one call
    // asks for at most 1 GiB.
    while (total < count) {
        const ssize_t got = ::pread(fd_, static_cast<uint8_t*>(buffer) + total,
                                    static_cast<size_t>(std::min<int64_t>(count - total, 1 << 30)),
                                    static_cast<off_t>(offset + total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += got;
    }
    return total;
}

}  // namespace kavo::av
