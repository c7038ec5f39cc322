#pragma once
// Where the project's files come from, registered with the file system at window creation: the
// collection of in-memory entries first; then a project folder named on the command line, else the
// executable's folder with the archives the executable carries (the ELF section ".rsrc.BINTYPE.DUMMY"
// and an archive appended behind the program).
#include <optional>
#include <string>

namespace kavo {

class TVrFileManager;

// The folder of a disk path, with its trailing "/"; "./" for a bare name.
std::string FolderOf(const std::string& diskPath);

// The executable (a disk path) has the resource "DUMMY" of type "BINTYPE" ending in "vf".
bool HasResourceArchive(const std::string& executablePath);
// The file's last two bytes are "kv".
bool HasAppendedArchive(const std::string& diskPath);

// secondArgument: the command line's second argument, used when it names an existing folder. Paths are
// disk paths, handed to the file system as they are. A damaged archive raises its EKavoError. False
// when a second argument names no folder: the executable's sources stand in for it.
bool RegisterFileSources(TVrFileManager& files, const std::optional<std::string>& secondArgument,
                         const std::string& executablePath);
// The settings dialog's sources: a project folder named on the command line is only the base
// directory; otherwise the executable's folder and the archives it carries, as for a run.
void RegisterSettingsFileSources(TVrFileManager& files, const std::optional<std::string>& secondArgument,
                                 const std::string& executablePath);

}  // namespace kavo
