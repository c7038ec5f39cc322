#pragma once
// The message box the player shows (texts in CP932). The shell installs the windowed one; until then,
// and wherever no display exists, the console form writes the text to standard error and takes the
// default button, which is the first one.
#include <string_view>

namespace kavo::platform {

// The last: Yes, No, Cancel, No to all, Yes to all; unseen, it answers No.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoCancelNoToAllYesToAll };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageResult { Ok, Cancel, Yes, No, NoToAll, YesToAll };

class TMessageBox {
public:
    virtual ~TMessageBox() = default;
    virtual MessageResult Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                               MessageIcon icon) = 0;
    // False when no person sees the box: the answer is always the default, so asking again is useless.
    virtual bool Interactive() const = 0;
};

class TConsoleMessageBox : public TMessageBox {
public:
    MessageResult Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                       MessageIcon icon) override;
    bool Interactive() const override { return false; }
};

// The installed message box; the console form until one is installed.
TMessageBox& CurrentMessageBox();
// Not owned; nullptr puts the console form back.
void InstallMessageBox(TMessageBox* box);

}  // namespace kavo::platform
