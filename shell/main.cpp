// KavoPlayerSS: the screen saver that plays a project.
#include <string>
#include <vector>

#include "shell/saver_entry.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return kavo::RunSaverCommandLine(arguments);
}
