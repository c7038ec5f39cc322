/*
 * Builds a WAVE file in memory as a byte string, from the inside out: the format fields and
 * samples become chunks of a body, whose final size then goes into the RIFF header. Shifts and
 * masks write the numbers low byte first whatever the host's byte order.
 */
#include "tests/support/wav_writer.h"

namespace kavo::test {

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The stored size leaves out the padding byte that keeps the next chunk at an even offset: 3 bytes
// of body store 3 but take up 4.
void PutChunk(std::string& out, const char* id, std::string_view body) {
    out.append(id, 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.append(body);
    if (body.size() % 2) out.push_back('\0');
}

}  // namespace

std::string WriteWav(const TWavSpec& desc, std::string_view data, std::string_view extra) {
    // Bytes per frame over all channels: 2 channels of 16 bits give 4.
    const uint32_t align = static_cast<uint32_t>(desc.channels * desc.bits / 8);
    std::string format;
    Put16(format, 1);
    Put16(format, static_cast<uint32_t>(desc.channels));
    Put32(format, static_cast<uint32_t>(desc.rate));
    Put32(format, static_cast<uint32_t>(desc.rate) * align);
    Put16(format, align);
    Put16(format, static_cast<uint32_t>(desc.bits));
    std::string body = "WAVE";
    PutChunk(body, "fmt ", format);
    if (!extra.empty()) PutChunk(body, "LIST", extra);
    PutChunk(body, "data", data);
    std::string file = "RIFF";
    // The size counts "WAVE" and the chunks but not these first 8 bytes.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

std::string Pcm16Bytes(const std::vector<int16_t>& samples) {
    std::string bytes;
    for (int16_t s : samples)
        Put16(bytes, static_cast<uint16_t>(s));
    return bytes;
}

std::string WriteWav16(int channels, int rate, const std::vector<int16_t>& samples) {
    return WriteWav({channels, rate, 16}, Pcm16Bytes(samples));
}

}  // namespace kavo::test
