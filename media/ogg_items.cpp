#include "media/ogg_items.h"

#include <algorithm>
#include <limits>

#include "files/error.h"
#include "files/path_routines.h"
#include "files/range_stream.h"
#include "files/sjis_case.h"
#include "files/vr_file_manager.h"
#include "media/media_binding.h"
#include "media/media_managers.h"
#include "platform/path_map.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

const std::string& BadSoundData() {
    static const std::string text = platform::Utf8ToCp932("サウンドデータが不正です");
    return text;
}

EKavoError MissingFile(std::string_view name) {
    return EKavoError(std::string(name) + platform::Utf8ToCp932(":ファイルがありません"));
}

kavo_bool LibraryBool(bool value) {
    return value ? KAVO_TRUE : KAVO_FALSE;
}

}  // namespace

std::unique_ptr<TStream> OpenSoundSource(std::string_view fileName) {
    const bool absolute = (!fileName.empty() && (fileName[0] == '\\' || fileName[0] == '/')) ||
                          (fileName.size() > 1 && fileName[1] == ':');
    if (absolute) {
        const std::string disk = platform::MapPathToDisk(fileName);
        if (!platform::IsRegularFile(disk)) throw MissingFile(fileName);
        return std::make_unique<TFileRangeStream>(disk, 0, 0);
    }
    TVrFileManager* files = VrFileManager();
    if (!files) throw MissingFile(fileName);
    return files->OpenRange(fileName);
}

bool IsOggName(std::string_view fileName) {
    return SameTextCp932(ExtractFileExt(fileName), ".ogg");
}

TOggItem::TOggItem(TMediaManager& manager, std::string_view fileName)
    : TCustomOggItem(manager), source_(OpenSoundSource(fileName)) {
    handle_ =
        CallKavo<EKavoEntry::OggmanAdd>(static_cast<void*>(source_.get()), LibraryBool(IsOggName(fileName)));
    if (handle_ == 0) throw EKavoError(BadSoundData());
}

TOggItem::~TOggItem() {
    CallKavo<EKavoEntry::OggmanDel>(handle_);
}

bool TOggItem::GetAutoRepeat() {
    return CallKavo<EKavoEntry::OggGetAutoRepeat>(handle_) != 0;
}

void TOggItem::SetAutoRepeat(bool value) {
    CallKavo<EKavoEntry::OggSetAutoRepeat>(handle_, LibraryBool(value));
}

int32_t TOggItem::GetRepeatPosition() {
    return CallKavo<EKavoEntry::OggGetRepeatPos>(handle_);
}

void TOggItem::SetRepeatPosition(int32_t ms) {
    CallKavo<EKavoEntry::OggSetRepeatPos>(handle_, ms);
}

int32_t TOggItem::GetPan() {
    return CallKavo<EKavoEntry::OggGetPan>(handle_);
}

int32_t TOggItem::GetVolume() {
    return CallKavo<EKavoEntry::OggGetVol>(handle_);
}

void TOggItem::SetPan(int32_t pan) {
    CallKavo<EKavoEntry::OggSetPan>(handle_, pan);
}

void TOggItem::SetVolume(int32_t volume) {
    CallKavo<EKavoEntry::OggSetVol>(handle_, volume);
}

int32_t TOggItem::GetPosition() {
    return CallKavo<EKavoEntry::OggGetPosition>(handle_);
}

void TOggItem::SetPosition(int32_t ms) {
    CallKavo<EKavoEntry::OggSetPosition>(handle_, std::max(ms, 0));
    endReported_ = false;
}

int32_t TOggItem::GetLength() {
    return CallKavo<EKavoEntry::OggGetLen>(handle_);
}

bool TOggItem::IsEnd() {
    if (endReported_) return false;
    if (CallKavo<EKavoEntry::OggIsEnd>(handle_) == 0) return false;
    endReported_ = true;
    return true;
}

bool TOggItem::IsPlaying() {
    return CallKavo<EKavoEntry::OggIsPlaying>(handle_) != 0 && !IsPaused();
}

bool TOggItem::IsPaused() {
    return CallKavo<EKavoEntry::OggIsPaused>(handle_) != 0;
}

void TOggItem::Play() {
    if (Manager().Enabled())
        CallKavo<EKavoEntry::OggPlay>(handle_);
    else
        SetPlayOnResume(true);
}

void TOggItem::Pause() {
    CallKavo<EKavoEntry::OggPause>(handle_);
}

TOggStream::TOggStream(TStream& source, bool isOgg) {
    handle_ = CallKavo<EKavoEntry::OggStrmanAdd>(static_cast<void*>(&source), LibraryBool(isOgg));
    if (!GetFormat(format_)) {
        CallKavo<EKavoEntry::OggStrmanDel>(handle_);
        throw EKavoError(BadSoundData());
    }
    format_.extra_size = 0;
}

TOggStream::~TOggStream() {
    CallKavo<EKavoEntry::OggStrmanDel>(handle_);
}

int64_t TOggStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || !buffer) return 0;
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
