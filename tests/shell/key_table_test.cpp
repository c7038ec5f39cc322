/*
 * Checks the mapping from SDL scancodes to Windows virtual-key codes for a Japanese keyboard.
 * Known pairs are compared one by one, then inputs without a code, and last the letters and digits
 * as a block, to catch two keys sharing a code.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/key_table.h"

namespace kavo::platform {
namespace {

TEST(KeyTable, KeysOfTheJapaneseLayoutGiveTheirVirtualKeyCodes) {
    // The mapping goes by key position, not by the character in SDL's name: the apostrophe key
    // carries the colon on this layout and gives 0xBA. Left and right modifiers share one code, as
    // do Return and the keypad's Enter.
    const std::vector<std::pair<int, int>> cases = {
        {SDL_SCANCODE_A, 0x41},         {SDL_SCANCODE_Z, 0x5A},          {SDL_SCANCODE_1, 0x31},
        {SDL_SCANCODE_9, 0x39},         {SDL_SCANCODE_0, 0x30},          {SDL_SCANCODE_F1, 0x70},
        {SDL_SCANCODE_F12, 0x7B},       {SDL_SCANCODE_F13, 0x7C},        {SDL_SCANCODE_F24, 0x87},
        {SDL_SCANCODE_LEFT, 0x25},      {SDL_SCANCODE_UP, 0x26},         {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},      {SDL_SCANCODE_RETURN, 0x0D},     {SDL_SCANCODE_KP_ENTER, 0x0D},
        {SDL_SCANCODE_ESCAPE, 0x1B},    {SDL_SCANCODE_SPACE, 0x20},      {SDL_SCANCODE_TAB, 0x09},
        {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_INSERT, 0x2D},     {SDL_SCANCODE_DELETE, 0x2E},
        {SDL_SCANCODE_HOME, 0x24},      {SDL_SCANCODE_END, 0x23},        {SDL_SCANCODE_PAGEUP, 0x21},
        {SDL_SCANCODE_PAGEDOWN, 0x22},  {SDL_SCANCODE_LSHIFT, 0x10},     {SDL_SCANCODE_RSHIFT, 0x10},
        {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},      {SDL_SCANCODE_LALT, 0x12},
        {SDL_SCANCODE_RALT, 0x12},      {SDL_SCANCODE_KP_0, 0x60},       {SDL_SCANCODE_KP_9, 0x69},
        // The punctuation of the 106-key layout, by position.
        {SDL_SCANCODE_MINUS, 0xBD},          // - =
        {SDL_SCANCODE_EQUALS, 0xDE},         // ^ ~
        {SDL_SCANCODE_INTERNATIONAL3, 0xDC}, // yen |
        {SDL_SCANCODE_LEFTBRACKET, 0xC0},    // @ `
        {SDL_SCANCODE_RIGHTBRACKET, 0xDB},   // [ {
        {SDL_SCANCODE_SEMICOLON, 0xBB},      // ; +
        {SDL_SCANCODE_APOSTROPHE, 0xBA},     // : *
        {SDL_SCANCODE_BACKSLASH, 0xDD},      // ] }
        {SDL_SCANCODE_NONUSHASH, 0xDD},
        {SDL_SCANCODE_COMMA, 0xBC},
        {SDL_SCANCODE_PERIOD, 0xBE},
        {SDL_SCANCODE_SLASH, 0xBF},
        {SDL_SCANCODE_INTERNATIONAL1, 0xE2},  // \ _
    };
    for (const auto& [scancode, vk] : cases) EXPECT_EQ(VirtualKeyFromScancode(scancode), vk) << scancode;
}

// Zero is the answer for no code. Mute is a real scancode without an entry, while -1 and
// SDL_NUM_SCANCODES lie just outside the range and must be caught before any lookup.
TEST(KeyTable, UnknownAndOutOfRangeScancodesGiveNoCode) {
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_SCANCODE_MUTE), 0);
    EXPECT_EQ(VirtualKeyFromScancode(-1), 0);
    EXPECT_EQ(VirtualKeyFromScancode(SDL_NUM_SCANCODES), 0);
    EXPECT_EQ(VirtualKeyFromScancode(1 << 30), 0);
}

TEST(KeyTable, LettersAndDigitsAreOneToOne) {
    std::vector<int> seen(256);
    // SDL numbers A to Z, then 1 to 9, then 0 without gaps, so this loop covers 36 scancodes. With
    // 36 codes each seen exactly once below, none of them can have gone elsewhere.
    for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_0; ++scancode)
        ++seen[VirtualKeyFromScancode(scancode)];
    for (int vk = 0x30; vk <= 0x39; ++vk) EXPECT_EQ(seen[vk], 1) << vk;
    for (int vk = 0x41; vk <= 0x5A; ++vk) EXPECT_EQ(seen[vk], 1) << vk;
}

}  // namespace
}  // namespace kavo::platform
