// Every transition kind on arbitrary parameters, surfaces and times: the input picks the kind, its two
// parameters and direction, the screen's size and depth (0, 1, odd, narrower than a tile), surfaces that
// disagree with the screen, the total time (0, negative, huge) and a series of elapsed times (negative,
// past the total, going backwards), on either drawing path. A step may draw or not; it must never touch
// memory outside the surfaces, resize the screen or change the pictures.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Mostly the values that sit at the edges of the arithmetic.
    int32_t Number() {
        static const int32_t kEdges[] = {0,  1,    2,         -1,        -5,           3, 10, 64,
                                         80, 1000, INT32_MAX, INT32_MIN, INT32_MAX - 1};
        const uint8_t pick = Byte();
        if (pick < 13 * 16) return kEdges[pick % 13];
        return static_cast<int32_t>(Byte() | Byte() << 8 | Byte() << 16 |
                                    static_cast<uint32_t>(Byte()) << 24);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::unique_ptr<kavo::TDIBX> Surface(int32_t width, int32_t height, int32_t bits, uint8_t seed) {
    auto s = std::make_unique<kavo::TDIBX>();
    s->SetSize(width, height, bits);
    if (s->IsEmpty()) return s;
    uint8_t* bytes = s->Image().Bits();
    for (size_t i = 0; i < s->Image().Size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 37);
    return s;
}

std::vector<uint8_t> Snapshot(kavo::TDIBX& s) {
    if (s.IsEmpty()) return {};
    return {s.Image().Bits(), s.Image().Bits() + s.Image().Size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    static const int32_t kDepths[] = {32, 16, 15, 24, 8};
    const uint8_t type = in.Byte() % (kavo::kWipeTypeCount + 1);
    const int32_t bits = kDepths[in.Byte() % 5];
    const int32_t width = in.Byte() % 70, height = in.Byte() % 50;
    const uint8_t odd = in.Byte();
    kavo::UseMMX = (odd & 1) != 0;
    auto dest = Surface(width, height, bits, 1);
    auto from = Surface(width + ((odd & 2) ? 1 : 0), height, (odd & 4) ? 16 : bits, 2);
    auto to = Surface(width, height - ((odd & 8) ? 1 : 0), bits, 3);
    std::unique_ptr<kavo::TCustomWipe> wipe;
    try {
        wipe = kavo::CreateWipe(type, *dest, *from, *to);
    } catch (const std::exception&) {
        return 0;
    }
    if (!wipe) return 0;
    const uint8_t flags = in.Byte();
    if (flags & 1) wipe->SetParam(0, in.Number());
    if (flags & 2) wipe->SetParam(1, in.Number());
    wipe->SetParam(in.Byte() % 4 - 1, 5);
    wipe->TotalTime = in.Number();
    wipe->SetReverse((flags & 4) != 0);
    wipe->Prepare();
    const std::vector<uint8_t> fromBefore = Snapshot(*from), toBefore = Snapshot(*to);
    const int32_t destWidth = dest->GetWidth(), destHeight = dest->GetHeight();
    const int steps = in.Byte() % 12;
    for (int i = 0; i < steps; ++i) {
        wipe->ElapsedTime = in.Number();
        const bool finished = wipe->Step();
        if (finished != (wipe->ElapsedTime >= std::max(wipe->TotalTime, 1))) std::abort();
        if (dest->GetWidth() != destWidth || dest->GetHeight() != destHeight) std::abort();
        // A picture resized mid-transition: the next steps draw nothing.
        if (in.Byte() == 7) to->SetSize(width / 2, height, bits);
    }
    if (to->GetWidth() == width && (Snapshot(*from) != fromBefore || Snapshot(*to) != toBefore)) std::abort();
    return 0;
}
