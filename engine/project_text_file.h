#pragma once
// A project file read whole for a script (text files, tables): only names that stay inside the
// project, only files the project can have, and never more than a script's text may hold.
#include <string>
#include <string_view>

namespace kavo {

// False (text untouched) for a name that is empty or could leave the project's folder ("..", a leading
// separator, a drive letter) and for a file the project cannot have (which may ask for a disc). A file
// longer than kMaxTextLength raises EKavoError unread, as a file that cannot be read does.
bool LoadProjectText(std::string_view name, std::string& text);

// The project's availability test (which may ask for a disc), or the file system's when no project
// runs.
bool ProjectHasFile(std::string_view name);

}  // namespace kavo
