#pragma once
// Where the running program lies on disk (UTF-8): the log library, the media library and the project
// beside it are looked up there.
#include <string>

namespace kavo::platform {

// The executable's absolute path; empty when the system does not tell.
std::string ExecutablePath();
// Its folder with a trailing "/"; "./" when the path is unknown.
std::string ExecutableFolder();

}  // namespace kavo::platform
