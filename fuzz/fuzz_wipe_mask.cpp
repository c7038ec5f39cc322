// The input as the mask file of the three mask-image kinds (a layered image; inputs that do not begin
// with "Vesk" become a plausible one built from their bytes), on small screens of any depth, stepped
// through in both directions. A damaged file may raise from Prepare; the steps must still run, draw
// only inside the screen and leave the pictures alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <vector>

#include "files/vr_file_manager.h"
#include "fuzz/plausible_vesk.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "tests/support/temp_dir.h"

namespace {

std::unique_ptr<kavo::TDIBX> Surface(int32_t width, int32_t height, int32_t bits, uint8_t seed) {
    auto s = std::make_unique<kavo::TDIBX>();
    s->SetSize(width, height, bits);
    if (s->IsEmpty()) return s;
    uint8_t* bytes = s->Image().Bits();
    for (size_t i = 0; i < s->Image().Size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 29);
    return s;
}

// The project folder with the file system over it, made once for the run.
kavo::test::TempDir& Folder() {
    static kavo::test::TempDir dir;
    static const bool ready = [] {
        kavo::CreateFileSystem();
        kavo::VrFileManager()->SetBaseDir(dir.Path().string());
        return true;
    }();
    (void)ready;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t kDepths[] = {32, 16, 15, 24, 8};
    kavo::test::TempDir& dir = Folder();
    const uint8_t shape = size > 0 ? data[0] : 0;
    const kavo::fuzz::TPlausibleVesk file = kavo::fuzz::VeskFromInput(data, size);
    dir.Write("mask.vsk", file.bytes);
    const int32_t width = 1 + shape % 23, height = 1 + (shape >> 3) % 17, bits = kDepths[shape % 5];
    kavo::UseMMX = (shape & 0x40) != 0;
    for (uint8_t type : {kavo::WP_MASKFADE, kavo::WP_MASKWHITE, kavo::WP_MASKBLACK})
        for (bool reverse : {false, true}) {
            auto dest = Surface(width, height, bits, 1);
            auto from = Surface(width, height, bits, 2);
            auto to = Surface(width, height, bits, 3);
            const std::vector<uint8_t> fromBefore(from->Image().Bits(), from->Image().Bits() + from->Image().Size());
            std::unique_ptr<kavo::TCustomWipe> wipe = kavo::CreateWipe(type, *dest, *from, *to);
            if (!wipe) std::abort();
            wipe->TotalTime = 37;
            wipe->SetReverse(reverse);
            wipe->SetMaskFile("mask.vsk");
            try {
                wipe->Prepare();
            } catch (const std::exception&) {
                // A damaged mask: the transition runs as with an all-white one.
            }
            for (int32_t e = -1; e <= 38; e += 6) {
                wipe->ElapsedTime = e;
                wipe->Step();
            }
            if (std::memcmp(fromBefore.data(), from->Image().Bits(), fromBefore.size()) != 0) std::abort();
        }
    return 0;
}
