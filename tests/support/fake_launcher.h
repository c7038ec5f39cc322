#pragma once
// A launcher for tests: it records every command and answers with a set exit status; RunAndRead hands
// out the queued outputs (none left: empty).
#include <deque>
#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace kavo::platform {

class TFakeLauncher : public IProcessLauncher {
public:
    int exitStatus = 0;
    bool startResult = true;
    std::deque<std::string> outputs;
    std::vector<std::vector<std::string>> commands;

    int RunAndWait(const std::vector<std::string>& argv) override {
        commands.push_back(argv);
        return exitStatus;
    }
    int RunAndRead(const std::vector<std::string>& argv, std::string& output) override {
        commands.push_back(argv);
        output.clear();
        if (!outputs.empty()) {
            output = outputs.front();
            outputs.pop_front();
        }
        return exitStatus;
    }
    bool Start(const std::vector<std::string>& argv) override {
        commands.push_back(argv);
        return startResult;
    }
};

}  // namespace kavo::platform
