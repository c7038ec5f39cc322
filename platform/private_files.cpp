#include "platform/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/path_map.h"

namespace kavo::platform {
namespace {

// Bytes written; fewer than size only when the disk refuses.
int64_t WriteFully(int fd, const void* data, int64_t size) {
    const auto* bytes = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::write(fd, bytes + done, static_cast<size_t>(std::min<int64_t>(size - done, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

constexpr std::string_view kFolderPrefix = "KavoPlayerSS-";

std::string TemporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    return base;
}

// What the end of the process removes: the folders of TPrivateTempFolder that exist, the new files of
// the writes in progress and the exit files. Each is listed, made and removed under the one lock, so
// that the end of a stuck process and its ordinary course never remove one twice or half.
std::mutex endLock;
std::vector<std::string> liveFolders;
// A write's new file: the folder's descriptor (its writer's, open while it is listed) and its name.
struct TTemporary {
    int folder;
    std::string name;
};
std::vector<TTemporary> temporaries;
// The folders of exit files, each kept open once (however many files it holds) and known by its inode.
struct TExitFolder {
    int folder;
    dev_t device;
    ino_t inode;
    std::vector<std::string> entries;
};
std::vector<TExitFolder> exitFolders;

void DeleteExitFilesLocked() {
    for (const TExitFolder& kept : exitFolders) {
        for (const std::string& entry : kept.entries)
            ::unlinkat(kept.folder, entry.c_str(), 0);
        ::close(kept.folder);
    }
    exitFolders.clear();
}

// A process id in decimal digits, as the names of the private folders and of new files carry it; 0 for
// anything else.
pid_t ProcessIdOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 10) return 0;
    int64_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// The process id in a name "KavoPlayerSS-<pid>-XXXXXX"; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return 0;
    name.remove_prefix(kFolderPrefix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.size() != dash + 7) return 0;
    return ProcessIdOf(name.substr(0, dash));
}

// A name in a folder, not a way to another one.
bool IsPlainEntry(const std::string& entry) {
    return !entry.empty() && entry != "." && entry != ".." && entry.find('/') == std::string::npos;
}

// Ends a write that WriteBeside began: finish (the new file moved to its place) runs under the lock, and
// the new file is removed where it did not succeed; either way it is no longer listed.
template <typename TFinish>
bool EndWrite(int folder, const std::string& temp, TFinish finish) {
    std::lock_guard lock(endLock);
    const bool done = finish();
    if (!done) ::unlinkat(folder, temp.c_str(), 0);
    std::erase_if(temporaries, [&](const TTemporary& t) { return t.folder == folder && t.name == temp; });
    return done;
}

// A new file beside entry in the folder, holding the bytes, flushed to the disk and given mode (below 0:
// as created, 0666 less the umask), and listed as a write in progress; its name in temp. False, with
// nothing left or listed, when it cannot be written whole. EndWrite ends what it began.
bool WriteBeside(int folder, const std::string& entry, const void* data, int64_t size, int mode,
                 std::string& temp) {
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    {
        // Made and listed at once: the end of the process finds every new file there is.
        std::lock_guard lock(endLock);
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = entry + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode >= 0 ? 0600 : 0666);
            if (fd < 0 && errno != EEXIST) return false;
        }
        if (fd < 0) return false;
        temporaries.push_back({folder, temp});
    }
    bool ok = WriteFully(fd, data, size) == size;
    if (ok && mode >= 0) ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) EndWrite(folder, temp, [] { return false; });
    return ok;
}

}  // namespace

// --- TPrivateTempFolder

TPrivateTempFolder::TPrivateTempFolder() {
    // The process id in the name lets a later run tell a folder that nobody will remove any more.
    const std::string pattern =
        TemporaryBase() + std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    std::lock_guard lock(endLock);
    if (!::mkdtemp(buffer.data())) return;
    path_ = std::string(buffer.data()) + "/";
    liveFolders.push_back(path_);
}

