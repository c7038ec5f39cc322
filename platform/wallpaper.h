#pragma once
// The desktop wallpaper.
#include <cstdint>
#include <string>

#include "platform/process_launcher.h"

namespace kavo::platform {

class IWallpaper {
public:
    virtual ~IWallpaper() = default;
    // Shows the picture file (disk path) as the wallpaper: mode 0 centred, 1 tiled, any other value
    // stretched. False when the desktop offers no way or refuses.
    virtual bool SetWallPaperFile(const std::string& diskFile, int32_t mode) = 0;
};

// Sets it through gsettings on desktops that read org.gnome.desktop.background (GNOME, Unity);
// elsewhere reports failure.
class TDesktopWallpaper : public IWallpaper {
public:
    // currentDesktop: the value of XDG_CURRENT_DESKTOP (names separated by ":").
    TDesktopWallpaper(IProcessLauncher& launcher, std::string currentDesktop)
        : launcher_(launcher), currentDesktop_(std::move(currentDesktop)) {}
    // XDG_CURRENT_DESKTOP of this process, empty when unset.
    static std::string CurrentDesktop();

    bool SetWallPaperFile(const std::string& diskFile, int32_t mode) override;

private:
    IProcessLauncher& launcher_;
    std::string currentDesktop_;
};

// "file://" and the absolute path, percent-encoded.
std::string FileUri(const std::string& diskFile);

}  // namespace kavo::platform
