/*
 * Answers each question with one system call, access or stat; a call that fails means not writable
 * or a size of −1.
 */
#include "platform/file_access.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kavo::platform {

bool IsWritableByUs(const std::string& diskPath) {
    return access(diskPath.c_str(), W_OK) == 0;
}

int64_t RegularFileSize(const std::string& diskPath) {
    struct stat info;
    if (diskPath.empty() || ::stat(diskPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<int64_t>(info.st_size);
}

}  // namespace kavo::platform