void RemoveStaleTempFolders() {
    const std::string base = TemporaryBase();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t owner = OwnerOf(entry->d_name);
        if (owner <= 0 || owner == ::getpid()) continue;
        // Only a private folder of this user, as mkdtemp makes them, never a link.
        struct stat info;
        const std::string path = base + entry->d_name;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
            (info.st_mode & 07777) != 0700)
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(path);
    }
    for (const std::string& path : stale) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

TPrivateTempFolder::~TPrivateTempFolder() {
    if (path_.empty()) return;
    std::lock_guard lock(endLock);
    const auto live = std::find(liveFolders.begin(), liveFolders.end(), path_);
    if (live == liveFolders.end()) return;
    liveFolders.erase(live);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void RemovePrivateFilesBeforeExit() {
    // Never unlocked: a file or folder made or removed after this would race the end of the process.
    endLock.lock();
    for (const TTemporary& temporary : temporaries)
        ::unlinkat(temporary.folder, temporary.name.c_str(), 0);
    DeleteExitFilesLocked();
    for (const std::string& live : liveFolders) {
        // The main thread may still be creating files in it by name: moved first onto an empty folder
        // of the same kind, it takes no new file, so its removal is whole. (Where the move fails, the
        // folder is removed where it is.)
        const std::string path = live.substr(0, live.size() - 1);
        std::string aside = path.substr(0, path.rfind('/') + 1) + std::string(kFolderPrefix) +
                            std::to_string(::getpid()) + "-XXXXXX";
        std::error_code ignored;
        if (::mkdtemp(aside.data()) == nullptr) {
            std::filesystem::remove_all(path, ignored);
        } else if (::rename(path.c_str(), aside.c_str()) == 0) {
            std::filesystem::remove_all(aside, ignored);
        } else {
            ::rmdir(aside.c_str());
            std::filesystem::remove_all(path, ignored);
        }
    }
}

// --- TNewFile

TNewFile::TNewFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

TNewFile::~TNewFile() {
    Close();
}

int64_t TNewFile::Write(const void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    return WriteFully(fd_, buffer, count);
}

int64_t TNewFile::Seek(int64_t offset, int whence) {
    if (fd_ < 0) return -1;
    return static_cast<int64_t>(::lseek(fd_, static_cast<off_t>(offset), whence));
}

int64_t TNewFile::Size() const {
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

bool TNewFile::Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

// --- TCheckedFolder

TCheckedFolder::TCheckedFolder(const std::string& diskFolder, std::string_view name, bool makeFolders)
    : fd_(OpenFolderBelow(diskFolder, name, makeFolders)) {}

TCheckedFolder TCheckedFolder::OfFile(const std::string& diskFolder, std::string_view name,
                                      std::string& entry, bool makeFolders) {
    return TCheckedFolder(OpenFileFolderBelow(diskFolder, name, entry, makeFolders));
}

TCheckedFolder::~TCheckedFolder() {
    if (fd_ >= 0) ::close(fd_);
}

TCheckedFolder::TCheckedFolder(TCheckedFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TCheckedFolder& TCheckedFolder::operator=(TCheckedFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string TCheckedFolder::DiskPath() const {
    if (fd_ < 0) return {};
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd_), error);
    return error ? std::string() : path.string();
}

std::string TCheckedFolder::DiskPathOf(const std::string& entry) const {
    const std::string folder = DiskPath();
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + entry;
}

TCheckedFolder::EntryKind TCheckedFolder::KindOf(const std::string& entry) const {
    struct stat info;
    if (fd_ < 0 || !IsPlainEntry(entry) || ::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::None;
    if (S_ISREG(info.st_mode)) return EntryKind::File;
    return S_ISLNK(info.st_mode) ? EntryKind::Link : EntryKind::Other;
}

bool TCheckedFolder::ReplaceFile(const std::string& entry, const void* data, int64_t size, int mode) const {
    if (fd_ < 0 || !IsPlainEntry(entry)) return false;
    struct stat old;
    const bool existed = ::fstatat(fd_, entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && (!S_ISREG(old.st_mode) || ::faccessat(fd_, entry.c_str(), W_OK, 0) != 0)) return false;
    if (mode < 0 && existed) mode = static_cast<int>(old.st_mode & 07777);
    std::string temp;
    if (!WriteBeside(fd_, entry, data, size, mode, temp)) return false;
    return EndWrite(fd_, temp, [&] { return ::renameat(fd_, temp.c_str(), fd_, entry.c_str()) == 0; });
}

bool TCheckedFolder::CreateFile(const std::string& entry, const void* data, int64_t size) const {
    struct stat existing;
    if (fd_ < 0 || !IsPlainEntry(entry) || ::fstatat(fd_, entry.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    std::string temp;
    if (!WriteBeside(fd_, entry, data, size, 0600, temp)) return false;
    return EndWrite(fd_, temp, [&] {
        if (::renameat2(fd_, temp.c_str(), fd_, entry.c_str(), RENAME_NOREPLACE) == 0) return true;
        // A file system that cannot promise not to replace takes a second name, which fails on an
        // existing one.
        const bool linked =
            (errno == EINVAL || errno == ENOSYS) && ::linkat(fd_, temp.c_str(), fd_, entry.c_str(), 0) == 0;
        ::unlinkat(fd_, temp.c_str(), 0);
        return linked;
    });
}

bool TCheckedFolder::RemoveFile(const std::string& entry) const {
    return fd_ >= 0 && IsPlainEntry(entry) && ::unlinkat(fd_, entry.c_str(), 0) == 0;
}

bool TCheckedFolder::DeleteAtExit(const std::string& entry) const {
    struct stat folder;
    if (fd_ < 0 || !IsPlainEntry(entry) || ::fstat(fd_, &folder) != 0) return false;
    std::lock_guard lock(endLock);
    auto kept = std::find_if(exitFolders.begin(), exitFolders.end(), [&](const TExitFolder& f) {
        return f.device == folder.st_dev && f.inode == folder.st_ino;
    });
    if (kept == exitFolders.end()) {
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) return false;
        kept = exitFolders.insert(exitFolders.end(), {copy, folder.st_dev, folder.st_ino, {}});
    }
    if (std::find(kept->entries.begin(), kept->entries.end(), entry) == kept->entries.end())
        kept->entries.push_back(entry);
    return true;
}

void TCheckedFolder::RemoveStaleTemporaries(const std::string& entry) const {
    if (fd_ < 0 || !IsPlainEntry(entry)) return;
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
    if (!dir) {
        ::close(listing);
        return;
    }
    // "entry.~<pid>-<n>", as WriteBeside names them.
    const std::string prefix = entry + ".~";
    std::vector<std::string> stale;
    while (const dirent* found = ::readdir(dir.get())) {
        std::string_view name(found->d_name);
        if (!name.starts_with(prefix)) continue;
        name.remove_prefix(prefix.size());
        const size_t dash = name.find('-');
        if (dash == std::string_view::npos || dash + 1 == name.size() ||
            name.find_first_not_of("0123456789", dash + 1) != std::string_view::npos)
            continue;
        const pid_t owner = ProcessIdOf(name.substr(0, dash));
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        stale.emplace_back(found->d_name);
    }
    for (const std::string& name : stale)
        ::unlinkat(fd_, name.c_str(), 0);
}

bool CreateFileWhole(const std::string& path, const void* data, int64_t size) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return TCheckedFolder(folder, "").CreateFile(path.substr(slash + 1), data, size);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void DeleteExitFiles() {
    std::lock_guard lock(endLock);
    DeleteExitFilesLocked();
}

}  // namespace kavo::platform
