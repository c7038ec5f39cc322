#pragma once
// A file of the project folder opened for reading: only a regular file is opened, and never by
// waiting on a FIFO or a device.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::platform {

// How a name below a folder is spelled.
enum class TNameForm {
    Project,   // a project name, walked as OpenFileBelow (platform/path_map.h) walks it
    RealPath,  // the rest of a path RealFilePathBelow handed out, walked as OpenRealFileBelow walks it
};

class TLooseFile {
public:
    // A name below a folder, opened as the walk of its form reaches it: nothing outside the folder,
    // whatever links on the way do.
    TLooseFile(const std::string& diskFolder, std::string_view name, TNameForm form = TNameForm::Project);
    ~TLooseFile();
    TLooseFile(const TLooseFile&) = delete;
    TLooseFile& operator=(const TLooseFile&) = delete;

    // False for a missing or unreadable file and for anything but a regular file.
    bool IsOpen() const { return fd_ >= 0; }
    int64_t Size() const { return size_; }
    // Bytes read; fewer than count only at the end of the file or on an error.
    int64_t Read(void* buffer, int64_t count);
    // The same from an offset, leaving the position of Read alone.
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset);
    // A path that reaches this open file and nothing else, for a library that insists on a path:
    // "/proc/self/fd/N", good while the file stays open; "" when it is not open.
    std::string ReachPath() const;

private:
    // Keeps fd when it is a regular file, else closes it.
    void Adopt(int fd);

    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace kavo::platform
