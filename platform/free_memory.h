#pragma once
// The heap's free memory handed back to the system.
namespace kavo::platform {

// Every whole page of free memory in the heap goes back to the system, wherever it stands: of itself
// the heap gives back only what lies above its last block in use, and small blocks freed late, which it
// keeps for reuse, stand above what was freed before them.
void ReturnFreeMemory();

}  // namespace kavo::platform
