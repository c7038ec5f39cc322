/*
 * Checks how the screen saver's arguments become a mode, a switch text, a parent window and an
 * optional second argument, and how the text of a window handle is read. Both tests that use
 * tables list input next to result, so a new form of argument needs only a new row.
 */
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace kavo {
namespace {

struct ModeCase {
    std::vector<std::string> arguments;
    SaverMode mode;
    std::string switchText;
    uint64_t parent;
};

TEST(CommandLine, ModesByTheSecondCharacterOfTheUpperCasedSwitch) {
    // Only the second character decides, so "-p" works like "/p", and switches without one run the
    // saver. No arguments at all act as "/C". The number after "/C" is not taken as a parent, and
    // unreadable text such as "abc" leaves 0.
    const std::vector<ModeCase> cases = {
        {{}, SaverMode::Settings, "/C", 0},
        {{"/c"}, SaverMode::Settings, "/C", 0},
        {{"/C", "123"}, SaverMode::Settings, "/C", 0},
        {{"/p", "1234"}, SaverMode::Preview, "/P", 1234},
        {{"/P"}, SaverMode::Preview, "/P", 0},
        {{"/p", "abc"}, SaverMode::Preview, "/P", 0},
        {{"/p", "0x3a00003"}, SaverMode::Preview, "/P", 0x3a00003},
        {{"-p", "77"}, SaverMode::Preview, "-P", 77},
        {{"/a", "55"}, SaverMode::Password, "/A", 55},
        {{"/s"}, SaverMode::Run, "/S", 0},
        {{"/S", "/home/someone/project"}, SaverMode::Run, "/S", 0},
        {{"x"}, SaverMode::Run, "X", 0},
        {{""}, SaverMode::Run, "", 0},
        {{"/"}, SaverMode::Run, "/", 0},
    };
    for (const ModeCase& c : cases) {
        const TSaverCommandLine line = ParseSaverCommandLine(c.arguments);
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(line.mode, c.mode) << label;
        EXPECT_EQ(line.switchText, c.switchText) << label;
        EXPECT_EQ(line.parentWindow, c.parent) << label;
        // The second argument is kept in each mode, even where the parent stays 0.
        EXPECT_EQ(line.secondArgument.has_value(), c.arguments.size() >= 2) << label;
    }
}

TEST(CommandLine, TheSecondArgumentIsKeptAsItStands) {
    const TSaverCommandLine line = ParseSaverCommandLine({"/s", "プロジェクト dir"});
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(line.secondArgument);
    EXPECT_EQ(*line.secondArgument, "プロジェクト dir");
}

TEST(CommandLine, WindowHandles) {
    // Decimal, or hexadecimal after "$" or "0x", within 32 bits: 4294967295 is the largest value
    // accepted. "0" is a valid result, distinct from nullopt.
    const std::vector<std::pair<std::string, std::optional<uint32_t>>> cases = {
        {"0", 0u},
        {"42", 42u},
        {" 42 ", 42u},
        {"$1F", 0x1Fu},
        {"0X1f", 0x1Fu},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseWindowHandle(text), expected) << text;
}

}  // namespace
}  // namespace kavo
