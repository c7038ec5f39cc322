/*
 * Walks a folder, and its subfolders if asked, depth first and adds the selected entries to the
 * caller's list as player paths. FindFiles maps the start folder to disk and starts TSearch::Run,
 * which carries the player path and the disk path side by side. ListFolder reads and sorts one
 * folder at a time and returns before Run goes deeper, so no directory stays open during the
 * recursion.
 */
#include "files/file_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "platform/file_access.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

namespace fs = std::filesystem;

struct TFoundEntry {
    std::string name;  // CP932
    std::string diskPath;
    bool directory = false;
};

std::vector<TFoundEntry> ListFolder(const std::string& diskFolder) {
    std::vector<TFoundEntry> entries;
    std::error_code error;
    fs::directory_iterator it(diskFolder, error);
    if (error) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        // An error part-way keeps the entries read so far.
        if (error) break;
        std::error_code statusError;
        TFoundEntry entry;
        entry.diskPath = it->path().string();
        entry.name = platform::Utf8ToCp932(it->path().filename().string());
        // This follows links: a link to a folder counts as a folder, a link whose target is gone
        // as a file.
        entry.directory = it->is_directory(statusError);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const TFoundEntry& a, const TFoundEntry& b) {
        const int c = CompareTextCp932(a.name, b.name);
        // Names that differ only in case are ordered by their bytes, so the result does not depend
        // on the order the disk gives.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

// Holds what stays the same through the recursion. filter and list belong to the caller and must
// outlive the search.
struct TSearch {
    int32_t mask;
    bool includePlainFiles;
    std::string_view filter;
    std::vector<std::string>& list;
    std::vector<fs::path> chain;  // folders being searched, to stop at link loops

    // Subfolders are reached through the disk paths found, not mapped again.
    void Run(const std::string& folder, const std::string& diskFolder, bool markFolders, bool recursive) {
        std::error_code error;
        // Resolving links makes a link to an ancestor equal to that ancestor's own entry in chain.
        fs::path identity = fs::canonical(diskFolder, error);
        if (error) identity = diskFolder;
        if (std::find(chain.begin(), chain.end(), identity) != chain.end()) return;
        chain.push_back(identity);
        for (const TFoundEntry& entry : ListFolder(diskFolder)) {
            std::string path = folder + entry.name;
            if (entry.directory) {
                if (markFolders) path += '\\';
                if (mask & faDirectory) list.push_back(path);
                // Recursion does not depend on the mask having selected the folder. The path
                // handed down needs its trailing "\" because names are appended to it directly.
                if (recursive) Run(markFolders ? path : path + '\\', entry.diskPath, true, true);
                continue;
            }
            // Only a file's attributes decide; a folder is chosen by faDirectory alone.
            int32_t attributes = 0;
            if (!entry.name.empty() && entry.name[0] == '.') attributes |= faHidden;
            if (!platform::IsWritableByUs(entry.diskPath)) attributes |= faReadOnly;
            // A hidden, writable file is not plain: with a mask of faReadOnly it is left out even
            // when includePlainFiles is set.
            const bool selected = (mask & attributes) != 0 || (attributes == 0 && includePlainFiles);
            if (selected && (filter.empty() || SameTextCp932(ExtractFileExt(entry.name), filter)))
                list.push_back(std::move(path));
        }
        // Only folders on the current path are blocked, so two sibling links to the same folder
        // are both searched.
        chain.pop_back();
    }
};

}  // namespace

void FindFiles(std::string_view folder, int32_t attributeMask, bool includePlainFiles,
               std::string_view extensionFilter, bool /*clearAttributes*/, bool markFolders, bool recursive,
               std::vector<std::string>& list, bool clearList, const TDiskPathMapper& toDisk) {
    // folder and extensionFilter must not view strings held in list, since clearing destroys those
    // before they are read.
    if (clearList) list.clear();
    TSearch search{attributeMask, includePlainFiles, extensionFilter, list, {}};
    const std::string start = IncludeTrailingBackslash(folder);
    search.Run(start, toDisk(start), markFolders, recursive);
}

}  // namespace kavo
