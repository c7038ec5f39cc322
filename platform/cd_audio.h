#pragma once
// Audio CDs: the drives, a drive opened as a CD audio device (its table of contents, its state and its
// head), and digital playback: a play reads the disc's audio sectors on a thread of its own into the
// player's sound output, and the head is the last sector heard. Disc images (BIN/CUE) open as drives do.
// The CD line is the gain of that sound, full at start, kept by the ICdAudio for all its devices.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavo::platform {

class TSoundOutput;

constexpr int32_t kCdSectorsPerSecond = 75;
constexpr int32_t kCdFramesPerSector = 588;  // 44,100 Hz stereo 16-bit: 2,352 bytes

enum class TCdMode { NotReady, Stopped, Playing, Seeking, Paused, DoorOpen };
// How a play ended: it reached its end, a newer play replaced it, Stop, Seek or closing ended it, or
// the disc could not be read on.
enum class TCdNotice { Successful, Superseded, Aborted, Failure };

// A place on the disc: a track and the sectors from that track's start (it may lie past the track's end).
struct TCdPlace {
    int track = 0;
    int32_t sector = 0;
    bool operator==(const TCdPlace&) const = default;
};

struct TCdLineVolume {
    uint32_t left = 65535;
    uint32_t right = 65535;
    bool mute = false;
    bool operator==(const TCdLineVolume&) const = default;
};

class ICdDevice {
public:
    virtual ~ICdDevice() = default;
    virtual TCdMode Mode() = 0;
    // A disc with tracks is in the drive.
    virtual bool Ready() = 0;
    // 0 without a disc.
    virtual int TrackCount() = 0;
    // Tracks are numbered from 1; nothing for a track not on the disc.
    virtual std::optional<int32_t> TrackSectors(int track) = 0;
    // The track the head is in and the sectors past its start; nothing without a disc.
    virtual std::optional<TCdPlace> Position() = 0;
    // Plays from `from` up to `to` (not included) and reports the end once through `notice`, on any
    // thread. False, with no report, when either place lies off the disc, `to` lies before `from` or
    // `from` is not in an audio track.
    virtual bool Play(TCdPlace from, TCdPlace to, std::function<void(TCdNotice)> notice) = 0;
    // Moves the head; the device stops.
    virtual bool Seek(TCdPlace to) = 0;
    virtual void Stop() = 0;
};

class ICdAudio {
public:
    virtual ~ICdAudio() = default;
    // The drives' names as Open takes them, in a fixed order.
    virtual std::vector<std::string> Drives() = 0;
    // nullptr when the drive cannot be opened.
    virtual std::unique_ptr<ICdDevice> Open(const std::string& drive) = 0;
    // The CD line: false when there is none to set.
    virtual bool HasLine() = 0;
    virtual TCdLineVolume LineVolume() = 0;
    virtual void SetLineVolume(const TCdLineVolume& volume) = 0;
};

// libcdio on the output. drives: the names listed (image files, say); nothing lists the system's drives.
std::unique_ptr<ICdAudio> CreateCdioAudio(TSoundOutput& output,
                                          std::optional<std::vector<std::string>> drives = std::nullopt);
// The run's: the system's drives on SoundOutput(); made at first use.
ICdAudio& CdAudio();

}  // namespace kavo::platform
