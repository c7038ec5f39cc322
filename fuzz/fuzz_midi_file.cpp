// The MIDI file parser and the sequencer on arbitrary bytes: the events stay in tick and time order, the
// beat grid ends, and a chase and ticks over what was loaded stay within the event list. Input that is
// no MIDI file becomes the tracks of one, its first two bytes the division, so the track reader is
// reached.
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/midi_player.h"
#include "tests/support/fake_midi_out.h"

namespace {

class TStepClock : public kavo::IMidiClock {
public:
    uint32_t now = 0;
    uint32_t Now() override { return now; }
    void Sleep(uint32_t) override {}
};

std::string Chunk(const char* tag, std::string_view body) {
    std::string out(tag, 4);
    const auto size = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(size >> shift);
    out += body;
    return out;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    if (file.compare(0, 4, "MThd") != 0 && size >= 2) {
        const std::string_view body = std::string_view(file).substr(2);
        const size_t half = body.size() / 2;
        file = Chunk("MThd", std::string("\0\1\0\2", 4) + file.substr(0, 2)) + Chunk("MTrk", body.substr(0, half)) +
               Chunk("MTrk", body.substr(half));
    }
    kavo::platform::TFakeMidiOut out;
    TStepClock clock;
    kavo::TMidiPlayV player(out, clock, false);
    kavo::TMemoryStream stream(file);
    player.LoadFromStream(stream);

    const auto& events = player.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        Check(events[i].Size() > 0);
        if (i == 0) continue;
        Check(events[i - 1].tick <= events[i].tick);
        Check(events[i - 1].time <= events[i].time);
        if (events[i - 1].tick == events[i].tick) Check(events[i - 1].readNumber < events[i].readNumber);
    }
    const auto& beats = player.Vibrants();
    Check(beats.size() <= kavo::TMidiV::kMaxBeats);
    for (size_t i = 1; i < beats.size(); ++i)
        Check(beats[i - 1].tick < beats[i].tick);

    player.Open(-1);
    player.SetAutoRepeat(size % 2 == 0);
    player.Play(0, player.SongLength() / 2, -1);
    for (int i = 0; i < 50; ++i) {
        clock.now += 97;
        player.RunTick();
        Check(player.CurrentIndex() >= 0 && player.CurrentIndex() <= static_cast<int64_t>(events.size()));
        out.log.clear();
    }
    player.Play(0, 0, 2);
    player.Play(0, 0, -1);
    player.Close();
    return 0;
}
