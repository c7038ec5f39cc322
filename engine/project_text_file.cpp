/*
 * Hands scripts a project file as one string, testing the name first, then availability, then
 * size, so a name that could leave the folder never reaches a disc request. Availability is
 * answered by the running project, or by the file system alone when there is none.
 */
#include "engine/project_text_file.h"

#include "engine/project.h"
#include "files/error.h"
#include "files/path_routines.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "script/param_value.h"
#include "script/script_messages.h"

namespace kavo {

bool ProjectHasFile(std::string_view name) {
    if (Project != nullptr) return Project->IsFileAvailable(name);
    return VrFileManager() != nullptr && VrFileManager()->HasFile(name);
}

bool LoadProjectText(std::string_view name, std::string& text) {
    if (name.empty() || !IsPlainProjectName(name) || !ProjectHasFile(name)) return false;
    TVrFileManager& files = *VrFileManager();
    if (files.FileSize(name) > kMaxTextLength) throw EKavoError(ScriptMessage(ScriptText::FileTooLarge, name));
    TMemoryStream stream;
    files.LoadFile(stream, name);
    // An entry stored compressed shows its size only now.
    if (stream.GetSize() > kMaxTextLength) throw EKavoError(ScriptMessage(ScriptText::FileTooLarge, name));
    // The caller's string is written only here, so a refusal or an exception leaves it as it was.
    text.assign(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
    return true;
}

}  // namespace kavo
