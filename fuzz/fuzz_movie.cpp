// Movie bytes through the stream callbacks into the library, in both modes: pictures decoded, handed
// out and laid over, sound mixed, positions moved. Damaged data gives handle 0 or ends the movie; no
// read reaches past the data and nothing reads the stream after the item is deleted. Some inputs play
// with the library's decoding thread running beside the calls, as the player does, so that deleting a
// movie meets a fill in progress.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/av_fuzz_input.h"
#include "platform/media_library/media_library.h"
#include "tests/support/av_writer.h"
#include "tests/support/callback_stream.h"

namespace {

void Play(kavo::medialib::TMediaLibrary& library, kavo::test::TCallbackStream& stream, bool render,
          bool threaded) {
    const kavo_handle handle = library.AddMovie(nullptr, &stream, render);
    const auto movie = library.Movie(handle);
    if (!movie) return;
    const KavoRect source{0, 0, movie->SourceWidth(), movie->SourceHeight()}, dest{0, 0, 32, 32};
    movie->SetRect(&source, &dest);
    movie->SetVisible(true);
    movie->Voice()->Play();
    std::vector<int16_t> out(2048 * 2);
    for (int block = 0; block < 4; ++block) {
        if (block == 2) movie->Voice()->SetPositionMs(movie->Voice()->LengthMs() / 2);
        if (threaded)
            library.Wake();
        else
            library.Update();
        library.Mixer().Mix(out.data(), 2048);
        KavoOverlay overlay;
        const KavoFrame* frame = render                       ? movie->GetFrame()
                                 : movie->GetOverlay(overlay) ? &overlay.frame
                                                              : nullptr;
        // Every row of a picture handed out is there to be read.
        if (frame && frame->height > 0)
            if (static_cast<const uint8_t*>(
                    frame->pixels)[static_cast<size_t>(frame->height - 1) * frame->pitch +
                                   static_cast<size_t>(frame->width) * 4 - 1] == 0xA5)
                out[0] = 1;
    }
    library.DeleteMovie(handle);
    const int calls = stream.calls;
    library.Update();
    if (stream.calls != calls) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::TCallbackStream;
    static const std::string valid[] = {
        kavo::test::WriteClip({.format = kavo::test::ClipFormat::Avi,
                               .width = 16,
                               .height = 16,
                               .fps = 5,
                               .colours = {0xFF0000},
                               .toneHz = 0}),
        kavo::test::WriteClip({.format = kavo::test::ClipFormat::Asf,
                               .width = 16,
                               .height = 16,
                               .fps = 5,
                               .colours = {0xFF0000},
                               .toneHz = 440}),
    };
    const std::string bytes = kavo::fuzz::AvFuzzInput(data, size, valid[size > 1 && (data[1] & 1)]);
    // One library of each kind for every input: each input deletes what it made.
    static kavo::medialib::TMediaLibrary library({false, false});
    static kavo::medialib::TMediaLibrary threadedLibrary({false, true});
    static const bool started = (threadedLibrary.SetUseThread(true), true);
    (void)started;
    const bool threaded = size > 2 && (data[2] & 2);
    auto& used = threaded ? threadedLibrary : library;
    used.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                             TCallbackStream::SetPosition});
    TCallbackStream stream(bytes);
    Play(used, stream, size > 2 && (data[2] & 1), threaded);
    return 0;
}
