// Ogg bytes through the media library as the player hands them over: as a sound item played, looped and
// moved, and as a PCM stream read. Damaged data gives handle 0 or ends the sound; nothing hangs.
//
// The pages' checksums turn away almost any changed byte before the decoder sees it, so most inputs are
// made into a valid stream first: a tone's three headers kept, then audio packets (the tone's own with
// the input's bytes written over them, or the input itself cut into packets), paged with their checksums
// computed. The first byte's low two bits 0 leave the bytes as they come, for the page reader; its third
// bit picks the mono or the stereo tone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/av_fuzz_input.h"
#include "platform/media_library/media_library.h"
#include "tests/support/callback_stream.h"
#include "tests/support/ogg_writer.h"

namespace {

using kavo::test::TOggPacket;

constexpr size_t kHeaders = 3;

// The tone's audio packets with the input's (offset, byte) triples written over their bytes.
void PatchPackets(const uint8_t* data, size_t size, std::vector<TOggPacket>& packets) {
    std::string joined;
    for (size_t i = kHeaders; i < packets.size(); ++i)
        joined += packets[i].bytes;
    kavo::fuzz::PatchFromInput(data, size, joined);
    size_t at = 0;
    for (size_t i = kHeaders; i < packets.size(); ++i) {
        packets[i].bytes = joined.substr(at, packets[i].bytes.size());
        at += packets[i].bytes.size();
    }
}

// The input after the first byte as packets: each a length byte, a granule step byte, then its bytes.
void PacketsFromInput(const uint8_t* data, size_t size, std::vector<TOggPacket>& packets) {
    packets.resize(kHeaders);
    int64_t granule = 0;
    for (size_t i = 1; i + 1 < size;) {
        const size_t length = std::min<size_t>(data[i], size - i - 2);
        granule += int64_t{data[i + 1]} * 16;
        packets.push_back({std::string(reinterpret_cast<const char*>(data + i + 2), length), granule});
        i += 2 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kavo::test::TCallbackStream;
    static const std::vector<TOggPacket> tones[] = {kavo::test::EncodeOggTone(1, 8000, 0.2, 440),
                                                    kavo::test::EncodeOggTone(2, 11025, 0.2, 660)};
    const int way = size > 0 ? data[0] & 3 : 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (way != 0) {
        std::vector<TOggPacket> packets = tones[data[0] >> 2 & 1];
        if (way == 3)
            PacketsFromInput(data, size, packets);
        else
            PatchPackets(data, size, packets);
        bytes = kavo::test::PageOgg(packets);
    }

    TCallbackStream item_stream(bytes);
    TCallbackStream pcm_stream(item_stream.bytes);
    kavo::medialib::TMediaLibrary library;
    library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read, TCallbackStream::GetPosition,
                                TCallbackStream::SetPosition});

    const auto voice = library.Voice(library.AddVoice(&item_stream, true));
    // A made stream's headers are whole: refusing it means the target no longer reaches the decoder.
    if (way != 0 && !voice) std::abort();
    if (voice) {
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
    if (const auto pcm = library.Stream(library.AddStream(&pcm_stream, true))) {
        std::vector<char> pcmBytes(65536);
        pcm->Read(pcmBytes.data(), static_cast<int32_t>(pcmBytes.size()));
        pcm->SetPosition(pcm->Size() / 2 + 1);
        pcm->Read(pcmBytes.data(), 4097);
    }
    library.Final();
    return 0;
}
