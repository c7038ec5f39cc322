// The ELF section lookup of module resources on arbitrary bytes: never a read outside the image, a
// hang or a huge allocation, and a found section always lies inside the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/module_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A valid identification lets most inputs reach the section tables.
    std::string file(reinterpret_cast<const char*>(data), size);
    static constexpr char kIdentity[] = {0x7F, 'E', 'L', 'F', 2, 1};
    if (file.size() >= sizeof kIdentity) std::memcpy(file.data(), kIdentity, sizeof kIdentity);
    const kavo::platform::ModuleFileReader read = [&file](uint64_t offset, void* buffer, size_t count) {
        if (offset > file.size() || count > file.size() - offset) std::abort();
        std::memcpy(buffer, file.data() + offset, count);
        return true;
    };
    for (const char* name : {".rsrc.BINTYPE.DUMMY", "", "A"}) {
        const auto found = kavo::platform::FindElfSection(read, file.size(), name);
        if (found.status == kavo::platform::ModuleResourceStatus::Found &&
            (found.offset > file.size() || found.size > file.size() - found.offset))
            std::abort();
    }
    return 0;
}
