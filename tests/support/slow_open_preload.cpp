// Preloaded into the player by end-to-end tests (LD_PRELOAD) to make its start-up long as a slow disk
// would: the first open of a path that ends in KAVO_TEST_SLOW_NAME (a file's name, or a whole path)
// takes KAVO_TEST_SLOW_MS milliseconds, signals or not. When the wait begins, the file
// KAVO_TEST_SLOW_MARK is made, so that the test knows the player is inside it. Without
// KAVO_TEST_SLOW_NAME every open goes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using TOpen = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);

template <typename F>
F Real(const char* symbol) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

bool NamesTheSlowFile(const char* path) {
    const char* wanted = std::getenv("KAVO_TEST_SLOW_NAME");
    if (wanted == nullptr || *wanted == '\0' || path == nullptr) return false;
    const size_t length = std::strlen(path), tail = std::strlen(wanted);
    if (length < tail || std::strcmp(path + length - tail, wanted) != 0) return false;
    // The whole of a name, not the end of a longer one.
    return length == tail || wanted[0] == '/' || path[length - tail - 1] == '/';
}

void WaitLikeASlowDisk() {
    const char* mark = std::getenv("KAVO_TEST_SLOW_MARK");
    const char* ms = std::getenv("KAVO_TEST_SLOW_MS");
    const long milliseconds = ms != nullptr ? std::strtol(ms, nullptr, 10) : 0;
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    const int saved = errno;
    if (mark != nullptr) {
        static const auto real = Real<TOpen>("open");
        const int fd = real(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    // A signal cuts the sleep short; the disk goes on taking its time.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

// Whether this open is the slow one: the first of the name.
bool Slow(const char* path) {
    static std::atomic<bool> waited{false};
    return NamesTheSlowFile(path) && !waited.exchange(true);
}

// A path opened alone is one opened from the working folder.
int OpenSlowly(int dirfd, const char* path, int flags, va_list more) {
    static const auto real = Real<TOpenAt>("openat");
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
    if (Slow(path)) WaitLikeASlowDisk();
    return real(dirfd, path, flags, mode);
}

}  // namespace

// The player opens folders by a path and files below the folders it holds open.
extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenSlowly(AT_FDCWD, path, flags, more);
    va_end(more);
    return fd;
}

__attribute__((visibility("default"))) int openat(int dirfd, const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenSlowly(dirfd, path, flags, more);
    va_end(more);
    return fd;
}

}  // extern "C"
