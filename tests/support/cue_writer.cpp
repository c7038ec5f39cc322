/*
 * Lays the tracks end to end in one byte string, noting each start in the CUE text as it goes,
 * then writes both files.
 */
#include "tests/support/cue_writer.h"

#include <cstdio>
#include <fstream>

namespace kavo::test {

namespace {
constexpr size_t kSectorBytes = 2352;
constexpr int kSectorsPerSecond = 75;

// Minutes, seconds and sectors at 75 sectors a second: sector 1234 gives 00:16:34.
std::string Msf(size_t sector) {
    char text[64];
    std::snprintf(text, sizeof text, "%02zu:%02zu:%02zu", sector / kSectorsPerSecond / 60,
                  sector / kSectorsPerSecond % 60, sector % kSectorsPerSecond);
    return text;
}
}  // namespace

std::string WriteCueImage(const std::filesystem::path& folder, const std::string& name,
                          const std::vector<TCdTrack>& tracks) {
    std::string bin;
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n";
    for (size_t i = 0; i < tracks.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        cue += std::string("  TRACK ") + number + (tracks[i].audio ? " AUDIO\n" : " MODE1/2352\n");
        // Must come before the samples are added: the length so far, always whole sectors, is this
        // track's start.
        cue += "    INDEX 01 " + Msf(bin.size() / kSectorBytes) + "\n";
        for (const int16_t sample : tracks[i].samples) {
            bin.push_back(static_cast<char>(sample & 0xFF));
            bin.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
        // Rounds up to a whole sector, so 2,353 bytes become 4,704; an empty track adds none and
        // shares its start with the next.
        bin.resize((bin.size() + kSectorBytes - 1) / kSectorBytes * kSectorBytes, '\0');
    }
    std::ofstream(folder / (name + ".bin"), std::ios::binary) << bin;
    const std::filesystem::path cuePath = folder / (name + ".cue");
    std::ofstream(cuePath, std::ios::binary) << cue;
    return cuePath.string();
}

std::vector<int16_t> CdTrackSamples(int track, int32_t frames) {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        // Wraps from 30,000 back to 1, which keeps it within 16 bits and never 0.
        samples.push_back(static_cast<int16_t>(i % 30000 + 1));
        samples.push_back(static_cast<int16_t>(track * 1000));
    }
    return samples;
}

}  // namespace kavo::test
