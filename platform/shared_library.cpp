/*
 * Wraps a dlopen handle in an object that closes it: both ways of opening go through Load, which
 * makes an object only for a handle that is not null, so the destructor and Symbol need no check.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace kavo::platform {

std::unique_ptr<TSharedLibrary> TSharedLibrary::Open(const std::string& diskPath, std::string* error) {
    // A bare name would make dlopen search the system's library path: always name a file.
    return Load(diskPath.find('/') == std::string::npos ? "./" + diskPath : diskPath, diskPath, error);
}

std::unique_ptr<TSharedLibrary> TSharedLibrary::OpenSystem(const std::string& soname, std::string* error) {
    return Load(soname, soname, error);
}

std::unique_ptr<TSharedLibrary> TSharedLibrary::Load(const std::string& file, const std::string& name,
                                                     std::string* error) {
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols from libraries loaded after it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + name;
        }
        return nullptr;
    }
    return std::unique_ptr<TSharedLibrary>(new TSharedLibrary(handle, name));
}

TSharedLibrary::~TSharedLibrary() {
    dlclose(handle_);
}

void* TSharedLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace kavo::platform
