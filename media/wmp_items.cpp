#include "media/wmp_items.h"

#include <algorithm>
#include <limits>

#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "media/media_binding.h"
#include "media/media_files.h"
#include "media/media_managers.h"

namespace kavo {

TWmpItem::TWmpItem(TMediaManager& manager, std::string_view fileName) : TLibrarySoundItem(manager) {
    TVrFileManager* files = VrFileManager();
    if (!files) throw MissingFileError(fileName);
    TMemoryStream data;
    ReadSoundFile(fileName, [&] { files->LoadFile(data, fileName); });
    // The library takes the size in 32 bits; it copies the bytes, so they go when this returns.
    const kavo_handle handle = data.GetSize() > std::numeric_limits<int32_t>::max()
                                   ? 0
                                   : CallKavo<EKavoEntry::WmpmanAdd>(static_cast<const void*>(data.Memory()),
                                                                     static_cast<int32_t>(data.GetSize()));
    Attach(handle, nullptr, fileName);
}

}  // namespace kavo
