/*
 * Assembles MIDI files from the inside out: a TSmfTrack gathers delta times and messages, SmfChunk
 * puts tag and length before them, and WriteSmf sets the header in front. The track's methods
 * share status_, the status byte that running status may leave out, or -1 when the next event must
 * write its own. No end-of-track event is added, so a test calls End itself.
 */
#include "tests/support/smf_writer.h"

namespace kavo::test {

namespace {

// Bits above the given bytes are lost: 500000 in 3 bytes gives 07 A1 20.
void PutBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i));
}

}  // namespace

// Works from the lowest seven bits up, flagging each byte put in front: 200 gives 0x48, then 0x81
// before it.
std::string Vlq(uint32_t value, int minBytes) {
    std::string groups(1, static_cast<char>(value & 0x7F));
    for (value >>= 7; value != 0 || static_cast<int>(groups.size()) < minBytes; value >>= 7)
        groups.insert(groups.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return groups;
}

TSmfTrack& TSmfTrack::Event(uint32_t delta, std::initializer_list<uint8_t> message) {
    body_ += Vlq(delta);
    auto byte = message.begin();
    // The message must hold at least its status byte, which is read here unchecked.
    if (!(running_ && *byte == status_)) body_ += static_cast<char>(*byte);
    status_ = *byte;
    for (++byte; byte != message.end(); ++byte)
        body_ += static_cast<char>(*byte);
    return *this;
}

TSmfTrack& TSmfTrack::Meta(uint32_t delta, uint8_t type, std::string_view data) {
    body_ += Vlq(delta);
    body_ += '\xFF';
    body_ += static_cast<char>(type);
    body_ += Vlq(static_cast<uint32_t>(data.size()));
    body_ += data;
    // Running status does not carry across a meta event.
    status_ = -1;
    return *this;
}

TSmfTrack& TSmfTrack::SysEx(uint32_t delta, std::string_view data, uint8_t status) {
    body_ += Vlq(delta);
    body_ += static_cast<char>(status);
    body_ += Vlq(static_cast<uint32_t>(data.size()));
    body_ += data;
    status_ = -1;
    return *this;
}

TSmfTrack& TSmfTrack::Tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
    std::string data;
    PutBigEndian(data, microsecondsPerQuarter, 3);
    return Meta(delta, 0x51, data);
}

TSmfTrack& TSmfTrack::TimeSignature(uint32_t delta, int numerator, int exponent) {
    // The denominator is a power of two: 6/8 is numerator 6, exponent 3.
    const char data[4] = {static_cast<char>(numerator), static_cast<char>(exponent), 24, 8};
    return Meta(delta, 0x58, std::string_view(data, 4));
}

TSmfTrack& TSmfTrack::Raw(std::string_view bytes) {
    body_ += bytes;
    status_ = -1;
    return *this;
}

std::string SmfHeader(int format, int trackCount, int division) {
    std::string out = "MThd";
    PutBigEndian(out, 6, 4);
    PutBigEndian(out, static_cast<uint32_t>(format), 2);
    PutBigEndian(out, static_cast<uint32_t>(trackCount), 2);
    PutBigEndian(out, static_cast<uint32_t>(division), 2);
    return out;
}

std::string SmfChunk(std::string_view body, int64_t length) {
    std::string out = "MTrk";
    PutBigEndian(out, static_cast<uint32_t>(length < 0 ? static_cast<int64_t>(body.size()) : length), 4);
    out += body;
    return out;
}

std::string WriteSmf(int division, const std::vector<TSmfTrack>& tracks, int format) {
    std::string out = SmfHeader(format, static_cast<int>(tracks.size()), division);
    for (const TSmfTrack& track : tracks)
        out += SmfChunk(track.Body());
    return out;
}

}  // namespace kavo::test
