// Ogg bytes through the media library as the player hands them over: as a sound item played, looped and
// moved, and as a PCM stream read. Damaged data gives handle 0 or ends the sound; nothing hangs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media_library/media_library.h"
#include "tests/support/callback_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::TCallbackStream;
    TCallbackStream item_stream(std::string(reinterpret_cast<const char*>(data), size));
    TCallbackStream pcm_stream(item_stream.bytes);
    kavo::medialib::TMediaLibrary library;
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});

    if (const auto voice = library.Voice(library.AddVoice(&item_stream, true))) {
        voice->SetAutoRepeat(true);
        voice->SetRepeatPositionMs(voice->LengthMs() / 2);
        voice->Play();
        std::vector<int16_t> out(4096 * 2);
        for (int block = 0; block < 16; ++block) {
            if (block == 8) voice->SetPositionMs(voice->LengthMs() / 3);
            if (block == 12) voice->SetAutoRepeat(false);
            library.Update();
            library.Mixer().Mix(out.data(), 4096);
        }
    }
    if (const auto pcm = library.Stream(library.AddStream(&pcm_stream, true))) {
        std::vector<char> bytes(65536);
        pcm->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        pcm->SetPosition(pcm->Size() / 2 + 1);
        pcm->Read(bytes.data(), 4097);
    }
    library.Final();
    return 0;
}
