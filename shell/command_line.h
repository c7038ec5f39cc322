#pragma once
// The screen saver's command line: the upper-cased first argument picks the mode by its second
// character ("/C" settings, "/P <window>" preview, "/A <window>" password change, anything else a full
// run); no argument counts as "/C".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

enum class SaverMode : uint8_t { Settings, Preview, Password, Run };

struct TSaverCommandLine {
    SaverMode mode = SaverMode::Settings;
    std::string switchText;  // the upper-cased first argument, "/C" without one
    // The second argument, if any: the window of the preview and of the password change, or the
    // project folder of a full run when it names one.
    std::optional<std::string> secondArgument;
    // The window the preview draws into; 0 when the second argument is missing or not a number.
    uint64_t parentWindow = 0;
};

TSaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& arguments);

// A window handle as text: decimal, or hexadecimal after "0x" or "$"; spaces around it are allowed.
// Nothing for any other text or a value above 32 bits.
std::optional<uint32_t> ParseWindowHandle(std::string_view text);

}  // namespace kavo
