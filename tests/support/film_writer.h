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
// A track of the kind over its span, its kind's record in extra.
FilmTrack TrackOf(uint8_t kind, int32_t start, int32_t length, std::string extra);

// The records the kinds append to the base record, each field present from the version that brought
// it. Versions are numbers (a film's "1x8" counts as the newest).
struct FilmClip {
    int32_t posStartX = 0, posStartY = 0, sizeStartW = 0, sizeStartH = 0;
    int32_t posEndX = 0, posEndY = 0, sizeEndW = 0, sizeEndH = 0;
    uint8_t modeX = 0, modeY = 0;
};

// Image, tile and label tracks share it; the file name is the image track's.
struct ImageRecord {
    int32_t originX = 0, originY = 0, startX = 0, startY = 0, endX = 0, endY = 0;
    uint8_t moveModeX = 0, moveModeY = 0;
    int32_t angleStart = 0, angleEnd = 0;
    double scaleXStart = 1.0, scaleXEnd = 1.0;
    uint8_t scaleXMode = 0;
    int32_t alphaStart = 0, alphaEnd = 0;
    uint8_t angleMode = 0;
    FilmClip clip;
    double scaleYStart = 1.0, scaleYEnd = 1.0;
    uint8_t scaleYMode = 0;
    std::string fileName;
};

struct TileRecord {
    ImageRecord image;
    int32_t widthStart = 0, heightStart = 0, widthEnd = 0, heightEnd = 0;
    int32_t scrollXStart = 0, scrollYStart = 0, scrollXEnd = 0, scrollYEnd = 0;
    uint8_t scrollXMode = 0, scrollYMode = 0;
    int32_t distanceX = 0, distanceY = 0;
};

struct LabelRecord {
    ImageRecord image;
    std::string text;
    bool antialias = false;
    std::string fontName;
    int32_t fontHeight = 12;
    // Before version 103 four bytes of anything stand here.
    int32_t lineSpace = 0;
    uint8_t fontStyle = 0;
    int32_t fontColor = 0xFFFFFF;
    uint8_t hAlign = 0;
};

struct BoxRecord {
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
    uint8_t moveModeX = 0, moveModeY = 0;
    int32_t alphaStart = 0, alphaEnd = 0;
    int32_t widthStart = 100, heightStart = 100, widthEnd = 100, heightEnd = 100;
    int32_t colorStart = 0, colorEnd = 0;
    int32_t borderWidthStart = 0, borderWidthEnd = 0;
    int32_t borderColorStart = 0, borderColorEnd = 0;
    FilmClip clip;
};

struct WipeRecord {
    uint8_t type = 1;
    std::string maskFile;
    int32_t param1 = 0, param2 = 0;
    bool reverse = false;
};

struct SoundRecord {
    std::string fileName;
    int32_t volumeStart = 1000, volumeEnd = 1000, panStart = 0, panEnd = 0;
    uint8_t volumeMode = 0, panMode = 0;
};

// The particle track's record: the source, the emitter's values, then the rectangle, clip and alpha.
struct ParticleRecord {
    std::string source;
    uint8_t partMotion = 0;
    int32_t particleIndex = 0;
    int32_t intervalStart = 100, intervalEnd = 100, spreadStart = 1, spreadEnd = 1;
    int32_t emitXStart = 0, emitYStart = 0, emitXEnd = 0, emitYEnd = 0;
    int32_t emitRangeXStart = 1, emitRangeYStart = 1, emitRangeXEnd = 1, emitRangeYEnd = 1;
    uint8_t emitXMode = 0, emitYMode = 0;
    double paramStart[3] = {}, paramEnd[3] = {};
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
    uint8_t moveModeX = 0, moveModeY = 0;
    int32_t widthStart = 100, heightStart = 100, widthEnd = 100, heightEnd = 100;
    FilmClip clip;
    int32_t alphaStart = 0, alphaEnd = 0;
};

// The fire track's record: the rectangle (its size the fire's grid), clip, zoom and power.
struct FireRecord {
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
    uint8_t moveModeX = 0, moveModeY = 0;
    int32_t widthStart = 100, heightStart = 30, widthEnd = 100, heightEnd = 30;
    FilmClip clip;
    double scaleXStart = 4.0, scaleYStart = 4.0, scaleXEnd = 4.0, scaleYEnd = 4.0;
    uint8_t scaleXMode = 0, scaleYMode = 0;
    int32_t power = 100;
};

// Neither record changes with the version.
std::string ParticleRecordBytes(const ParticleRecord& record);
std::string FireRecordBytes(const FireRecord& record);

std::string ImageRecordBytes(const ImageRecord& record, int version);
std::string TileRecordBytes(const TileRecord& record, int version);
std::string LabelRecordBytes(const LabelRecord& record, int version);
std::string BoxRecordBytes(const BoxRecord& record, int version);
std::string WipeRecordBytes(const WipeRecord& record, int version);
std::string SoundRecordBytes(const SoundRecord& record, int version);

}  // namespace kavo::test
