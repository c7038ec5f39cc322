/*
 * Plays packed MIDI messages through a FluidSynth synthesiser whose sound is pulled by the sound
 * output. The library's functions are looked up once into a shared table; the first successful
 * open then makes the settings and the synthesiser and loads a SoundFont. While open, messages
 * change the synthesiser's state, and Render, called by the output the object was added to, turns
 * that state into samples. Closing takes the object off the output but keeps the synthesiser, so a
 * later open does not load the SoundFont again.
 */
#include <fluidsynth.h>

#include <atomic>
#include <memory>

#include "platform/midi_out.h"
#include "platform/shared_library.h"
#include "platform/sound_output.h"
#include "platform/thread_name.h"

namespace kavo::platform {

namespace {

// FluidSynth reports every SoundFont it cannot load and every odd message on standard error; the
// player's rules for a device that does not open say what the user gets instead.
void DropFluidReport(int, const char*, void*) {}

// FluidSynth and its dependencies are loaded at the first MIDI device opened: most projects play no MIDI,
// and loading them was a good part of the player's start-up.
struct TFluidApi {
    // The types are taken from FluidSynth's header with decltype, which does not evaluate its
    // operand, so the table matches the declared signatures without linking to the functions.
    decltype(&fluid_set_log_function) set_log_function;
    decltype(&new_fluid_settings) new_settings;
    decltype(&delete_fluid_settings) delete_settings;
    decltype(&fluid_settings_setnum) settings_setnum;
    decltype(&fluid_settings_setint) settings_setint;
    decltype(&new_fluid_synth) new_synth;
    decltype(&delete_fluid_synth) delete_synth;
    decltype(&fluid_is_soundfont) is_soundfont;
    decltype(&fluid_synth_sfload) synth_sfload;
    decltype(&fluid_synth_system_reset) synth_system_reset;
    decltype(&fluid_synth_all_notes_off) synth_all_notes_off;
    decltype(&fluid_synth_noteoff) synth_noteoff;
    decltype(&fluid_synth_noteon) synth_noteon;
    decltype(&fluid_synth_key_pressure) synth_key_pressure;
    decltype(&fluid_synth_cc) synth_cc;
    decltype(&fluid_synth_program_change) synth_program_change;
    decltype(&fluid_synth_channel_pressure) synth_channel_pressure;
    decltype(&fluid_synth_pitch_bend) synth_pitch_bend;
    decltype(&fluid_synth_set_gain) synth_set_gain;
    decltype(&fluid_synth_sysex) synth_sysex;
    decltype(&fluid_synth_write_s16) synth_write_s16;
};

// nullptr when the library or one of its functions cannot be found; the device then does not open.
const TFluidApi* Fluid() {
    // A function-local static is initialised once even when several threads arrive together. The
    // outcome is kept either way: after a failed load, later calls return nullptr without
    // searching again.
    static const TFluidApi* const loaded = []() -> const TFluidApi* {
        // Never unloaded: a synthesiser may still sound on the audio thread while the process ends.
        static const TSharedLibrary* const library =
            TSharedLibrary::OpenSystem(KAVO_FLUIDSYNTH_SONAME).release();
        // Static storage keeps the table valid after the lambda returns, since callers hold a
        // pointer to it for the life of the process.
        static TFluidApi api{};
        if (!library) return nullptr;
        // The chain stops at the first name that is not found. The half-filled table is then never
        // handed out, so a caller with a non-null pointer may call every entry without checking
        // it.
        const bool found = library->Find("fluid_set_log_function", api.set_log_function) &&
                           library->Find("new_fluid_settings", api.new_settings) &&
                           library->Find("delete_fluid_settings", api.delete_settings) &&
                           library->Find("fluid_settings_setnum", api.settings_setnum) &&
                           library->Find("fluid_settings_setint", api.settings_setint) &&
                           library->Find("new_fluid_synth", api.new_synth) &&
                           library->Find("delete_fluid_synth", api.delete_synth) &&
                           library->Find("fluid_is_soundfont", api.is_soundfont) &&
                           library->Find("fluid_synth_sfload", api.synth_sfload) &&
                           library->Find("fluid_synth_system_reset", api.synth_system_reset) &&
                           library->Find("fluid_synth_all_notes_off", api.synth_all_notes_off) &&
                           library->Find("fluid_synth_noteoff", api.synth_noteoff) &&
                           library->Find("fluid_synth_noteon", api.synth_noteon) &&
                           library->Find("fluid_synth_key_pressure", api.synth_key_pressure) &&
                           library->Find("fluid_synth_cc", api.synth_cc) &&
                           library->Find("fluid_synth_program_change", api.synth_program_change) &&
                           library->Find("fluid_synth_channel_pressure", api.synth_channel_pressure) &&
                           library->Find("fluid_synth_pitch_bend", api.synth_pitch_bend) &&
                           library->Find("fluid_synth_set_gain", api.synth_set_gain) &&
                           library->Find("fluid_synth_sysex", api.synth_sysex) &&
                           library->Find("fluid_synth_write_s16", api.synth_write_s16);
        if (!found) return nullptr;
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            api.set_log_function(level, DropFluidReport, nullptr);
        return &api;
    }();
    return loaded;
}

// FluidSynth's own default; the master volume scales it.
constexpr double kFullGain = 0.2;

// synth_ is non-null only when a SoundFont was loaded into it, and open_ is true only while synth_
// exists. Render checks neither, so the object may be registered with the output only between Open
// and Close.
class TSynthMidiOut : public IMidiOut, public ISoundSource {
public:
    TSynthMidiOut(TSoundOutput& output, std::vector<std::string> soundFonts)
        : output_(output), soundFonts_(std::move(soundFonts)) {}
    // The order matters: Close takes the object off the output before the synthesiser it renders
    // from is deleted, and FluidSynth needs the settings to outlive the synthesiser made from
    // them. fluid_ is set whenever either pointer is.
    ~TSynthMidiOut() override {
        Close();
        if (synth_ != nullptr) fluid_->delete_synth(synth_);
        if (settings_ != nullptr) fluid_->delete_settings(settings_);
    }

