/*
 * Simulates CD drives for tests, with the drives, the line volume and the log held in one object
 * that its devices refer back to. A test can therefore change a disc under an open device and the
 * device's next call sees it. Open gives the caller a device that lists itself until it is
 * destroyed, and Advance moves the listed ones. A play finishes through End, which passes the
 * reason to the notice given to Play. The audio object must outlive its devices.
 */
#pragma once
// A CD audio stand-in for tests: drives whose discs the test puts in and takes out, devices that log
// what they are asked, and a head that moves only when the test advances it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/cd_audio.h"

namespace kavo::platform {

class TFakeCdAudio : public ICdAudio {
public:
    struct TDrive {
        TDrive(std::string driveName, std::optional<std::vector<int32_t>> tracks = std::nullopt)
            : name(std::move(driveName)), disc(std::move(tracks)) {}
        std::string name;
        std::optional<std::vector<int32_t>> disc;  // each track's sectors; nothing: no disc
        bool opens = true;
        std::optional<TCdMode> mode;  // answered instead of the device's own while set
    };

    std::vector<TDrive> drives;
    bool hasLine = true;
    TCdLineVolume line;
    // "open NAME", "close NAME", "play T:S-T:S", "seek T:S", "stop", each as it comes.
    std::vector<std::string> log;

    std::vector<std::string> Drives() override {
        std::vector<std::string> names;
        for (const TDrive& drive : drives)
            names.push_back(drive.name);
        return names;
    }
    std::unique_ptr<ICdDevice> Open(const std::string& name) override;
    bool HasLine() override { return hasLine; }
    TCdLineVolume LineVolume() override { return line; }
    void SetLineVolume(const TCdLineVolume& volume) override { line = volume; }

    // Moves the head of every playing device on; a play that reaches its end stops and reports
    // Successful, one whose disc has gone stops and reports Failure.
    void Advance(int32_t sectors);
    // Empties the log as it returns it, so a test sees only what came since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

private:
    class TDevice;
    // Not owned: the callers of Open hold the devices, whose constructor and destructor keep this
    // list up to date.
    std::vector<TDevice*> open_;
};

// The head and the end of a play are counted in sectors from the start of the disc; Resolve turns
// a track and sector into that count and Position turns it back.
class TFakeCdAudio::TDevice : public ICdDevice {
public:
    TDevice(TFakeCdAudio& audio, size_t drive) : audio_(audio), drive_(drive) {
        audio_.open_.push_back(this);
    }
    ~TDevice() override {
        // A running play gets its Aborted notice before the close is logged.
        End(TCdNotice::Aborted);
        audio_.log.push_back("close " + Drive().name);
        std::erase(audio_.open_, this);
    }

    TCdMode Mode() override {
        // A mode set by the test wins even while the device is playing.
        if (Drive().mode) return *Drive().mode;
        if (playing_) return TCdMode::Playing;
        return Ready() ? TCdMode::Stopped : TCdMode::NotReady;
    }
    // A disc with an empty track list counts as not ready, just like no disc.
    bool Ready() override { return TrackCount() > 0; }
    int TrackCount() override { return Drive().disc ? static_cast<int>(Drive().disc->size()) : 0; }
    std::optional<int32_t> TrackSectors(int track) override {
        if (track < 1 || track > TrackCount()) return std::nullopt;
        return (*Drive().disc)[static_cast<size_t>(track - 1)];
    }
    std::optional<TCdPlace> Position() override {
        if (!Ready()) return std::nullopt;
        int track = 1;
        int64_t at = head_;
        // With tracks of 100 and 200 sectors, head 150 gives 2:50 and head 100 gives 2:0. The last
        // track is not stepped past, so the disc's end at 300 gives 2:200.
        while (track < TrackCount() && at >= *TrackSectors(track)) {
            at -= *TrackSectors(track);
            ++track;
        }
        return TCdPlace{track, static_cast<int32_t>(at)};
    }
    bool Play(TCdPlace from, TCdPlace to, std::function<void(TCdNotice)> notice) override {
        // Logged before the checks, so refused plays show up too. A refused play leaves the
        // running one as it was.
        audio_.log.push_back("play " + Text(from) + "-" + Text(to));
        const auto start = Resolve(from);
        const auto end = Resolve(to);
        if (!start || !end || *end < *start) return false;
        // Must come before the new play's fields are set, or it would end the new play and use up
        // its notice.
        End(TCdNotice::Superseded);
        head_ = *start;
        end_ = *end;
        playing_ = true;
        notice_ = std::move(notice);
        // A play of no length finishes at once: its notice arrives before Play returns true.
        if (head_ == end_) End(TCdNotice::Successful);
        return true;
    }
    bool Seek(TCdPlace to) override {
        audio_.log.push_back("seek " + Text(to));
        const auto at = Resolve(to);
        if (!at) return false;
        End(TCdNotice::Aborted);
        head_ = *at;
        return true;
    }
    void Stop() override {
        audio_.log.push_back("stop");
        End(TCdNotice::Aborted);
    }

    void Advance(int32_t sectors) {
        if (!playing_) return;
        // A disc taken out during a play is noticed only here, at the next advance.
        if (!Ready()) return End(TCdNotice::Failure);
        // Stops at the end of the play: from 90 with an end of 100, an advance of 30 gives 100.
        head_ = std::min<int64_t>(head_ + sectors, end_);
        if (head_ == end_) End(TCdNotice::Successful);
    }

private:
    TDrive& Drive() const { return audio_.drives[drive_]; }
    static std::string Text(TCdPlace place) {
        return std::to_string(place.track) + ":" + std::to_string(place.sector);
    }
    // A sector may run past its own track but not past the disc. With tracks of 100 and 200
    // sectors, 1:150 and 2:50 both give 150, 2:200 gives 300, and 2:201 gives nothing.
    std::optional<int64_t> Resolve(TCdPlace place) {
        if (place.track < 1 || place.track > TrackCount() || place.sector < 0) return std::nullopt;
        int64_t at = place.sector, total = 0;
        for (int track = 1; track <= TrackCount(); ++track) {
            if (track < place.track) at += *TrackSectors(track);
            total += *TrackSectors(track);
        }
        if (at > total) return std::nullopt;
        return at;
    }
    void End(TCdNotice why) {
        if (!playing_) return;
        playing_ = false;
        // The state is cleared and the notice moved out before it is called, so a notice that
        // starts another play does not have the new one wiped.
        auto notice = std::move(notice_);
        notice_ = nullptr;
        if (notice) notice(why);
    }

    TFakeCdAudio& audio_;
    // An index, because adding to the drives vector may move its elements; the drives before it
    // must stay in place while the device is open.
    size_t drive_;
    int64_t head_ = 0;
    int64_t end_ = 0;
    bool playing_ = false;
    std::function<void(TCdNotice)> notice_;
};

inline std::unique_ptr<ICdDevice> TFakeCdAudio::Open(const std::string& name) {
    for (size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].name != name) continue;
        // A drive that does not open leaves no log entry, and neither does an unknown name.
        if (!drives[i].opens) return nullptr;
        log.push_back("open " + name);
        return std::make_unique<TDevice>(*this, i);
    }
    return nullptr;
}

inline void TFakeCdAudio::Advance(int32_t sectors) {
    // Walks a copy, since a notice may open a device and so change the list during the loop; that
    // device first moves at the next advance.
    const std::vector<TDevice*> devices = open_;
    for (TDevice* device : devices)
        device->Advance(sectors);
}

}  // namespace kavo::platform
