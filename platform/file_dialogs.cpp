/*
 * Shows the desktop's file dialogs by running zenity or kdialog. Choose has Command build the
 * arguments for the tool in tool_, runs them through launcher_ and takes one absolute path from
 * the output. ParseDialogFilter splits a filter string into descriptions with their masks, which
 * Command writes in the tool's own syntax. With no tool the argument list stays empty, and Choose
 * returns nothing without running anything.
 */
#include "platform/file_dialogs.h"

#include <cstdlib>

namespace kavo::platform {
namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string JoinMasks(const std::vector<std::string>& masks) {
    std::string joined;
    for (const std::string& mask : masks)
        joined += (joined.empty() ? "" : " ") + mask;
    return joined;
}

}  // namespace

// "Music|*.mp3; *.ogg|All|*.*" gives Music with *.mp3 and *.ogg, and All with *. A last
// description without a pattern is dropped, and so is a pair whose pattern holds no mask.
std::vector<TFilterPair> ParseDialogFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos) end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<TFilterPair> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFilterPair pair{parts[i], {}};
        size_t from = 0;
        const std::string& pattern = parts[i + 1];
        while (from <= pattern.size()) {
            size_t end = pattern.find(';', from);
            if (end == std::string::npos) end = pattern.size();
            std::string mask = pattern.substr(from, end - from);
            while (!mask.empty() && mask.front() == ' ')
                mask.erase(0, 1);
            while (!mask.empty() && mask.back() == ' ')
                mask.pop_back();
            // As a shell pattern *.* would hide names without a dot.
            if (mask == "*.*") mask = "*";
            if (!mask.empty()) pair.masks.push_back(mask);
            from = end + 1;
        }
        if (!pair.masks.empty()) pairs.push_back(std::move(pair));
    }
    return pairs;
}

TDesktopFileDialogs::Tool TDesktopFileDialogs::FindTool() {
    if (!HasDisplay()) return Tool::None;
    if (IsOnPath("zenity")) return Tool::Zenity;
    if (IsOnPath("kdialog")) return Tool::KDialog;
    return Tool::None;
}

std::vector<std::string> TDesktopFileDialogs::Command(const TFileDialogRequest& request) const {
    const std::vector<TFilterPair> filters =
        request.kind == FileDialogKind::Folder ? std::vector<TFilterPair>() : ParseDialogFilter(request.filter);
    // The closing slash makes zenity open the folder itself; without it the last part would be
    // taken as a file name in the parent folder.
    const std::string start = WithSlash(request.startFolder);
    std::vector<std::string> argv;
    if (tool_ == Tool::Zenity) {
        argv = {"zenity", "--file-selection", "--modal"};
        if (request.ownerWindow != 0) argv.push_back("--attach=" + std::to_string(request.ownerWindow));
        if (!start.empty()) argv.push_back("--filename=" + start);
        if (request.kind == FileDialogKind::Save) {
            argv.push_back("--save");
            argv.push_back("--confirm-overwrite");
        } else if (request.kind == FileDialogKind::Folder) {
            argv.push_back("--directory");
        }
        // The description comes first here, as in "Music | *.mp3 *.ogg", with one argument for
        // each pair.
        for (const TFilterPair& pair : filters)
            argv.push_back("--file-filter=" + pair.description + " | " + JoinMasks(pair.masks));
    } else if (tool_ == Tool::KDialog) {
        argv = {"kdialog"};
        if (request.ownerWindow != 0) {
            argv.push_back("--attach");
            argv.push_back(std::to_string(request.ownerWindow));
        }
        argv.push_back(request.kind == FileDialogKind::Open   ? "--getopenfilename"
                       : request.kind == FileDialogKind::Save ? "--getsavefilename"
                                                              : "--getexistingdirectory");
        // kdialog takes the start folder and the filter by position, so the folder's place is
        // filled even when none was given.
        argv.push_back(start.empty() ? "." : start);
        if (!filters.empty()) {
            std::string filter;
            // kdialog wants the masks first and all pairs in one argument, a line for each: "*.mp3
            // *.ogg|Music".
            for (const TFilterPair& pair : filters)
                filter += (filter.empty() ? "" : "\n") + JoinMasks(pair.masks) + "|" + pair.description;
            argv.push_back(filter);
        }
    }
    return argv;
}

std::optional<std::string> TDesktopFileDialogs::Choose(const TFileDialogRequest& request) {
    const std::vector<std::string> argv = Command(request);
    if (argv.empty()) return std::nullopt;
    std::string output;
    // Both tools exit with a code other than 0 when the user cancels, so a cancelled dialog and a
    // failed one give the same empty answer.
    if (launcher_.RunAndRead(argv, output) != 0) return std::nullopt;
    // One path and its line break; a path that itself holds a line break is not taken.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty() || output.find('\n') != std::string::npos || output.front() != '/') return std::nullopt;
    return output;
}

}  // namespace kavo::platform
