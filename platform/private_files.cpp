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
#include <vector>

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

// The process id in a name "KavoPlayerSS-<pid>-XXXXXX"; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return 0;
    name.remove_prefix(kFolderPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || name.size() != dash + 7) return 0;
    int64_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

// The folders of TPrivateTempFolder that exist. Each is made and removed under the lock, so that the
// end of a stuck process and its ordinary shut-down never remove one twice or half.
std::mutex foldersLock;
std::vector<std::string> liveFolders;

// A new file beside path holding the bytes, flushed to the disk and given mode (below 0: as created,
// 0666 less the umask); its name in temp. False, with nothing left, when it cannot be written whole.
bool WriteBeside(const std::string& path, const void* data, int64_t size, int mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode >= 0 ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteFully(fd, data, size) == size;
    if (ok && mode >= 0) ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(temp.c_str());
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
    std::lock_guard lock(foldersLock);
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
    std::lock_guard lock(foldersLock);
    const auto live = std::find(liveFolders.begin(), liveFolders.end(), path_);
    if (live == liveFolders.end()) return;
    liveFolders.erase(live);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void RemoveTempFoldersBeforeExit() {
    // Never unlocked: a folder made or removed after this would race the end of the process.
    foldersLock.lock();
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

// --- whole-file replacement

bool ReplaceFileContents(const std::string& path, const void* data, int64_t size, int mode) {
    struct stat old;
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0)) return false;
    if (mode < 0 && existed) mode = static_cast<int>(old.st_mode & 07777);
    std::string temp;
    if (!WriteBeside(path, data, size, mode, temp)) return false;
    if (::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

bool CreateFileWhole(const std::string& path, const void* data, int64_t size) {
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) return false;
    std::string temp;
    if (!WriteBeside(path, data, size, 0600, temp)) return false;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system that cannot promise not to replace takes a second name, which fails on an existing one.
    const bool linked = (errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    return linked;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace kavo::platform