    std::vector<std::string> DeviceNames() override { return {kSynthDeviceName}; }

    bool Open(int deviceId) override {
        if (deviceId != -1 && deviceId != 0) return false;
        // A second open succeeds without another AddSource, so one RemoveSource in Close is
        // enough.
        if (open_) return true;
        // A failed attempt leaves synth_ null, so the next open tries the SoundFonts again.
        if (synth_ == nullptr && !MakeSynth()) return false;
        open_ = true;
        output_.AddSource(this);
        return true;
    }

    void Close() override {
        if (!open_) return;
        // Reset does nothing once open_ is false, so it has to run before the flag is cleared.
        Reset();
        output_.RemoveSource(this);
        // Puts programs and controllers back to their defaults, so the next open does not inherit
        // the channel state of the last piece. It follows RemoveSource, when the object is no
        // longer registered for rendering.
        fluid_->synth_system_reset(synth_);
        open_ = false;
    }

    bool IsOpen() const override { return open_; }

    void Reset() override {
        // Channel -1 addresses all channels. The notes go into their release phase and fade
        // instead of being cut off.
        if (open_) fluid_->synth_all_notes_off(synth_, -1);
    }

    void ShortMessage(uint32_t message) override {
        if (!open_) return;
        // For example 0x643C90 gives status 0x90, channel 0, data1 0x3C (key 60) and data2 0x64
        // (velocity 100): a note-on. The 0x7F masks keep both data values within MIDI's 0 to 127.
        const int status = message & 0xFF;
        const int channel = status & 0x0F;
        const int data1 = (message >> 8) & 0x7F;
        const int data2 = (message >> 16) & 0x7F;
        switch (status & 0xF0) {
            case 0x80: fluid_->synth_noteoff(synth_, channel, data1); break;
            // By MIDI convention a note-on with velocity 0 ends the note, and FluidSynth handles
            // that itself.
            case 0x90: fluid_->synth_noteon(synth_, channel, data1, data2); break;
            case 0xA0: fluid_->synth_key_pressure(synth_, channel, data1, data2); break;
            case 0xB0: fluid_->synth_cc(synth_, channel, data1, data2); break;
            case 0xC0: fluid_->synth_program_change(synth_, channel, data1); break;
            case 0xD0: fluid_->synth_channel_pressure(synth_, channel, data1); break;
            // The bend is 14 bits with the low seven first: data1 0 and data2 64 give 64 << 7 =
            // 8192, the centre position.
            case 0xE0: fluid_->synth_pitch_bend(synth_, channel, data1 | data2 << 7); break;
            default: break;  // system messages have no meaning for the synthesiser
        }
    }

