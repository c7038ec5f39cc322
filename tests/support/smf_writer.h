#pragma once
// Standard MIDI Files for tests: tracks of events with running status, quantities of any length, and
// the damaged forms (a header claiming more tracks, wrong chunk tags and lengths, raw bytes anywhere).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::test {

// A variable-length quantity; minBytes pads it with leading 0x80 bytes (5 makes one too long to read).
std::string Vlq(uint32_t value, int minBytes = 1);

class TSmfTrack {
public:
    // With running status a channel message repeating the previous status is written without it.
    explicit TSmfTrack(bool runningStatus = true) : running_(runningStatus) {}

    TSmfTrack& Event(uint32_t delta, std::initializer_list<uint8_t> message);
    TSmfTrack& NoteOn(uint32_t delta, int channel, int key, int velocity) {
        return Event(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                             static_cast<uint8_t>(velocity)});
    }
    TSmfTrack& NoteOff(uint32_t delta, int channel, int key) {
        return Event(delta, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0x40});
    }
    TSmfTrack& Control(uint32_t delta, int channel, int controller, int value) {
        return Event(delta, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller),
                             static_cast<uint8_t>(value)});
    }
    TSmfTrack& Program(uint32_t delta, int channel, int program) {
        return Event(delta, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
    }
    TSmfTrack& Meta(uint32_t delta, uint8_t type, std::string_view data);
    // The bytes after the status byte, F7 included where wanted.
    TSmfTrack& SysEx(uint32_t delta, std::string_view data, uint8_t status = 0xF0);
    TSmfTrack& Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
    TSmfTrack& TimeSignature(uint32_t delta, int numerator, int exponent);
    TSmfTrack& End(uint32_t delta = 0) { return Meta(delta, 0x2F, ""); }
    // Bytes as they stand, a delta included if wanted.
    TSmfTrack& Raw(std::string_view bytes);

    const std::string& Body() const { return body_; }

private:
    std::string body_;
    bool running_;
    int status_ = -1;
};

std::string SmfHeader(int format, int trackCount, int division);
// "MTrk", the length (the body's unless given) and the body.
std::string SmfChunk(std::string_view body, int64_t length = -1);
// A whole file: the header claims the tracks given.
std::string WriteSmf(int division, const std::vector<TSmfTrack>& tracks, int format = 1);

}  // namespace kavo::test
