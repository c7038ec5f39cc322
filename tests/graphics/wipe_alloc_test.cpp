// No transition of these kinds allocates while it steps: its masks, tables and work surfaces are made at
// construction or in Prepare. The program's operator new counts while a test asks it to (this file is
// a test program of its own for that reason).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "graphics/custom_wipe.h"
#include "tests/graphics/surface_test_util.h"
#include "tests/graphics/wipe_fixture.h"

namespace {
long allocations = 0;
bool counting = false;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// Out of line: inlined into a caller at -O2, gcc takes the free of what this operator new returned for a
// mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kavo::test {
namespace {

TEST(WipeAllocations, NoKindAllocatesWhileItSteps) {
    counting = true;
    auto probe = std::make_unique<int>(1);
    counting = false;
    ASSERT_EQ(allocations, 1) << "the count sees allocations";
    const uint8_t kinds[] = {WP_FADE,  WP_BLINDH, WP_BLINDV, WP_CURTAINH,  WP_CURTAINV,
                             WP_GRID,  WP_GRIDH,  WP_GRIDV,  WP_DITHER,    WP_WHITE,
                             WP_BLACK, WP_FLASH,  WP_MOSAIC, WP_BLURWHITE, WP_BLURBLACK};
    for (int32_t bits : {16, 32})
        for (bool mmx : {true, false})
            for (uint8_t type : kinds) {
                SCOPED_TRACE(testing::Message() << int{type} << " " << bits << " mmx " << mmx);
                ScopedMMX path(mmx);
                WipeSurfaces s(bits, 150, 90);
                s.Randomize(type);
                auto wipe = CreateWipe(type, *s.dest, *s.from, *s.to);
                ASSERT_NE(wipe, nullptr);
                wipe->SetParam(1, 9);
                wipe->TotalTime = 1000;
                wipe->Prepare();
                allocations = 0;
                counting = true;
                for (int32_t e = 0; e < 1000; e += 37) {
                    wipe->ElapsedTime = e;
                    wipe->Step();
                }
                counting = false;
                EXPECT_EQ(allocations, 0);
            }
}

}  // namespace
}  // namespace kavo::test
