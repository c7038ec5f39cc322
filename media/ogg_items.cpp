/*
 * Opens sound files as streams and gives them to the media library in two forms: an item that the
 * library plays itself, and a stream from which decoded PCM is pulled. Both pass the library a raw
 * pointer to the source, so the source has to outlive the library handle. The playing item hands
 * its source over to Attach along with the handle, while the decoder only borrows one and leaves
 * its lifetime to the caller.
 */
#include "media/ogg_items.h"

#include <algorithm>
#include <limits>

#include "files/error.h"
#include "files/path_routines.h"
#include "files/range_stream.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "media/media_binding.h"
#include "media/media_files.h"
#include "media/media_managers.h"

namespace kavo {

std::unique_ptr<TStream> OpenSoundSource(std::string_view fileName) {
    // The disk is tried first, so the file manager has to exist only for names that are not real
    // files.
    if (auto disk = OpenRealMediaFile(fileName)) return disk;
    TVrFileManager* files = VrFileManager();
    if (!files) throw MissingFileError(fileName);
    return ReadSoundFile(fileName, [&] { return files->OpenRange(fileName); });
}

bool IsOggName(std::string_view fileName) {
    return SameTextCp932(ExtractFileExt(fileName), ".ogg");
}

TOggItem::TOggItem(TMediaManager& manager, std::string_view fileName) : TLibrarySoundItem(manager) {
    auto source = OpenSoundSource(fileName);
    // The library keeps a raw pointer; moving the unique_ptr into Attach afterwards does not
    // change the stream's address.
    const kavo_handle handle =
        CallKavo<EKavoEntry::OggmanAdd>(static_cast<void*>(source.get()), LibraryBool(IsOggName(fileName)));
    Attach(handle, std::move(source), fileName);
}

int32_t TOggItem::GetRepeatPosition() {
    return CallKavo<EKavoEntry::OggGetRepeatPos>(Handle());
}

void TOggItem::SetRepeatPosition(int32_t ms) {
    CallKavo<EKavoEntry::OggSetRepeatPos>(Handle(), ms);
}

bool TOggItem::IsPlaying() {
    return TLibrarySoundItem::IsPlaying() && !IsPaused();
}

TOggStream::TOggStream(TStream& source, bool isOgg) {
    handle_ = CallKavo<EKavoEntry::OggStrmanAdd>(static_cast<void*>(&source), LibraryBool(isOgg));
    // A constructor that throws never reaches the destructor, so the handle has to be given back
    // here.
    if (!GetFormat(format_)) {
        CallKavo<EKavoEntry::OggStrmanDel>(handle_);
        throw EKavoError(BadSoundDataText());
    }
    format_.extra_size = 0;
}

TOggStream::~TOggStream() {
    CallKavo<EKavoEntry::OggStrmanDel>(handle_);
}

int64_t TOggStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || !buffer) return 0;
    // A larger count is cut to one 32-bit chunk, so a caller wanting more has to read again. A
    // negative library result becomes 0 and looks like the end of the data.
    const auto chunk = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
    return std::max(CallKavo<EKavoEntry::OggStrRead>(handle_, buffer, chunk), 0);
}

int64_t TOggStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t size = GetSize();
    // Far beyond any 32-bit position either way, and no overflow when the base is added.
    int64_t target = std::clamp<int64_t>(offset, -(int64_t{1} << 40), int64_t{1} << 40);
    if (origin == SeekOrigin::Current)
        target += CallKavo<EKavoEntry::OggStrGetPos>(handle_);
    else if (origin == SeekOrigin::End)
        target += size;
    // With a size of 1000, End and -200 give 800, while Current at 900 and +300 give 1200, cut to
    // 1000. The size came from 32 bits, so the narrowing below loses nothing.
    target = std::clamp<int64_t>(target, 0, size);
    return CallKavo<EKavoEntry::OggStrSetPos>(handle_, static_cast<int32_t>(target));
}

int64_t TOggStream::GetSize() {
    return std::max(CallKavo<EKavoEntry::OggStrGetSize>(handle_), 0);
}

int32_t TOggStream::GetLength() const {
    return CallKavo<EKavoEntry::OggStrGetLen>(handle_);
}

bool TOggStream::GetFormat(KavoWaveFormat& format) const {
    return CallKavo<EKavoEntry::OggStrGetFormat>(handle_, &format) != 0;
}

}  // namespace kavo
