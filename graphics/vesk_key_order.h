#pragma once
// The order in which layered images store rows and tiles under a key: stored entry i belongs to
// position order[i]. The reader and the writer share it; it depends only on the key and the count.
#include <cstdint>
#include <vector>

#include "files/qr_random.h"

namespace kavo {

inline std::vector<int32_t> VeskKeyOrder(int32_t key, int32_t count) {
    std::vector<int32_t> order(static_cast<size_t>(count > 0 ? count : 0));
    TQrRandom random(key);
    random.FillPool(count > 0 ? count : 0);
    for (auto& position : order)
        position = random.Draw();
    return order;
}

}  // namespace kavo
