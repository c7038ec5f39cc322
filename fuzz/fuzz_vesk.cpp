// The layered-image reader on arbitrary bytes; what loads must save and load back to the same
// pixels. Inputs that do not begin with "Vesk" become a plausible file built from their first bytes
// (version, coding, tiles, key order, frame size and bit count), the rest serving as the pixel
// blocks, so that the smoke pass reaches the row, tile and alpha decoders too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "fuzz/plausible_vesk.h"
#include "graphics/vesk_format.h"

namespace {

bool SameImage(const kavo::TDIBSurface& a, const kavo::TDIBSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.GetBitCount() != b.GetBitCount())
        return false;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kavo::fuzz::TPlausibleVesk input = kavo::fuzz::VeskFromInput(data, size);
    kavo::TVeskFrameList list(input.key);
    kavo::TMemoryStream stream(input.bytes);
    try {
        list.LoadFromStream(stream, false);
    } catch (const kavo::EKavoError&) {
        if (list.Count() != 0) std::abort();
        return 0;
    }
    kavo::TMemoryStream saved;
    list.SaveToStream(saved, kavo::kVeskCodingRaw, 70);
    saved.SetPosition(0);
    kavo::TVeskFrameList again(input.key);
    again.LoadFromStream(saved, false);
    if (again.Count() != list.Count()) std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const kavo::TDIBSurface& a = list.GetFrame(i)->Composite;
        const kavo::TDIBSurface& b = again.GetFrame(i)->Composite;
        if (!SameImage(a, b) || (a.AlphaPlane() != nullptr) != (b.AlphaPlane() != nullptr)) std::abort();
        if (a.AlphaPlane() && !SameImage(*a.AlphaPlane(), *b.AlphaPlane())) std::abort();
    }
    return 0;
}
