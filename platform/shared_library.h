#pragma once
// Shared libraries loaded at run time: the companion media library and the optional log library.
#include <memory>
#include <string>

namespace kavo::platform {

class TSharedLibrary {
public:
    // nullptr when the file cannot be loaded; error (when given) then holds the loader's reason. The path
    // is a disk path (UTF-8) and is never searched for elsewhere.
    static std::unique_ptr<TSharedLibrary> Open(const std::string& diskPath, std::string* error = nullptr);
    // Unloads the library: nothing found in it may be used afterwards.
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The address of an exported symbol, nullptr when the library does not export it.
    void* Symbol(const char* name) const;
    const std::string& Path() const { return path_; }

private:
    TSharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_;
    std::string path_;
};

}  // namespace kavo::platform
