#pragma once
// What this process may do with a file on disk.
#include <cstdint>
#include <string>

namespace kavo::platform {

// Whether this process may write the file or folder at the disk path (UTF-8).
bool IsWritableByUs(const std::string& diskPath);
// The size of a regular file (links followed); −1 for anything else.
int64_t RegularFileSize(const std::string& diskPath);

}  // namespace kavo::platform
