/*
 * Forwards each call through the decoder library's function table, holding the opened decoder as
 * an opaque handle from constructor to destructor.
 */
#include "platform/av_decoder/av_audio_decoder.h"

#include <string>

#include "platform/av_decoder/av_library.h"

namespace kavo::av {

namespace {
// A null handle becomes an exception here, so a constructed object holds a live one and the
// destructor needs no check.
void* OpenAudio(const TAvLibraryApi& api, std::shared_ptr<IAvSource> source) {
    std::string error;
    void* audio = api.openAudio(std::move(source), &error);
    if (!audio) throw EAvError(error);
    return audio;
}
}  // namespace

TAvAudioDecoder::TAvAudioDecoder(std::shared_ptr<IAvSource> source)
    : api_(AvLibrary()), audio_(OpenAudio(api_, std::move(source))) {}

TAvAudioDecoder::~TAvAudioDecoder() { api_.closeAudio(audio_); }

int64_t TAvAudioDecoder::DurationMs() const { return api_.audioDurationMs(audio_); }

size_t TAvAudioDecoder::Read(int16_t* out, size_t frames) { return api_.readAudio(audio_, out, frames); }

bool TAvAudioDecoder::Seek(int64_t ms) { return api_.seekAudio(audio_, ms); }

}  // namespace kavo::av
