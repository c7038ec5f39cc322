// The CD player and its track items on a fake drive whose table of contents and states come from the
// input, driven by operations from the input: modes stay those the player knows, positions and
// lengths are never negative, the line never passes its range, and nothing runs after the player is gone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/cd_player.h"
#include "media/cdda_items.h"
#include "media/media_managers.h"
#include "platform/posted_calls.h"
#include "tests/support/fake_cd_audio.h"

namespace {

// Aborts rather than asserts, so a broken rule stops the run in builds with NDEBUG too.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Reading past the end gives zeros instead of failing, so an operation cut off by the end of the
// input still gets its arguments. More() is therefore the only sign that the input is used up.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Kept from one input to the next, so the times handed to RunDue go on rising instead of starting
// again at zero for each input.
uint32_t clockMs = 0;

// Moves the clock in 10 ms steps, so that a call posted while another runs can come due in a later
// step. The bound is inclusive: RunFor(0) still makes one step, and RunFor(1000) makes 101.
void RunFor(uint32_t ms) {
    for (uint32_t t = 0; t <= ms; t += 10)
        kavo::platform::PostedCalls().RunDue(clockMs += 10);
}

// Gives 0 to 11 tracks of 0 to 19999 sectors, so a disc without tracks and tracks without length
// both occur.
std::vector<int32_t> Disc(TInput& in) {
    std::vector<int32_t> tracks(in.Byte() % 12);
    for (int32_t& sectors : tracks)
        sectors = in.Word() % 20000;
    return tracks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kavo;
    TInput in(data, size);
    platform::TFakeCdAudio audio;
    // At most two drives, so the "/dev/sr1" named below exists only when both are there.
    const int driveCount = in.Byte() % 3;
    for (int i = 0; i < driveCount; ++i)
        audio.drives.emplace_back("/dev/sr" + std::to_string(i),
                                  in.Byte() % 4 == 0 ? std::nullopt : std::optional(Disc(in)));
    audio.hasLine = in.Byte() % 2 == 0;
    {
        // The manager lives in an inner block so that it is destroyed before the last RunFor,
        // while the fake drive it was given outlives it.
        TCddaManager manager(audio, [] { return std::string("/dev/sr1"); });
        TCDP& player = *manager.GetPlayer();
        std::vector<TDMediaItem*> items;
        // Each pass takes at least one byte, so the loop ends with the input.
        while (in.More()) {
            const uint8_t op = in.Byte();
            const uint8_t arg = in.Byte();
            switch (op % 16) {
                case 0:
                    // Asks for -1 to 2; with at most two drives, -1 and 2 are never the index of
                    // one.
                    player.OpenDrive(arg % 4 - 1);
                    break;
                case 1:
                    player.PlayListItem(arg % 4);
                    break;
                case 2:
                    // Tracks 0 to 15 go past the longest disc (11 tracks), and positions start at
                    // -100.
                    player.PlayTrackAt(arg % 16, in.Word() % 4000 - 100);
                    break;
                case 3:
                    player.Stop();
                    break;
                case 4:
                    audio.Advance(arg * 37);
                    break;
                case 5:
                    RunFor(arg * 10u);
                    break;
                case 6:
                    // Without drives the modulo below would divide by zero. An inserted disc takes
                    // its tracks from the input; taking one out reads nothing more.
                    if (!audio.drives.empty()) {
                        auto& drive = audio.drives[arg % audio.drives.size()];
                        drive.disc = drive.disc ? std::nullopt : std::optional(Disc(in));
                    }
                    break;
                case 7:
                    // One argument picks both the drive and its state: with two drives, 9 gives
                    // drive 1 the mode 3 (9 % 6), while 13 leaves it without a mode (13 % 7 is 6).
                    if (!audio.drives.empty())
                        audio.drives[arg % audio.drives.size()].mode =
                            arg % 7 == 6 ? std::nullopt
                                         : std::optional(static_cast<platform::TCdMode>(arg % 6));
                    break;
                case 8: {
                    // Up to four entries, numbers from -2 to 253 and some with an "x" behind them,
                    // so the list also holds text that is no plain number.
                    std::vector<std::string> list(arg % 5);
                    for (std::string& entry : list)
                        entry =
                            std::to_string(static_cast<int>(in.Byte()) - 2) + (in.Byte() % 5 == 0 ? "x" : "");
                    player.SetPlayList(list);
                    break;
                }
                case 9:
                    player.SeekTo(static_cast<uint32_t>(in.Word()) | static_cast<uint32_t>(in.Word()) << 16);
                    break;
                case 10:
                    // Names run from "CD_-1" to "CD_12", and the same name can be made more than
                    // once.
                    items.push_back(
                        manager.CreateItem("CD_" + std::to_string(static_cast<int>(arg % 14) - 1)));
                    break;
                case 11:
                case 12:
                case 13:
                case 14:
                    // These four operations share the check that an item exists; the inner switch
                    // then tells them apart.
                    if (!items.empty()) {
                        TDMediaItem& item = *items[arg % items.size()];
                        switch (op % 16) {
                            case 11:
                                item.Play();
                                break;
                            case 12:
                                item.Pause();
                                break;
                            case 13:
                                // Positions run from -5000 to 2419795 and volumes from -9999 to
                                // 2000.
                                item.SetPosition(static_cast<int32_t>(in.Word()) * 37 - 5000);
                                item.SetVolume(-static_cast<int32_t>(in.Word() % 12000) + 2000);
                                break;
                            default:
                                item.SetAutoRepeat(arg % 2 == 0);
                                Check(item.GetLength() >= 0);
                                Check(item.GetPosition() >= 0);
                                break;
                        }
                    }
                    break;
                default:
                    if (!items.empty()) {
                        const size_t index = arg % items.size();
                        // The pointer leaves the list together with its item, so no later
                        // operation can pick a freed one.
                        manager.FreeItem(items[index]);
                        items.erase(items.begin() + static_cast<ptrdiff_t>(index));
                    }
                    break;
            }
            // Checked after every operation, those that only change the fake drive or the clock
            // included, so an abort points at the operation that broke the rule.
            const int mode = player.GetMode();
            Check(mode == 0 || mode == 1 || mode == 3 || mode == 4 || mode == 5);
            Check(player.GetTrackPositionSeconds() >= 0);
            Check(audio.line.left <= 65535 && audio.line.right <= 65535);
        }
    }
    // The player is gone: what it posted or set must not run.
    RunFor(1000);
    return 0;
}
