#include "files/qr_random.h"

#include "files/error.h"

namespace kavo {

int32_t TQrRandom::Next() {
    uint32_t x = static_cast<uint32_t>(state_) + static_cast<uint32_t>(parameter_) * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    state_ = static_cast<int32_t>(x);
    return state_;
}

void TQrRandom::FillPool(int32_t n) {
    if (n < 0) throw EKavoError("TQrRandom: negative pool size");
    poolSize_ = n;
    remaining_ = n;
    const size_t size = static_cast<size_t>(n);
    tree_.assign(size + 1, 0);
    // Every entry present: node i covers (i - lowbit(i), i], so it counts lowbit(i) entries.
    for (size_t i = 1; i <= size; ++i)
        tree_[i] = static_cast<int32_t>(i & (~i + 1));
    topBit_ = 1;
    while (topBit_ * 2 <= static_cast<uint32_t>(n))
        topBit_ *= 2;
}

int32_t TQrRandom::Draw() {
    if (remaining_ <= 0) throw EKavoError("TQrRandom: draw from an empty pool");
    const uint32_t k = static_cast<uint32_t>(Next()) % static_cast<uint32_t>(remaining_);
    // Locals throughout: the tree's stores could otherwise alias the members, and each member would be
    // read again after every store.
    int32_t* const tree = tree_.data();
    const uint32_t size = static_cast<uint32_t>(poolSize_);
    // Descend the tree to the largest position whose prefix count is at most k: the entry after it
    // is the k-th (0-based) remaining one.
    uint32_t position = 0;
    uint32_t rest = k;
    for (uint32_t step = topBit_; step != 0; step >>= 1) {
        const uint32_t next = position + step;
        if (next <= size && static_cast<uint32_t>(tree[next]) <= rest) {
            position = next;
            rest -= static_cast<uint32_t>(tree[next]);
        }
    }
    --remaining_;
    for (uint32_t i = position + 1; i <= size; i += i & (~i + 1))
        --tree[i];
    return static_cast<int32_t>(position);
}

}  // namespace kavo
