#pragma once
// Resources of a module. A resource of type T and name N is the ELF section ".rsrc.T.N" of the
// module file (objcopy --add-section puts it there); the section headers are read from the file
// itself and nothing stored in them is trusted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavo::platform {

// The module path that names the running executable.
inline constexpr std::string_view kSelfModulePath = "/proc/self/exe";

enum class ModuleResourceStatus {
    Found,
    NoSuchResource,  // a readable ELF module without that section
    NoModule,        // the file cannot be opened or is not a 64-bit little-endian ELF file
    Damaged,         // an ELF file whose section tables point outside the file
};

struct ModuleResource {
    ModuleResourceStatus status = ModuleResourceStatus::NoModule;
    uint64_t offset = 0;  // where the bytes lie in the module file
    uint64_t size = 0;
};

// Reads exactly count bytes at offset; false when they are not all there.
using ModuleFileReader = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

// Section lookup in an ELF64 little-endian image of fileSize bytes.
ModuleResource FindElfSection(const ModuleFileReader& read, uint64_t fileSize, std::string_view sectionName);

std::string ResourceSectionName(std::string_view type, std::string_view name);

// modulePath is a path on disk (UTF-8); empty means the running executable.
ModuleResource FindModuleResource(std::string_view modulePath, std::string_view type, std::string_view name);

}  // namespace kavo::platform
