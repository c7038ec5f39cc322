// The command line on arbitrary arguments: NUL bytes split the input into arguments. The mode always
// follows the switch's second character, and a window handle is only read for the preview and the
// password change.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    const kavo::TSaverCommandLine line = kavo::ParseSaverCommandLine(arguments);
    const char selector = line.switchText.size() >= 2 ? line.switchText[1] : '\0';
    const bool windowed = line.mode == kavo::SaverMode::Preview || line.mode == kavo::SaverMode::Password;
    if ((selector == 'P') != (line.mode == kavo::SaverMode::Preview)) std::abort();
    if (!windowed && line.parentWindow != 0) std::abort();
    if (line.parentWindow > UINT32_MAX) std::abort();
    if (arguments.size() >= 2) {
        const auto handle = kavo::ParseWindowHandle(arguments[1]);
        if (windowed && line.parentWindow != handle.value_or(0)) std::abort();
    }
    return 0;
}
