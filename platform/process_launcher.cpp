#include "platform/process_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/helper_processes.h"
#include "platform/termination_signals.h"
#include "platform/thread_name.h"

extern char** environ;

namespace kavo::platform {
namespace {

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

int StatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return StatusOf(status);
}

// A program the player waits for (a desktop dialog, a settings tool): a child of this thread that ends
// with the player, its standard output on outFd when that is 0 or more. False when it cannot be run.
bool SpawnHelper(const std::vector<std::string>& argv, int outFd, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    const std::vector<char*> args = ArgumentVector(argv);
    // The child writes why exec failed here; exec closes it, so nothing arrives when the program runs.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        EndWithParent(parent);
        if (outFd >= 0 && ::dup2(outFd, STDOUT_FILENO) < 0) ::_exit(127);
        ::execvp(args[0], args.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return false;
    }
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got > 0) {
        WaitFor(pid);
        return false;
    }
    return true;
}

// A program started for the user (a page or a document opened on the desktop) outlives the player, as
// the desktop's own would, so it is not tied to it.
bool SpawnDetached(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) return false;
    const std::vector<char*> args = ArgumentVector(argv);
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

// How often a wait for a program looks for a termination signal, and how long a program asked to end
// may take before it is killed.
constexpr int kSignalLookMs = 50;
constexpr auto kEndingGrace = std::chrono::milliseconds(500);

// A program the player waits for (a dialog the user may leave open) must not keep the player alive
// after a termination signal: it is asked to end, then killed.
void EndProgram(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kEndingGrace;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    WaitFor(pid);
}

// WaitFor that ends the program on a termination signal (then -1).
int WaitUnlessSignalled(pid_t pid) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return StatusOf(status);
        if (done < 0 && errno != EINTR) return -1;
        if (TerminationSignalled()) {
            EndProgram(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSignalLookMs / 5));
    }
}

}  // namespace

int TSpawnLauncher::RunAndWait(const std::vector<std::string>& argv) {
    if (TerminationSignalled()) return -1;
    pid_t pid = 0;
    return SpawnHelper(argv, -1, pid) ? WaitUnlessSignalled(pid) : -1;
}

int TSpawnLauncher::RunAndRead(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    if (TerminationSignalled()) return -1;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    pid_t pid = 0;
    const bool started = SpawnHelper(argv, pipeFds[1], pid);
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, kSignalLookMs);
        if (TerminationSignalled()) {
            ::close(pipeFds[0]);
            EndProgram(pid);
            return -1;
        }
        if (polled < 0 && errno != EINTR) break;
        if (polled <= 0) continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const size_t room = kMaxOutput - output.size();
        output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    ::close(pipeFds[0]);
    return WaitUnlessSignalled(pid);
}

bool TSpawnLauncher::Start(const std::vector<std::string>& argv) {
    pid_t pid = 0;
    if (!SpawnDetached(argv, pid)) return false;
    // Nobody waits for the program; a thread of its own reaps it so that it leaves no zombie.
    std::thread([pid] {
        NameThisThread("child-reaper");
        WaitFor(pid);
    }).detach();
    return true;
}

bool IsOnPath(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + program;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace kavo::platform
