/*
 * Reports the start to the trace hook, then sets the global MMX switch.
 */
#include "graphics/graphics_startup.h"

#include "files/trace_hook.h"
#include "graphics/custom_dibx.h"
#include "platform/cpu_features.h"

namespace kavo {

void InitializeGraphics() {
    TraceHook("DIBX", 0);
    UseMMX = platform::ProcessorHasMmx();
}

}  // namespace kavo
