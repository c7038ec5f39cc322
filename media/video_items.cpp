/*
 * Plays movies through the media library. The constructor decides which path and which stream the
 * library gets; from then on the controls are forwarded by handle and the playing state is asked
 * from the library, with no copy kept here. The library holds a raw pointer to the stream, so the
 * item keeps the stream until the handle has been deleted. Pictures are handed out as pointers to
 * the library's pixels, not as copies.
 */
#include "media/video_items.h"

#include <limits>

#include "files/path_routines.h"
#include "files/range_stream.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "media/media_binding.h"
#include "media/media_files.h"

namespace kavo {
namespace {

// Windows Media movies, and names without an extension, go to the library as real files.
bool IsWindowsMediaMovie(std::string_view fileName) {
    // The added dot makes the search match whole extensions: ".wmv" becomes ".wmv." and is found,
    // ".wm" becomes ".wm." and is not. An empty extension becomes "." and matches at the start,
    // which is how names without one are included.
    const std::string ext = LowerCaseCp932(ExtractFileExt(fileName)) + ".";
    return std::string_view(".wmv.asf.").find(ext) != std::string_view::npos;
}

KavoRect ToKavo(const TRect& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

TRect FromKavo(const KavoRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

TDsVideoItem::TDsVideoItem(TMediaManager& manager, bool renderIntoImage, std::string_view fileName)
    : TVideoItem(manager), source_(OpenRealMediaFile(fileName)) {
    // The stream is already open in this case, so the name serves as the path unchanged and no
    // file manager is needed.
    if (source_) {
        path_ = fileName;
    } else {
        TVrFileManager* files = VrFileManager();
        if (!files) throw MissingFileError(fileName);
        if (IsWindowsMediaMovie(fileName)) {
            // A name found nowhere would come back as it was: the movie is missing, not a name to try.
            if (!files->HasFile(fileName)) throw MissingFileError(fileName);
            path_ = files->GetRealFileName(fileName);
            // Read through the walk that found it, never by the path handed out.
            source_ = files->OpenRealFileRange(path_);
            if (!source_) throw MissingFileError(fileName);
        } else {
            source_ = files->OpenRange(fileName);
            // The data comes from the stream; the path is not checked against the disk here. The
            // two parts are joined as they are, with no separator put between them.
            path_ = files->BaseDir() + std::string(fileName);
        }
    }
    // The stream callbacks carry sizes and positions in 32 bits.
    if (source_->GetSize() > std::numeric_limits<int32_t>::max()) throw EKavoError(BadSoundDataText());
    // Both pointers lead into members, so they stay valid for as long as the item lives.
    handle_ = CallKavo<EKavoEntry::VidmanAdd>(path_.c_str(), static_cast<void*>(source_.get()),
                                              LibraryBool(renderIntoImage));
    // The destructor does not run after this throw, but a handle of 0 leaves nothing to delete,
    // and source_ is freed as a member.
    if (handle_ == 0) throw EKavoError(BadSoundDataText());
}

TDsVideoItem::~TDsVideoItem() {
    CallKavo<EKavoEntry::VidmanDel>(handle_);
}

bool TDsVideoItem::GetAutoRepeat() {
    // The library answers with an integer, and anything other than 0 counts as true.
    return CallKavo<EKavoEntry::VideoGetAutoRepeat>(handle_) != 0;
}

void TDsVideoItem::SetAutoRepeat(bool value) {
    CallKavo<EKavoEntry::VideoSetAutoRepeat>(handle_, LibraryBool(value));
}

int32_t TDsVideoItem::GetPan() {
    return CallKavo<EKavoEntry::VideoGetPan>(handle_);
}

int32_t TDsVideoItem::GetVolume() {
    return CallKavo<EKavoEntry::VideoGetVol>(handle_);
}

void TDsVideoItem::SetPan(int32_t pan) {
    CallKavo<EKavoEntry::VideoSetPan>(handle_, pan);
}

void TDsVideoItem::SetVolume(int32_t volume) {
    // Passed on in the caller's units, whereas TOggWaveItem rescales the volume for its mixer.
    CallKavo<EKavoEntry::VideoSetVol>(handle_, volume);
}

int32_t TDsVideoItem::GetPosition() {
    return CallKavo<EKavoEntry::VideoGetPosition>(handle_);
}

void TDsVideoItem::SetPosition(int32_t ms) {
    CallKavo<EKavoEntry::VideoSetPosition>(handle_, ms);
}

int32_t TDsVideoItem::GetLength() {
    return CallKavo<EKavoEntry::VideoGetLen>(handle_);
}

bool TDsVideoItem::IsEnd() {
    return CallKavo<EKavoEntry::VideoIsEnd>(handle_) != 0;
}

bool TDsVideoItem::IsPlaying() {
    return CallKavo<EKavoEntry::VideoIsPlaying>(handle_) != 0;
}

bool TDsVideoItem::IsPaused() {
    return CallKavo<EKavoEntry::VideoIsPaused>(handle_) != 0;
}

void TDsVideoItem::Play() {
    CallKavo<EKavoEntry::VideoPlay>(handle_);
}

void TDsVideoItem::Pause() {
    CallKavo<EKavoEntry::VideoPause>(handle_);
}

int32_t TDsVideoItem::GetSourceHeight() {
    return CallKavo<EKavoEntry::VideoGetSourceHeight>(handle_);
}

int32_t TDsVideoItem::GetSourceWidth() {
    return CallKavo<EKavoEntry::VideoGetSourceWidth>(handle_);
}

bool TDsVideoItem::GetVisible() {
    return CallKavo<EKavoEntry::VideoGetVisible>(handle_) != 0;
}

void TDsVideoItem::SetVisible(bool value) {
    CallKavo<EKavoEntry::VideoSetVisible>(handle_, LibraryBool(value));
}

bool TDsVideoItem::NeedPaint() {
    return CallKavo<EKavoEntry::VideoNeedPaint>(handle_) != 0;
}

void TDsVideoItem::SetRect(const TRect& source, const TRect& dest) {
    // The library is given pointers to these locals, so they are good only for the length of the
    // call.
    const KavoRect s = ToKavo(source), d = ToKavo(dest);
    CallKavo<EKavoEntry::VideoSetRect>(handle_, &s, &d);
}

const KavoFrame* TDsVideoItem::GetDC() {
    return CallKavo<EKavoEntry::VideoGetDC>(handle_);
}

bool TDsVideoItem::GetOverlay(TScreenOverlay& overlay) {
    // Cleared first, so that a picture the library does not fill in has null pixels and is caught
    // by the check below. On false the caller's overlay is left untouched.
    KavoOverlay shown{};
    if (CallKavo<EKavoEntry::VideoGetOverlay>(handle_, &shown) == 0 || !shown.frame.pixels) return false;
    // The handle serves as the id, which keeps this movie's overlay apart from those of other
    // movies alive in the library.
    overlay.id = static_cast<uint32_t>(handle_);
    overlay.version = shown.serial;
    // Only the pointer and the layout are passed on, so the pixels have to be used while the
    // library still keeps this picture.
    overlay.pixels = {static_cast<const uint8_t*>(shown.frame.pixels), shown.frame.pitch, shown.frame.width,
                      shown.frame.height, 32};
    overlay.source = FromKavo(shown.source);
    overlay.dest = FromKavo(shown.dest);
    return true;
}

}  // namespace kavo
