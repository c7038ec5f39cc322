#pragma once
// Which disc each folder of a multi-disc project lies on, kept in the project file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"

namespace kavo {

// Index of the first entry equal to folder, both compared with a trailing "\" and case-insensitively;
// −1 when none.
int IndexOfFolder(const std::vector<std::string>& strings, std::string_view folder);

class TFolderDiskList {
public:
    void AddFolder(std::string_view folder, int32_t disc);
    // The disc of the nearest listed ancestor folder of path (the path itself first); 0 when none.
    int32_t DiskOfPath(std::string_view path) const;

    // int32 count, then per folder: the name as a string and the disc as int32. Loading replaces.
    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);

    int Count() const { return static_cast<int>(folders_.size()); }
    const std::string& Folder(int index) const { return folders_.at(static_cast<size_t>(index)); }
    int32_t Disc(int index) const { return discs_.at(static_cast<size_t>(index)); }
    void Clear();

private:
    std::vector<std::string> folders_;
    std::vector<int32_t> discs_;
};

}  // namespace kavo
