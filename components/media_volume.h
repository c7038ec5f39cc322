#pragma once
// What the sound and movie components share about their media: the volume they hand an item, the
// balance they keep and the file test they make before playing.
#include <cstdint>
#include <string_view>

namespace kavo {

// Per mille (1000 full) to hundredths of a decibel: 5 × volume − 5000, 0 at most and −10000 from
// −5000 down, so 1000 is 0, 500 is −2500 and 0 is silent. In 64 bits: any script value is safe.
int32_t DecibelVolume(int64_t perMille);
// Per mille to a MIDI item's linear volume: 10 × volume − 10000, kept inside 32 bits.
int32_t LinearVolume(int64_t perMille);
// −10000 (left) .. 10000 (right).
int32_t ClampBalance(int32_t balance);
// The project's availability test for a media file: the image cache's, which asks the project.
bool IsMediaFileAvailable(std::string_view fileName);

}  // namespace kavo
