/*
 * Converts per-mille volumes to the scales media items take, limits balances, and asks the image
 * collection, or the file manager when there is none, whether a media file exists.
 */
#include "components/media_volume.h"

#include <algorithm>

#include "components/coordinates.h"
#include "files/vr_file_manager.h"
#include "graphics/vesk_collection.h"

namespace kavo {

int32_t DecibelVolume(int64_t perMille) {
    const int64_t x = 5 * std::clamp<int64_t>(perMille, INT32_MIN, INT32_MAX) - 5000;
    if (x <= -5000) return -10000;
    if (x > 0) return 0;
    return static_cast<int32_t>(x);
}

int32_t LinearVolume(int64_t perMille) {
    // Clamping first keeps the product inside 64 bits. 500 gives -5000 and 1000 gives 0; 1500
    // gives 5000, as nothing caps it at 0.
    return ClampToInt32(10 * std::clamp<int64_t>(perMille, INT32_MIN, INT32_MAX) - 10000);
}

int32_t ClampBalance(int32_t balance) {
    return std::clamp(balance, -10000, 10000);
}

bool IsMediaFileAvailable(std::string_view fileName) {
    if (VeskCollection) return VeskCollection->IsFileAvailable(fileName);
    return VrFileManager() && VrFileManager()->HasFile(fileName);
}

}  // namespace kavo
