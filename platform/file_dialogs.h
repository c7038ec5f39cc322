#pragma once
// The desktop's open, save and folder dialogs: zenity, else kdialog, started with an argument vector
// and read through a pipe, attached to the player's window so that a full-screen window cannot hide
// them. No display or no tool: the dialog counts as cancelled. Paths are disk paths (UTF-8).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace kavo::platform {

enum class FileDialogKind : uint8_t { Open, Save, Folder };

struct TFileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string startFolder;  // where the dialog opens
    // Pairs of description and pattern separated by "|"; a pattern lists masks separated by ";".
    std::string filter;
    uint64_t ownerWindow = 0;  // X11 window id, 0 for none
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen file or folder, or nothing when the user cancelled or no dialog could be shown.
    virtual std::optional<std::string> Choose(const TFileDialogRequest& request) = 0;
};

// The filter's pairs: description and the masks of its pattern ("*.*" becomes "*").
struct TFilterPair {
    std::string description;
    std::vector<std::string> masks;
};
std::vector<TFilterPair> ParseDialogFilter(const std::string& filter);

class TDesktopFileDialogs : public IFileDialogs {
public:
    enum class Tool : uint8_t { None, Zenity, KDialog };
    TDesktopFileDialogs(IProcessLauncher& launcher, Tool tool) : launcher_(launcher), tool_(tool) {}
    // zenity, else kdialog, when the process has a display to show them on.
    static Tool FindTool();

    std::optional<std::string> Choose(const TFileDialogRequest& request) override;
    // The command that shows the dialog (empty without a tool).
    std::vector<std::string> Command(const TFileDialogRequest& request) const;

private:
    IProcessLauncher& launcher_;
    Tool tool_;
};

}  // namespace kavo::platform
