#pragma once
// What every media item needs of its file: the errors it raises and how it tells a disk path.
#include <string>
#include <string_view>

#include "files/error.h"

namespace kavo {

// "サウンドデータが不正です" (CP932): data the media library cannot play.
const std::string& BadSoundDataText();
// "%s:ファイルがありません" for the name.
EKavoError MissingFileError(std::string_view name);
// A path delimiter ("\" or "/") first, or ":" second: a name on the disk rather than in the project.
bool IsAbsoluteName(std::string_view name);

}  // namespace kavo
