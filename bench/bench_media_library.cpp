// Decoding and mixing 16 Ogg voices for 60 s of output through the media library, beside libvorbisfile's
// own ov_read calls decoding the same 16 streams in the mixer's slices of 1,024 frames (each voice its
// slice in turn, as a mixer must), interleaved in one loop. Both must run far below real time (60 s);
// the library should stay within 1.2 times the plain decode.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "platform/media_library/media_library.h"
#include "tests/support/callback_stream.h"
#include "tests/support/ogg_writer.h"

namespace {

// Times two ways of turning the same in-memory Ogg streams into 16-bit stereo PCM. Streams builds
// the encoded data once and both sides only read it. One side hands it to the library through
// stream callbacks and pulls mixed slices; the other feeds it to libvorbisfile through the Memory
// callbacks and decodes without mixing. Both start over at a stream's end, so short sources fill
// the whole output length.
constexpr int kVoices = 16;
// 2,646,000 frames; the loops advance by 1,024, so they run 2,584 slices and end 16 frames past
// this.
constexpr int64_t kOutputFrames = 60 * 44100;

const std::vector<std::string>& Streams() {
    static const std::vector<std::string> streams = [] {
        std::vector<std::string> s;
        for (int i = 0; i < kVoices; ++i)
            s.push_back(kavo::test::WriteOggTone(2, 44100, 4.0, 220.0 + 37.0 * i, 0.1));
        return s;
    }();
    return streams;
}

constexpr int kSlice = 1024;

void LibraryDecodeAndMix() {
    using kavo::test::TCallbackStream;
    const auto& sources = Streams();
    std::vector<int16_t> out(kSlice * 2);
    {
        // Declared before the library so that it is destroyed after it: the voices are given raw
        // pointers to these streams. Each stream is held by unique_ptr, so its address stays put
        // while the vector grows.
        std::vector<std::unique_ptr<TCallbackStream>> streams;
        kavo::medialib::TMediaLibrary library;
        library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read,
                                    TCallbackStream::GetPosition, TCallbackStream::SetPosition});
        for (const auto& bytes : sources) {
            streams.push_back(std::make_unique<TCallbackStream>(bytes));
            const auto voice = library.Voice(library.AddVoice(streams.back().get(), true));
            voice->SetAutoRepeat(true);
            voice->Play();
        }
        for (int64_t frames = 0; frames < kOutputFrames; frames += kSlice) {
            library.Update();
            library.Mixer().Mix(out.data(), kSlice);
        }
        benchmark::DoNotOptimize(out.data());
        library.Final();
    }
}

struct TMemory {
    const std::string* bytes;
    size_t position = 0;
};

size_t MemoryRead(void* buffer, size_t size, size_t count, void* source) {
    auto* m = static_cast<TMemory*>(source);
    // Clamped to what is left, so a read at the end copies nothing and returns 0, which vorbisfile
    // takes as end of file.
    const size_t n = std::min(size * count, m->bytes->size() - m->position);
    std::memcpy(buffer, m->bytes->data() + m->position, n);
    m->position += n;
    return n / size;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<TMemory*>(source);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(m->position)
                                              : static_cast<int64_t>(m->bytes->size());
    // The exact end is a valid target, but nothing beyond it, so position never exceeds the size
    // and the subtraction in MemoryRead cannot wrap.
    if (base + offset < 0 || base + offset > static_cast<int64_t>(m->bytes->size())) return -1;
    m->position = static_cast<size_t>(base + offset);
    return 0;
}

long MemoryTell(void* source) {
    return static_cast<long>(static_cast<TMemory*>(source)->position);
}

void OvReadInSlices() {
    const auto& sources = Streams();
    struct Voice {
        TMemory memory;
        OggVorbis_File file;
    };
    // Sized once and never grown: each open file keeps a pointer to the memory beside it, which a
    // reallocation would leave dangling.
    std::vector<Voice> voices(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        voices[i].memory.bytes = &sources[i];
        // No close callback, as the bytes belong to Streams. Seek and tell make the stream
        // seekable, which ov_pcm_seek needs.
        ov_open_callbacks(&voices[i].memory, &voices[i].file, nullptr, 0,
                          {MemoryRead, MemorySeek, nullptr, MemoryTell});
    }
    std::vector<char> pcm(kSlice * 4);
    for (int64_t frames = 0; frames < kOutputFrames; frames += kSlice)
        for (Voice& voice : voices) {
            // ov_read may return less than asked, so it is called until the slice's 4,096 bytes
            // (1,024 frames of 4) are full.
            for (size_t have = 0; have < pcm.size();) {
                int section;
                const long got = ov_read(&voice.file, pcm.data() + have, static_cast<int>(pcm.size() - have),
                                         0, 2, 1, &section);
                if (got <= 0) {
                    // At the end of the stream, rewind and go on filling the same slice, the
                    // counterpart of SetAutoRepeat.
                    ov_pcm_seek(&voice.file, 0);
                    continue;
                }
                have += static_cast<size_t>(got);
            }
            benchmark::DoNotOptimize(pcm.data());
        }
    for (Voice& voice : voices)
        ov_clear(&voice.file);
}

void BM_LibraryBesideOvRead16Voices60s(benchmark::State& state) {
    Streams();  // written before the clock starts
    kavo::bench::Compare(state, 1.2, LibraryDecodeAndMix, OvReadInSlices);
}

BENCHMARK(BM_LibraryBesideOvRead16Voices60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
