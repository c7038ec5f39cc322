#include "platform/path_map.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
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

class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(TDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// The entry of the folder open as folderFd whose name equals name but for letter case, the first in
// byte order; "" when none.
std::string FindFoldedAt(int folderFd, const std::string& name) {
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return {};
    }
    std::string best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        if (SameAsciiFolded(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    return best;
}

std::string FindFolded(const std::string& folder, const std::string& name) {
    const TDescriptor at(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return at.IsOpen() ? FindFoldedAt(at.Get(), name) : std::string();
}

// The path with every link followed; "" when it cannot be resolved (a link to nowhere, a loop).
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::string(real.get()) : std::string();
}

// Whether an absolute path lies in or below a folder's real path.
bool LiesBelow(std::string_view path, std::string_view realFolder) {
    if (realFolder == "/") return true;
    return path.size() >= realFolder.size() && path.compare(0, realFolder.size(), realFolder) == 0 &&
           (path.size() == realFolder.size() || path[realFolder.size()] == '/');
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
    return LiesBelow(real, realFolder);
}

// The components of a project name below a folder, "." and ".." taken out as the projects' own system
// did; false for a name that would leave the folder: a drive letter or a ".." above it. The folder and
// the name were joined as texts, so a leading separator stays below the folder ("/original_kavo.kpb").
bool SplitNameBelow(std::string_view name, std::vector<std::string_view>& components, bool& trailing) {
    if (name.size() > 1 && name[1] == ':') return false;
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
    trailing = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (IsCp932Lead(b)) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/') {
            if (!take(i)) return false;
            begin = i + 1;
            trailing = true;
        } else {
            trailing = false;
        }
    }
    return take(name.size());
}

std::string ReadLinkAt(int folderFd, const std::string& name) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folderFd, name.c_str(), text.data(), text.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            return text;
        }
        if (text.size() >= PATH_MAX) return {};
        text.resize(text.size() * 2);
    }
}

// Where a walk below a folder ends: the folder it reached, held open, and the entry's name there ("" for
// that folder itself); route names the folders stepped into from the first to the one reached, none of
// them a link.
struct TWalkEnd {
    TDescriptor folder;
    std::string entry;
    std::vector<std::string> route;
};

constexpr int kMaxLinksOnAWalk = 40;  // as many as the system follows on one path

struct TStep {
    std::string text;  // UTF-8
    bool folded;       // a component of the project's name, matched without regard to case
};

// A disk text's components as they stand ("/" between them), as a link's text and a path a walk
// handed out are spelled.
std::vector<TStep> ExactSteps(std::string_view text) {
    std::vector<TStep> steps;
    for (size_t begin = 0; begin <= text.size();) {
        const size_t end = std::min(text.find('/', begin), text.size());
        steps.push_back({std::string(text.substr(begin, end - begin)), false});
        begin = end + 1;
    }
    return steps;
}

