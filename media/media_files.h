#pragma once
// What every media item needs of its file: the errors it raises and how it tells a disk path.
#include <memory>
#include <string>
#include <string_view>

#include "files/error.h"
#include "files/stream.h"

namespace kavo {

// "サウンドデータが不正です" (CP932): data the media library cannot play.
const std::string& BadSoundDataText();
// A sound file that nothing can decode: said once per file name on standard error and, with the log
// library loaded, in the trace. The script goes on without the sound, so this is the only word of it.
void ReportUndecodableSound(std::string_view fileName);
// "%s:ファイルがありません" for the name.
EKavoError MissingFileError(std::string_view name);
// The items' disk route, for the real file names the file system hands out (GetRealFileName, which the
// movie component's length query passes): a file below the base folder as a project name reaches it,
// or an archive entry extracted to the private folder, read through the walk that checks the name
// (TVrFileManager::OpenRealFileRange). nullptr for any other name, which is a project name and is read
// through the file system, so that it stays inside the project.
std::unique_ptr<TStream> OpenRealMediaFile(std::string_view fileName);

}  // namespace kavo
