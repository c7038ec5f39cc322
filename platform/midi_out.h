#pragma once
// The MIDI output the sequencer plays on, named after the system's midiOut calls: the device list,
// open and close, reset, short messages (packed status | data1 << 8 | data2 << 16) and long messages
// (SysEx bytes, F0 .. F7). The run's form is a FluidSynth synthesiser that sounds through the player's
// sound output; tests use tests/support/fake_midi_out.h.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kavo::platform {

class TSoundOutput;

class IMidiOut {
public:
    virtual ~IMidiOut() = default;
    // One name per device id, 0 first.
    virtual std::vector<std::string> DeviceNames() = 0;
    // -1 is the mapper. False when the device cannot open; the output then stays closed.
    virtual bool Open(int deviceId) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Every sounding note ends.
    virtual void Reset() = 0;
    // Nothing while closed.
    virtual void ShortMessage(uint32_t message) = 0;
    // Done when the call returns; nothing while closed.
    virtual void LongMessage(std::span<const uint8_t> bytes) = 0;
};

// The name of the one synthesiser device.
inline constexpr const char* kSynthDeviceName = "KavoPlayer GM Synth";

// The General MIDI SoundFonts tried in order at the first open.
std::vector<std::string> DefaultSoundFonts();

// FluidSynth at 44,100 Hz, sounding through output while open. Device 0 and the mapper open it; the
// synthesiser is made, with the first of soundFonts that loads, at the first open. No SoundFont: every
// open fails.
std::unique_ptr<IMidiOut> CreateSynthMidiOut(TSoundOutput& output,
                                             std::vector<std::string> soundFonts = DefaultSoundFonts());

}  // namespace kavo::platform
