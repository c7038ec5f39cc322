// The graphics' start-up takes UseMMX from the processor; tests may switch it afterwards.
#include "graphics/graphics_startup.h"

#include <gtest/gtest.h>

#include "graphics/custom_dibx.h"
#include "platform/cpu_features.h"

namespace kavo {
namespace {

TEST(GraphicsStartup, UseMMXComesFromTheProcessor) {
    const bool saved = UseMMX;
    UseMMX = !platform::ProcessorHasMmx();
    InitializeGraphics();
    EXPECT_EQ(UseMMX, platform::ProcessorHasMmx());
#if defined(__x86_64__)
    EXPECT_TRUE(UseMMX) << "every 64-bit x86 processor has MMX";
#endif
    UseMMX = saved;
}

}  // namespace
}  // namespace kavo
