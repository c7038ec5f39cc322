// WAV bytes through the media library, read by our own reader (8- and 16-bit PCM) or by FFmpeg (every
// other encoding): as the player hands them over, a sound item played, moved and looped or a PCM stream
// read; or as a sound effect copied from memory, whose content tells Ogg from WAV. Damaged data gives
// handle 0 or ends the sound; nothing hangs or reads outside the data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/av_fuzz_input.h"
#include "platform/av_decoder/av_memory_source.h"
#include "platform/media_library/media_library.h"
#include "tests/support/av_writer.h"
#include "tests/support/callback_stream.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/wav_writer.h"

namespace {

using kavo::medialib::TMediaLibrary;
using kavo::test::TCallbackStream;

void PlayAndMix(TMediaLibrary& library, const std::shared_ptr<kavo::medialib::TVoice>& voice) {
    voice->SetAutoRepeat(true);
    voice->SetRepeatPositionMs(voice->LengthMs() / 2);
    voice->Play();
    std::vector<int16_t> out(2048 * 2);
    for (int block = 0; block < 6; ++block) {
        if (block == 2) voice->SetPositionMs(voice->LengthMs() / 3);
        if (block == 4) voice->SetAutoRepeat(false);
        library.Update();
        library.Mixer().Mix(out.data(), 2048);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::WavEncoding;
    // Short files of each reader's kinds, so that patched inputs reach past the header into the data.
    static const std::string valid[] = {
        kavo::test::WriteEncodedWavTone(WavEncoding::ImaAdpcm, 1, 8000, 0.1, 440),
        kavo::test::WriteEncodedWavTone(WavEncoding::MsAdpcm, 2, 11025, 0.1, 440),
        kavo::test::WriteEncodedWavTone(WavEncoding::MuLaw, 1, 8000, 0.1, 440),
        kavo::test::WriteEncodedWavTone(WavEncoding::Float32, 2, 8000, 0.05, 440),
        kavo::test::WriteWav16(2, 8000, std::vector<int16_t>(800, 1000)),
        kavo::test::WriteWav({.channels = 1, .rate = 8000, .bits = 8}, std::string(400, '\x90')),
        kavo::test::WriteOggTone(1, 8000, 0.1, 440),
    };
    constexpr size_t kValid = sizeof valid / sizeof valid[0];
    const std::string bytes = kavo::fuzz::AvFuzzInput(data, size, valid[size > 1 ? data[1] % kValid : 0]);
    // One library for every input: each input deletes what it made.
    static TMediaLibrary library({false, false});
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});
    TCallbackStream stream(bytes);
    switch (size > 2 ? data[2] % 3 : 0) {
        case 0:
            if (const kavo_handle h = library.AddVoice(&stream, false)) {
                PlayAndMix(library, library.Voice(h));
                library.DeleteVoice(h);
            }
            break;
        case 1:
            if (const kavo_handle h = library.AddStream(&stream, false)) {
                const auto pcm = library.Stream(h);
                std::vector<char> out(65536);
                pcm->Read(out.data(), static_cast<int32_t>(out.size()));
                pcm->SetPosition(pcm->Size() / 2 + 1);
                pcm->Read(out.data(), 4097);
                library.DeleteStream(h);
            }
            break;
        default:
            // As kavoSndmanAddMem takes it.
            if (const kavo_handle h = library.AddSound(
                    std::make_shared<kavo::av::TMemoryAvSource>(bytes.data(), bytes.size()))) {
                PlayAndMix(library, library.Sound(h));
                library.DeleteSound(h);
            }
            break;
    }
    return 0;
}
