#pragma once
// What the player's window does for the drawing panel: the pointer's position in panel coordinates
// and its picture (the project's cursor files), text input at the caret and the clipboard.
#include <memory>
#include <string>

#include "components/base_panel.h"
#include "platform/cursor_image.h"

namespace kavo {
namespace platform {
class IWindow;
}

// The panel's two cursors: 0 the standard arrow, 1 the cursor file loaded last.
class TPanelCursor {
public:
    explicit TPanelCursor(platform::IWindow& window) : window_(window) {}

    // Reads a cursor file (a real file name the file system handed out, read through the walk that
    // checks it) as cursor 1. One that cannot be read (missing, damaged, "", any other path) makes
    // cursor 1 the standard arrow rather than no pointer at all, so the user can still point; nothing
    // is reported.
    void Load(const std::string& diskFile);
    void Show(int cursor);

private:
    platform::IWindow& window_;
    std::shared_ptr<const platform::TCursorImage> loaded_;
    int shown_ = 0;
};

// The panel's services over the window; the panel's place is read from the form while one exists.
TBasePanel::TServices MakePanelServices(platform::IWindow& window, TPanelCursor& cursor);

}  // namespace kavo
