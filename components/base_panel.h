#pragma once
// TBasePanel, the drawing panel of the main window, and the process-wide objects of the components made
// with it: the main scene, the already-read marks, the message history's formats, the image cache, the
// clip manager, the two pattern surfaces and the colour tables that depend on the display depth. The shell
// makes the panel, hands it the display it shows through and the few window services it stands on, and
// calls CreateGlobals and KavoFinalize.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/grey_ramp.h"
#include "graphics/screen_manager.h"

namespace kavo {

namespace platform {
class IDisplay;
}

class TDIBX;
class TTextBox;

// The panel lays the edit and memo boxes over the scene's picture and keeps the text focus.
class TBasePanel : public IOverlaySource {
public:
    // What the window layer supplies; each may be empty.
    struct TServices {
        // Loads a cursor from a file on disk and installs it as cursor 1 (an empty name: no cursor).
        std::function<void(const std::string& diskFile)> loadCursor;
        // Shows cursor 0 (the standard arrow) or 1 (the installed one) over the panel.
        std::function<void(int cursor)> showCursor;
        // The system cursor in panel coordinates; false when it cannot be read.
        std::function<bool(TPoint& point)> cursorPos;
        // Lets a playing video paint itself over the panel after a repaint.
        std::function<void()> videoRepaint;
        // Text input (typed text and the input method) on, with the caret's panel rectangle, or off.
        std::function<void(bool on, const TRect& caret)> textInput;
        // The clipboard's text in UTF-8.
        std::function<std::string()> clipboardText;
        std::function<void(const std::string&)> setClipboardText;
    };

    TBasePanel() = default;
    ~TBasePanel() override;
    TBasePanel(const TBasePanel&) = delete;
    TBasePanel& operator=(const TBasePanel&) = delete;

    // Remembers the panel as the drawing panel, then makes the scene, the read marks, the history formats,
    // the image cache and the clip manager, installs the transition factory, makes the pattern surfaces
    // and the colour tables. A second call keeps them.
    void CreateGlobals();
    // A repaint of the window: the scene's picture stretched over the whole panel, then the video.
    // Nothing before the scene and the screen manager exist.
    void WMPaint();

    void SetDisplay(platform::IDisplay* display) { display_ = display; }
    void SetClientSize(int32_t width, int32_t height);
    int32_t ClientWidth() const { return clientWidth_; }
    int32_t ClientHeight() const { return clientHeight_; }
    void SetServices(TServices services) { services_ = std::move(services); }

    // The panel's cursor: 0 the standard arrow, 1 the installed cursor.
    int GetCursor() const { return cursor_; }
    void SetCursor(int cursor);
    void LoadCursor(const std::string& diskFile);
    bool GetCursorPos(TPoint& point) const;

    // The boxes of the edits and memos, shown at their panel rectangles while visible.
    void AddTextBox(TTextBox& box);
    void RemoveTextBox(TTextBox& box);
    // A visible, enabled box takes the text focus and its owner hears of it; nullptr drops the focus.
    void FocusTextBox(TTextBox* box);
    // The box with the text focus, while it is visible and enabled; else nullptr.
    TTextBox* FocusedTextBox() const;
    // Input from the window while a box has the focus: the key goes to it (its owner hears of the key
    // first); false when no box took it.
    bool TextKeyDown(uint8_t key, bool shift, bool ctrl);
    // Typed and composed text in UTF-8 (a character CP932 lacks is dropped).
    void TextInput(std::string_view utf8);
    void TextComposition(std::string_view utf8);
    // Every visible box, drawn again where it changed; text input follows the focused box's caret.
    void ListOverlays(std::vector<TScreenOverlay>& overlays) override;

private:
    void SyncTextInput();
    void AttachOverlays();

    platform::IDisplay* display_ = nullptr;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    int cursor_ = 0;
    TServices services_;
    std::vector<std::pair<TTextBox*, uint64_t>> textBoxes_;
    uint64_t nextTextBoxId_ = 1;
    TTextBox* textFocus_ = nullptr;
    TScreenManager* overlaysOn_ = nullptr;
    bool textInputOn_ = false;
    TRect textInputCaret_;
};

// Builds the colour tables for the current display depth (the screen manager's, 32 without one).
void KavoInitColor();
// The selection pattern and the transparency checkerboard.
void CreatePatternSurfaces();
// Frees what CreateGlobals made: the read marks, the history formats, the scene (whose components release
// their images into the cache), the pattern surfaces, the image cache and the clip manager, clearing each
// global and the transition factory.
void KavoFinalize();

// The drawing panel; not owned.
inline TBasePanel* DrawingPanel = nullptr;
// 2 x 2, black with white at (0, 0) and (1, 1): tiled into the outline of a highlighted control.
inline TDIBX* SelRectDIB = nullptr;
// 32 x 32 grey and silver squares of 16 pixels.
inline TDIBX* TransBGDIB = nullptr;

// The fire's 5-6-5 ramp, or on a display of depth 15 the same ramp in 5-5-5.
inline std::array<uint16_t, 256> FirePalette16Work{};

}  // namespace kavo
