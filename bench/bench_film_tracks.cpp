// Applying a film of 300 tracks at each tick (image, box and label tracks, in linked chains of three,
// 100 of them active at a time) against setting the same kinds of values on 100 components directly,
// the two taking turns in one loop. The film's cost is its tweens, its lookups and the components its
// tracks make and free where a chain hands over. Setting the values by hand is the least the film's work
// comes to, less the components it makes, and calls the same setters: ours reads 0.82 to 0.91 of it, so
// the goal is 1.3 times the lower end, 1.1.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "components/film_manager.h"
#include "components/frame_list.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "files/stream.h"
#include "files/vr_file_manager.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"
#include "tests/support/film_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vesk_writer.h"

namespace {

using kavo::test::FilmTrack;

constexpr int kChains = 100;
constexpr int kSpan = 40;
// Three tracks of 40 ticks make 120, after which both sides start again from tick 0.
constexpr int kLength = 3 * kSpan;

std::string Picture() {
    // Red climbs with x and blue with y; the largest value is 31 * 8 = 248, so each stays within
    // its byte. Pixel (5, 2) is 0x280010.
    return kavo::test::WriteVeskPicture(32, 32, [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8);
    });
}

// Chain c's kind is c % 3; each of its tracks moves on by (30, 15) from where the one before ended.
std::string Film() {
    kavo::test::FilmFile film;
    film.width = 640;
    film.height = 480;
    for (int c = 0; c < kChains; ++c) {
        // ByHand::Tick repeats these two formulas, so a change here must be made there too, or the
        // sides no longer set the same values. Chain 20 starts at (740 % 560, 460 % 420) = (180,
        // 40).
        const int32_t x = c * 37 % 560, y = c * 23 % 420;
        for (int k = 0; k < 3; ++k) {
            FilmTrack track;
            track.kind = static_cast<uint8_t>(c % 3 == 0   ? kavo::TCustomFrameList::kImage
                                              : c % 3 == 1 ? kavo::TCustomFrameList::kBox
                                                           : kavo::TCustomFrameList::kLabel);
            track.length = kSpan;
            // The index of the track pushed just before, which belongs to the same chain because a
            // chain's three tracks are pushed one after another; -1 starts a chain. For chain 2
            // and k = 1 the list already holds 7 tracks, so previous is 6.
            track.previous = k == 0 ? -1 : static_cast<int32_t>(film.tracks.size()) - 1;
            track.priority = c;
            // Only the ends grow with k: the start written to every record stays the chain's first
            // point, while ByHand starts span k at 30 * k and 15 * k from it.
            const int32_t ex = x + 30 * (k + 1), ey = y + 15 * (k + 1);
            if (c % 3 == 1) {
                kavo::test::BoxRecord box;
                box.startX = x;
                box.startY = y;
                box.endX = ex;
                box.endY = ey;
                box.widthEnd = 60;
                box.heightEnd = 40;
                box.colorStart = 0x102030;
                // ByHand fades from 0x302010 to 0xF0C030, these colours with their bytes in
                // reverse order, and leaves out the small difference k makes.
                box.colorEnd = 0x30C0F0 - k;
                box.alphaEnd = 200;
                track.extra = kavo::test::BoxRecordBytes(box, 108);
            } else {
                kavo::test::ImageRecord image;
                image.startX = x;
                image.startY = y;
                image.endX = ex;
                image.endY = ey;
                image.angleEnd = 30 * (k + 1);
                image.alphaEnd = 200;
                image.scaleXEnd = image.scaleYEnd = 1.5;
                image.fileName = "pic.vsk";
                if (c % 3 == 0) {
                    track.extra = kavo::test::ImageRecordBytes(image, 108);
                } else {
                    kavo::test::LabelRecord label;
                    label.image = image;
                    label.text = "Track\n" + std::to_string(c);
                    label.fontHeight = 16;
                    track.extra = kavo::test::LabelRecordBytes(label, 108);
                }
            }
            film.tracks.push_back(track);
        }
    }
    return kavo::test::FilmFileBytes(film);
}

// Gives from at step 0 and to at step steps - 1, so steps must be at least 2. The division drops
// the fraction toward zero, for falling values too: Linear(255, 200, 20, 41) is 255 + -1100 / 40 =
// 255 - 27 = 228.
int32_t Linear(int32_t from, int32_t to, int step, int steps) {
    return from + (to - from) * step / (steps - 1);
}

// The same components set by hand: 100 of them, each moved, turned, faded and coloured every tick.
struct ByHand {
    kavo::TKavoBaseList scene;
    std::vector<kavo::TKavoObject*> shown;
    kavo::TVeskItem* picture = nullptr;
    int step = 0;

    ByHand() {
        scene.SetWidth(640);
        scene.SetHeight(480);
        // The picture is held under this object's address until the destructor releases it with
        // the same key, so VeskCollection must be set before a ByHand is made and stay set until
        // it is gone.
        picture = &kavo::VeskCollection->Acquire(this, "pic.vsk", false, false);
        for (int c = 0; c < kChains; ++c) {
            kavo::TKavoControl* made = nullptr;
            // Tick casts each component by the same c % 3 without a check, so the two choices must
            // stay alike.
            if (c % 3 == 0)
                made = &kavo::CreateComponent<kavo::TKavoImage>(scene);
            else if (c % 3 == 1)
                made = &kavo::CreateComponent<kavo::TKavoBox>(scene);
            else
                made = &kavo::CreateComponent<kavo::TKavoLabel>(scene);
            made->SetParent(scene.Base(0));
            shown.push_back(made);
        }
    }
    ~ByHand() { picture->Release(this); }

