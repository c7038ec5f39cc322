#include "platform/file_access.h"

#include <unistd.h>

namespace kavo::platform {

bool IsWritableByUs(const std::string& diskPath) {
    return access(diskPath.c_str(), W_OK) == 0;
}

}  // namespace kavo::platform
