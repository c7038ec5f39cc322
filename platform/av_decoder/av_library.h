#pragma once
// Loads kavo_av.so once, from the folder of the module asking for it (kavo.so or the player, both in
// the player's folder), at the first sound or movie that needs FFmpeg.
#include "platform/av_decoder/av_library_api.h"

namespace kavo::av {

// The library's table; raises EAvError, with the loader's reason, when it cannot be loaded.
const TAvLibraryApi& AvLibrary();

}  // namespace kavo::av
