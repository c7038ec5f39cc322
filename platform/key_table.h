#pragma once
// Keys reach the engine as Windows virtual-key codes 0-255. The table goes from the physical key
// (an SDL scancode) on a 106-key Japanese layout; a key it does not know gives 0.
#include <cstdint>

namespace kavo::platform {

// Virtual-key codes the scene and the scripts test for.
enum VirtualKey : uint8_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_CONVERT = 0x1C,
    VK_NONCONVERT = 0x1D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_0 = 0x30,
    VK_A = 0x41,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,       // ":*" on the Japanese layout
    VK_OEM_PLUS = 0xBB,    // ";+"
    VK_OEM_COMMA = 0xBC,   // ",<"
    VK_OEM_MINUS = 0xBD,   // "-="
    VK_OEM_PERIOD = 0xBE,  // ".>"
    VK_OEM_2 = 0xBF,       // "/?"
    VK_OEM_3 = 0xC0,       // "@`"
    VK_OEM_4 = 0xDB,       // "[{"
    VK_OEM_5 = 0xDC,       // "\|" (yen)
    VK_OEM_6 = 0xDD,       // "]}"
    VK_OEM_7 = 0xDE,       // "^~"
    VK_OEM_102 = 0xE2,     // "\_" (ro)
    VK_OEM_COPY = 0xF2,    // katakana / hiragana
    VK_OEM_AUTO = 0xF3,    // hankaku / zenkaku
};

// scancode is an SDL_Scancode value; 0 for a key without a virtual-key code.
uint8_t VirtualKeyFromScancode(int scancode);

}  // namespace kavo::platform
