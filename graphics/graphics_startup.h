#pragma once
// The graphics' start-up, once, before anything is drawn: the trace hook hears "DIBX" and UseMMX takes
// the processor's MMX feature bit.
namespace kavo {

void InitializeGraphics();

}  // namespace kavo
