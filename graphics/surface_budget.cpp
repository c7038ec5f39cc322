/*
 * Keeps one process-wide count of pixel bytes and one limit, both atomics that any thread may use;
 * the check only compares, and the allocator reports its bytes separately.
 */
#include "graphics/surface_budget.h"

#include <atomic>

namespace kavo {
namespace {

std::atomic<int64_t> bytesInUse{0};
std::atomic<int64_t> budget{kDefaultSurfaceBudget};

}  // namespace

int64_t SurfaceBytesInUse() {
    return bytesInUse.load(std::memory_order_relaxed);
}

int64_t SurfaceBudget() {
    return budget.load(std::memory_order_relaxed);
}

void SetSurfaceBudget(int64_t bytes) {
    budget.store(bytes, std::memory_order_relaxed);
}

std::optional<int64_t> SurfaceBudgetFromSetting(std::string_view mebibytes) {
    constexpr int64_t kMostMiB = int64_t{1} << 20;
    if (mebibytes.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : mebibytes) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after every digit, so a long number is refused before it can overflow.
        if (value > kMostMiB) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    // MiB to bytes: "64" gives 67108864.
    return value << 20;
}

bool SurfaceBudgetAllows(int64_t more, int64_t released) {
    // Reaching the budget exactly is still allowed.
    return SurfaceBytesInUse() - released + more <= SurfaceBudget();
}

void CountSurfaceBytes(int64_t delta) noexcept {
    bytesInUse.fetch_add(delta, std::memory_order_relaxed);
}

}  // namespace kavo
