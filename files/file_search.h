#pragma once
// Recursive file search over the disk, in the player's path form.
//
// Player paths are CP932 bytes with "\" between folders; disk paths are UTF-8 with "/". The search
// takes and returns player paths and reaches the disk through a mapper, by default the
// case-insensitive one of platform/path_map.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_map.h"

namespace kavo {

// File attributes as the player knows them. On this system read-only means not writable by us and
// hidden means a name beginning with "."; system, volume and archive never occur.
inline constexpr int32_t faReadOnly = 0x01;
inline constexpr int32_t faHidden = 0x02;
inline constexpr int32_t faSysFile = 0x04;
inline constexpr int32_t faVolumeID = 0x08;
inline constexpr int32_t faDirectory = 0x10;
inline constexpr int32_t faArchive = 0x20;

using TDiskPathMapper = std::function<std::string(std::string_view playerPath)>;

// Appends to list folder + name for the entries of folder ("\" added unless present) that the
// attribute mask selects: folders when it holds faDirectory, files when it shares an attribute with
// them, or when they have none and includePlainFiles is set. Files must also match a non-empty
// extension filter (dot included, case-insensitive). Folders get a trailing "\" with markFolders.
// With recursive every folder found is searched right after its own entry, folders marked. Names are
// sorted case-insensitively within a folder. Unreadable folders list nothing, and a link back into a
// folder being searched is not followed, so no loop.
// clearAttributes is accepted for the callers' sake: the search never changes anything on disk.
void FindFiles(std::string_view folder, int32_t attributeMask, bool includePlainFiles,
               std::string_view extensionFilter, bool clearAttributes, bool markFolders, bool recursive,
               std::vector<std::string>& list, bool clearList,
               const TDiskPathMapper& toDisk = platform::MapPathToDisk);

}  // namespace kavo
