// A bitmap or layered image from the input (inputs that begin with neither "BM" nor "Vesk" become a
// plausible one of either) through the image conversions: drawn converted into images of every depth,
// its colours counted and listed, its bit count changed to 1 .. 24 bits with and without dither,
// resampled to sizes from the input and cut to the part that differs from a key. Nothing may read or
// write outside an image, and the conversions must keep what they promise.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/error.h"
#include "files/stream.h"
#include "fuzz/plausible_bmp.h"
#include "fuzz/plausible_vesk.h"
#include "graphics/dib_surface.h"
#include "graphics/vesk_format.h"

namespace {

// The picture the input describes; false when it does not load.
bool LoadPicture(const uint8_t* data, size_t size, kavo::TDIBSurface& picture) {
    const bool vesk = (size >= 4 && std::memcmp(data, "Vesk", 4) == 0) ||
                      (!(size >= 2 && std::memcmp(data, "BM", 2) == 0) && size > 0 && (data[0] & 1));
    try {
        if (vesk) {
            const kavo::fuzz::TPlausibleVesk file = kavo::fuzz::VeskFromInput(data, size);
            kavo::TMemoryStream stream(file.bytes);
            kavo::TVeskFrameList list(file.key);
            list.LoadFromStream(stream, true);
            const kavo::TVeskFrame* frame = list.GetFrame(0);
            if (!frame) return false;
            picture.AssignSurface(frame->Composite);
        } else {
            kavo::TMemoryStream stream(kavo::fuzz::BmpFromInput(data, size));
            picture.LoadFromStream(stream);
        }
    } catch (const kavo::EKavoError&) {
        return false;
    }
    return !picture.Empty() && picture.Width() <= 64 && picture.Height() <= 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TDIBSurface picture;
    if (!LoadPicture(data, size, picture)) return 0;
    const uint8_t pick = size > 1 ? data[size - 1] : 0, more = size > 2 ? data[size - 2] : 0;
    static const int32_t kDepths[] = {1, 4, 8, 15, 16, 24, 32};
    for (int32_t bits : kDepths) {
        kavo::TDIBSurface target;
        target.SetSize(1 + pick % 40, 1 + more % 40, bits);
        target.DrawConvert(static_cast<int8_t>(more), static_cast<int8_t>(pick), (pick & 1) ? -1 : more & 15,
                           picture);
    }
    const int32_t count = picture.CountColors();
    std::vector<kavo::TRGBQuad> list;
    const int32_t listed = picture.GetColorList(list);
    if (listed != static_cast<int32_t>(list.size()) || (picture.GetBitCount() != 32 && listed < count)) std::abort();
    static const int32_t kTargets[] = {1, 4, 8, 15, 16, 24};
    kavo::TDIBSurface converted;
    converted.AssignSurface(picture);
    const int32_t toBits = kTargets[pick % 6];
    converted.ConvertBitDepth(toBits, more % 3 == 0 ? 256 : 1 + more, (pick & 0x40) != 0);
    if (converted.GetBitCount() != toBits || converted.Width() != picture.Width()) std::abort();
    kavo::TDIBSurface resized;
    resized.AssignSurface(picture);
    const int32_t width = static_cast<int32_t>(pick % 90) - 2, height = static_cast<int32_t>(more % 90) - 2;
    resized.Resize(width, height, (more & 2) ? -1 : pick, (pick & 0x80) != 0);
    if (width > 0 && height > 0 && (resized.Width() != width || resized.Height() != height)) std::abort();
    kavo::TDIBSurface cut;
    cut.AssignSurface(picture);
    const kavo::TRect rect = cut.CropToKey(static_cast<int32_t>(picture.GetPixel(0, 0)));
    if (cut.Width() != std::max(rect.Width(), 1)) std::abort();
    return 0;
}
