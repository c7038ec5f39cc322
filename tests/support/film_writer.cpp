#include "tests/support/film_writer.h"

#include <cctype>

namespace kavo::test {
namespace {

void Int(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

int NumericVersion(const std::string& version) {
    int value = 0;
    for (char c : version) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 108;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string FilmFileBytes(const FilmFile& film) {
    std::string out = film.word + film.version;
    const int version = NumericVersion(film.version);
    Int(out, film.width);
    Int(out, film.height);
    Int(out, film.backColor);
    if (version >= 102) out += static_cast<char>(film.relativePlacement ? 1 : 0);
    if (version >= 104) {
        Int(out, film.offsetX);
        Int(out, film.offsetY);
    }
    if (version >= 106) Int(out, film.loopStart);
    Int(out, film.trackCount.value_or(static_cast<int32_t>(film.tracks.size())));
    for (const FilmTrack& track : film.tracks) {
        out += static_cast<char>(track.kind);
        for (int32_t value : {track.previous, track.length, track.reserved, track.start, track.loopLength,
                              track.priority})
            Int(out, value);
        for (bool flag : {track.flipH, track.flipV, track.otherScreen})
            out += static_cast<char>(flag ? 1 : 0);
        out += track.extra;
    }
    return out;
}

}  // namespace kavo::test