    void LongMessage(std::span<const uint8_t> bytes) override {
        // At least two bytes are required so that one is left after F0 is dropped, which keeps the
        // back() call below valid.
        if (!open_ || bytes.size() < 2 || bytes.front() != 0xF0) return;
        bytes = bytes.subspan(1);
        // FluidSynth expects the body of the message without F0 and F7. A message lacking the
        // closing F7 is accepted as it is.
        if (bytes.back() == 0xF7) bytes = bytes.first(bytes.size() - 1);
        // The universal master volume, which the synthesiser itself ignores.
        if (bytes.size() == 6 && bytes[0] == 0x7F && bytes[2] == 0x04 && bytes[3] == 0x01) {
            // The volume is 14 bits, low seven first. F0 7F 7F 04 01 00 40 F7 gives 64 << 7 =
            // 8192, and 0.2 * 8192 / 16383 is a gain of about 0.1; the maximum 16383 gives the
            // full 0.2 and 0 gives silence.
            const int volume = (bytes[4] & 0x7F) | (bytes[5] & 0x7F) << 7;
            fluid_->synth_set_gain(synth_, static_cast<float>(kFullGain * volume / 16383));
            return;
        }
        // The null pointers mean that no reply is wanted, and the last 0 turns the dry run off, so
        // the message is carried out.
        fluid_->synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()), nullptr, nullptr, nullptr, 0);
    }

    void Render(int16_t* out, size_t frames) override {
        // Both channels go into the same buffer: left from index 0 and right from index 1, each in
        // steps of 2, which makes interleaved stereo of 2 * frames samples.
        fluid_->synth_write_s16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
    }

private:
    // Can be called again after a failure: the function table and the settings are kept from the
    // earlier attempt, and only the missing pieces are made.
    bool MakeSynth() {
        if (fluid_ == nullptr) fluid_ = Fluid();
        if (fluid_ == nullptr) return false;
        if (settings_ == nullptr) settings_ = fluid_->new_settings();
        if (settings_ == nullptr) return false;
        // The sample rate is read when the synthesiser is created, so the settings must be filled
        // in before new_synth.
        fluid_->settings_setnum(settings_, "synth.sample-rate", kSoundOutputRate);
        fluid_->settings_setnum(settings_, "synth.gain", kFullGain);
        // GS messages address device 16.
        fluid_->settings_setint(settings_, "synth.device-id", 16);
        // The synthesiser's library keeps idle workers of its own, started while it loads a SoundFont.
        const TThreadNamedWhile named("synth-worker");
        synth_ = fluid_->new_synth(settings_);
        if (synth_ == nullptr) return false;
        // The first file that both looks like a SoundFont and loads is used, and later paths are
        // not tried. The argument 1 makes the channels pick up their presets from the new font.
        for (const std::string& path : soundFonts_)
            if (fluid_->is_soundfont(path.c_str()) &&
                fluid_->synth_sfload(synth_, path.c_str(), 1) != FLUID_FAILED)
                return true;
        // A synthesiser without a SoundFont has nothing to sound. Clearing the pointer makes Open
        // report failure and start afresh next time.
        fluid_->delete_synth(synth_);
        synth_ = nullptr;
        return false;
    }

    // Held by reference, so the output must outlive this object, whose destructor may still call
    // RemoveSource on it.
    TSoundOutput& output_;
    std::vector<std::string> soundFonts_;
    const TFluidApi* fluid_ = nullptr;  // set with the first synthesiser made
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
