#include "platform/path_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

constexpr bool IsCp932Lead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool SameAsciiFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name but for letter case; "" when none.
std::string FindFolded(const std::string& folder, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        if (SameAsciiFolded(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    return best;
}

// The path with every link followed; "" when it cannot be resolved (a link to nowhere, a loop).
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : std::string();
}

// Whether an existing path that lies below folder by its text still does with the links on the way
// followed. A link that leads nowhere counts as leaving: what is created through it would land
// wherever it points.
bool ResolvesBelow(const std::string& folder, const std::string& existing) {
    const std::string realFolder = RealPath(folder.empty() ? "." : folder);
    // A folder that cannot be resolved has nothing below it that a link could lead out of.
    if (realFolder.empty()) return true;
    const std::string real = RealPath(existing);
    if (real.empty()) return false;
    if (realFolder == "/") return true;
    return real.size() >= realFolder.size() && real.compare(0, realFolder.size(), realFolder) == 0 &&
           (real.size() == realFolder.size() || real[realFolder.size()] == '/');
}

}  // namespace

std::string MapPathToDisk(std::string_view path) {
    std::string result;
    if (!path.empty() && (path[0] == '\\' || path[0] == '/')) result = "/";
    bool resolving = true;
    size_t begin = 0;
    auto take = [&](size_t end) {
        if (end == begin) return;
        const std::string component = Cp932ToUtf8(path.substr(begin, end - begin));
        const std::string folder = result;
        if (!result.empty() && result.back() != '/') result += '/';
        if (resolving && component != "." && component != "..") {
            if (!Exists(result + component)) {
                const std::string found = FindFolded(folder, component);
                if (!found.empty()) {
                    result += found;
                    return;
                }
                resolving = false;  // nothing below a missing folder can exist
            }
        }
        result += component;
    };
    bool trailing = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (IsCp932Lead(b)) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/') {
            take(i);
            begin = i + 1;
            trailing = begin == path.size();
        }
    }
    take(path.size());
    if (trailing && !result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string MapNameBelow(const std::string& diskFolder, std::string_view name) {
    // The projects' own system joined the folder and the name as texts, so a leading separator stays
    // below the folder ("/original_kavo.kpb"); a drive letter names another place altogether.
    if (name.size() > 1 && name[1] == ':') return {};
    // The components, "." and ".." taken out as the system would; a ".." above the folder leaves it.
    std::vector<std::string_view> components;
    size_t begin = 0;
    auto take = [&](size_t end) {
        const std::string_view component = name.substr(begin, end - begin);
        if (component.empty() || component == ".") return true;
        if (component == "..") {
            if (components.empty()) return false;
            components.pop_back();
            return true;
        }
        components.push_back(component);
        return true;
    };
    bool trailing = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (IsCp932Lead(b)) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/') {
            if (!take(i)) return {};
            begin = i + 1;
            trailing = true;
        } else {
            trailing = false;
        }
    }
    if (!take(name.size())) return {};
    std::string result = diskFolder;
    if (!result.empty() && result.back() != '/') result += '/';
    const size_t root = result.size();
    bool resolving = true;
    size_t existing = root;  // the end of the part that exists on disk, with its "/"
    for (const std::string_view component : components) {
        const std::string utf8 = Cp932ToUtf8(component);
        const std::string folder = result;
        if (resolving && !Exists(result + utf8)) {
            const std::string found = FindFolded(folder, utf8);
            if (found.empty()) {
                resolving = false;  // nothing below a missing folder can exist
            } else {
                result += found + '/';
                existing = result.size();
                continue;
            }
        }
        result += utf8 + '/';
        if (resolving) existing = result.size();
    }
    // The names keep to the folder by their text; a link inside may still lead out of it, and what lies
    // out there is no project file, as for "..".
    if (existing > root && !ResolvesBelow(diskFolder, result.substr(0, existing - 1))) return {};
    // The folder itself for an empty name; a file's path without its last "/".
    if (result.size() > root && !trailing) result.pop_back();
    return result;
}

std::string MatchLetterCase(const std::string& diskPath) {
    if (diskPath.empty() || Exists(diskPath)) return diskPath;
    const size_t slash = diskPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : diskPath.substr(0, slash + 1);
    const std::string found = FindFolded(folder, diskPath.substr(folder.size()));
    return found.empty() ? diskPath : folder + found;
}

bool IsRegularFile(const std::string& diskPath) {
    struct stat info;
    return !diskPath.empty() && ::stat(diskPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& diskPath) {
    struct stat info;
    return !diskPath.empty() && ::stat(diskPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace kavo::platform
