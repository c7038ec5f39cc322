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

}  // namespace

// --- TPrivateTempFolder

TPrivateTempFolder::TPrivateTempFolder() {
    // The process id in the name lets a later run tell a folder that nobody will remove any more.
    const std::string pattern =
        TemporaryBase() + std::string(kFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) path_ = std::string(buffer.data()) + "/";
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
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = WriteFully(fd, data, size) == size;
    if (ok && mode >= 0)
        ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    else if (ok && existed)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace kavo::platform
