#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kavo::platform {

std::unique_ptr<TSharedLibrary> TSharedLibrary::Open(const std::string& diskPath, std::string* error) {
    // A bare name would make dlopen search the system's library path: always name a file.
    const std::string path = diskPath.find('/') == std::string::npos ? "./" + diskPath : diskPath;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + diskPath;
        }
        return nullptr;
    }
    return std::unique_ptr<TSharedLibrary>(new TSharedLibrary(handle, diskPath));
}

TSharedLibrary::~TSharedLibrary() {
    dlclose(handle_);
}

void* TSharedLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace kavo::platform
