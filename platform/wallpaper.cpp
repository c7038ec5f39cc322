/*
 * Sets the desktop background by running gsettings through the process launcher. SetWallPaperFile
 * runs nothing unless IsGnomeFamily recognises one of the desktop names; it then passes the
 * picture as a URI built by FileUri, and the layout last.
 */
#include "platform/wallpaper.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kavo::platform {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.background";

// Compares the names one at a time, ignoring ASCII case: "ubuntu:GNOME" fails on the first and
// matches on the second. The prefix test also accepts names such as "GNOME-Classic", while unity
// must match whole.
bool IsGnomeFamily(std::string_view desktops) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    while (!desktops.empty()) {
        const size_t colon = desktops.find(':');
        const std::string name = lower(desktops.substr(0, colon));
        if (name.rfind("gnome", 0) == 0 || name == "unity") return true;
        if (colon == std::string_view::npos) break;
        desktops.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::string TDesktopWallpaper::CurrentDesktop() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return value ? value : "";
}

std::string FileUri(const std::string& diskFile) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(diskFile, error);
    if (error) path = diskFile;
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path.lexically_normal().string()) {
        // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below rather than
        // negative ones. Each byte is escaped by itself: a space, 0x20, becomes "%20".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool TDesktopWallpaper::SetWallPaperFile(const std::string& diskFile, int32_t mode) {
    if (diskFile.empty() || !IsGnomeFamily(currentDesktop_)) return false;
    const std::string uri = FileUri(diskFile);
    if (launcher_.RunAndWait({"gsettings", "set", kSchema, "picture-uri", uri}) != 0) return false;
    // Newer desktops show this one under a dark style; older schemas lack the key.
    launcher_.RunAndWait({"gsettings", "set", kSchema, "picture-uri-dark", uri});
    const char* options = mode == 0 ? "centered" : mode == 1 ? "wallpaper" : "stretched";
    // The result rests on the first and last commands; the dark key's outcome is ignored.
    return launcher_.RunAndWait({"gsettings", "set", kSchema, "picture-options", options}) == 0;
}

}  // namespace kavo::platform
