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
    // or -1 when it could not be started or did not exit normally.
    virtual int RunAndWait(const std::vector<std::string>& argv) = 0;
};

class TSpawnLauncher : public IProcessLauncher {
public:
    int RunAndWait(const std::vector<std::string>& argv) override;
};

// Records every command and answers with a set exit status.
class TFakeLauncher : public IProcessLauncher {
public:
    int exitStatus = 0;
    std::vector<std::vector<std::string>> commands;

    int RunAndWait(const std::vector<std::string>& argv) override {
        commands.push_back(argv);
        return exitStatus;
    }
};

}  // namespace kavo::platform
