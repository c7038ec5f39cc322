#pragma once
// What the script's file, dialog and desktop functions reach outside the player through: programs,
// the file dialogs, the wallpaper, the special folders, and the player's window that the dialogs
// belong to. The real services are made at the first use; tests install fakes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/process_launcher.h"
#include "platform/special_folders.h"
#include "platform/wallpaper.h"

namespace kavo {

struct TDesktopServices {
    platform::IProcessLauncher* launcher = nullptr;
    platform::IFileDialogs* dialogs = nullptr;
    platform::IWallpaper* wallpaper = nullptr;
    platform::ISpecialFolders* folders = nullptr;
    // $XDG_DATA_HOME (else ~/.local/share), without a trailing "/".
    std::string dataHome;
    // X11 id of the player's window, which the dialogs are attached to; 0 for none.
    uint64_t ownerWindow = 0;
};

// The services in use: the installed ones, else the real ones.
TDesktopServices& DesktopServices();
// Not owned; nullptr goes back to the real services.
void InstallDesktopServices(TDesktopServices* services);

// The folders (player paths ending in "\") the user picked in a dialog during this run.
std::vector<std::string>& PickedFolders();

}  // namespace kavo
