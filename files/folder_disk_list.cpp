/*
 * Maps folders to disc numbers with two parallel vectors, where one index means the same entry in
 * both. Lookups go through IndexOfFolder, and loading rebuilds the vectors through AddFolder,
 * which keeps them the same length.
 */
#include "files/folder_disk_list.h"

#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "files/stream_io.h"

namespace kavo {

int IndexOfFolder(const std::vector<std::string>& strings, std::string_view folder) {
    const std::string wanted = IncludeTrailingBackslash(folder);
    for (size_t i = 0; i < strings.size(); ++i)
        if (SameTextCp932(IncludeTrailingBackslash(strings[i]), wanted)) return static_cast<int>(i);
    return -1;
}

void TFolderDiskList::AddFolder(std::string_view folder, int32_t disc) {
    folders_.emplace_back(folder);
    discs_.push_back(disc);
}

int32_t TFolderDiskList::DiskOfPath(std::string_view path) const {
    std::string rest = UpperCaseCp932(path);
    while (!rest.empty()) {
        const int index = IndexOfFolder(folders_, rest);
        if (index >= 0) return discs_[static_cast<size_t>(index)];
        // With "a:\x" listed, "A:\X\Y.TXT" fails whole, is cut to "A:\X" and matches. The
        // backslash goes too, so each turn shortens rest.
        const size_t cut = LastBackslash(rest);
        rest.resize(cut == std::string::npos ? 0 : cut);
    }
    return 0;
}

void TFolderDiskList::SaveToStream(TStream& stream) const {
    WriteStreamInt(stream, Count());
    for (size_t i = 0; i < folders_.size(); ++i) {
        WriteStreamString(stream, folders_[i]);
        WriteStreamInt(stream, discs_[i]);
    }
}

void TFolderDiskList::LoadFromStream(TStream& stream) {
    Clear();
    // An entry takes at least 8 bytes: four for an empty string and four for the disc. The list is
    // already cleared, so a failed load leaves only the entries read before it.
    const int32_t count = ReadStreamCount(stream, 8);
    for (int32_t i = 0; i < count; ++i) {
        std::string folder = ReadStreamString(stream);
        const int32_t disc = ReadStreamInt(stream);
        AddFolder(folder, disc);
    }
}

void TFolderDiskList::Clear() {
    folders_.clear();
    discs_.clear();
}

}  // namespace kavo
