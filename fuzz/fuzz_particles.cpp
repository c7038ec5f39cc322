// A particle emitter driven from arbitrary bytes: motion, the three parameters as any doubles (huge, not
// finite), alpha, pre-run, duration, the emission ranges or none, and a series of tick gaps up to hours.
// Every update must keep the living particles under the cap and end within a time bound; then the scene
// is drawn and the emitter freed with whatever lives.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_particle.h"
#include "graphics/vesk_format.h"
#include "script/run_state.h"
#include "script/shared_random.h"
#include "tests/support/memory_pictures.h"

namespace {

constexpr int kCap = 200;

void Setup() {
    // The static's initialiser runs for the first input alone, so the served picture and the
    // particle limit stay in force for later inputs.
    static bool done = [] {
        kavo::TVeskFrameList picture;
        for (int f = 0; f < 2; ++f) {
            kavo::TVeskFrame& frame = picture.AddFrame();
            frame.Composite.SetSize(5, 3, 24);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < 5; ++x)
                    frame.Composite.SetPixel(x, y, static_cast<uint32_t>(0x102030 * (1 + f + x)));
        }
        kavo::test::ServeMemoryPicture("dot.vsk", picture);
        kavo::TKavoParticle::MaxParticles = kCap;
        return true;
    }();
    (void)done;
}

// Hands out the input front to back. Past the end it yields zeros instead of failing, so callers
// need no length checks.
class TReader {
public:
    TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Take() {
        T value{};
        // Capping n keeps pos_ from passing size_, so this subtraction cannot wrap. A value cut
        // short keeps zeros in the bytes not copied.
        const size_t n = std::min(sizeof(T), size_ - pos_);
        std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    bool Empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A double that is often ordinary and sometimes anything.
double TakeParam(TReader& in) {
    // Without the top bit, one byte gives quarter steps from -8.0 to 23.75: 40 gives (40 - 32) / 4
    // = 2.0. With it, the next eight bytes are taken as they are, NaN and infinities included.
    const uint8_t kind = in.Take<uint8_t>();
    if (kind & 0x80) return in.Take<double>();
    return (static_cast<int>(kind & 0x7F) - 32) / 4.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 4) return 0;
    TReader in(data, size);
    kavo::SeedRandom(in.Take<uint32_t>());
    kavo::TKavoBaseList scene;
    scene.SetWidth(64);
    scene.SetHeight(48);
    // Bases is global but scene is local, so the old pointer must be put back before returning, or
    // it would outlive the list it points to.
    kavo::TKavoBaseList* const previous = kavo::Bases;
    kavo::Bases = &scene;
    {
        auto& emitter = *dynamic_cast<kavo::TKavoParticle*>(scene.CreateComponent(kavo::LT_PARTICLE));
        emitter.SetName("e");
        emitter.SetParent(scene.ActiveBase());
        // Bit 0 picks the starting picture, bit 1 a 32-bit index, bit 2 the emission ranges, and
        // bit 3 a 32-bit IntervalBase within them.
        const uint8_t flags = in.Take<uint8_t>();
        emitter.SetBounds(in.Take<int8_t>(), in.Take<int8_t>(), in.Take<uint8_t>(), in.Take<uint8_t>());
        emitter.SetSource(flags & 1 ? "dot.vsk" : "none.txt");
        emitter.SetPartMotion(in.Take<uint8_t>() % 6);
        for (int i = 0; i < 3; ++i)
            emitter.SetParam(i, TakeParam(in));
        emitter.SetAlpha(in.Take<int16_t>());
        emitter.SetIndex(flags & 2 ? in.Take<int32_t>() : in.Take<int16_t>());
        emitter.SetDuration(in.Take<int16_t>());
        if (flags & 4) {
            auto range = std::make_unique<kavo::TKavoParticleParam>();
            range->XBase = in.Take<int16_t>();
            range->YBase = in.Take<int16_t>();
            range->XRange = in.Take<int16_t>();
            range->YRange = in.Take<int16_t>();
            range->IntervalBase = flags & 8 ? in.Take<int32_t>() : in.Take<int8_t>();
            range->IntervalRange = in.Take<int16_t>();
            emitter.SetRange(std::move(range));
        }
        // The emitter may be gone after an update, so the loop finds it again through this handle
        // and no longer uses the reference.
        const kavo::TKavoHandle handle(&emitter);
        for (int tick = 0; tick < 40 && !in.Empty(); ++tick) {
            const uint8_t gap = in.Take<uint8_t>();
            // The top bit scales the gap: 0x82 gives 2 * 60000 = 120000, while 0x7F stays 127.
            kavo::TickGap = gap & 0x80 ? (gap & 0x7F) * 60000 : gap;
            const auto start = std::chrono::steady_clock::now();
            scene.Update();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) std::abort();
            auto* living = dynamic_cast<kavo::TKavoParticle*>(handle.Get(scene));
            if (!living) break;
            if (living->Particles().Count() > kCap) std::abort();
            if (gap & 1) {
                scene.Draw();
                for (int i = 0; i < 2; ++i)
                    scene.Base(i)->DirtyRects().Clear();
            }
            // Switches to the picture not chosen at the start, so the source changes while
            // particles may still be alive. Repeating 0x7F sets the same name again.
            if (gap == 0x7F) living->SetSource(flags & 1 ? "none.txt" : "dot.vsk");
        }
    }
    kavo::Bases = previous;
    return 0;
}
