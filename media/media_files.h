#pragma once
// What every media item needs of its file: the errors it raises and how it tells a disk path.
#include <string>
#include <string_view>

#include "files/error.h"

namespace kavo {

// "サウンドデータが不正です" (CP932): data the media library cannot play.
const std::string& BadSoundDataText();
// A sound file that nothing can decode: said once per file name on standard error and, with the log
// library loaded, in the trace. The script goes on without the sound, so this is the only word of it.
void ReportUndecodableSound(std::string_view fileName);
// "%s:ファイルがありません" for the name.
EKavoError MissingFileError(std::string_view name);
// A path delimiter ("\" or "/") first, or ":" second: a name on the disk rather than in the project.
bool IsAbsoluteName(std::string_view name);

}  // namespace kavo
