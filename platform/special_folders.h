#pragma once
// The system's special folders, found through the XDG base and user folders.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::platform {

// Folder ids as the player names them (the system's numbering).
inline constexpr int32_t kCsidlDesktop = 0x0000;
inline constexpr int32_t kCsidlPersonal = 0x0005;
inline constexpr int32_t kCsidlMyMusic = 0x000D;
inline constexpr int32_t kCsidlMyVideo = 0x000E;
inline constexpr int32_t kCsidlDesktopDirectory = 0x0010;
inline constexpr int32_t kCsidlTemplates = 0x0015;
inline constexpr int32_t kCsidlAppData = 0x001A;
inline constexpr int32_t kCsidlLocalAppData = 0x001C;
inline constexpr int32_t kCsidlProgramFiles = 0x0026;
inline constexpr int32_t kCsidlMyPictures = 0x0027;
inline constexpr int32_t kCsidlProfile = 0x0028;

class ISpecialFolders {
public:
    virtual ~ISpecialFolders() = default;
    // The folder as a disk path (UTF-8) without a trailing "/". The program-files folder does not
    // exist here and gives the empty string; an id without a folder raises std::runtime_error.
    virtual std::string GetSpecialFolderPath(int32_t id) = 0;
};

struct TXdgEnvironment {
    std::string home;
    std::string configHome;  // $XDG_CONFIG_HOME, else home + "/.config"
    std::string dataHome;    // $XDG_DATA_HOME, else home + "/.local/share"

    static TXdgEnvironment FromProcess();
};

// The user folders come from configHome + "/user-dirs.dirs", read at each call.
class TXdgSpecialFolders : public ISpecialFolders {
public:
    explicit TXdgSpecialFolders(TXdgEnvironment environment) : env_(std::move(environment)) {}
    std::string GetSpecialFolderPath(int32_t id) override;

private:
    std::string UserDir(std::string_view key, std::string_view fallback) const;
    TXdgEnvironment env_;
};

// The value of XDG_<key>_DIR in the text of a user-dirs.dirs file ("$HOME/..." or an absolute
// path, in double quotes), or the empty string when it is missing or malformed.
std::string ParseUserDir(std::string_view text, std::string_view key, std::string_view home);

}  // namespace kavo::platform
