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
// Whether a sound's file that the file system took for missing is there all the same but cannot be
// looked for or opened (no descriptor left, no permission): when it is, it is said as a sound nothing
// decodes is (ReportUndecodableSound) and the answer is true.
bool ReportUnreadableSound(std::string_view fileName);
// Reads a sound's file by name through read, a call of the file system. A file that is there but cannot
// be read (as above, or an archive that cannot be opened or is damaged) is said as a sound nothing
// decodes is, and raises "サウンドデータが不正です"; a missing one raises what read raised.
template <class Read>
auto ReadSoundFile(std::string_view fileName, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const EMissingFile&) {
        if (!ReportUnreadableSound(fileName)) throw;
    } catch (const EStreamError&) {
        ReportUndecodableSound(fileName);
    }
    throw EKavoError(BadSoundDataText());
}
// "%s:ファイルがありません" for the name.
EKavoError MissingFileError(std::string_view name);
// The items' disk route, for the real file names the file system hands out (GetRealFileName, which the
// movie component's length query passes): a file below the base folder as a project name reaches it,
// or an archive entry extracted to the private folder, read through the walk that checks the name
// (TVrFileManager::OpenRealFileRange). nullptr for any other name, which is a project name and is read
// through the file system, so that it stays inside the project.
std::unique_ptr<TStream> OpenRealMediaFile(std::string_view fileName);

}  // namespace kavo
