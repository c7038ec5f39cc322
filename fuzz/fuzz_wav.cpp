// The WAV reader and decoder on arbitrary bytes: a clear error or bounded reads, never a read past the data.
#include <cstdint>
#include <memory>
#include <string>

#include "files/error.h"
#include "platform/media_library/player_stream.h"
#include "platform/media_library/wav_reader.h"
#include "tests/support/callback_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::TCallbackStream;
    TCallbackStream stream(std::string(reinterpret_cast<const char*>(data), size));
    const kavo::medialib::TStreamCallbacks callbacks{TCallbackStream::GetSize, TCallbackStream::Read,
                                                     TCallbackStream::GetPosition,
                                                     TCallbackStream::SetPosition};
    try {
        kavo::medialib::TWavDecoder decoder(
            std::make_unique<kavo::medialib::TPlayerStream>(callbacks, &stream));
        int16_t frames[2 * 257];
        while (decoder.Read(frames, 257) > 0) {
        }
        decoder.Seek(decoder.LengthFrames() / 2);
        decoder.Read(frames, 257);
    } catch (const kavo::EStreamError&) {
    }
    return 0;
}
