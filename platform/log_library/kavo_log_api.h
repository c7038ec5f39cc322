#pragma once
// The C entry points of the optional log library KavoLog.so, the one seam between it and the player,
// and a function-pointer type for each. The player calls Init once after loading it, Write once per
// trace line and Final before unloading it.
extern "C" {

// Opens (and empties) the trace file at the disk path: only a regular file of a single link, never
// through a symbolic link, never waiting on a FIFO (otherwise no trace and one line on standard error).
// Without an open file every Write does nothing.
void KavoLogInit(const char* path);
// Appends one line: the text and a line break, written through at once. At 64 MiB one last line says
// that the trace stops there.
void KavoLogWrite(const char* text);
void KavoLogFinal(void);

}  // extern "C"

using KavoLogInitFn = decltype(&KavoLogInit);
using KavoLogWriteFn = decltype(&KavoLogWrite);
using KavoLogFinalFn = decltype(&KavoLogFinal);
