#include "platform/media_library/pcm_decoder.h"

#include "platform/av_decoder/av_source.h"
#include "platform/media_library/av_pcm_decoder.h"
#include "platform/media_library/media_error.h"
#include "platform/media_library/ogg_decoder.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/player_stream_source.h"
#include "platform/media_library/wav_reader.h"

namespace kavo::medialib {

std::unique_ptr<TPcmDecoder> OpenPcmDecoder(std::unique_ptr<TPlayerStream> stream, bool is_ogg) {
    if (is_ogg) return std::make_unique<TOggDecoder>(std::move(stream));
    if (ReadWavLayout(*stream).PlainPcm()) return std::make_unique<TWavDecoder>(std::move(stream));
    // Every other encoding a WAV file comes in is FFmpeg's, loaded at the first such sound.
    try {
        return TAvPcmDecoder::OpenSound(std::make_shared<TPlayerStreamSource>(std::move(*stream)), true);
    } catch (const av::EAvError& e) {
        throw EMediaError(std::string("WAV: ") + e.what());
    }
}

}  // namespace kavo::medialib
