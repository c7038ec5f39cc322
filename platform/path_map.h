#pragma once
// Project paths on the disk. The projects were authored on a case-insensitive system with Shift-JIS
// names and "\" between folders; here each component is converted to UTF-8 and matched against the
// disk without regard to the case of ASCII letters.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo::platform {

// A player path (CP932; "\" or "/" between components; a leading separator is the root) as a path on
// disk (UTF-8). Components that exist in another letter case take the disk's spelling (an exact match
// first, else the first match in byte order); the rest is converted as it stands.
std::string MapPathToDisk(std::string_view path);

// A project name (CP932; "\" or "/" between components) below a folder on disk (UTF-8, used as it
// stands): "." and ".." are taken out first, then each component is converted and matched as
// MapPathToDisk does. Leading separators stay below the folder, as joining the two texts gives. "" for a
// name that would leave the folder: a drive letter, a ".." above the folder, or a link on the way (the
// last component included) that leads out of the folder or to nothing. Links that stay inside are
// followed. An empty name gives the folder itself.
std::string MapNameBelow(const std::string& diskFolder, std::string_view name);

// A folder as it is kept for later use: its real path (absolute, no link, no "." or ".."), else, when
// it does not resolve, its path made absolute from the current folder.
std::string RealFolderPath(const std::string& diskFolder);

// The same name reached by a walk on open folders instead of a path: each component is looked up in the
// folder reached so far and a link is followed only by walking its text in the same way (a ".." in it
// steps back to a folder already held, an absolute one must lie below the folder's real path). So what is
// opened is what was checked: a link swapped in on the way, during the walk or after it, is never
// followed out of the folder, nor at all at the last step. Links that stay inside are followed, as
// MapNameBelow follows them.
// The entry opened with openat(flags | O_NOFOLLOW | O_CLOEXEC), a descriptor the caller closes; −1 for a
// name that leaves the folder or is missing, and for the folder itself.
int OpenFileBelow(const std::string& diskFolder, std::string_view name, int flags);
// A path below the folder as RealFilePathBelow handed it out (UTF-8, "/" between components), opened by
// the same walk with each component taken exactly as it stands, none converted or matched by case: the
// entries the first walk went through, a folder that Shift-JIS cannot name among them. Its checks hold
// as they do for OpenFileBelow: a ".." never climbs above the folder, a link is followed only by walking
// its text and never out, a link at the last step not at all. −1 likewise.
int OpenRealFileBelow(const std::string& diskFolder, std::string_view path, int flags);
// The folder a name stands for (the folder itself for ""), reached by the same walk and held open: a
// descriptor (O_PATH) the caller closes; −1 for a name that leaves the folder and where the walk reaches
// no folder. With makeFolders, the folders missing on the way are made, each in the folder reached before
// it, and opened without following a link, so that a link put at the name meanwhile is refused.
int OpenFolderBelow(const std::string& diskFolder, std::string_view name, bool makeFolders);
// Where a file of that name is written or deleted: the folder of its last component, held open as above,
// and the component's name there (entry). An entry that the walk reaches is taken where it lies (a link
// inside, the last component too, followed); otherwise the last component, converted, in the folder of
// the rest. −1 for a name that leaves the folder or ends in a separator, and for a last component that is
// there, in any letter case, but that the walk does not reach (a link that leads out or to nothing).
int OpenFileFolderBelow(const std::string& diskFolder, std::string_view name, std::string& entry,
                        bool makeFolders);
// The size of the regular file the name reaches; −1 for anything else.
int64_t RegularFileSizeBelow(const std::string& diskFolder, std::string_view name);
// Whether the name reaches a regular file that can be opened for reading, or none, or one the system
// would not let us look for or open (no descriptor or memory left, no permission, an I/O error), which the
// functions above take for missing.
enum class TFileLook { Readable, Missing, Unreadable };
TFileLook LookBelow(const std::string& diskFolder, std::string_view name);
// The path of the regular file the name reaches, for those that hand it on by its path: the folder's
// real path and the entries the walk went through, so no link is left in it (one that stays inside, the
// last component included, gives way to the entry it leads to); "" for anything else. Whoever reads it
// opens it again through this walk, never by the path, which a link or FIFO may have taken since.
std::string RealFilePathBelow(const std::string& diskFolder, std::string_view name);

// The path itself when it exists, else the entry of its folder whose name equals its last component
// but for letter case, else the path itself.
std::string MatchLetterCase(const std::string& diskPath);

// Disk paths (UTF-8); links are followed.
bool IsRegularFile(const std::string& diskPath);
bool IsDirectory(const std::string& diskPath);

}  // namespace kavo::platform
