#pragma once
// Starting other programs: always with an argument vector, never through a shell, so that no text
// handed on can change what is run.
#include <string>
#include <vector>

namespace kavo::platform {

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // Runs argv[0] (looked up on PATH) with the arguments and waits for it. Returns its exit status,
    // or -1 when it could not be started or did not exit normally. A termination signal ends the wait
    // and the program (-1); after one nothing is started. The program ends with the player, however
    // the player ends.
    virtual int RunAndWait(const std::vector<std::string>& argv) = 0;
    // As RunAndWait, keeping what the program writes to its standard output (at most kMaxOutput bytes;
    // the rest is read and dropped).
    static constexpr size_t kMaxOutput = 64 * 1024;
    virtual int RunAndRead(const std::vector<std::string>& argv, std::string& output) = 0;
    // Starts the program and returns at once; it is reaped when it ends, and it may outlive the player.
    // False when it cannot start.
    virtual bool Start(const std::vector<std::string>& argv) = 0;
};

class TSpawnLauncher : public IProcessLauncher {
public:
    int RunAndWait(const std::vector<std::string>& argv) override;
    int RunAndRead(const std::vector<std::string>& argv, std::string& output) override;
    bool Start(const std::vector<std::string>& argv) override;
};

// Whether a program of that name is on PATH and may be run.
bool IsOnPath(const std::string& program);

}  // namespace kavo::platform
