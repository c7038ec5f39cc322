#pragma once
// A file of the project folder opened for reading whole: only a regular file is opened (links
// followed), and never by waiting on a FIFO or a device.
#include <cstdint>
#include <string>

namespace kavo::platform {

class TLooseFile {
public:
    explicit TLooseFile(const std::string& diskPath);
    ~TLooseFile();
    TLooseFile(const TLooseFile&) = delete;
    TLooseFile& operator=(const TLooseFile&) = delete;

    // False for a missing or unreadable file and for anything but a regular file.
    bool IsOpen() const { return fd_ >= 0; }
    int64_t Size() const { return size_; }
    // Bytes read; fewer than count only at the end of the file or on an error.
    int64_t Read(void* buffer, int64_t count);

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace kavo::platform
