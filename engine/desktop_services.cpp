/*
 * Gives callers one shared set of desktop services, the installed one if there is one, and keeps
 * the list of picked folders for the whole process.
 */
#include "engine/desktop_services.h"

namespace kavo {
namespace {

TDesktopServices* installed = nullptr;

// Made once, on the first use.
TDesktopServices& RealServices() {
    // Order matters: later statics hold references or pointers to earlier ones, and destruction
    // runs in reverse, so nothing here outlives what it refers to.
    static platform::TSpawnLauncher launcher;
    static platform::TDesktopFileDialogs dialogs(launcher, platform::TDesktopFileDialogs::FindTool());
    static platform::TDesktopWallpaper wallpaper(launcher, platform::TDesktopWallpaper::CurrentDesktop());
    static const platform::TXdgEnvironment environment = platform::TXdgEnvironment::FromProcess();
    static platform::TXdgSpecialFolders folders(environment);
    static TDesktopServices services{&launcher, &dialogs, &wallpaper, &folders, environment.dataHome, 0};
    return services;
}

}  // namespace

TDesktopServices& DesktopServices() {
    return installed != nullptr ? *installed : RealServices();
}

void InstallDesktopServices(TDesktopServices* services) {
    installed = services;
}

std::vector<std::string>& PickedFolders() {
    static std::vector<std::string> folders;
    return folders;
}

}  // namespace kavo
