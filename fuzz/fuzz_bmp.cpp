// The bitmap-file reader on arbitrary bytes; what loads must save and load back to the same pixels.
// Inputs that do not begin with "BM" get a plausible header built from their first bytes, so that the
// smoke pass reaches the colour tables, bit fields and RLE decoders too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/error.h"
#include "files/stream.h"
#include "fuzz/plausible_bmp.h"
#include "graphics/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = kavo::fuzz::BmpFromInput(data, size);
    kavo::TMemoryStream stream(bytes);
    kavo::TDIB dib;
    try {
        dib.LoadFromStream(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }
    kavo::TMemoryStream saved;
    dib.SaveToStream(saved);
    saved.SetPosition(0);
    kavo::TDIB again;
    again.LoadFromStream(saved);
    if (again.Width() != dib.Width() || again.Height() != dib.Height() || again.BitCount() != dib.BitCount())
        std::abort();
    for (int32_t y = 0; y < dib.Height(); ++y)
        for (int32_t x = 0; x < dib.Width(); ++x)
            if (again.GetPixel(x, y) != dib.GetPixel(x, y)) std::abort();
    return 0;
}
