#pragma once
// The player's part of the user's registry: values under keys ("Software\<project key>"), kept in one
// text file, by default $XDG_CONFIG_HOME/KavoPlayerSS/registry.ini. Keys and value names compare
// without regard to the case of ASCII letters, as the system they come from does. The file is read at
// each call and written whole by write-and-rename, mode 0600, so that it is never half written; what a
// save killed before its rename left beside it ("registry.ini.~pid-n") goes with the next save.
// Texts are the player's (CP932) and are kept in the file as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavo::platform {

using TRegistryValue = std::variant<int32_t, std::string>;

struct TRegistryEntry {
    std::string name;  // UTF-8, as in the file
    TRegistryValue value;
};

struct TRegistryKey {
    std::string path;  // UTF-8
    std::vector<TRegistryEntry> entries;
};

// The file's contents, keys in file order.
struct TRegistryData {
    std::vector<TRegistryKey> keys;

    TRegistryKey* FindKey(std::string_view path);
    const TRegistryKey* FindKey(std::string_view path) const;
    TRegistryKey& AddKey(std::string_view path);
    const TRegistryValue* Find(std::string_view path, std::string_view name) const;
    void Set(std::string_view path, std::string_view name, TRegistryValue value);
};

// Lines "[key]", then "name"=dword:0000002a or "name"="text"; "%" and the bytes that would end a
// line or a field ("]", a quote, line breaks, NUL and the other control bytes) are written as %XX.
// Lines that do not parse are skipped; a name before any key is dropped.
TRegistryData ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const TRegistryData& data);

class TRegistry {
public:
    explicit TRegistry(std::string diskFile) : file_(std::move(diskFile)) {}
    // The user's file: $XDG_CONFIG_HOME (else ~/.config) + "/KavoPlayerSS/registry.ini".
    static TRegistry User();

    // key: the player's text, e.g. "Software\Game"; name: the value's name. Nothing when the key or
    // the value is missing or of the other kind.
    std::optional<int32_t> ReadInteger(std::string_view key, std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    // Creates the key (and the folder, mode 0700) when needed; false when the file cannot be written.
    bool WriteInteger(std::string_view key, std::string_view name, int32_t value);
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);

    const std::string& File() const { return file_; }

private:
    // Empty for a missing file; nothing for one that cannot be read whole (never overwritten then).
    std::optional<TRegistryData> Load() const;
    bool Store(const TRegistryData& data) const;

    std::string file_;
};

}  // namespace kavo::platform
