#pragma once
// Project paths: Shift-JIS text with "\" between folders. Every routine here is CP932-aware, so the
// trail byte 0x5C of a double-byte character is never taken for a delimiter.
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

// A name that stays inside the folder it is looked up in: no ".." component, no leading "\" or "/",
// no drive letter.
bool IsPlainProjectName(std::string_view name);

// Byte index of the last character (never a trail byte) that is one of the delimiters, or npos.
size_t LastDelimiter(std::string_view s, std::string_view delimiters);
// Byte index of the last "\" that is not a trail byte, or npos.
size_t LastBackslash(std::string_view path);
bool EndsWithBackslash(std::string_view path);
std::string IncludeTrailingBackslash(std::string_view path);
// As above, but a folder of the disk that already ends in "/" stays as it is.
std::string IncludeTrailingDelimiter(std::string_view path);
// The extension with its dot ("" when the name has none); "\" and ":" end the search.
std::string ExtractFileExt(std::string_view name);
// The text after the last "\" or ":".
std::string ExtractFileName(std::string_view name);
// A name beginning with "\\" or with ":" as its second character: up to and including the last "\" or
// ":"; otherwise up to and including the last "\"; "" when there is none.
std::string ExtractDir(std::string_view name);

// The components of one path, each ending in "\" (the root included).
class TPathParser {
public:
    // Upper-cases the path and adds a trailing "\"; a UNC root "\\server\" or a drive "C:\" is the first
    // component. An empty path gives no components.
    void SplitPath(std::string_view path);
    std::string JoinPath() const;

    const std::vector<std::string>& Components() const { return components_; }
    int Count() const { return static_cast<int>(components_.size()); }
    void Clear() { components_.clear(); }

private:
    std::vector<std::string> components_;
};

// Completes a relative path against a base folder that ends in "\"; leading "..\" steps climb the base,
// which then comes out upper-cased. Absolute paths and paths of one character stay as they are.
std::string ExpandRelativePath(std::string_view path, std::string_view baseFolder);

}  // namespace kavo
