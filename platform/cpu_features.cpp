/*
 * Asks CPUID function 1 on x86 builds for one feature bit; other builds, or a processor lacking
 * that function, answer false.
 */
#include "platform/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace kavo::platform {

bool ProcessorHasMmx() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (edx >> 23) & 1u;
#else
    return false;
#endif
}

}  // namespace kavo::platform
