// KavoLog.so: the trace lines of the interpreter, one a line, in a file beside the player.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/log_library/kavo_log_api.h"

#define KAVO_LOG_EXPORT __attribute__((visibility("default")))

namespace {

// A script in an endless loop traces about 20 MB a second: the trace ends at this size.
constexpr size_t kSizeLimit = size_t{64} << 20;
constexpr const char kLastLine[] = "-- the trace stops here: it reached 64 MiB --\n";

std::mutex mutex;
int fd = -1;
size_t written = 0;

void CloseFile() {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The trace goes only into a regular file of one link: a FIFO of its name must not hold the start up
// and a hard link must not get another file emptied. Opened without blocking, then checked, then
// emptied.
int OpenTrace(const char* path) {
    const int file = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (file < 0) {
        std::fprintf(stderr, "KavoLog: %s cannot be opened (%s): no trace\n", path, std::strerror(errno));
        return -1;
    }
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        std::fprintf(stderr, "KavoLog: %s is not a plain file of its own: no trace\n", path);
        close(file);
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (ftruncate(file, 0) != 0 || flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        std::fprintf(stderr, "KavoLog: %s cannot be emptied: no trace\n", path);
        close(file);
        return -1;
    }
    return file;
}

void WriteAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

extern "C" {

KAVO_LOG_EXPORT void KavoLogInit(const char* path) {
    std::lock_guard lock(mutex);
    CloseFile();
    if (path == nullptr || *path == '\0') return;
    fd = OpenTrace(path);
    written = 0;
}

KAVO_LOG_EXPORT void KavoLogWrite(const char* text) {
    if (text == nullptr) return;
    std::string line = text;
    line += '\n';
    std::lock_guard lock(mutex);
    if (fd < 0) return;
    if (written + line.size() > kSizeLimit - (sizeof kLastLine - 1)) {
        WriteAll(kLastLine, sizeof kLastLine - 1);
        CloseFile();
        return;
    }
    WriteAll(line.data(), line.size());
    written += line.size();
}

KAVO_LOG_EXPORT void KavoLogFinal(void) {
    std::lock_guard lock(mutex);
    CloseFile();
}

}  // extern "C"
