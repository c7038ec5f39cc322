#pragma once
// Shared libraries loaded at run time: the companion media library, the optional log library, and the
// system libraries that only some projects need (HTTP, the MIDI synthesiser), loaded at their first use.
#include <memory>
#include <string>

namespace kavo::platform {

class TSharedLibrary {
public:
    // nullptr when the file cannot be loaded; error (when given) then holds the loader's reason. The path
    // is a disk path (UTF-8) and is never searched for elsewhere.
    static std::unique_ptr<TSharedLibrary> Open(const std::string& diskPath, std::string* error = nullptr);
    // A library of the system by its file name with the major version ("libcurl.so.4"), found on the
    // loader's own path.
    static std::unique_ptr<TSharedLibrary> OpenSystem(const std::string& soname,
                                                      std::string* error = nullptr);
    // Unloads the library: nothing found in it may be used afterwards.
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // The address of an exported symbol, nullptr when the library does not export it.
    void* Symbol(const char* name) const;
    // Sets function to the exported function of that name; false when there is none.
    template <typename F>
    bool Find(const char* name, F& function) const {
        function = reinterpret_cast<F>(Symbol(name));
        return function != nullptr;
    }
    const std::string& Path() const { return path_; }

private:
    static std::unique_ptr<TSharedLibrary> Load(const std::string& file, const std::string& name,
                                                std::string* error);
    TSharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_;
    std::string path_;
};

}  // namespace kavo::platform
