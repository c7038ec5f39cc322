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
    const TWavLayout layout = ReadWavLayout(*stream);
    if (layout.PlainPcm()) return std::make_unique<TWavDecoder>(std::move(stream));
    // Every other encoding a WAV file comes in is FFmpeg's, loaded at the first such sound; its length is
    // the header's where the header tells it, else the container's estimate.
    try {
        auto source = std::make_shared<TPlayerStreamSource>(std::move(*stream));
        if (const int64_t frames = layout.EncodedFrames(); frames >= 0)
            return TAvPcmDecoder::OpenSound(std::move(source), frames, layout.rate);
        return TAvPcmDecoder::OpenSound(std::move(source), true);
    } catch (const av::EAvError& e) {
        throw EMediaError(std::string("WAV: ") + e.what());
    }
}

}  // namespace kavo::medialib
