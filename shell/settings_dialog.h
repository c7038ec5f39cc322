#pragma once
// The settings dialog of "/C": the display mode a user picks for the project, kept as the integer
// "Stretch" under "Software\<project key>" of the registry. The player draws it itself into a small
// window: the label, the three choices, OK and キャンセル; mouse, arrows, Enter and Escape.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "graphics/dibx.h"
#include "graphics/geometry.h"
#include "graphics/qr_label_list.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace kavo {

class TScrnSaveSetupDlg {
public:
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 160;
    static constexpr int kModeCount = 3;

    explicit TScrnSaveSetupDlg(platform::TRegistry& registry) : registry_(registry) {}

    // Reads the project file's title and key through the file system and selects the stored choice
    // (none for a value outside the three). Raises EKavoError "読み込みエラー" for a missing or empty
    // project file.
    void FormCreate();
    // Stores the selection when the dialog ended with OK and the project has a key. A selection that
    // cannot be stored is said in a box naming the file; false then.
    bool FormDestroy();

    // Shows the dialog on the window until OK or cancel, drawing through the display (none: nothing is
    // shown, the keys still count). True for OK.
    bool ShowModal(platform::IWindow& window, platform::IDisplay* display);
    // One event; false once the dialog has ended.
    bool HandleEvent(const platform::TWindowEvent& event);
    // Draws the dialog into its picture.
    void Paint();

    const std::string& Caption() const { return caption_; }  // CP932
    const std::string& RegistryKey() const { return key_; }   // "Software\..." or empty
    int Selected() const { return selected_; }                 // −1: none
    bool Confirmed() const { return confirmed_; }
    TDIBX& Picture() { return picture_; }

    // Where the parts lie in the window.
    static TRect ItemRect(int index);
    static TRect OkRect();
    static TRect CancelRect();

private:
    void Present(platform::IDisplay& display);
    void End(bool confirmed);

    platform::TRegistry& registry_;
    std::string caption_;
    std::string key_;
    int selected_ = -1;
    bool confirmed_ = false;
    bool ended_ = false;
    TDIBX picture_;
    std::unique_ptr<TQrLabelList> labels_;
};

// "/C": the dialog in a window of its own. secondArgument names the project folder when it is one;
// otherwise the executable's folder and the archives it carries. The process exit status: 1 when the
// window cannot be shown or the choice cannot be stored.
int RunSettingsDialog(const std::optional<std::string>& secondArgument, const std::string& executablePath);

}  // namespace kavo
