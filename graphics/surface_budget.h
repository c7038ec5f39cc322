#pragma once
// The pixel memory of all surfaces together. Each surface is capped on its own (kMaxImageBytes), but a
// project may ask for many: their sum is held to a budget as well, past which a new surface is refused
// as one too large to hold. The bytes are counted where pixel memory is allocated and released, nowhere
// else.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavo {

inline constexpr int64_t kDefaultSurfaceBudget = int64_t{1} << 30;

// Pixel bytes held now, by every thread's surfaces.
int64_t SurfaceBytesInUse();
int64_t SurfaceBudget();
void SetSurfaceBudget(int64_t bytes);
// The budget a setting gives in MiB (decimal digits, 1 to 1048576); nothing for any other text.
std::optional<int64_t> SurfaceBudgetFromSetting(std::string_view mebibytes);
// Whether `more` bytes may be taken when `released` bytes in use go with them (a surface given a new
// size lets its old pixels go).
bool SurfaceBudgetAllows(int64_t more, int64_t released = 0);
// For the pixel allocator: bytes allocated (positive) or released (negative).
void CountSurfaceBytes(int64_t delta) noexcept;

}  // namespace kavo
