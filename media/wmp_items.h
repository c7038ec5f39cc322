#pragma once
// Windows Media sounds (".wma", ".asf", ".wmv" handed to the sound manager): the whole file is read
// into memory and handed to the media library, which keeps its own copy.
#include <cstdint>
#include <string_view>

#include "media/library_sound_item.h"
#include "media/media_item.h"
#include "platform/media_library/kavo_api.h"

namespace kavo {

struct TWmpEntries {
    static constexpr EKavoEntry Del = EKavoEntry::WmpmanDel, Play = EKavoEntry::WmpPlay,
                                Pause = EKavoEntry::WmpPause, GetLen = EKavoEntry::WmpGetLen,
                                GetPosition = EKavoEntry::WmpGetPosition,
                                SetPosition = EKavoEntry::WmpSetPosition, GetPan = EKavoEntry::WmpGetPan,
                                SetPan = EKavoEntry::WmpSetPan, GetVol = EKavoEntry::WmpGetVol,
                                SetVol = EKavoEntry::WmpSetVol, GetAutoRepeat = EKavoEntry::WmpGetAutoRepeat,
                                SetAutoRepeat = EKavoEntry::WmpSetAutoRepeat, IsEnd = EKavoEntry::WmpIsEnd,
                                IsPaused = EKavoEntry::WmpIsPaused, IsPlaying = EKavoEntry::WmpIsPlaying;
};

class TWmpItem : public TLibrarySoundItem<TDMediaItem, TWmpEntries> {
public:
    // Raises "%s:ファイルがありません" for a missing file and "サウンドデータが不正です" for data the
    // library cannot play (a protected file among them, or one over 2 GiB).
    TWmpItem(TMediaManager& manager, std::string_view fileName);
};

}  // namespace kavo
