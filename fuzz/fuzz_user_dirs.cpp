// The user-dirs.dirs reader on arbitrary text: an absolute folder without a trailing "/", or nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/special_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"DESKTOP", "A", ""}) {
        const std::string dir = kavo::platform::ParseUserDir(text, key, "/home/u");
        if (!dir.empty() && (dir[0] != '/' || (dir.size() > 1 && dir.back() == '/'))) std::abort();
    }
    return 0;
}
