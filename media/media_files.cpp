#include "media/media_files.h"

#include "platform/text_encoding.h"

namespace kavo {

const std::string& BadSoundDataText() {
    static const std::string text = platform::Utf8ToCp932("サウンドデータが不正です");
    return text;
}

EKavoError MissingFileError(std::string_view name) {
    return EKavoError(std::string(name) + platform::Utf8ToCp932(":ファイルがありません"));
}

bool IsAbsoluteName(std::string_view name) {
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() > 1 && name[1] == ':');
}

}  // namespace kavo
