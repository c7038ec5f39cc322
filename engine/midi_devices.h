#pragma once
// The MIDI manager's output devices as the script sees them (@MidiPort, @MidiPorts). The shell installs
// the list from the MIDI manager; nullptr means that there is no MIDI manager: no device is named and
// a choice by name is ignored.
#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

class IMidiDevices {
public:
    virtual ~IMidiDevices() = default;
    virtual int32_t GetDeviceCount() const = 0;
    virtual std::string GetDeviceName(int32_t index) const = 0;
    virtual std::string GetSelectedDeviceName() const = 0;
    virtual void SelectDeviceByName(std::string_view name) = 0;
};

inline IMidiDevices* MidiDevices = nullptr;

}  // namespace kavo
