/*
 * Links the drawing panel with the player's window. A cursor file is decoded into a shared image,
 * and the cursor object gives the window either that image or the standard arrow. The panel's
 * other requests run through lambdas that keep references to the window and the cursor, so both
 * must outlive the services. The panel's place is asked of FormView at each call, so a panel that
 * has moved needs no notice.
 */
#include "shell/panel_services.h"

#include <exception>

#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/cursor_file.h"
#include "platform/loose_file.h"
#include "platform/window.h"
#include "shell/form_view.h"

namespace kavo {
namespace {

std::shared_ptr<const platform::TCursorImage> ReadCursor(const std::string& diskFile) {
    if (diskFile.empty() || !VrFileManager()) return nullptr;
    // Never by the path again: a link or FIFO may have taken the name since it was handed out.
    const std::unique_ptr<platform::TLooseFile> file = VrFileManager()->OpenRealFile(diskFile);
    // The size is checked before the buffer is made, so an oversized file costs no memory.
    if (!file || file->Size() > kMaxCursorFileSize) return nullptr;
    TMemoryStream stream;
    const int64_t size = file->Size();
    if (file->Read(stream.MemoryForOverwrite(size), size) != size) return nullptr;
    try {
        return std::make_shared<const platform::TCursorImage>(ReadCursorFile(stream));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void TPanelCursor::Load(const std::string& diskFile) {
    // A failed read also drops the picture loaded before.
    loaded_ = ReadCursor(diskFile);
    // While the arrow is shown, the new picture waits for Show(1).
    if (shown_ == 1) window_.SetPanelCursor(loaded_);
}

void TPanelCursor::Show(int cursor) {
    shown_ = cursor;
    window_.SetPanelCursor(cursor == 1 ? loaded_ : nullptr);
}

TBasePanel::TServices MakePanelServices(platform::IWindow& window, TPanelCursor& cursor) {
    TBasePanel::TServices services;
    services.loadCursor = [&cursor](const std::string& diskFile) { cursor.Load(diskFile); };
    services.showCursor = [&cursor](int shown) { cursor.Show(shown); };
    // The scene reads the pointer in panel coordinates.
    services.cursorPos = [&window](TPoint& point) {
        if (!FormView) return false;
        const platform::TWindowPoint pointer = window.GetCursorPos();
        // With the panel's corner at screen (300, 150), a pointer at (310, 170) gives (10, 20).
        const platform::TWindowPoint origin =
            window.ClientToScreen({FormView->PanelLeft(), FormView->PanelTop()});
        point = {pointer.x - origin.x, pointer.y - origin.y};
        return true;
    };
    services.textInput = [&window](bool on, const TRect& caret) {
        // The caret is moved from panel to client coordinates; its size stays the same.
        const int32_t left = FormView ? FormView->PanelLeft() : 0, top = FormView ? FormView->PanelTop() : 0;
        window.SetTextInput(on, caret.Left + left, caret.Top + top, caret.Right - caret.Left,
                            caret.Bottom - caret.Top);
    };
    services.clipboardText = [&window] { return window.ClipboardText(); };
    services.setClipboardText = [&window](const std::string& utf8) { window.SetClipboardText(utf8); };
    return services;
}

}  // namespace kavo
