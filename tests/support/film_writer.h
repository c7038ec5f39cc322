#pragma once
// Writes film files (".kmt") of any version under either signature, each header field present from the
// version that brought it. A track is its kind byte, the base record and the bytes its kind appends
// (the kinds' writers fill Extra).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavo::test {

struct FilmTrack {
    uint8_t kind = 0;
    int32_t previous = -1;
    int32_t length = 0;
    int32_t reserved = 0;
    int32_t start = 0;
    int32_t loopLength = 0;
    int32_t priority = 0;
    bool flipH = false;
    bool flipV = false;
    bool otherScreen = false;
    std::string extra;
};

struct FilmFile {
    std::string word = "KavoCinema";
    // Three characters; anything, to write damaged films.
    std::string version = "108";
    int32_t width = 0;
    int32_t height = 0;
    int32_t backColor = -1;
    bool relativePlacement = false;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t loopStart = 0;
    // Written instead of the number of tracks when set.
    std::optional<int32_t> trackCount;
    std::vector<FilmTrack> tracks;
};

std::string FilmFileBytes(const FilmFile& film);

}  // namespace kavo::test
