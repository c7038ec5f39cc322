#include "platform/media_library/pcm_decoder.h"

#include "platform/media_library/ogg_decoder.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/wav_reader.h"

namespace kavo::medialib {

std::unique_ptr<TPcmDecoder> OpenPcmDecoder(std::unique_ptr<TPlayerStream> stream, bool is_ogg) {
    if (is_ogg) return std::make_unique<TOggDecoder>(std::move(stream));
    return std::make_unique<TWavDecoder>(std::move(stream));
}

}  // namespace kavo::medialib
