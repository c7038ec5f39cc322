/*
 * Turns film descriptions into the bytes of a film file, field by field in a fixed order. The
 * record functions build the bytes peculiar to one kind of track, TrackOf joins them with a kind
 * and times, and FilmFileBytes writes the header and then the tracks. Numbers are stored low byte
 * first and strings behind a length. The version decides which optional fields exist, so the one
 * passed to a record function must agree with the film's own.
 */
#include "tests/support/film_writer.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace kavo::test {
namespace {

// Shifting the unsigned value gives the same bytes on any host: -2 is written as FE FF FF FF.
void Int(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// A version with any non-digit counts as 108 and so gets every optional header field; "104" gives
// 104.
int NumericVersion(const std::string& version) {
    int value = 0;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 108;
        value = value * 10 + (c - '0');
    }
    return value;
}

void Byte(std::string& out, uint8_t value) {
    out += static_cast<char>(value);
}

void Real(std::string& out, double value) {
    uint64_t bits;
    // Copies the bit pattern, since reading a double through an integer pointer would be
    // undefined. 1.0 ends in the bytes F0 3F after six zeros.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
}

void String(std::string& out, const std::string& text) {
    // The length counts bytes, not characters, and no terminator follows: "ab" becomes 02 00 00 00
    // 61 62.
    Int(out, static_cast<int32_t>(text.size()));
    out += text;
}

void Clip(std::string& out, const FilmClip& clip, int version) {
    // Nothing at all is written below version 101; from there on the block is 8 * 4 + 2 = 34
    // bytes.
    if (version < 101) return;
    for (int32_t value : {clip.posStartX, clip.posStartY, clip.sizeStartW, clip.sizeStartH, clip.posEndX,
                          clip.posEndY, clip.sizeEndW, clip.sizeEndH})
        Int(out, value);
    Byte(out, clip.modeX);
    Byte(out, clip.modeY);
}

// Everything of the image record before the file name.
void ImagePart(std::string& out, const ImageRecord& r, int version) {
    // The part takes 60 bytes at version 100, 94 with the clip from 101 on, and 111 with the
    // vertical scale from 105 on.
    for (int32_t value : {r.originX, r.originY, r.startX, r.startY, r.endX, r.endY})
        Int(out, value);
    Byte(out, r.moveModeX);
    Byte(out, r.moveModeY);
    Int(out, r.angleStart);
    Int(out, r.angleEnd);
    Real(out, r.scaleXStart);
    Real(out, r.scaleXEnd);
    Byte(out, r.scaleXMode);
    Int(out, r.alphaStart);
    Int(out, r.alphaEnd);
    Byte(out, r.angleMode);
    Clip(out, r.clip, version);
    // The vertical scale follows the clip instead of joining the horizontal one, so the fields
    // before it keep their offsets.
    if (version >= 105) {
        Real(out, r.scaleYStart);
        Real(out, r.scaleYEnd);
        Byte(out, r.scaleYMode);
    }
}

}  // namespace

std::string ImageRecordBytes(const ImageRecord& record, int version) {
    std::string out;
    ImagePart(out, record, version);
    String(out, record.fileName);
    return out;
}

std::string TileRecordBytes(const TileRecord& r, int version) {
    // The whole image record comes first, file name included, so the offset of the tile fields
    // depends on the length of that name.
    std::string out = ImageRecordBytes(r.image, version);
    for (int32_t value : {r.widthStart, r.heightStart, r.widthEnd, r.heightEnd, r.scrollXStart,
                          r.scrollYStart, r.scrollXEnd, r.scrollYEnd})
        Int(out, value);
    Byte(out, r.scrollXMode);
    Byte(out, r.scrollYMode);
    Int(out, r.distanceX);
    Int(out, r.distanceY);
    // The clip block again, as the newest writer writes it.
    Clip(out, r.image.clip, version);
    return out;
}

std::string LabelRecordBytes(const LabelRecord& r, int version) {
    std::string out;
    // Uses ImagePart alone: the image's fileName is not written, and the text stands in its place.
    ImagePart(out, r.image, version);
    String(out, r.text);
    Byte(out, r.antialias ? 1 : 0);
    String(out, r.fontName);
    Int(out, r.fontHeight);
    Int(out, r.lineSpace);
    Byte(out, r.fontStyle);
    Int(out, r.fontColor);
    // Below version 103 the record ends with the font colour.
    if (version >= 103) Byte(out, r.hAlign);
    return out;
}

std::string BoxRecordBytes(const BoxRecord& r, int version) {
    // A box has no origin, angle or scale, so it does not share ImagePart. It takes 16 + 2 + 48 =
    // 66 bytes, and 100 with the clip.
    std::string out;
    for (int32_t value : {r.startX, r.startY, r.endX, r.endY})
        Int(out, value);
    Byte(out, r.moveModeX);
    Byte(out, r.moveModeY);
    for (int32_t value :
         {r.alphaStart, r.alphaEnd, r.widthStart, r.heightStart, r.widthEnd, r.heightEnd, r.colorStart,
          r.colorEnd, r.borderWidthStart, r.borderWidthEnd, r.borderColorStart, r.borderColorEnd})
        Int(out, value);
    Clip(out, r.clip, version);
    return out;
}

