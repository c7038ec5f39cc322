#pragma once
// A MIDI output for tests: it records what reaches it as text, one entry per call: "open -1",
// "close", "reset", and while open a short message as its bytes in hex ("B0 07 3F"; one data byte for program change
// and channel pressure), a long message likewise.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi_out.h"

namespace kavo::platform {

class TFakeMidiOut : public IMidiOut {
public:
    std::vector<std::string> names{"Fake Synth"};
    bool failOpen = false;
    std::vector<std::string> log;

    std::vector<std::string> DeviceNames() override { return names; }
    bool Open(int deviceId) override {
        log.push_back("open " + std::to_string(deviceId));
        open_ = !failOpen;
        return open_;
    }
    void Close() override {
        log.push_back("close");
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    void Reset() override { log.push_back("reset"); }
    void ShortMessage(uint32_t message) override {
        if (!open_) return;
        const int status = message & 0xFF;
        const bool oneData = (status & 0xE0) == 0xC0;
        uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)};
        log.push_back(Hex(std::span<const uint8_t>(bytes, oneData ? 2 : 3)));
    }
    void LongMessage(std::span<const uint8_t> bytes) override {
        if (open_) log.push_back(Hex(bytes));
    }

    // The entries since the last call.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    static std::string Hex(std::span<const uint8_t> bytes) {
        std::string text;
        for (uint8_t b : bytes) {
            char cell[4];
            std::snprintf(cell, sizeof cell, "%02X", b);
            if (!text.empty()) text += ' ';
            text += cell;
        }
        return text;
    }

private:
    bool open_ = false;
};

}  // namespace kavo::platform