// The walk of MapNameBelow done on descriptors: each component is looked up in the folder reached so
// far, which is held open, and never through a link. A link is followed by walking its text the same
// way (exactly spelled, ".." stepping back to a folder held), so nothing that changes on disk during the
// walk can lead it out of the folder; an absolute link is followed when its text lies below the
// folder's real path. Nothing when the name leaves the folder or something on the way is missing.
std::optional<TWalkEnd> WalkSteps(const std::string& diskFolder, std::deque<TStep> pending, bool trailing) {
    std::vector<TDescriptor> folders;
    folders.emplace_back(
        ::open(diskFolder.empty() ? "." : diskFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folders.back().IsOpen()) return std::nullopt;
    std::vector<std::string> route;  // the names of folders[1..]
    std::string realFolder;
    int links = 0;
    while (!pending.empty()) {
        const TStep step = std::move(pending.front());
        pending.pop_front();
        if (step.text.empty() || step.text == ".") continue;
        if (step.text == "..") {
            if (folders.size() == 1) return std::nullopt;
            folders.pop_back();
            route.pop_back();
            continue;
        }
        const int at = folders.back().Get();
        std::string entry = step.text;
        struct stat info;
        if (::fstatat(at, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry = step.folded ? FindFoldedAt(at, step.text) : std::string();
            if (entry.empty() || ::fstatat(at, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return std::nullopt;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinksOnAWalk) return std::nullopt;
            std::string target = ReadLinkAt(at, entry);
            if (target.empty()) return std::nullopt;
            if (target.front() == '/') {
                if (realFolder.empty()) realFolder = RealPath(diskFolder.empty() ? "." : diskFolder);
                if (realFolder.empty()) return std::nullopt;
                if (!LiesBelow(target, realFolder)) return std::nullopt;
                if (realFolder != "/") target.erase(0, realFolder.size());
                folders.resize(1);
                route.clear();
            }
            // The link's components go before the rest of the name.
            const std::vector<TStep> steps = ExactSteps(target);
            pending.insert(pending.begin(), steps.begin(), steps.end());
            continue;
        }
        if (pending.empty()) {
            if (trailing && !S_ISDIR(info.st_mode)) return std::nullopt;
            return TWalkEnd{std::move(folders.back()), entry, std::move(route)};
        }
        if (!S_ISDIR(info.st_mode)) return std::nullopt;
        TDescriptor next(::openat(at, entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) return std::nullopt;
        folders.push_back(std::move(next));
        route.push_back(std::move(entry));
    }
    return TWalkEnd{std::move(folders.back()), std::string(), std::move(route)};
}

std::optional<TWalkEnd> WalkBelow(const std::string& diskFolder, std::string_view name) {
    std::vector<std::string_view> components;
    bool trailing = false;
    if (!SplitNameBelow(name, components, trailing)) return std::nullopt;
    std::deque<TStep> pending;
    for (const std::string_view component : components)
        pending.push_back({Cp932ToUtf8(component), true});
    return WalkSteps(diskFolder, std::move(pending), trailing);
}

// The same walk over a path below the folder as RealFilePathBelow hands it out: its components are the
// entries the first walk went through, so they are taken exactly as they stand, none converted or
// matched by case (a folder that Shift-JIS cannot name is reached too).
std::optional<TWalkEnd> WalkRealPathBelow(const std::string& diskFolder, std::string_view path) {
    const std::vector<TStep> steps = ExactSteps(path);
    return WalkSteps(diskFolder, std::deque<TStep>(steps.begin(), steps.end()),
                     !path.empty() && path.back() == '/');
}

// Whether the walk ended on a regular file, not through a link; its status in info.
bool IsRegularFileAt(const TWalkEnd& end, struct stat& info) {
    return !end.entry.empty() &&
           ::fstatat(end.folder.Get(), end.entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

int OpenWalkEnd(const std::optional<TWalkEnd>& end, int flags) {
    if (!end || end->entry.empty()) return -1;
    // A link put there after the walk is not followed.
    return ::openat(end->folder.Get(), end->entry.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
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
    std::vector<std::string_view> components;
    bool trailing = false;
    if (!SplitNameBelow(name, components, trailing)) return {};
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

std::string RealFolderPath(const std::string& diskFolder) {
    const std::string real = RealPath(diskFolder);
    if (!real.empty()) return real;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(diskFolder, error);
    return error ? diskFolder : absolute.string();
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

int OpenFileBelow(const std::string& diskFolder, std::string_view name, int flags) {
    return OpenWalkEnd(WalkBelow(diskFolder, name), flags);
}

int OpenRealFileBelow(const std::string& diskFolder, std::string_view path, int flags) {
    return OpenWalkEnd(WalkRealPathBelow(diskFolder, path), flags);
}

namespace {

// The folder the walk reaches for a name, itself held open.
TDescriptor WalkToFolder(const std::string& diskFolder, std::string_view name) {
    std::optional<TWalkEnd> end = WalkBelow(diskFolder, name);
    if (!end) return {};
    if (end->entry.empty()) return std::move(end->folder);
    return TDescriptor(
        ::openat(end->folder.Get(), end->entry.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The first count components as one project name.
std::string JoinComponents(const std::vector<std::string_view>& components, size_t count) {
    std::string name;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) name += '\\';
        name += components[i];
    }
    return name;
}

// Whether the folder holds an entry of the name in any letter case.
bool HoldsInAnyCase(int folderFd, const std::string& name) {
    struct stat info;
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ||
           !FindFoldedAt(folderFd, name).empty();
}

TDescriptor OpenFolderOfComponents(const std::string& diskFolder,
                                   const std::vector<std::string_view>& components, bool makeFolders) {
    size_t reached = components.size();
    TDescriptor folder = WalkToFolder(diskFolder, JoinComponents(components, reached));
    if (!makeFolders) return folder;
    // The deepest folder on the way that the walk reaches; each after it is made there.
    while (!folder.IsOpen() && reached > 0)
        folder = WalkToFolder(diskFolder, JoinComponents(components, --reached));
    for (; folder.IsOpen() && reached < components.size(); ++reached) {
        const std::string name = Cp932ToUtf8(components[reached]);
        // Something there that the walk did not enter (a file, a link leading out) is not made over.
        if (HoldsInAnyCase(folder.Get(), name)) return {};
        if (::mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return {};
        folder =
            TDescriptor(::openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

}  // namespace

int OpenFolderBelow(const std::string& diskFolder, std::string_view name, bool makeFolders) {
    std::vector<std::string_view> components;
    bool trailing = false;
    if (!SplitNameBelow(name, components, trailing)) return -1;
    return OpenFolderOfComponents(diskFolder, components, makeFolders).Release();
}

int OpenFileFolderBelow(const std::string& diskFolder, std::string_view name, std::string& entry,
                        bool makeFolders) {
    std::vector<std::string_view> components;
    bool trailing = false;
    if (!SplitNameBelow(name, components, trailing) || trailing || components.empty()) return -1;
    if (std::optional<TWalkEnd> end = WalkBelow(diskFolder, name); end && !end->entry.empty()) {
        entry = std::move(end->entry);
        return end->folder.Release();
    }
    const std::string last = Cp932ToUtf8(components.back());
    components.pop_back();
    TDescriptor folder = OpenFolderOfComponents(diskFolder, components, makeFolders);
    if (!folder.IsOpen() || HoldsInAnyCase(folder.Get(), last)) return -1;
    entry = last;
    return folder.Release();
}

int64_t RegularFileSizeBelow(const std::string& diskFolder, std::string_view name) {
    const std::optional<TWalkEnd> end = WalkBelow(diskFolder, name);
    struct stat info;
    if (!end || !IsRegularFileAt(*end, info)) return -1;
    return static_cast<int64_t>(info.st_size);
}

TFileLook LookBelow(const std::string& diskFolder, std::string_view name) {
    // A step the system refuses leaves its reason. Other reasons, and whatever a step that went well
    // left behind (realpath leaves EINVAL), tell of a name that is missing or leaves the folder.
    errno = 0;
    const std::optional<TWalkEnd> end = WalkBelow(diskFolder, name);
    struct stat info;
    if (end && IsRegularFileAt(*end, info)) {
        const TDescriptor file(
            ::openat(end->folder.Get(), end->entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (file.IsOpen()) return TFileLook::Readable;
    }
    switch (errno) {
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case EACCES:
        case EPERM:
        case EIO:
            return TFileLook::Unreadable;
        default:
            return TFileLook::Missing;
    }
}

std::string RealFilePathBelow(const std::string& diskFolder, std::string_view name) {
    const std::optional<TWalkEnd> end = WalkBelow(diskFolder, name);
    struct stat info;
    if (!end || !IsRegularFileAt(*end, info)) return {};
    // The walk stepped only into folders that are no links, so their names below the folder's real
    // path make a path without a link.
    std::string path = RealPath(diskFolder.empty() ? "." : diskFolder);
    if (path.empty()) return {};
    for (const std::string& folder : end->route)
        path += (path.back() == '/' ? "" : "/") + folder;
    return path + (path.back() == '/' ? "" : "/") + end->entry;
}

}  // namespace kavo::platform