std::string WipeRecordBytes(const WipeRecord& r, int version) {
    std::string out;
    Byte(out, r.type);
    // Below version 101 a wipe is its type byte alone; the mask and parameters are dropped even if
    // set.
    if (version < 101) return out;
    String(out, r.maskFile);
    Int(out, r.param1);
    Int(out, r.param2);
    Byte(out, r.reverse ? 1 : 0);
    return out;
}

// The layout is the same at every version, so the version is accepted but unused.
std::string SoundRecordBytes(const SoundRecord& r, int) {
    std::string out;
    String(out, r.fileName);
    for (int32_t value : {r.volumeStart, r.volumeEnd, r.panStart, r.panEnd})
        Int(out, value);
    Byte(out, r.volumeMode);
    Byte(out, r.panMode);
    return out;
}

// Fields not passed here keep the defaults of FilmTrack; extra is expected to hold the record
// bytes that fit the kind.
FilmTrack TrackOf(uint8_t kind, int32_t start, int32_t length, std::string extra) {
    FilmTrack track;
    track.kind = kind;
    track.start = start;
    track.length = length;
    track.extra = std::move(extra);
    return track;
}

std::string FilmFileBytes(const FilmFile& film) {
    // Word and version are written as they stand, without a length before them.
    std::string out = film.word + film.version;
    const int version = NumericVersion(film.version);
    Int(out, film.width);
    Int(out, film.height);
    Int(out, film.backColor);
    // Each threshold adds to the header: 1 byte from 102, 8 from 104 and 4 from 106. With the
    // size, colour and track count, that makes 29 bytes after the version text at 106 and above.
    if (version >= 102) out += static_cast<char>(film.relativePlacement ? 1 : 0);
    if (version >= 104) {
        Int(out, film.offsetX);
        Int(out, film.offsetY);
    }
    if (version >= 106) Int(out, film.loopStart);
    // A set trackCount replaces the real number, so the header can announce more or fewer tracks
    // than follow.
    Int(out, film.trackCount.value_or(static_cast<int32_t>(film.tracks.size())));
    for (const FilmTrack& track : film.tracks) {
        out += static_cast<char>(track.kind);
        for (int32_t value : {track.previous, track.length, track.reserved, track.start, track.loopLength,
                              track.priority})
            Int(out, value);
        for (bool flag : {track.flipH, track.flipV, track.otherScreen})
            out += static_cast<char>(flag ? 1 : 0);
        // Comes after 1 + 24 + 3 = 28 fixed bytes and has no length of its own, so one byte too
        // many or too few shifts every later track.
        out += track.extra;
    }
    return out;
}

namespace {

// The rectangle of the particle and fire records: positions and modes, then the sizes.
void RectFields(std::string& out, std::initializer_list<int32_t> positions, uint8_t modeX, uint8_t modeY,
                std::initializer_list<int32_t> sizes) {
    for (int32_t value : positions)
        Int(out, value);
    Byte(out, modeX);
    Byte(out, modeY);
    for (int32_t value : sizes)
        Int(out, value);
}

}  // namespace

std::string ParticleRecordBytes(const ParticleRecord& r) {
    std::string out;
    String(out, r.source);
    Byte(out, r.partMotion);
    for (int32_t value : {r.particleIndex, r.intervalStart, r.intervalEnd, r.spreadStart, r.spreadEnd,
                          r.emitXStart, r.emitYStart, r.emitXEnd, r.emitYEnd, r.emitRangeXStart,
                          r.emitRangeYStart, r.emitRangeXEnd, r.emitRangeYEnd})
        Int(out, value);
    Byte(out, r.emitXMode);
    Byte(out, r.emitYMode);
    // All start parameters are written before the first end parameter, not in pairs.
    for (double value : r.paramStart)
        Real(out, value);
    for (double value : r.paramEnd)
        Real(out, value);
    RectFields(out, {r.startX, r.startY, r.endX, r.endY}, r.moveModeX, r.moveModeY,
               {r.widthStart, r.heightStart, r.widthEnd, r.heightEnd});
    Clip(out, r.clip, 108);  // at every version
    Int(out, r.alphaStart);
    Int(out, r.alphaEnd);
    return out;
}

std::string FireRecordBytes(const FireRecord& r) {
    std::string out;
    // The record is 106 bytes: 34 for the rectangle, 34 for the clip, 32 for the scales, 2 modes
    // and 4 for the power.
    RectFields(out, {r.startX, r.startY, r.endX, r.endY}, r.moveModeX, r.moveModeY,
               {r.widthStart, r.heightStart, r.widthEnd, r.heightEnd});
    Clip(out, r.clip, 108);  // at every version
    // Both start scales precede both end scales, unlike the image record, which writes start and
    // end of one axis together.
    for (double value : {r.scaleXStart, r.scaleYStart, r.scaleXEnd, r.scaleYEnd})
        Real(out, value);
    Byte(out, r.scaleXMode);
    Byte(out, r.scaleYMode);
    Int(out, r.power);
    return out;
}

}  // namespace kavo::test
