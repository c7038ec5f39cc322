#pragma once
// The C entry points of the optional log library KavoLog.so, the one seam between it and the player,
// and a function-pointer type for each. The player calls Init once after loading it, Write once per
// trace line and Final before unloading it.
extern "C" {

// Opens (and empties) the trace file at the disk path. Without an open file every Write does nothing.
void KavoLogInit(const char* path);
// Appends one line: the text and a line break, written through at once.
void KavoLogWrite(const char* text);
void KavoLogFinal(void);

}  // extern "C"

using KavoLogInitFn = decltype(&KavoLogInit);
using KavoLogWriteFn = decltype(&KavoLogWrite);
using KavoLogFinalFn = decltype(&KavoLogFinal);
