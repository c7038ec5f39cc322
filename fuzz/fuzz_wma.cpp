// Windows Media sound bytes as the player hands them over: copied into the library, played, moved,
// looped and mixed. Damaged data gives handle 0 or ends the sound; nothing hangs or reads outside.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/av_fuzz_input.h"
#include "platform/media_library/media_library.h"
#include "tests/support/av_writer.h"
#include "tests/support/callback_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::TCallbackStream;
    static const std::string valid = kavo::test::WriteWmaTone(1, 22050, 0.2, 440);
    const std::string bytes = kavo::fuzz::AvFuzzInput(data, size, valid);
    // One library for every input: each input deletes what it made.
    static kavo::medialib::TMediaLibrary library({false, false});
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});
    const kavo_handle handle = library.AddWmaVoice(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (const auto voice = library.WmaVoice(handle)) {
        voice->SetAutoRepeat(true);
        voice->Play();
        std::vector<int16_t> out(2048 * 2);
        for (int block = 0; block < 4; ++block) {
            if (block == 1) voice->SetPositionMs(voice->LengthMs() / 2);
            if (block == 2) voice->SetAutoRepeat(false);
            library.Update();
            library.Mixer().Mix(out.data(), 2048);
        }
        library.DeleteWmaVoice(handle);
    }
    return 0;
}
