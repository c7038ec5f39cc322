// The setting that moves the budget of all surfaces together, and the budget's arithmetic.
#include "graphics/surface_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kavo {
namespace {

// Only plain decimal digits from 1 to 1048576 give a budget, the number times 2^20 bytes, so
// "1024" is 2^30; leading zeros pass, while a sign, suffix, space or overlong number gives
// nullopt.
TEST(SurfaceBudget, SettingGivesMebibytesOrNothing) {
    const struct {
        std::string text;
        std::optional<int64_t> bytes;
    } cases[] = {
        {"1", int64_t{1} << 20},
        {"1024", int64_t{1} << 30},
        {"1048576", int64_t{1} << 40},
        {"0001", int64_t{1} << 20},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"1048577", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-5", std::nullopt},
        {"512M", std::nullopt},
        {" 512", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SurfaceBudgetFromSetting(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(SurfaceBudget, AllowsWhatFitsWithWhatIsReleased) {
    const int64_t saved = SurfaceBudget();
    // Set relative to the bytes already in use, so the headroom is exactly 1000 whatever surfaces
    // are alive.
    SetSurfaceBudget(SurfaceBytesInUse() + 1000);
    EXPECT_TRUE(SurfaceBudgetAllows(1000));
    EXPECT_FALSE(SurfaceBudgetAllows(1001));
    // The second argument offsets the request: 1001 - 1 = 1000 just fits.
    EXPECT_TRUE(SurfaceBudgetAllows(1001, 1));
    // The budget outlives this test, so it is put back; EXPECT failures do not return early, so
    // this line still runs.
    SetSurfaceBudget(saved);
}

}  // namespace
}  // namespace kavo
