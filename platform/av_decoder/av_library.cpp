#include "platform/av_decoder/av_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace kavo::av {
namespace {

// The folder of the module this code is linked into.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

struct TLoaded {
    const TAvLibraryApi* api = nullptr;
    std::string failure;
};

TLoaded Load() {
    TLoaded loaded;
    std::string path = OwnFolder() + "/" + kAvLibraryName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#ifdef KAVO_AV_BUILD_PATH
    // Tests and benchmarks run from folders of their own in the build tree.
    if (!handle) {
        path = KAVO_AV_BUILD_PATH;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
#endif
    if (!handle) {
        const char* reason = dlerror();
        loaded.failure = std::string("the decoder library ") + kAvLibraryName + " cannot be loaded: " +
                         (reason ? reason : path);
        return loaded;
    }
    // Kept loaded for the process: decoders may live until its end.
    auto entry = reinterpret_cast<TAvLibraryEntry>(dlsym(handle, kAvLibraryEntry));
    const TAvLibraryApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kAvLibraryVersion) {
        loaded.failure = path + " is not the decoder library of this player";
        return loaded;
    }
    loaded.api = api;
    return loaded;
}

}  // namespace

const TAvLibraryApi& AvLibrary() {
    static const TLoaded loaded = Load();
    if (!loaded.api) throw EAvError(loaded.failure);
    return *loaded.api;
}

}  // namespace kavo::av
