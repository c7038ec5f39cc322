#pragma once
// Ogg Vorbis files made with libvorbisenc, for the media library's tests, benchmarks and fuzz targets.
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

// A packet of a Vorbis stream and the granule position it ends at.
struct TOggPacket {
    std::string bytes;
    int64_t granule = 0;
};

// The packets the encoder gives for interleaved samples in -1 .. 1: the three headers first.
std::vector<TOggPacket> EncodeOgg(int channels, int rate, const std::vector<float>& samples);
// A sine tone of the frequency on every channel.
std::vector<TOggPacket> EncodeOggTone(int channels, int rate, double seconds, double frequency,
                                      double amplitude = 0.5);
// Packets in the pages of one logical stream, their checksums computed: the three headers on pages of
// their own, as a decoder needs them, the last packet ending the stream.
std::string PageOgg(const std::vector<TOggPacket>& packets);

// Both steps.
std::string WriteOgg(int channels, int rate, const std::vector<float>& samples);
std::string WriteOggTone(int channels, int rate, double seconds, double frequency, double amplitude = 0.5);

}  // namespace kavo::test
