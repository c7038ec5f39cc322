/*
 * Answers message boxes through the box the program installs or, without one, through a console
 * form that picks a fixed answer for the buttons.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

TMessageBox* installed = nullptr;

}  // namespace

MessageResult TConsoleMessageBox::Show(std::string_view text, std::string_view caption,
                                       MessageButtons buttons, MessageIcon) {
    const std::string line = Cp932ToUtf8(caption) + ": " + Cp932ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    switch (buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageResult::Yes;
        case MessageButtons::YesNoCancelNoToAllYesToAll:
            return MessageResult::No;
        // Ok and OkCancel come here.
        default:
            return MessageResult::Ok;
    }
}

TMessageBox& CurrentMessageBox() {
    static TConsoleMessageBox console;
    return installed ? *installed : console;
}

void InstallMessageBox(TMessageBox* box) {
    // Just the pointer is kept, so the box must stay alive until another one or nullptr replaces
    // it.
    installed = box;
}

}  // namespace kavo::platform
