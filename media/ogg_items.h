#pragma once
// Ogg Vorbis and WAV sounds of the Ogg manager. A TOggItem is played by the media library, which reads
// the file through the stream callbacks (archived sounds are never extracted); a TOggStream is a
// read-only stream of the decoded PCM bytes.
#include <cstdint>
#include <memory>
#include <string_view>

#include "files/stream.h"
#include "media/library_sound_item.h"
#include "media/media_item.h"
#include "platform/media_library/kavo_api.h"

namespace kavo {

// The file of a sound as a stream: a name the file system handed out as a real file straight from the
// disk, anything else through the virtual file system. Raises "%s:ファイルがありません" for a missing file
// and "サウンドデータが不正です", said once, for one that is there but cannot be read (ReadSoundFile).
std::unique_ptr<TStream> OpenSoundSource(std::string_view fileName);
// Ogg when the extension is ".ogg" in any case; everything else is taken for WAV.
bool IsOggName(std::string_view fileName);

class TCustomOggItem : public TDMediaItem {
public:
    using TDMediaItem::TDMediaItem;
};

struct TOggEntries {
    static constexpr EKavoEntry Del = EKavoEntry::OggmanDel, Play = EKavoEntry::OggPlay,
                                Pause = EKavoEntry::OggPause, GetLen = EKavoEntry::OggGetLen,
                                GetPosition = EKavoEntry::OggGetPosition,
                                SetPosition = EKavoEntry::OggSetPosition, GetPan = EKavoEntry::OggGetPan,
                                SetPan = EKavoEntry::OggSetPan, GetVol = EKavoEntry::OggGetVol,
                                SetVol = EKavoEntry::OggSetVol, GetAutoRepeat = EKavoEntry::OggGetAutoRepeat,
                                SetAutoRepeat = EKavoEntry::OggSetAutoRepeat, IsEnd = EKavoEntry::OggIsEnd,
                                IsPaused = EKavoEntry::OggIsPaused, IsPlaying = EKavoEntry::OggIsPlaying;
};

class TOggItem : public TLibrarySoundItem<TCustomOggItem, TOggEntries> {
public:
    // Raises "%s:ファイルがありません" for a missing file and "サウンドデータが不正です" when the library
    // cannot play the data.
    TOggItem(TMediaManager& manager, std::string_view fileName);

    int32_t GetRepeatPosition() override;
    void SetRepeatPosition(int32_t ms) override;
    // Playing and not paused.
    bool IsPlaying() override;
};

// The decoded PCM bytes (16-bit, the file's rate and channels) of a sound, read through the library.
// The source stream is not owned and must outlive this stream.
class TOggStream : public TStream {
public:
    // Raises "サウンドデータが不正です" when the library cannot decode the source.
    TOggStream(TStream& source, bool isOgg);
    ~TOggStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    // Writes nothing.
    int64_t Write(const void*, int64_t) override { return 0; }
    // The target is clamped to 0 .. the decoded size.
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetSize() override;

    // In ms.
    int32_t GetLength() const;
    const KavoWaveFormat& Format() const { return format_; }
    bool GetFormat(KavoWaveFormat& format) const;

private:
    kavo_handle handle_ = 0;
    KavoWaveFormat format_{};
};

}  // namespace kavo
