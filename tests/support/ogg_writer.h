#pragma once
// Ogg Vorbis files made with libvorbisenc, for the media library's tests and benchmarks.
#include <string>
#include <vector>

namespace kavo::test {

// Interleaved samples in -1 .. 1.
std::string WriteOgg(int channels, int rate, const std::vector<float>& samples);
// A sine tone of the frequency on every channel.
std::string WriteOggTone(int channels, int rate, double seconds, double frequency, double amplitude = 0.5);

}  // namespace kavo::test
