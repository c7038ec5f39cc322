/*
 * Tests, cuts and joins CP932 paths by scanning forward from the first byte, since whether a byte
 * is a lead or a trail byte depends on those before it. LastDelimiter does that scan for the
 * extract and trailing-delimiter routines, which choose the delimiters. TPathParser splits a path
 * into components that keep their own "\", so joining them is plain concatenation.
 * ExpandRelativePath uses it to climb a base folder.
 */
#include "files/path_routines.h"

#include <algorithm>

#include "files/sjis_case.h"

namespace kavo {
namespace {

bool HasDriveColon(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

}  // namespace

bool IsPlainProjectName(std::string_view name) {
    if (!name.empty() && (name.front() == '\\' || name.front() == '/')) return false;
    if (name.size() > 1 && name[1] == ':') return false;
    size_t start = 0;
    // Runs one step past the last byte so that the final component is compared too: in "a\.." the
    // ".." is found at i = 4.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && IsLeadByte(name[i])) {
            ++i;
            continue;
        }
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        if (name.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

size_t LastDelimiter(std::string_view s, std::string_view delimiters) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsLeadByte(s[i])) {
            ++i;
            continue;
        }
        if (delimiters.find(s[i]) != std::string_view::npos) found = i;
    }
    return found;
}

size_t LastBackslash(std::string_view path) {
    return LastDelimiter(path, "\\");
}

bool EndsWithBackslash(std::string_view path) {
    return !path.empty() && LastBackslash(path) == path.size() - 1;
}

std::string IncludeTrailingBackslash(std::string_view path) {
    std::string result(path);
    // An empty path gets a "\" as well, so SplitPath has to return early to give no components for
    // it.
    if (!EndsWithBackslash(path)) result += '\\';
    return result;
}

std::string IncludeTrailingDelimiter(std::string_view path) {
    if (!path.empty() && LastDelimiter(path, "/") == path.size() - 1) return std::string(path);
    return IncludeTrailingBackslash(path);
}

std::string ExtractFileExt(std::string_view name) {
    // "\" and ":" are searched along with the dot so that a dot in a folder name does not count:
    // "a.b\c" gives "", "x.tar.gz" gives ".gz".
    const size_t at = LastDelimiter(name, ".\\:");
    if (at == std::string_view::npos || name[at] != '.') return {};
    return std::string(name.substr(at));
}

std::string ExtractFileName(std::string_view name) {
    const size_t at = LastDelimiter(name, "\\:");
    return std::string(at == std::string_view::npos ? name : name.substr(at + 1));
}

std::string ExtractDir(std::string_view name) {
    // The colon ends a folder only in a rooted name: "C:x" gives "C:", but "ab:x" gives "".
    const bool rooted = name.starts_with("\\\\") || HasDriveColon(name);
    const size_t at = LastDelimiter(name, rooted ? "\\:" : "\\");
    if (at == std::string_view::npos) return {};
    return std::string(name.substr(0, at + 1));
}

void TPathParser::SplitPath(std::string_view path) {
    components_.clear();
    if (path.empty()) return;
    const std::string text = IncludeTrailingBackslash(UpperCaseCp932(path));
    size_t start = 0;
    if (text.starts_with("\\\\")) {
        // The UNC root runs to the first "\" after the two leading ones.
        size_t end = text.size();
        for (size_t i = 2; i < text.size(); ++i) {
            if (IsLeadByte(text[i])) {
                ++i;
                continue;
            }
            if (text[i] == '\\') {
                end = i + 1;
                break;
            }
        }
        components_.push_back(text.substr(0, end));
        start = end;
    } else if (HasDriveColon(text)) {
        start = std::min<size_t>(3, text.size());
        components_.push_back(text.substr(0, start));
    }
    size_t begin = start;
    for (size_t i = start; i < text.size(); ++i) {
        if (IsLeadByte(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '\\') {
            components_.push_back(text.substr(begin, i + 1 - begin));
            begin = i + 1;
        }
    }
    // Something is left only when the text ends in an unpaired lead byte: the "\" added above then
    // counts as its trail byte and closes no component.
    if (begin < text.size()) components_.push_back(text.substr(begin));
}

std::string TPathParser::JoinPath() const {
    std::string result;
    for (const auto& component : components_)
        result += component;
    return result;
}

std::string ExpandRelativePath(std::string_view path, std::string_view baseFolder) {
    if (path.size() <= 1 || path[0] == '\\' || HasDriveColon(path)) return std::string(path);
    if (!path.starts_with("..\\")) return std::string(baseFolder) + std::string(path);
    TPathParser parser;
    parser.SplitPath(baseFolder);
    std::vector<std::string> components = parser.Components();
    // Each leading "..\" drops one component: "..\..\x.dat" against "C:\A\B\" gives "C:\x.dat".
    // The test for empty comes first because pop_back needs an element.
    while (!components.empty() && path.starts_with("..\\")) {
        components.pop_back();
        path.remove_prefix(3);
    }
    std::string result;
    for (const auto& component : components)
        result += component;
    return result + std::string(path);
}

}  // namespace kavo
