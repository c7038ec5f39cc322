/*
 * Translates SDL scancodes to virtual-key codes by a table indexed with the scancode. BuildTable
 * fills it at compile time, and VirtualKeyFromScancode checks the range and reads one entry, so
 * lookups share no changing state.
 */
#include "platform/key_table.h"

#include <SDL_scancode.h>

#include <array>

namespace kavo::platform {
namespace {

using Table = std::array<uint8_t, SDL_NUM_SCANCODES>;

constexpr Table BuildTable() {
    // Zeroed first: a scancode without an assignment below keeps 0, the answer for an unknown key.
    Table t{};
    // Both sides number the letters in sequence: i = 25 gives 0x41 + 25 = 0x5A, the code of Z.
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<uint8_t>(VK_A + i);
    // SDL numbers the digit row 1 .. 9, 0.
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>(VK_0 + 1 + i);
    // Set apart from the loop because the virtual-key codes put 0 before 1, while SDL puts it
    // after 9.
    t[SDL_SCANCODE_0] = VK_0;
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(VK_F1 + i);
    // A loop of its own, as SDL's F13 does not follow F12 directly. The codes do run on: F13 is
    // 0x70 + 12 = 0x7C and F24 is 0x87.
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<uint8_t>(VK_F1 + 12 + i);

    t[SDL_SCANCODE_RETURN] = VK_RETURN;
    t[SDL_SCANCODE_RETURN2] = VK_RETURN;
    // The keypad's Enter shares the code of the main one, so the two cannot be told apart
    // afterwards.
    t[SDL_SCANCODE_KP_ENTER] = VK_RETURN;
    t[SDL_SCANCODE_ESCAPE] = VK_ESCAPE;
    t[SDL_SCANCODE_SPACE] = VK_SPACE;
    t[SDL_SCANCODE_TAB] = VK_TAB;
    t[SDL_SCANCODE_BACKSPACE] = VK_BACK;
    t[SDL_SCANCODE_INSERT] = VK_INSERT;
    t[SDL_SCANCODE_DELETE] = VK_DELETE;
    t[SDL_SCANCODE_HOME] = VK_HOME;
    t[SDL_SCANCODE_END] = VK_END;
    t[SDL_SCANCODE_PAGEUP] = VK_PRIOR;
    t[SDL_SCANCODE_PAGEDOWN] = VK_NEXT;
    t[SDL_SCANCODE_LEFT] = VK_LEFT;
    t[SDL_SCANCODE_UP] = VK_UP;
    t[SDL_SCANCODE_RIGHT] = VK_RIGHT;
    t[SDL_SCANCODE_DOWN] = VK_DOWN;

    // The message carries the side-neutral codes.
    t[SDL_SCANCODE_LSHIFT] = VK_SHIFT;
    t[SDL_SCANCODE_RSHIFT] = VK_SHIFT;
    t[SDL_SCANCODE_LCTRL] = VK_CONTROL;
    t[SDL_SCANCODE_RCTRL] = VK_CONTROL;
    t[SDL_SCANCODE_LALT] = VK_MENU;
    t[SDL_SCANCODE_RALT] = VK_MENU;
    t[SDL_SCANCODE_LGUI] = VK_LWIN;
    t[SDL_SCANCODE_RGUI] = VK_RWIN;
    t[SDL_SCANCODE_APPLICATION] = VK_APPS;
    t[SDL_SCANCODE_CAPSLOCK] = VK_CAPITAL;
    t[SDL_SCANCODE_PAUSE] = VK_PAUSE;
    t[SDL_SCANCODE_PRINTSCREEN] = VK_SNAPSHOT;
    t[SDL_SCANCODE_SCROLLLOCK] = VK_SCROLL;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = VK_NUMLOCK;

    // Scancodes name positions on the US layout; these are the keys the 106-key layout has there.
    t[SDL_SCANCODE_MINUS] = VK_OEM_MINUS;
    t[SDL_SCANCODE_EQUALS] = VK_OEM_7;
    t[SDL_SCANCODE_INTERNATIONAL3] = VK_OEM_5;
    t[SDL_SCANCODE_LEFTBRACKET] = VK_OEM_3;
    t[SDL_SCANCODE_RIGHTBRACKET] = VK_OEM_4;
    t[SDL_SCANCODE_SEMICOLON] = VK_OEM_PLUS;
    t[SDL_SCANCODE_APOSTROPHE] = VK_OEM_1;
    t[SDL_SCANCODE_BACKSLASH] = VK_OEM_6;
    // The same key as SDL_SCANCODE_BACKSLASH on ISO keyboards, so both give one code.
    t[SDL_SCANCODE_NONUSHASH] = VK_OEM_6;
    t[SDL_SCANCODE_COMMA] = VK_OEM_COMMA;
    t[SDL_SCANCODE_PERIOD] = VK_OEM_PERIOD;
    t[SDL_SCANCODE_SLASH] = VK_OEM_2;
    t[SDL_SCANCODE_INTERNATIONAL1] = VK_OEM_102;
    t[SDL_SCANCODE_GRAVE] = VK_OEM_AUTO;
    t[SDL_SCANCODE_LANG5] = VK_OEM_AUTO;
    t[SDL_SCANCODE_INTERNATIONAL2] = VK_OEM_COPY;
    t[SDL_SCANCODE_LANG3] = VK_OEM_COPY;
    t[SDL_SCANCODE_INTERNATIONAL4] = VK_CONVERT;
    t[SDL_SCANCODE_INTERNATIONAL5] = VK_NONCONVERT;

    // Keypad 1 to 9 become 0x61 to 0x69. The digit codes are given whatever the state of Num Lock,
    // which is not looked at here.
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(VK_NUMPAD0 + 1 + i);
    t[SDL_SCANCODE_KP_0] = VK_NUMPAD0;
    t[SDL_SCANCODE_KP_MULTIPLY] = VK_MULTIPLY;
    t[SDL_SCANCODE_KP_PLUS] = VK_ADD;
    t[SDL_SCANCODE_KP_MINUS] = VK_SUBTRACT;
    t[SDL_SCANCODE_KP_PERIOD] = VK_DECIMAL;
    t[SDL_SCANCODE_KP_DIVIDE] = VK_DIVIDE;
    return t;
}

constexpr Table kTable = BuildTable();

}  // namespace

uint8_t VirtualKeyFromScancode(int scancode) {
    // Tested while still signed, so a negative value gives 0 instead of becoming a huge index.
    if (scancode < 0 || scancode >= static_cast<int>(kTable.size())) return 0;
    return kTable[static_cast<size_t>(scancode)];
}

}  // namespace kavo::platform
