// The film reader on arbitrary bytes, then the film linked and applied at a few ticks in each mode:
// in a scene of its own (transition tracks drive its screens), in place under a cinema, and on one
// control. Inputs that do not begin with "Kavo" become a plausible film built from their first bytes
// (signature, version, size, placement, loop start, track count) with the rest as track records, or,
// for a quarter of them, a seed: a well-formed film of every kind's record at a version the bytes pick,
// its numbers taken from the bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "components/film_manager.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_cinema.h"
#include "components/scene_wipe.h"
#include "files/error.h"
#include "files/stream.h"
#include "graphics/custom_wipe.h"
#include "tests/support/film_writer.h"

namespace {

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Plausible(const uint8_t* data, size_t size) {
    uint8_t h[8] = {};
    if (size > 0) std::memcpy(h, data, size < 8 ? size : 8);  // an empty input may have no bytes at all
    static const char* kVersions[] = {"101", "102", "104", "105", "106", "107", "108", "250"};
    std::string out = (h[0] & 1) ? "KavoMotion" : "KavoCinema";
    out += kVersions[h[1] % 8];
    Put32(out, h[2] % 80);
    Put32(out, h[3] % 60);
    Put32(out, (h[4] & 1) ? 0x00336699u : 0xFFFFFFFFu);
    out.push_back(static_cast<char>(h[4] >> 1 & 1));
    Put32(out, h[5] % 7);
    Put32(out, h[5] % 5);
    Put32(out, h[6] % 40);
    Put32(out, h[7] % 12);
    // The records: kind byte, then small numbers mostly, so that links, spans and loops meet.
    for (size_t i = size < 8 ? size : 8; i < size; ++i) {
        const uint8_t b = data[i];
        out.push_back(static_cast<char>(b % 9 == 0 ? b : b % 60 - 2));
    }
    return out;
}

// A film of one track of each kind at a version, linked in pairs, its numbers drawn from the bytes.
std::string Seed(const uint8_t* data, size_t size) {
    namespace t = kavo::test;
    size_t at = 1;
    auto next = [&]() -> int32_t {
        const uint8_t b = at < size ? data[at] : 0;
        ++at;
        // Mostly small, sometimes the ends of the range.
        return b == 0xFF ? INT32_MAX : b == 0xFE ? INT32_MIN : b % 64 - 8;
    };
    static const int kVersions[] = {100, 101, 102, 103, 104, 105, 106, 107, 108};
    const int version = kVersions[(size > 0 ? data[0] : 0) % 9];
    t::FilmFile film;
    film.version = std::to_string(version);
    film.width = 48;
    film.height = 32;
    film.loopStart = next();
    t::ImageRecord image;
    image.startX = next();
    image.endX = next();
    image.moveModeX = static_cast<uint8_t>(next());
    image.angleStart = next();
    image.angleEnd = next();
    image.scaleXStart = next() / 7.0;
    image.scaleYEnd = next() == 0 ? 1e300 : 0.5;
    image.alphaEnd = next();
    image.clip = {next(), next(), next(), next(), next(), next(), next(), next(), 0, 2};
    image.fileName = "..\\a.vsk";
    t::TileRecord tile;
    tile.image = image;
    tile.widthStart = next();
    tile.scrollXEnd = next();
    tile.distanceX = next();
    t::LabelRecord label;
    label.image = image;
    label.text = "\x93\xfa\r\nab";
    label.fontHeight = next();
    label.lineSpace = next();
    label.fontStyle = static_cast<uint8_t>(next());
    label.hAlign = static_cast<uint8_t>(next());
    t::BoxRecord box;
    box.endX = next();
    box.widthEnd = next();
    box.colorStart = next();
    box.colorEnd = -1;
    box.borderWidthEnd = next();
    box.clip = image.clip;
    t::WipeRecord wipe;
    wipe.type = static_cast<uint8_t>(next());
    wipe.maskFile = "m.bmp";
    wipe.param1 = next();
    t::SoundRecord sound;
    sound.fileName = "s.wav";
    sound.volumeStart = next() % 2 != 0 ? -10000 : next();
    t::ParticleRecord particles;
    particles.source = next() % 2 != 0 ? "p.vsk" : "";
    particles.partMotion = static_cast<uint8_t>(next());
    particles.particleIndex = next();
    particles.intervalEnd = next();
    particles.spreadStart = next();
    particles.emitRangeXEnd = next();
    particles.emitYMode = static_cast<uint8_t>(next());
    particles.paramStart[0] = next() == 0 ? 1e300 : next() / 3.0;
    particles.paramEnd[1] = next() == 0 ? -1e300 : next() / 5.0;
    particles.widthEnd = next();
    particles.clip = image.clip;
    particles.alphaStart = next();
    t::FireRecord fire;
    fire.endX = next();
    fire.widthStart = next();
    fire.heightEnd = next() == 0 ? INT32_MAX : next();
    fire.scaleXEnd = next() == 0 ? 1e300 : next() / 4.0;
    fire.scaleYMode = static_cast<uint8_t>(next());
    fire.power = next();
    fire.clip = image.clip;
    const std::string records[] = {t::ImageRecordBytes(image, version), t::LabelRecordBytes(label, version),
                                   t::BoxRecordBytes(box, version),     t::WipeRecordBytes(wipe, version),
                                   t::SoundRecordBytes(sound, version), t::TileRecordBytes(tile, version),
                                   t::ParticleRecordBytes(particles),   t::FireRecordBytes(fire)};
    for (int copy = 0; copy < 2; ++copy) {
        for (uint8_t kind = 0; kind < 8; ++kind) {
            t::FilmTrack track;
            track.kind = kind;
            track.start = next();
            track.length = next();
            track.loopLength = next();
            track.otherScreen = next() % 2 != 0;
            // The second of each kind continues the first.
            track.previous = copy == 1 ? kind : -1;
            track.extra = records[kind];
            film.tracks.push_back(track);
        }
    }
    return t::FilmFileBytes(film);
}

void Apply(kavo::TFilmManager& film) {
    const int32_t length = film.GetLength();
    for (int32_t tick : {0, 1, length / 2, length - 1, length, film.LoopStart(), -1, INT32_MAX})
        film.ApplyAt(tick);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        kavo::WipeFactory = kavo::CreateWipe;
        return true;
    }();
    (void)installed;
    const std::string bytes = size >= 4 && std::memcmp(data, "Kavo", 4) == 0
                                  ? std::string(reinterpret_cast<const char*>(data), size)
                              : size > 0 && data[0] % 4 == 3 ? Seed(data + 1, size - 1)
                                                             : Plausible(data, size);
    for (int mode = 0; mode < 3; ++mode) {
        kavo::TKavoBaseList scene;
        kavo::TKavoBox& box = kavo::CreateComponent<kavo::TKavoBox>(scene);
        kavo::TKavoCinema& cinema = kavo::CreateComponent<kavo::TKavoCinema>(scene);
        box.SetParent(scene.GetBase(0));
        cinema.SetParent(scene.GetBase(0));
        kavo::TFilmManager film;
        if (mode == 1) {
            film.SetScene(&scene);
            film.SetCinema(&cinema);
        } else if (mode == 2) {
            film.SetControl(&box);
            film.SetRelativePosition(3, -4);
        } else {
            film.SetScene(&cinema.OwnScene());
        }
        kavo::TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        try {
            film.LoadFromStream(stream, "films\\fuzz.kmt");
        } catch (const kavo::EKavoError&) {
            if (film.GetTrackCount() != 0) __builtin_trap();
            continue;
        }
        // Screens the size of what a fuzzer may write are not the point: small films start.
        if (film.Size().x <= 256 && film.Size().y <= 256) film.Start();
        Apply(film);
        int screen = 0;
        film.FindActiveWipe(film.GetLength(), screen);
        film.NeedsOwnScene();
        scene.Update();
        film.Clear();
    }
    return 0;
}
