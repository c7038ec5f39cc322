#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

// --- TPrivateTempFolder

TPrivateTempFolder::TPrivateTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    std::vector<char> pattern(base.begin(), base.end());
    for (char c : std::string("KavoPlayerSS-XXXXXX"))
        pattern.push_back(c);
    pattern.push_back('\0');
    if (::mkdtemp(pattern.data())) path_ = std::string(pattern.data()) + "/";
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
