// A tick (update and draw) of an 800 x 600 cinema playing in its own scene, whose scene holds 200
// moving 64 x 64 boxes, against the same boxes moving in the main scene, the two taking turns in one
// loop. The own scene costs the copy of its changed rectangles onto the screen, which the boxes' moves
// make nearly the whole screen: the loop also times a plain copy of the area the main screen redrew
// (the rows of its dirty rectangles, with memcpy, between two surfaces), and the goal is the main scene's
// tick plus 1.1 times that copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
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
#include "graphics/dibx.h"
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
    // One tick; the rectangles the screen redrew go to drawn.
    void Tick(std::vector<kavo::TRect>* drawn = nullptr) {
        ++step;
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->SetLeft((static_cast<int>(i) * 37 + step) % (kWidth - 64));
        scene.Update();
        scene.Draw();
        if (drawn) {
            const kavo::TClipList& dirty = scene.ActiveBase()->DirtyRects();
            drawn->clear();
            for (int i = 0; i < dirty.Count(); ++i)
                drawn->push_back(dirty.GetRect(i));
        }
        for (int i = 0; i < 2; ++i)
            scene.Base(i)->DirtyRects().Clear();
    }
};

// The rows of the rectangles copied from one surface to another of the screen's size.
struct AreaCopy {
    kavo::TDIBX from, to;
    AreaCopy() {
        from.SetSize(kWidth, kHeight, 32);
        from.Clear(0x123456);
        to.SetSize(kWidth, kHeight, 32);
    }
    void Copy(const std::vector<kavo::TRect>& rects) {
        const uint8_t* source = from.Lock(0, 0);
        uint8_t* target = to.Lock(0, 0);
        const ptrdiff_t pitch = from.GetPitch();
        for (const kavo::TRect& r : rects)
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(target + y * pitch + r.Left * 4, source + y * pitch + r.Left * 4,
                            static_cast<size_t>(r.Right - r.Left) * 4);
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
        using Clock = std::chrono::steady_clock;
        AreaCopy area;
        std::vector<kavo::TRect> drawn;
        double ours = 0, reference = 0, copy = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            withCinema.Tick(&drawn);
            benchmark::ClobberMemory();
            const auto t1 = Clock::now();
            plain.Tick();
            benchmark::ClobberMemory();
            const auto t2 = Clock::now();
            area.Copy(drawn);
            benchmark::ClobberMemory();
            const auto t3 = Clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            reference += std::chrono::duration<double>(t2 - t1).count();
            copy += std::chrono::duration<double>(t3 - t2).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["ours_ms"] = ours / n * 1e3;
        state.counters["reference_ms"] = reference / n * 1e3;
        state.counters["copy_ms"] = copy / n * 1e3;
        state.counters["ratio"] = ours / reference;
        state.counters["goal"] = (reference + 1.1 * copy) / reference;
    }
    kavo::FreeFileSystem();
}

}  // namespace

BENCHMARK(BM_OwnSceneCinemaTick)->Unit(benchmark::kMillisecond);
