/*
 * Turns numeric folder ids into disk paths. FromProcess settles the home, configuration and data
 * folders once, from environment variables, and asks the password database when HOME is unset or
 * empty. The user folders are instead looked up at each request: UserDir reads user-dirs.dirs and
 * ParseUserDir extracts the entry, with a fallback when there is none.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kavo::platform {
namespace {

// Stops at one character, so "/" stays as it is while "/home/a//" becomes "/home/a".
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG variables count only when they hold an absolute path.
std::string XdgOr(const char* name, const std::string& fallback) {
    const std::string value = Environment(name);
    return !value.empty() && value[0] == '/' ? StripTrailingSlashes(value) : fallback;
}

[[noreturn]] void NoSuchFolder(int32_t id) {
    throw std::runtime_error("special folder " + std::to_string(id) + " does not exist");
}

}  // namespace

TXdgEnvironment TXdgEnvironment::FromProcess() {
    TXdgEnvironment env;
    env.home = Environment("HOME");
    if (env.home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) env.home = user->pw_dir;
    }
    // Home must be final before the next two lines, which build their fallbacks from it.
    env.home = StripTrailingSlashes(env.home);
    env.configHome = XdgOr("XDG_CONFIG_HOME", env.home + "/.config");
    env.dataHome = XdgOr("XDG_DATA_HOME", env.home + "/.local/share");
    return env;
}

// Goes through the text line by line, and a malformed line leaves an earlier valid definition
// standing. With key "MUSIC", home "/home/a" and the line XDG_MUSIC_DIR="$HOME/Music", the name,
// the "=" and the opening quote are cut off in turn, the value reads $HOME/Music, and the result
// is "/home/a/Music".
std::string ParseUserDir(std::string_view text, std::string_view key, std::string_view home) {
    const std::string name = "XDG_" + std::string(key) + "_DIR";
    std::string found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, name.size()) != name) continue;
        line.remove_prefix(name.size());
        // The "=" must follow the name directly, so a longer name that merely begins with this one
        // is passed over.
        if (line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        if (line.size() < 2 || line.front() != '"') continue;
        line.remove_prefix(1);
        std::string value;
        bool closed = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            // A backslash takes the next character literally, so an escaped quote joins the value
            // instead of ending it.
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        if (!closed) continue;
        // $HOME counts only as a whole first component: "$HOMES/x" falls to the next branch and is
        // skipped as not absolute. Cutting five characters leaves either nothing or the rest from
        // its "/".
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            value = std::string(home) + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        found = StripTrailingSlashes(value);  // the last definition wins, as in a shell
    }
    return found;
}

std::string TXdgSpecialFolders::UserDir(std::string_view key, std::string_view fallback) const {
    std::ifstream file(env_.configHome + "/user-dirs.dirs", std::ios::binary);
    // An unreadable file is treated like a missing entry: both end in the fallback.
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        const std::string dir = ParseUserDir(text.str(), key, env_.home);
        if (!dir.empty()) return dir;
    }
    return std::string(fallback);
}

std::string TXdgSpecialFolders::GetSpecialFolderPath(int32_t id) {
    switch (id) {
        case kCsidlDesktop:
        case kCsidlDesktopDirectory:
            return UserDir("DESKTOP", env_.home + "/Desktop");
        case kCsidlPersonal:
            return UserDir("DOCUMENTS", env_.home);
        case kCsidlMyMusic:
            return UserDir("MUSIC", env_.home);
        case kCsidlMyVideo:
            return UserDir("VIDEOS", env_.home);
        case kCsidlMyPictures:
            return UserDir("PICTURES", env_.home);
        case kCsidlTemplates:
            return UserDir("TEMPLATES", env_.home);
        case kCsidlAppData:
        case kCsidlLocalAppData:
            return env_.dataHome;
        case kCsidlProfile:
            return env_.home;
        case kCsidlProgramFiles:
            return "";
        default:
            NoSuchFolder(id);
    }
}

}  // namespace kavo::platform
