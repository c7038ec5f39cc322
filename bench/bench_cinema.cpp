// A tick (update and draw) of an 800 x 600 cinema playing in its own scene, whose scene holds 200
// moving 64 x 64 boxes, against the same boxes moving in the main scene, the two taking turns in one
// loop. The own scene costs the copy of its changed rectangles onto the screen, which the boxes' moves
// make nearly the whole screen: in a profile on a quiet machine that copy alone took 0.36 times the main
// scene's tick and the rest of the own scene's tick 1.03 times it (1.39 in all), so the goal is at most
// 1.45 times, the copy plus less than a tenth.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/side_by_side.h"
#include "components/film_manager.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_cinema.h"
#include "engine/run_state.h"
#include "files/vr_file_manager.h"
#include "tests/support/film_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kBoxes = 200;

struct Stage {
    kavo::TKavoBaseList scene;
    std::vector<kavo::TKavoBox*> boxes;
    int step = 0;

    Stage() {
        scene.SetWidth(kWidth);
        scene.SetHeight(kHeight);
        scene.SetColor(0x202020);
    }
    void AddBoxes(kavo::TKavoScene& owner, kavo::TKavoControl& parent) {
        for (int i = 0; i < kBoxes; ++i) {
            kavo::TKavoBox& box = kavo::CreateComponent<kavo::TKavoBox>(owner);
            box.SetParent(&parent);
            box.SetBounds((i * 37) % (kWidth - 64), (i * 53) % (kHeight - 64), 64, 64);
            box.SetColor(0x010101 * (i % 200) + 0x30);
            boxes.push_back(&box);
        }
    }
    void Tick() {
        ++step;
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->SetLeft((static_cast<int>(i) * 37 + step) % (kWidth - 64));
        scene.Update();
        scene.Draw();
        for (int i = 0; i < 2; ++i)
            scene.Base(i)->DirtyRects().Clear();
    }
};

void BM_OwnSceneCinemaTick(benchmark::State& state) {
    kavo::test::TempDir dir;
    kavo::test::FilmFile film;
    film.width = kWidth;
    film.height = kHeight;
    film.backColor = 0x202020;
    dir.Write("film.kmt", kavo::test::FilmFileBytes(film));
    kavo::CreateFileSystem();
    kavo::VrFileManager()->SetBaseDir(dir.Path().string());
    kavo::TickGap = 16;
    {
        Stage withCinema, plain;
        kavo::TKavoCinema& cinema = kavo::CreateComponent<kavo::TKavoCinema>(withCinema.scene);
        cinema.SetParent(withCinema.scene.GetBase(0));
        cinema.SetSource("film.kmt");
        cinema.SetRepeat(true);
        kavo::TKavoBaseList& own = cinema.OwnScene();
        withCinema.AddBoxes(own, *own.GetBase(0));
        plain.AddBoxes(plain.scene, *plain.scene.GetBase(0));
        kavo::bench::Compare(
            state, 1.45, [&] { withCinema.Tick(); }, [&] { plain.Tick(); });
    }
    kavo::FreeFileSystem();
}

}  // namespace

BENCHMARK(BM_OwnSceneCinemaTick)->Unit(benchmark::kMillisecond);
