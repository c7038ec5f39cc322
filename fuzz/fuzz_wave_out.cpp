// The software mixer on arbitrary formats, PCM bytes and operations: nothing read or written outside
// the buffers, every read ends, and Close ends.
#include <cstdint>
#include <cstring>
#include <string>

#include "files/stream.h"
#include "media/midi_player.h"
#include "media/wav_out.h"
#include "tests/support/fake_wave_out.h"

namespace {

// Drives the mixer with a fake output device, a clock that moves only when told to and a memory
// stream that can run short. The first six bytes choose the format, the read limit and the number
// of operations; the three-byte operations follow, and what remains is the PCM. The operations act
// on one source, the mixer, the device and the clock in input order, and Close comes last. Sleep
// advances the clock and returns at once, so no real time is spent in it.
class TClock : public kavo::IMidiClock {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t ms) override { now += ms; }
};

// A stream that yields at most a few bytes a read, or none, as the input says.
class TStingyStream : public kavo::TMemoryStream {
public:
    TStingyStream(const std::string& bytes, int limit) : TMemoryStream(bytes), limit_(limit) {}
    int64_t Read(void* buffer, int64_t count) override {
        return TMemoryStream::Read(buffer, limit_ < 0 ? count : std::min<int64_t>(count, limit_));
    }

private:
    int limit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    static constexpr uint32_t kRates[] = {44100, 22050, 48000, 11025};
    KavoWaveFormat format{};
    format.format_tag = 1;
    format.channels = data[0] % 4;
    format.samples_per_sec = kRates[data[1] % 4];
    format.bits_per_sample = static_cast<uint16_t>(data[2] % 3 == 2 ? 24 : 8 * (data[2] % 3 + 1));
    format.block_align = data[3];
    // A limit of 0 makes reads ask for nothing, -1 leaves them uncapped, and 2 to 7 cap each read
    // at that many bytes. 0x83 gives 3, and its top bit also sets returnsBlocks below.
    const int limit = data[4] % 8 == 0 ? 0 : data[4] % 8 == 1 ? -1 : data[4] % 8;
    const size_t opCount = data[5] % 32;
    size_t at = 6;
    // With 20 bytes and a count of 3 the operations end at 15, leaving 5 bytes of PCM; a count of
    // 31 is cut off at 20 and leaves none.
    const size_t opsEnd = std::min(size, at + opCount * 3);
    const std::string pcm(reinterpret_cast<const char*>(data) + opsEnd, size - opsEnd);

    kavo::platform::TFakeWaveOut device;
    device.returnsBlocks = data[4] & 0x80;
    TClock clock;
    kavo::TWavOut mixer(device, clock, false);
    mixer.Open();
    TStingyStream stream(pcm, limit);
    kavo::TWavBuffer& source = mixer.AddStream(format, stream);
    int pumps = 0;
    for (; at + 3 <= opsEnd; at += 3) {
        const int32_t arg = data[at + 1] | data[at + 2] << 8;
        switch (data[at] % 10) {
            case 0:
                source.Play();
                break;
            case 1:
                source.Pause();
                break;
            case 2:
                source.SetPosition(arg * 7);
                break;
            case 3:
                source.SetLoop(arg & 1);
                break;
            case 4:
                source.SetLoopStart(arg * 5);
                break;
            case 5:
                source.SetVolume(arg % 300);
                break;
            case 6:
                // Pumps after the sixth are ignored, which bounds the mixing done for one input.
                if (++pumps <= 6) mixer.Pump();
                break;
            case 7:
                device.PlayOne();
                break;
            case 8:
                clock.now += static_cast<uint32_t>(arg);
                break;
            case 9:
                source.GetPosition();
                source.IsFinished();
                break;
        }
    }
    mixer.Close();
    return 0;
}
