#pragma once
// What the processor offers, asked once at start-up.
namespace kavo::platform {

// The MMX feature bit (CPUID function 1, EDX bit 23); false where the processor cannot be asked.
bool ProcessorHasMmx();

}  // namespace kavo::platform
