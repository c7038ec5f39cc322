#pragma once
// Audio CD images as BIN/CUE pairs: the tracks' raw sectors one after another in the BIN file, the CUE
// sheet naming where each track starts. libcdio opens such an image as it opens a drive.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavo::test {

struct TCdTrack {
    std::vector<int16_t> samples;  // interleaved stereo at 44,100 Hz; padded with silence to whole sectors
    bool audio = true;             // else a MODE1/2352 data track of the samples' bytes
};

// Writes NAME.bin and NAME.cue into the folder; returns the CUE file's path.
std::string WriteCueImage(const std::filesystem::path& folder, const std::string& name,
                          const std::vector<TCdTrack>& tracks);

// Frames of a track that tell tracks and places apart and are never silent: left counts the frames
// from 1, right is the track number times 1,000.
std::vector<int16_t> CdTrackSamples(int track, int32_t frames);

}  // namespace kavo::test
