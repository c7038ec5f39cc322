// A tick (update and draw) of an 800 x 600 cinema playing in its own scene, whose scene holds 200
// moving 64 x 64 boxes, against the same boxes moving in the main scene. The own scene costs the copy of
// its changed rectangles onto the screen, which the boxes' moves make nearly the whole screen: the floor
// is the main scene's tick and a plain copy of what it redrew (the rows of its own dirty rectangles, with
// memcpy, from the picture it has drawn to another surface), and the goal is the main scene's tick plus
// 1.1 times that copy. The two sides run in turns, the one that goes first going round, the floor's
// copy right after its tick and timed apart; as the goal is measured in the loop, the pair reports its
// slack, ours over the goal's time. The copy's frame starts as the main scene's picture and must end as
// the screen the cinema drew, or the pair reports that the sides disagree.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/side_by_side.h"
#include "components/film_manager.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_cinema.h"
#include "files/vr_file_manager.h"
#include "graphics/dibx.h"
#include "script/run_state.h"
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
    // One tick; the rectangles the screen redrew are added to drawn.
    void Tick(std::vector<kavo::TRect>* drawn = nullptr) {
        ++step;
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->SetLeft((static_cast<int>(i) * 37 + step) % (kWidth - 64));
        scene.Update();
        scene.Draw();
        if (drawn) {
            const kavo::TClipList& dirty = scene.ActiveBase()->DirtyRects();
            for (int i = 0; i < dirty.Count(); ++i)
                drawn->push_back(dirty.GetRect(i));
        }
        for (int i = 0; i < 2; ++i)
            scene.Base(i)->DirtyRects().Clear();
    }
};

// The rows of the rectangles copied from a picture to a surface of the screen's size.
struct AreaCopy {
    kavo::TDIBX to;
    AreaCopy() { to.SetSize(kWidth, kHeight, 32); }
    void Copy(kavo::TCustomDIBX& from, const std::vector<kavo::TRect>& rects) {
        const uint8_t* source = from.Lock(0, 0);
        uint8_t* target = to.Lock(0, 0);
        const ptrdiff_t pitch = from.GetPitch(), targetPitch = to.GetPitch();
        for (const kavo::TRect& r : rects)
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(target + y * targetPitch + r.Left * 4, source + y * pitch + r.Left * 4,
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
        // The picture the main scene draws into, which the copy reads four bytes a pixel.
        kavo::TCustomDIBX& picture = *plain.scene.ActiveBase()->GetImage();
        if (picture.GetBitCount() != 32) state.SkipWithError("the screen is not of 32 bits");
        // The floor's frame starts as the main scene's picture, and ends as ours.
        AreaCopy area;
        area.Copy(picture, {{0, 0, kWidth, kHeight}});
        kavo::TCustomDIBX& screen = *withCinema.scene.ActiveBase()->GetImage();
        std::vector<kavo::TRect> drawn;
        // The floor's side: the main scene's tick, then the copy of what it redrew, timed apart. As the
        // cinema copies its picture right after its own scene draws, so does the floor.
        using Clock = std::chrono::steady_clock;
        double copy = 0;
        auto floor = [&] {
            plain.Tick(&drawn);
            const auto start = Clock::now();
            area.Copy(picture, drawn);
            drawn.clear();
            copy += std::chrono::duration<double>(Clock::now() - start).count();
        };
        const std::array<std::function<void()>, 2> sides = {[&] { withCinema.Tick(); }, floor};
        std::array<double, 2> seconds{};
        size_t first = 0;
        for (auto _ : state) {
            kavo::bench::RunInTurns(first, sides, seconds);
            first ^= 1;
        }
        for (int y = 0; y < kHeight; ++y)
            if (std::memcmp(area.to.Lock(0, y), screen.Lock(0, y), size_t{kWidth} * 4) != 0)
                state.SkipWithError("the sides disagree");
        const double ours = seconds[0], reference = seconds[1] - copy;
        const double n = static_cast<double>(state.iterations());
        state.counters["ours_ms"] = ours / n * 1e3;
        state.counters["reference_ms"] = reference / n * 1e3;
        state.counters["copy_ms"] = copy / n * 1e3;
        state.counters["ratio"] = ours / reference;
        state.counters["goal"] = (reference + 1.1 * copy) / reference;
        state.counters["slack"] = ours / (reference + 1.1 * copy);
    }
    kavo::FreeFileSystem();
}

}  // namespace

BENCHMARK(BM_OwnSceneCinemaTick)->Unit(benchmark::kMillisecond);