    void Tick() {
        // At step 85, t is 85, k is 2 and local is 5: the third track of each chain, five ticks
        // in.
        const int t = step++ % kLength, k = t / kSpan, local = t % kSpan;
        for (int c = 0; c < kChains; ++c) {
            const int32_t x0 = c * 37 % 560 + 30 * k, y0 = c * 23 % 420 + 15 * k;
            // With kSpan + 1 steps the divisor is 40 while local stops at 39, so x reaches only x0
            // + 29 in its span; the next span begins at x0 + 30, and the movement has no doubled
            // position where tracks meet.
            const int32_t x = Linear(x0, x0 + 30, local, kSpan + 1),
                          y = Linear(y0, y0 + 15, local, kSpan + 1);
            const int32_t alpha = Linear(255, 200, local, kSpan + 1);
            kavo::TKavoObject& object = *shown[static_cast<size_t>(c)];
            if (c % 3 == 1) {
                auto& box = static_cast<kavo::TKavoBox&>(object);
                box.SetBounds(x, y, Linear(100, 60, local, kSpan + 1), Linear(100, 40, local, kSpan + 1));
                box.SetPriority(c);
                box.SetAlpha(alpha);
                box.SetColor(Linear(0x30, 0xF0, local, kSpan + 1) << 16 |
                             Linear(0x20, 0xC0, local, kSpan + 1) << 8 |
                             Linear(0x10, 0x30, local, kSpan + 1));
                box.SetBorderWidth(0);
                box.SetBorderColor(0);
                for (auto set : {&kavo::TKavoObject::SetClipLeft, &kavo::TKavoObject::SetClipTop,
                                 &kavo::TKavoObject::SetClipWidth, &kavo::TKavoObject::SetClipHeight})
                    (box.*set)(0);
                continue;
            }
            // 384 is 256 times the 1.5 that the film's records give as their end scale. Zoom,
            // angle and alpha start afresh in each span, unlike the position, which carries on.
            const int32_t zoom = Linear(256, 384, local, kSpan + 1), angle = Linear(0, 21, local, kSpan + 1);
            if (c % 3 == 0) {
                kavo::TFilmImageFrame frame;
                // The frame only borrows the surface, which the hold on picture taken in the
                // constructor covers.
                frame.surface = picture->GetFrame(0)->Surface.get();
                frame.left = x;
                frame.top = y;
                frame.zoomX = frame.zoomY = zoom;
                frame.angle = angle;
                frame.alpha = alpha;
                frame.priority = c;
                // One call takes place, zoom, angle, alpha and priority together, where the label
                // below needs a setter for each.
                static_cast<kavo::TKavoImage&>(object).ApplyFilmFrame(frame);
                object.SetCaptureMask(true);
                continue;
            }
            object.SetFontName("");
            object.SetFontHeight(16);
            object.SetLineSpace(0);
            object.SetFontColor(0xFFFFFF);
            object.SetFontStyle({});
            object.SetAntialias(false);
            object.SetHAlign(0);
            object.SetFlipH(false);
            object.SetFlipV(false);
            // The string is built anew each tick and has to match the text in the film's label
            // records.
            object.SetText("Track\n" + std::to_string(c));
            object.SetPriority(c);
            object.SetLeft(x);
            object.SetTop(y);
            object.SetOffsetX(0);
            object.SetOffsetY(0);
            object.SetAlpha(alpha);
            object.SetAngle(angle);
            object.SetZoomX(zoom);
            object.SetZoomY(zoom);
            for (auto set : {&kavo::TKavoObject::SetClipLeft, &kavo::TKavoObject::SetClipTop,
                             &kavo::TKavoObject::SetClipWidth, &kavo::TKavoObject::SetClipHeight})
                (object.*set)(0);
        }
        // Both sides end their tick with Update and neither draws, so painting is not part of the
        // times.
        scene.Update();
    }
};

// Plays the film through a manager tied to its own scene. All chains have tracks of equal length,
// so all 100 hand over in the same ticks, at 40 and 80, and go back to their first tracks when the
// count wraps to 0; the other ticks only move values along.
struct ByFilm {
    kavo::TKavoBaseList scene;
    std::unique_ptr<kavo::TFilmManager> film;
    int step = 0;

    ByFilm() {
        scene.SetWidth(640);
        scene.SetHeight(480);
        film = std::make_unique<kavo::TFilmManager>();
        film->SetScene(&scene);
        film->LoadFromFile("film.kmt");
        film->Start();
    }
    // The manager goes before the scene it was given.
    ~ByFilm() { film.reset(); }

    void Tick() {
        film->ApplyAt(step++ % kLength);
        scene.Update();
    }
};

void BM_FilmOf300Tracks(benchmark::State& state) {
    kavo::test::TempDir dir;
    dir.Write("pic.vsk", Picture());
    dir.Write("film.kmt", Film());
    kavo::CreateFileSystem();
    kavo::VrFileManager()->SetBaseDir(dir.Path().string());
    kavo::TVeskCollection cache;
    kavo::VeskCollection = &cache;
    kavo::TickGap = 16;
    {
        // The block ends both sides while the collection and the file system still exist; ByHand's
        // destructor releases its picture then.
        ByFilm film;
        ByHand hand;
        kavo::bench::Compare(
            state, 1.1, [&] { film.Tick(); }, [&] { hand.Tick(); });
    }
    // The global pointer is cleared before cache, a local, goes out of scope, so it is not left
    // pointing at a dead object.
    kavo::VeskCollection = nullptr;
    kavo::FreeFileSystem();
}

}  // namespace

BENCHMARK(BM_FilmOf300Tracks)->Unit(benchmark::kMicrosecond);
