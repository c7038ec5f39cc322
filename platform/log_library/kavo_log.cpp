// KavoLog.so: the trace lines of the interpreter, one a line, in a file beside the player.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/log_library/kavo_log_api.h"

#define KAVO_LOG_EXPORT __attribute__((visibility("default")))

namespace {

std::mutex mutex;
int fd = -1;

void CloseFile() {
    if (fd >= 0) close(fd);
    fd = -1;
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
    // A link planted at the trace's name must not redirect the trace onto another file.
    fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
}

KAVO_LOG_EXPORT void KavoLogWrite(const char* text) {
    if (text == nullptr) return;
    std::string line = text;
    line += '\n';
    std::lock_guard lock(mutex);
    if (fd >= 0) WriteAll(line.data(), line.size());
}

KAVO_LOG_EXPORT void KavoLogFinal(void) {
    std::lock_guard lock(mutex);
    CloseFile();
}

}  // extern "C"
