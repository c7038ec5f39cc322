/*
 * Chooses where the file manager looks for project files: a folder given as the second argument,
 * or else the executable's folder plus archives found in the executable itself. Both registration
 * functions share that fallback. An archive is recognised only by the bytes at its end, so nothing
 * here parses its contents before the manager is asked to add it.
 */
#include "shell/file_sources.h"

#include <fstream>
#include <string>
#include <string_view>

#include "files/vr_file_collection.h"
#include "files/vr_file_manager.h"
#include "platform/module_resources.h"
#include "platform/path_map.h"

namespace kavo {
namespace {

constexpr const char* kResourceType = "BINTYPE";
constexpr const char* kResourceName = "DUMMY";

// Whether the file's bytes that end at end are the mark.
bool EndsWith(const std::string& diskPath, uint64_t end, std::string_view mark) {
    // Keeps the unsigned subtraction below from wrapping: with end 1 and a two-byte mark it would
    // seek far past the file.
    if (end < mark.size()) return false;
    std::ifstream file(diskPath, std::ios::binary);
    std::string tail(mark.size(), '\0');
    file.seekg(static_cast<std::streamoff>(end - mark.size()));
    // A file that did not open or a range past its end fails the read, which counts as no mark.
    return file.read(tail.data(), static_cast<std::streamsize>(tail.size())) && tail == mark;
}

// The executable's folder as the base directory, with the archives the executable carries.
void RegisterExecutableSources(TVrFileManager& files, const std::string& executablePath) {
    files.SetBaseDir(FolderOf(executablePath));
    // The two checks are independent, so an executable carrying both archives registers both, the
    // resource first.
    if (HasResourceArchive(executablePath))
        files.AddResourceArchive(executablePath, kResourceType, kResourceName);
    if (HasAppendedArchive(executablePath)) files.AddArchive(executablePath);
}

}  // namespace

std::string FolderOf(const std::string& diskPath) {
    const size_t slash = diskPath.rfind('/');
    return slash == std::string::npos ? std::string("./") : diskPath.substr(0, slash + 1);
}

bool HasResourceArchive(const std::string& executablePath) {
    const platform::ModuleResource resource =
        platform::FindModuleResource(executablePath, kResourceType, kResourceName);
    // Without the size check, a resource shorter than the signature would be compared with bytes
    // lying before it.
    if (resource.status != platform::ModuleResourceStatus::Found || resource.size < kArchiveSignature.size())
        return false;
    return EndsWith(executablePath, resource.offset + resource.size, kArchiveSignature);
}

bool HasAppendedArchive(const std::string& diskPath) {
    std::ifstream file(diskPath, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff size = file.tellg();
    return size >= 0 && EndsWith(diskPath, static_cast<uint64_t>(size), kAppendedArchiveMark);
}

bool RegisterFileSources(TVrFileManager& files, const std::optional<std::string>& secondArgument,
                         const std::string& executablePath) {
    files.AddArchive("");
    // Disk paths stay what they are: a folder whose name Shift-JIS cannot write is still the folder.
    if (secondArgument && !secondArgument->empty() && platform::IsDirectory(*secondArgument)) {
        files.SetBaseDir(*secondArgument);
        files.AddArchive(files.BaseDir());
        return true;
    }
    RegisterExecutableSources(files, executablePath);
    // An absent or empty argument is success; false still leaves the executable's sources
    // registered.
    return !secondArgument || secondArgument->empty();
}

void RegisterSettingsFileSources(TVrFileManager& files, const std::optional<std::string>& secondArgument,
                                 const std::string& executablePath) {
    if (secondArgument && !secondArgument->empty() && platform::IsDirectory(*secondArgument)) {
        files.SetBaseDir(*secondArgument);
        return;
    }
    RegisterExecutableSources(files, executablePath);
}

}  // namespace kavo
