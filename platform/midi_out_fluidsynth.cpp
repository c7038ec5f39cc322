#include <fluidsynth.h>

#include <atomic>
#include <mutex>

#include "platform/midi_out.h"
#include "platform/sound_output.h"

namespace kavo::platform {

namespace {

// FluidSynth's own default; the master volume scales it.
constexpr double kFullGain = 0.2;

// FluidSynth reports every SoundFont it cannot load and every odd message on standard error; the
// player's rules for a device that does not open say what the user gets instead.
void DropFluidReport(int, const char*, void*) {}

void QuietFluid() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, DropFluidReport, nullptr);
    });
}

class TSynthMidiOut : public IMidiOut, public ISoundSource {
public:
    TSynthMidiOut(TSoundOutput& output, std::vector<std::string> soundFonts)
        : output_(output), soundFonts_(std::move(soundFonts)) {}
    ~TSynthMidiOut() override {
        Close();
        if (synth_ != nullptr) delete_fluid_synth(synth_);
        if (settings_ != nullptr) delete_fluid_settings(settings_);
    }

    std::vector<std::string> DeviceNames() override { return {kSynthDeviceName}; }

    bool Open(int deviceId) override {
        if (deviceId != -1 && deviceId != 0) return false;
        if (open_) return true;
        if (synth_ == nullptr && !MakeSynth()) return false;
        open_ = true;
        output_.AddSource(this);
        return true;
    }

    void Close() override {
        if (!open_) return;
        Reset();
        output_.RemoveSource(this);
        fluid_synth_system_reset(synth_);
        open_ = false;
    }

    bool IsOpen() const override { return open_; }

    void Reset() override {
        if (open_) fluid_synth_all_notes_off(synth_, -1);
    }

    void ShortMessage(uint32_t message) override {
        if (!open_) return;
        const int status = message & 0xFF;
        const int channel = status & 0x0F;
        const int data1 = (message >> 8) & 0x7F;
        const int data2 = (message >> 16) & 0x7F;
        switch (status & 0xF0) {
            case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
            case 0x90: fluid_synth_noteon(synth_, channel, data1, data2); break;
            case 0xA0: fluid_synth_key_pressure(synth_, channel, data1, data2); break;
            case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
            case 0xC0: fluid_synth_program_change(synth_, channel, data1); break;
            case 0xD0: fluid_synth_channel_pressure(synth_, channel, data1); break;
            case 0xE0: fluid_synth_pitch_bend(synth_, channel, data1 | data2 << 7); break;
            default: break;  // system messages have no meaning for the synthesiser
        }
    }

    void LongMessage(std::span<const uint8_t> bytes) override {
        if (!open_ || bytes.size() < 2 || bytes.front() != 0xF0) return;
        bytes = bytes.subspan(1);
        if (bytes.back() == 0xF7) bytes = bytes.first(bytes.size() - 1);
        // The universal master volume, which the synthesiser itself ignores.
        if (bytes.size() == 6 && bytes[0] == 0x7F && bytes[2] == 0x04 && bytes[3] == 0x01) {
            const int volume = (bytes[4] & 0x7F) | (bytes[5] & 0x7F) << 7;
            fluid_synth_set_gain(synth_, static_cast<float>(kFullGain * volume / 16383));
            return;
        }
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                          nullptr, nullptr, nullptr, 0);
    }

    void Render(int16_t* out, size_t frames) override {
        fluid_synth_write_s16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
    }

private:
    bool MakeSynth() {
        QuietFluid();
        if (settings_ == nullptr) settings_ = new_fluid_settings();
        if (settings_ == nullptr) return false;
        fluid_settings_setnum(settings_, "synth.sample-rate", kSoundOutputRate);
        fluid_settings_setnum(settings_, "synth.gain", kFullGain);
        // GS messages address device 16.
        fluid_settings_setint(settings_, "synth.device-id", 16);
        synth_ = new_fluid_synth(settings_);
        if (synth_ == nullptr) return false;
        for (const std::string& path : soundFonts_)
            if (fluid_is_soundfont(path.c_str()) && fluid_synth_sfload(synth_, path.c_str(), 1) != FLUID_FAILED)
                return true;
        delete_fluid_synth(synth_);
        synth_ = nullptr;
        return false;
    }

    TSoundOutput& output_;
    std::vector<std::string> soundFonts_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::atomic<bool> open_{false};
};

}  // namespace

std::vector<std::string> DefaultSoundFonts() {
    return {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
}

std::unique_ptr<IMidiOut> CreateSynthMidiOut(TSoundOutput& output, std::vector<std::string> soundFonts) {
    return std::make_unique<TSynthMidiOut>(output, std::move(soundFonts));
}

}  // namespace kavo::platform
