#pragma once
// The processes that show something for the player (a message box, a desktop dialog) end with it: a
// player that is killed or crashes leaves nothing on screen. Each is tied to the thread that forked it,
// which waits for it, so only the player's end comes before its own.
#include <sys/types.h>

namespace kavo::platform {

// In a child between fork and exec (async-signal-safe): it is killed when parent ends, and at once when
// parent has already gone.
void EndWithParent(pid_t parent);

// Every child forked from now on, by the player or a library it uses (SDL's message box), ends with it.
// The signal follows the forking thread: a library's child that outlived the thread that forked it
// would end with that thread (none here does). Once is enough; later calls do nothing.
void EndForkedChildrenWithPlayer();

}  // namespace kavo::platform
