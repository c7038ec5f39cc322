/*
 * Keeps typed values under keys in a text file, parsed into an in-memory table and formatted back.
 * A read loads the file, looks the value up and returns it if its kind matches; a write loads it,
 * changes one value and stores the whole table through TCheckedFolder. No table is held between
 * calls. Text is converted from CP932 at the public calls, so the table and the parser work in
 * UTF-8. Comments and lines the parser skips are not in the table, so the next save drops them.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/private_files.h"
#include "platform/special_folders.h"
#include "platform/text_encoding.h"

namespace kavo::platform {
namespace {

constexpr std::string_view kDwordPrefix = "dword:";
// No registry file worth reading is larger; a larger one is read as empty rather than held whole.
constexpr std::streamoff kMaxFileSize = 1 << 20;

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Must be given UTF-8: there the bytes of a character outside ASCII are all 0x80 or above, so
// folding cannot touch them, while the second byte of a CP932 character may look like a letter and
// be folded by mistake.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::string Escape(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are neither below 0x20 nor a negative index
        // into kHex; they pass through as they are. A quote, 0x22, becomes %22.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F || c == '%' || c == ']' || c == '[' || c == '"' || c == '=') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A % without two hex digits after it is kept as it stands, so "50%" stays "50%"; "%5D"
        // gives 5 * 16 + 13 = 93, a "]".
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A quoted field at the start of line (its quotes removed, unescaped); the line is advanced past it.
std::optional<std::string> TakeQuoted(std::string_view& line) {
    if (line.empty() || line.front() != '"') return std::nullopt;
    // The first quote after the opening one closes the field, which holds because Escape writes
    // inner quotes as %22; unescaping must therefore come after the search.
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string text = Unescape(line.substr(1, close - 1));
    line.remove_prefix(close + 1);
    return text;
}

// The values are made in place: gcc 12 at -O2 under ASan takes a moved variant's string for uninitialized.
std::optional<TRegistryValue> ParseValue(std::string_view text) {
    if (text.substr(0, kDwordPrefix.size()) == kDwordPrefix) {
        text.remove_prefix(kDwordPrefix.size());
        // Eight digits fill 32 bits, so the sum below cannot overflow. "2a" gives 2, then 2 * 16 +
        // 10 = 42; "ffffffff" comes back as -1.
        if (text.empty() || text.size() > 8) return std::nullopt;
        uint32_t value = 0;
        for (const char c : text) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return std::optional<TRegistryValue>(std::in_place, std::in_place_type<int32_t>,
                                             static_cast<int32_t>(value));
    }
    std::optional<std::string> quoted = TakeQuoted(text);
    // Text after the closing quote refuses the whole value.
    if (!quoted || !text.empty()) return std::nullopt;
    return std::optional<TRegistryValue>(std::in_place, std::in_place_type<std::string>, std::move(*quoted));
}

std::string KeyPath(std::string_view key) {
    return Cp932ToUtf8(key);
}

}  // namespace

// --- TRegistryData

TRegistryKey* TRegistryData::FindKey(std::string_view path) {
    for (TRegistryKey& key : keys)
        if (SameText(key.path, path)) return &key;
    return nullptr;
}

const TRegistryKey* TRegistryData::FindKey(std::string_view path) const {
    return const_cast<TRegistryData*>(this)->FindKey(path);
}

// The reference points into the vector and holds until another key is added. A key found under
// another case keeps the spelling it was first given.
TRegistryKey& TRegistryData::AddKey(std::string_view path) {
    if (TRegistryKey* key = FindKey(path)) return *key;
    keys.push_back({std::string(path), {}});
    return keys.back();
}

const TRegistryValue* TRegistryData::Find(std::string_view path, std::string_view name) const {
    const TRegistryKey* key = FindKey(path);
    if (key == nullptr) return nullptr;
    for (const TRegistryEntry& entry : key->entries)
        if (SameText(entry.name, name)) return &entry.value;
    return nullptr;
}

// An entry that exists keeps its place and spelling but may change kind, from number to text or
// back; so of duplicate lines in a file the last valid one counts.
void TRegistryData::Set(std::string_view path, std::string_view name, TRegistryValue value) {
    TRegistryKey& key = AddKey(path);
    for (TRegistryEntry& entry : key.entries) {
        if (SameText(entry.name, name)) {
            entry.value = std::move(value);
            return;
        }
    }
    key.entries.push_back({std::string(name), std::move(value)});
}

TRegistryData ParseRegistryText(std::string_view text) {
    TRegistryData data;
    TRegistryKey* key = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared first, so that values under a malformed header are dropped instead of
            // landing in the key before it.
            key = nullptr;
            if (line.back() != ']' || line.size() < 2) continue;
            key = &data.AddKey(Unescape(line.substr(1, line.size() - 2)));
            continue;
        }
        if (key == nullptr) continue;
        std::optional<std::string> name = TakeQuoted(line);
        if (!name || line.empty() || line.front() != '=') continue;
        line.remove_prefix(1);
        std::optional<TRegistryValue> value = ParseValue(line);
        if (!value) continue;
        // The key exists already, so Set adds none to the vector and the pointer key stays valid
        // for the next line.
        data.Set(key->path, *name, std::move(*value));
    }
    return data;
}

std::string FormatRegistryText(const TRegistryData& data) {
    std::string text = "; KavoPlayerSS settings\n";
    for (const TRegistryKey& key : data.keys) {
        text += "\n[" + Escape(key.path) + "]\n";
        for (const TRegistryEntry& entry : key.entries) {
            text += '"' + Escape(entry.name) + "\"=";
            if (const int32_t* number = std::get_if<int32_t>(&entry.value)) {
                // Room for eight digits and the terminating NUL; through uint32_t, -1 is written
                // as ffffffff, which ParseValue turns back into -1.
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08x", static_cast<uint32_t>(*number));
                text += std::string(kDwordPrefix) + hex;
            } else {
                text += '"' + Escape(std::get<std::string>(entry.value)) + '"';
            }
            text += '\n';
        }
    }
    return text;
}

// --- TRegistry

TRegistry TRegistry::User() {
    return TRegistry(TXdgEnvironment::FromProcess().configHome + "/KavoPlayerSS/registry.ini");
}

std::optional<TRegistryData> TRegistry::Load() const {
    struct stat info;
    if (::stat(file_.c_str(), &info) != 0) return TRegistryData{};
    std::ifstream in(file_, std::ios::binary | std::ios::ate);
    if (!in || !S_ISREG(info.st_mode)) return std::nullopt;
    const std::streamoff size = in.tellg();
    // Too large a file gives nothing rather than an empty table, so a write fails and leaves the
    // file alone.
    if (size < 0 || size > kMaxFileSize) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) return std::nullopt;
    return ParseRegistryText(text);
}

bool TRegistry::Store(const TRegistryData& data) const {
    const size_t slash = file_.rfind('/');
    // For "/a/b/registry.ini" slash is 4: "/a" is made with 0755, then "/a/b" with 0700, both less
    // the umask. The results are not looked at, since mkdir also fails for a folder that exists;
    // if one is really missing, opening the target below fails.
    if (slash != std::string::npos && slash > 0) {
        // Each missing folder of the path, only we may enter the last.
        for (size_t at = file_.find('/', 1); at != std::string::npos && at <= slash; at = file_.find('/', at + 1))
            ::mkdir(file_.substr(0, at).c_str(), at == slash ? 0700 : 0755);
    }
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file_.substr(0, slash);
    // Without a slash, npos + 1 wraps to 0 and the whole name is the entry.
    const std::string entry = file_.substr(slash + 1);
    const TCheckedFolder target(folder, "");
    if (!target.IsOpen()) return false;
    // What a save killed before its rename left beside the file goes with the next one.
    target.RemoveStaleTemporaries(entry);
    const std::string text = FormatRegistryText(data);
    return target.ReplaceFile(entry, text.data(), static_cast<int64_t>(text.size()), 0600);
}

std::optional<int32_t> TRegistry::ReadInteger(std::string_view key, std::string_view name) const {
    const std::optional<TRegistryData> data = Load();
    // Find returns a pointer into data, so data has to outlive it.
    const TRegistryValue* value = data ? data->Find(KeyPath(key), Cp932ToUtf8(name)) : nullptr;
    if (value == nullptr || !std::holds_alternative<int32_t>(*value)) return std::nullopt;
    return std::get<int32_t>(*value);
}

std::optional<std::string> TRegistry::ReadString(std::string_view key, std::string_view name) const {
    const std::optional<TRegistryData> data = Load();
    const TRegistryValue* value = data ? data->Find(KeyPath(key), Cp932ToUtf8(name)) : nullptr;
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return Utf8ToCp932(std::get<std::string>(*value));
}

bool TRegistry::WriteInteger(std::string_view key, std::string_view name, int32_t value) {
    std::optional<TRegistryData> data = Load();
    if (!data) return false;
    data->Set(KeyPath(key), Cp932ToUtf8(name), value);
    return Store(*data);
}

bool TRegistry::WriteString(std::string_view key, std::string_view name, std::string_view value) {
    std::optional<TRegistryData> data = Load();
    if (!data) return false;
    // Key, name and text are each converted, so the file holds UTF-8; ReadString converts the text
    // back.
    data->Set(KeyPath(key), Cp932ToUtf8(name), Cp932ToUtf8(value));
    return Store(*data);
}

}  // namespace kavo::platform
