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

bool SurfaceBudgetAllows(int64_t more, int64_t released) {
    return SurfaceBytesInUse() - released + more <= SurfaceBudget();
}

void CountSurfaceBytes(int64_t delta) noexcept {
    bytesInUse.fetch_add(delta, std::memory_order_relaxed);
}

}  // namespace kavo
