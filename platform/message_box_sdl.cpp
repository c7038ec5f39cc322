#include "platform/message_box_sdl.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

struct Button {
    MessageResult result;
    const char* text;
};

std::vector<Button> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return {{MessageResult::Ok, "OK"}};
        case MessageButtons::OkCancel: return {{MessageResult::Ok, "OK"}, {MessageResult::Cancel, "Cancel"}};
        case MessageButtons::YesNo: return {{MessageResult::Yes, "Yes"}, {MessageResult::No, "No"}};
        case MessageButtons::YesNoCancel:
            return {{MessageResult::Yes, "Yes"}, {MessageResult::No, "No"}, {MessageResult::Cancel, "Cancel"}};
        case MessageButtons::YesNoCancelNoToAllYesToAll:
            return {{MessageResult::Yes, "Yes"},
                    {MessageResult::No, "No"},
                    {MessageResult::Cancel, "Cancel"},
                    {MessageResult::NoToAll, "No to All"},
                    {MessageResult::YesToAll, "Yes to All"}};
    }
    return {{MessageResult::Ok, "OK"}};
}

uint32_t FlagsOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
        case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
        case MessageIcon::Information:
        case MessageIcon::Question: return SDL_MESSAGEBOX_INFORMATION;
        case MessageIcon::None: return 0;
    }
    return 0;
}

}  // namespace

bool TSdlMessageBox::Interactive() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr) return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    // Video not started: only a display that SDL could open would show the box.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted != nullptr && (std::strcmp(wanted, "offscreen") == 0 || std::strcmp(wanted, "dummy") == 0))
        return false;
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

MessageResult TSdlMessageBox::Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                                   MessageIcon icon) {
    if (!Interactive()) return console_.Show(text, caption, buttons, icon);
    const std::string message = Cp932ToUtf8(text);
    const std::string title = Cp932ToUtf8(caption);
    const std::vector<Button> list = ButtonsOf(buttons);
    // Escape and closing the box answer Cancel where there is one, else the last button.
    size_t escape = list.size() - 1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].result == MessageResult::Cancel) escape = i;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < list.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = list[i].text;
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = FlagsOf(icon);
    box.window = owner_;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return console_.Show(text, caption, buttons, icon);
    // Closing the box without a button counts as the escape button.
    if (pressed < 0 || static_cast<size_t>(pressed) >= list.size()) pressed = static_cast<int>(escape);
    return list[static_cast<size_t>(pressed)].result;
}

}  // namespace kavo::platform
