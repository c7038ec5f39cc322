#pragma once
// Bytes the library holds itself (a sound effect's file or its copy) as a stream behind the player's
// stream callbacks, so that the decoders read them as they read the player's streams.
#include <cstdint>
#include <memory>

#include "platform/av_decoder/av_source.h"
#include "platform/media_library/player_stream.h"

namespace kavo::medialib {

// A player stream reading the source from its start; it keeps the source alive.
std::unique_ptr<TPlayerStream> OpenSourceStream(std::shared_ptr<av::IAvSource> source);
// The source starts as an Ogg stream does.
bool StartsAsOgg(av::IAvSource& source);

}  // namespace kavo::medialib
