/*
 * Words and reports the errors of media files, and opens those named by a real path. Both report
 * functions end in one set of names already said, which lasts for the run.
 */
#include "media/media_files.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "files/vr_file_manager.h"
#include "platform/text_encoding.h"
#include "script/run_state.h"

namespace kavo {

const std::string& BadSoundDataText() {
    static const std::string text = platform::Utf8ToCp932("サウンドデータが不正です");
    return text;
}

void ReportUndecodableSound(std::string_view fileName) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    // Held through the output as well, so reports from several threads do not mix and a name is
    // said once.
    std::lock_guard lock(mutex);
    if (!reported.emplace(fileName).second) return;
    const std::string text = std::string(fileName) + ":" + BadSoundDataText();
    // The text is CP932: standard error gets it as UTF-8, the log as it is.
    std::fprintf(stderr, "KavoPlayerSS: %s\n", platform::Cp932ToUtf8(text).c_str());
    if (KavoLogWrite != nullptr) {
        // Eight hex digits, padded with zeros: 255 gives "000000ff".
        char clock[16];
        std::snprintf(clock, sizeof clock, "%.8x", GlobalClock.load(std::memory_order_relaxed));
        KavoLogWrite((std::string(clock) + " : <Error>" + text).c_str());
    }
}

bool ReportUnreadableSound(std::string_view fileName) {
    const TVrFileManager* files = VrFileManager();
    if (!files || !files->IsUnreadable(fileName)) return false;
    ReportUndecodableSound(fileName);
    return true;
}

EKavoError MissingFileError(std::string_view name) {
    return EKavoError(std::string(name) + platform::Utf8ToCp932(":ファイルがありません"));
}

std::unique_ptr<TStream> OpenRealMediaFile(std::string_view fileName) {
    const TVrFileManager* files = VrFileManager();
    if (!files || fileName.empty() || fileName[0] != '/') return nullptr;
    return files->OpenRealFileRange(fileName);
}

}  // namespace kavo
