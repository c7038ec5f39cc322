/*
 * Turns the saver's arguments into a mode, a switch text and, for the preview and password modes,
 * a parent window number. The first argument is upper-cased before its second character is tested,
 * and the second is kept as text and parsed as a handle only where a window is expected. Bad input
 * raises no error: it ends as a full run or window 0.
 */
#include "shell/command_line.h"

namespace kavo {
namespace {

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Gives -1 for a character that is no digit in this base: 'a' is 10, accepted for base 16 but not
// for base 10.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

std::optional<uint32_t> ParseWindowHandle(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int base = 10;
    // A prefix counts only with something after it, so a bare "0x" stays decimal and fails at the
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c, base);
        if (digit < 0) return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit value cannot wrap: 4294967296 is refused at its
        // last digit.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

TSaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& arguments) {
    TSaverCommandLine result;
    result.switchText = arguments.empty() ? std::string("/C") : UpperAscii(arguments[0]);
    if (arguments.size() >= 2) result.secondArgument = arguments[1];
    // An argument shorter than two characters selects nothing and falls to the full run.
    const char selector = result.switchText.size() >= 2 ? result.switchText[1] : '\0';
    switch (selector) {
        case 'A': result.mode = SaverMode::Password; break;
        case 'C': result.mode = SaverMode::Settings; break;
        case 'P': result.mode = SaverMode::Preview; break;
        default: result.mode = SaverMode::Run; break;
    }
    if (result.mode == SaverMode::Preview || result.mode == SaverMode::Password) {
        if (result.secondArgument) result.parentWindow = ParseWindowHandle(*result.secondArgument).value_or(0);
    }
    return result;
}

}  // namespace kavo
