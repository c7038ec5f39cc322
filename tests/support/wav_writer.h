#pragma once
// RIFF WAVE files of PCM data, for the media library's tests.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::test {

struct TWavSpec {
    int channels = 2;
    int rate = 44100;
    int bits = 16;
};

// The data as stored: unsigned bytes for 8 bits, little-endian 16-bit samples otherwise, interleaved.
// A non-empty extra chunk ("LIST") goes between the format and the data chunk.
std::string WriteWav(const TWavSpec& desc, std::string_view data, std::string_view extra = {});
// 16-bit interleaved samples.
std::string WriteWav16(int channels, int rate, const std::vector<int16_t>& samples);
// The stored bytes of 16-bit samples.
std::string Pcm16Bytes(const std::vector<int16_t>& samples);

}  // namespace kavo::test
