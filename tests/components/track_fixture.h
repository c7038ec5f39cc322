/*
 * Each test gets its own small world: the constructor points the font manager, the file system and
 * the image cache at the fixture's members, and the destructor undoes this. A test describes a
 * film with Track and FilmOf, and Read turns that description into bytes and loads them through a
 * stream, so the real loader runs. All then looks up the scene's components by class.
 */
#pragma once
// Films of real track kinds for tests: a project folder served by the image cache, a fake font, a real
// scene, and films read from written bytes at any version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/film_manager.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/font_pixel_manager.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"
#include "tests/components/picture_scene.h"
#include "tests/support/fake_font_rasterizer.h"
#include "tests/support/film_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

class TrackTest : public ::testing::Test {
protected:
    TrackTest() {
        // Every character 8 wide.
        fake.defaultGlyph = platform::TFakeGlyph::Solid(6, 10, 1, 12, 8);
        FontPixelMan().SetRasterizer(&fake);
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        VeskCollection = &cache;
        TickGap = 0;
        scene.SetWidth(64);
        scene.SetHeight(48);
    }
    // The film and scene are emptied while the cache, file system and font are still installed.
    // Only then are the globals reset, before the members they point to are destroyed.
    ~TrackTest() override {
        film.Clear();
        scene.Update();
        VeskCollection = nullptr;
        FreeFileSystem();
        FontPixelMan().SetRasterizer(nullptr);
    }

    void Read(const FilmFile& file, TFilmManager& into) {
        TMemoryStream stream;
        const std::string bytes = FilmFileBytes(file);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end, so loading must start from a rewind.
        stream.SetPosition(0);
        into.LoadFromStream(stream, "a.kmt");
    }
    void Read(const FilmFile& file) { Read(file, film); }
    // The film has the scene's size, 64 by 48.
    static FilmFile FilmOf(std::vector<FilmTrack> tracks, const std::string& version = "108") {
        FilmFile file;
        file.version = version;
        file.width = 64;
        file.height = 48;
        file.tracks = std::move(tracks);
        return file;
    }
    static FilmTrack Track(uint8_t kind, int32_t start, int32_t length, std::string extra) {
        return TrackOf(kind, start, length, std::move(extra));
    }
    // The scene's components of the class, in the scene's order.
    template <typename T>
    std::vector<T*> All() {
        std::vector<T*> found;
        // Objects already scrapped can still be in the list, so they are skipped.
        for (int i = 0; i < scene.GetObjectCount(); ++i)
            if (auto* object = dynamic_cast<T*>(scene.GetObjectAt(i)); object && !object->IsScrapped())
                found.push_back(object);
        return found;
    }

    platform::TFakeFontRasterizer fake;
    TempDir dir;
    TVeskCollection cache;
    TKavoBaseList scene;
    TFilmManager film;
};

}  // namespace kavo::test
