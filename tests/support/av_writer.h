#pragma once
// Windows Media audio, WAV in the encodings other than 8- and 16-bit PCM, and movie clips made with
// libavcodec's encoders, for the tests, the benchmarks and the demo project: sounds in ASF, and clips of
// plain colours with a tone, in AVI (MPEG-4 Part 2 and PCM) or in ASF (WMV2 and WMAv2).
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

// WMAv2 in ASF at 128 kbit/s; interleaved samples in -1 .. 1 (rate 22050, 32000, 44100 or 48000).
std::string WriteWma(int channels, int rate, const std::vector<float>& samples);
// A sine tone of the frequency on every channel.
std::string WriteWmaTone(int channels, int rate, double seconds, double frequency, double amplitude = 0.5);
// The same file marked as protected: a content encryption object joins its header.
std::string ProtectWma(const std::string& asf);

// WAV files in the encodings other than 8- and 16-bit PCM that projects ship, by FFmpeg's encoders. The
// samples are written as they are, no more: a last block of ADPCM is filled with silence, and the
// "fact" chunk tells the samples written.
enum class WavEncoding { MsAdpcm, ImaAdpcm, MuLaw, ALaw, Pcm24, Pcm32, Float32, Float64 };
const char* WavEncodingName(WavEncoding encoding);
std::string WriteEncodedWav(WavEncoding encoding, int channels, int rate, const std::vector<float>& samples);
std::string WriteEncodedWavTone(WavEncoding encoding, int channels, int rate, double seconds,
                                double frequency, double amplitude = 0.5);
// The same file without its "fact" chunk, as many writers of ADPCM leave it.
std::string WithoutFactChunk(const std::string& wav);
// The same file made frames long by repeating its data chunk, whole blocks at a time (a last block of
// ADPCM filled up), its "fact" count set to frames: a long sound built quicker than it is encoded.
std::string WithDataRepeated(const std::string& wav, int64_t frames);

enum class ClipFormat { Avi, Asf };

struct ClipDesc {
    ClipFormat format = ClipFormat::Avi;
    int width = 64;
    int height = 48;
    int fps = 10;
    // One colour (0xRRGGBB) for each second; the clip lasts as many seconds.
    std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    // A sine tone of this frequency in stereo at 44,100 Hz; 0 makes a clip without sound.
    double toneHz = 440;
    double amplitude = 0.5;
    // Frames whose colour changes within the second: a moving bar, for pictures that are not plain.
    bool movingBar = false;
    // Uncompressed 24-bit pictures in AVI, for sizes no codec above takes.
    bool raw = false;
    // A grain that drifts over the colour from picture to picture, as costly to code as filmed pictures.
    bool grain = false;
};

std::string WriteClip(const ClipDesc& desc);

// What a clip's colour reads after the round trip through YUV: each channel within this much.
inline constexpr int kClipColourTolerance = 12;
bool NearColour(uint32_t rgb, uint32_t expected, int tolerance = kClipColourTolerance);

}  // namespace kavo::test
