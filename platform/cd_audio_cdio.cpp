// Audio CDs over libcdio: drives and BIN/CUE images alike.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/cd_audio.h"
#include "platform/sound_output.h"
#include "platform/thread_name.h"

namespace kavo::platform {
namespace {

// The player shows nothing of a drive's troubles: no disc means silence.
void QuietLog(cdio_log_level_t, const char[]) {}

// A batch is about 0.1 s of sound at the CD's 75 sectors a second; the ring holds six batches,
// about 0.64 s.
constexpr int32_t kReadSectors = 8;
constexpr size_t kRingFrames = 6 * kReadSectors * kCdFramesPerSector;

// A filled table has one more start than tracks, never descending, so starts[track] is the end of
// a track counted from 1. A failed read leaves Count() at 0. The examples below take starts {0,
// 15000, 32000}: two tracks and the lead-out.
struct TToc {
    int first = 0;                // libcdio's number of our track 1
    std::vector<int32_t> starts;  // one per track, then the lead-out
    std::vector<bool> audio;

    int Count() const { return static_cast<int>(audio.size()); }
    // The absolute sector of a place, nothing off the disc.
    std::optional<int32_t> Resolve(TCdPlace place) const {
        if (place.track < 1 || place.track > Count() || place.sector < 0) return std::nullopt;
        // Added in 64 bits, so a huge sector cannot overflow before the test. The sector may run
        // past its own track: {1, 16000} gives 16000, which PlaceOf calls {2, 1000}. The lead-out
        // itself is accepted, since a play may end there.
        const int64_t at = int64_t{starts[static_cast<size_t>(place.track - 1)]} + place.sector;
        if (at > starts.back()) return std::nullopt;
        return static_cast<int32_t>(at);
    }
    // Needs at least one track. The last track that starts at or before the sector wins: 15500
    // gives {2, 500}, the lead-out 32000 gives {2, 17000}.
    TCdPlace PlaceOf(int32_t at) const {
        int track = 1;
        while (track < Count() && starts[static_cast<size_t>(track)] <= at)
            ++track;
        return {track, std::max(0, at - starts[static_cast<size_t>(track - 1)])};
    }
};

TToc ReadToc(CdIo_t* cdio) {
    TToc toc;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return toc;
    toc.first = first;
    // One turn more than there are tracks: the last asks for the lead-out, which closes the last
    // track.
    for (int i = 0; i <= count; ++i) {
        const auto number = static_cast<track_t>(i < count ? first + i : CDIO_CDROM_LEADOUT_TRACK);
        const lsn_t start = cdio_get_track_lsn(cdio, number);
        // One missing or descending start discards the whole table, so the disc counts as not
        // ready rather than partly playable.
        if (start == CDIO_INVALID_LSN || (!toc.starts.empty() && start < toc.starts.back())) return {};
        toc.starts.push_back(start);
        if (i < count) toc.audio.push_back(cdio_get_track_format(cdio, number) == TRACK_FORMAT_AUDIO);
    }
    return toc;
}

class TCdioAudio;

// A play has two sides: the reader thread fills the ring from the disc, and Render, called by the
// sound output, empties it. Whichever of Render and EndPlay clears playing_ takes notice_ with it,
// so a play sends one notice at most. A reader whose play ended in Render stays to be joined by
// the next EndPlay.
class TCdioDevice final : public ICdDevice, public ISoundSource {
public:
    TCdioDevice(TCdioAudio& audio, CdIo_t* cdio, std::string source);
    ~TCdioDevice() override;

    TCdMode Mode() override;
    bool Ready() override;
    int TrackCount() override;
    std::optional<int32_t> TrackSectors(int track) override;
    std::optional<TCdPlace> Position() override;
    bool Play(TCdPlace from, TCdPlace to, std::function<void(TCdNotice)> notice) override;
    bool Seek(TCdPlace to) override;
    void Stop() override;
    void Render(int16_t* out, size_t frames) override;

private:
    void RefreshIfChanged();
    // Ends the play (if any) and its reader; the notice goes out when the play was still on.
    void EndPlay(TCdNotice why);
    void ReadSectors(int32_t from, int32_t to);

    TCdioAudio& audio_;
    const std::string source_;

    // No method holds io_ and play_ at once, so the two need no order, and Render never waits for
    // the drive.
    std::mutex io_;  // the handle and the table of contents
    CdIo_t* cdio_;
    TToc toc_;

    std::mutex play_;  // everything below
    std::condition_variable room_;
    bool playing_ = false;
    int32_t head_ = 0;
    int32_t from_ = 0;
    int32_t to_ = 0;
    uint64_t heard_ = 0;  // frames
    std::function<void(TCdNotice)> notice_;
    std::vector<int16_t> ring_ = std::vector<int16_t>(kRingFrames * 2);
    size_t ringStart_ = 0;
    size_t ringFrames_ = 0;
    // Nothing more will enter the ring: only then does an empty ring mean the end and not a late
    // reader.
    bool readerDone_ = false;
    bool readerFailed_ = false;
    bool quit_ = false;
    std::thread reader_;
};

class TCdioAudio final : public ICdAudio {
public:
    TCdioAudio(TSoundOutput& output, std::optional<std::vector<std::string>> drives)
        : output_(output), drives_(std::move(drives)) {}

    std::vector<std::string> Drives() override {
        if (drives_) return *drives_;
        std::vector<std::string> names;
        char** list = cdio_get_devices(DRIVER_DEVICE);
        for (char** name = list; name && *name; ++name)
            names.emplace_back(*name);
        cdio_free_device_list(list);
        return names;
    }
    std::unique_ptr<ICdDevice> Open(const std::string& drive) override {
        // DRIVER_UNKNOWN lets libcdio find the driver from the name, so a device and an image open
        // alike.
        CdIo_t* cdio = cdio_open(drive.c_str(), DRIVER_UNKNOWN);
        if (cdio == nullptr) return nullptr;
        return std::make_unique<TCdioDevice>(*this, cdio, drive);
    }
    bool HasLine() override { return true; }
    TCdLineVolume LineVolume() override { return {left_.load(), right_.load(), mute_.load()}; }
    void SetLineVolume(const TCdLineVolume& volume) override {
        // The cap keeps the gain at or below 1, so Apply's results fit 16 bits again.
        left_ = std::min<uint32_t>(volume.left, 65535);
        right_ = std::min<uint32_t>(volume.right, 65535);
        mute_ = volume.mute;
    }

    TSoundOutput& Output() { return output_; }
    // Scales frames by the line's gain, read once.
    void Apply(int16_t* frames, size_t count) const {
        const int64_t left = mute_ ? 0 : left_.load();
        const int64_t right = mute_ ? 0 : right_.load();
        for (size_t i = 0; i < count; ++i) {
            // 65535 is full volume and leaves a sample as it is; 32768 turns 1000 into 500.
            frames[i * 2] = static_cast<int16_t>(frames[i * 2] * left / 65535);
            frames[i * 2 + 1] = static_cast<int16_t>(frames[i * 2 + 1] * right / 65535);
        }
    }

private:
    TSoundOutput& output_;
    std::optional<std::vector<std::string>> drives_;
    std::atomic<uint32_t> left_{65535};
    std::atomic<uint32_t> right_{65535};
    std::atomic<bool> mute_{false};
};

TCdioDevice::TCdioDevice(TCdioAudio& audio, CdIo_t* cdio, std::string source)
    : audio_(audio), source_(std::move(source)), cdio_(cdio), toc_(ReadToc(cdio)) {}

TCdioDevice::~TCdioDevice() {
    // The output lets go of this object first; then EndPlay joins the reader, and only then can
    // the handle go, because the reader uses it.
    audio_.Output().RemoveSource(this);
    EndPlay(TCdNotice::Aborted);
    cdio_destroy(cdio_);
}

// The caller holds io_. The table is read anew with the handle, as its sectors belong to the disc
// that has gone.
void TCdioDevice::RefreshIfChanged() {
    // A drive reports a disc taken out or put in; an image never changes.
    if (cdio_ == nullptr || cdio_get_media_changed(cdio_) != 1) return;
    cdio_destroy(cdio_);
    cdio_ = cdio_open(source_.c_str(), DRIVER_UNKNOWN);
    toc_ = cdio_ ? ReadToc(cdio_) : TToc{};
}

bool TCdioDevice::Ready() {
    const std::lock_guard lock(io_);
    RefreshIfChanged();
    return toc_.Count() > 0;
}

TCdMode TCdioDevice::Mode() {
    {
        const std::lock_guard lock(play_);
        if (playing_) return TCdMode::Playing;
    }
    if (Ready()) return TCdMode::Stopped;
    // A drive can tell an open tray from a closed one without a disc; an image answers neither.
    const std::lock_guard lock(io_);
    return cdio_ != nullptr && mmc_get_tray_status(cdio_) == 1 ? TCdMode::DoorOpen : TCdMode::NotReady;
}

int TCdioDevice::TrackCount() {
    const std::lock_guard lock(io_);
    return toc_.Count();
}

std::optional<int32_t> TCdioDevice::TrackSectors(int track) {
    const std::lock_guard lock(io_);
    if (track < 1 || track > toc_.Count()) return std::nullopt;
    return toc_.starts[static_cast<size_t>(track)] - toc_.starts[static_cast<size_t>(track - 1)];
}

std::optional<TCdPlace> TCdioDevice::Position() {
    int32_t at = 0;
    {
        const std::lock_guard lock(play_);
        // Counts what Render has handed out, not what was read ahead: from sector 1000, 1470
        // frames at 588 a sector give 1002.
        at = playing_ ? from_ + static_cast<int32_t>(heard_ / kCdFramesPerSector) : head_;
    }
    const std::lock_guard lock(io_);
    if (toc_.Count() == 0) return std::nullopt;
    return toc_.PlaceOf(at);
}

bool TCdioDevice::Play(TCdPlace from, TCdPlace to, std::function<void(TCdNotice)> notice) {
    std::optional<int32_t> start, end;
    {
        const std::lock_guard lock(io_);
        start = toc_.Resolve(from);
        end = toc_.Resolve(to);
        // Checked before EndPlay, so a refused call leaves the current play running. Only the
        // track of the first sector has to be audio. Equal places pass: the reader ends at once
        // and Render reports success.
        if (!start || !end || *end < *start ||
            !toc_.audio[static_cast<size_t>(toc_.PlaceOf(*start).track - 1)])
            return false;
    }
    // Joins the old reader before quit_ is cleared below; otherwise it could miss the request and
    // write into the new play's ring. Assigning to a std::thread that is still joinable would also
    // end the program.
    EndPlay(TCdNotice::Superseded);
    {
        const std::lock_guard lock(play_);
        playing_ = true;
        from_ = *start;
        to_ = *end;
        heard_ = 0;
        notice_ = std::move(notice);
        ringStart_ = ringFrames_ = 0;
        readerDone_ = readerFailed_ = quit_ = false;
    }
    audio_.Output().AddSource(this);
    reader_ = std::thread([this, a = *start, b = *end] { ReadSectors(a, b); });
    return true;
}

bool TCdioDevice::Seek(TCdPlace to) {
    std::optional<int32_t> at;
    {
        const std::lock_guard lock(io_);
        at = toc_.Resolve(to);
    }
    if (!at) return false;
    // Comes before head_ is set, since EndPlay writes the place of the stopped play there.
    EndPlay(TCdNotice::Aborted);
    const std::lock_guard lock(play_);
    head_ = *at;
    return true;
}

void TCdioDevice::Stop() {
    EndPlay(TCdNotice::Aborted);
}

// quit_ is set under play_ so that the reader's wait cannot miss it. The join happens without the
// lock, because the reader needs it to finish, and the notice is called with no lock held.
void TCdioDevice::EndPlay(TCdNotice why) {
    {
        const std::lock_guard lock(play_);
        quit_ = true;
    }
    room_.notify_all();
    if (reader_.joinable()) reader_.join();
    std::function<void(TCdNotice)> notice;
    {
        const std::lock_guard lock(play_);
        if (!playing_) return;
        playing_ = false;
        head_ = from_ + static_cast<int32_t>(heard_ / kCdFramesPerSector);
        notice = std::move(notice_);
        notice_ = nullptr;
    }
    if (notice) notice(why);
}

void TCdioDevice::ReadSectors(int32_t from, int32_t to) {
    NameThisThread("cd-reader");
    std::vector<uint8_t> bytes(size_t{kReadSectors} * CDIO_CD_FRAMESIZE_RAW);
    for (int32_t next = from; next < to;) {
        const int32_t count = std::min(kReadSectors, to - next);
        const size_t frames = static_cast<size_t>(count) * kCdFramesPerSector;
        {
            std::unique_lock lock(play_);
            // Waits until the whole batch fits. Render can only make more room afterwards, so the
            // space still stands when the batch is stored below.
            room_.wait(lock, [&] { return quit_ || ringFrames_ + frames <= kRingFrames; });
            if (quit_) return;
        }
        // Sector by sector: an image read past its end in one call fails only for the whole call.
        driver_return_code_t result = DRIVER_OP_SUCCESS;
        for (int32_t i = 0; i < count && result == DRIVER_OP_SUCCESS; ++i) {
            // Locked for each sector, so that other callers can get in between. cdio_ is tested
            // each time because RefreshIfChanged may have replaced it.
            const std::lock_guard lock(io_);
            result = cdio_
                         ? cdio_read_audio_sector(cdio_, &bytes[size_t(i) * CDIO_CD_FRAMESIZE_RAW], next + i)
                         : DRIVER_OP_ERROR;
        }
        const std::lock_guard lock(play_);
        if (result != DRIVER_OP_SUCCESS) {
            // A read error or a disc taken out ends the play where the sound ends.
            readerFailed_ = true;
            break;
        }
        for (size_t i = 0; i < frames * 2; ++i) {
            // The place is worked out under this lock, as Render moves ringStart_ during the read.
            // Bytes come low first: 34 12 becomes 0x1234.
            const size_t at = (ringStart_ * 2 + ringFrames_ * 2 + i) % ring_.size();
            ring_[at] = static_cast<int16_t>(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
        }
        ringFrames_ += frames;
        next += count;
    }
    const std::lock_guard lock(play_);
    readerDone_ = true;
}

void TCdioDevice::Render(int16_t* out, size_t frames) {
    std::function<void(TCdNotice)> notice;
    TCdNotice why = TCdNotice::Successful;
    size_t done = 0;
    {
        const std::lock_guard lock(play_);
        if (playing_) {
            // When the reader lags, only what is there is taken; the rest becomes silence below
            // and does not count as heard.
            done = std::min(frames, ringFrames_);
            for (size_t i = 0; i < done; ++i) {
                const size_t at = (ringStart_ + i) % kRingFrames;
                out[i * 2] = ring_[at * 2];
                out[i * 2 + 1] = ring_[at * 2 + 1];
            }
            audio_.Apply(out, done);
            ringStart_ = (ringStart_ + done) % kRingFrames;
            ringFrames_ -= done;
            heard_ += done;
            if (ringFrames_ == 0 && readerDone_) {
                playing_ = false;
                head_ = readerFailed_ ? from_ + static_cast<int32_t>(heard_ / kCdFramesPerSector) : to_;
                why = readerFailed_ ? TCdNotice::Failure : TCdNotice::Successful;
                notice = std::move(notice_);
                notice_ = nullptr;
            }
        }
    }
    room_.notify_one();
    std::fill(out + done * 2, out + frames * 2, int16_t{0});
    // The output is locked while it renders: the notice goes out once it is not.
    if (notice) audio_.Output().AfterMix([notice = std::move(notice), why] { notice(why); });
}

}  // namespace

std::unique_ptr<ICdAudio> CreateCdioAudio(TSoundOutput& output,
                                          std::optional<std::vector<std::string>> drives) {
    // The static's initialisation installs the log handler once, before the first audio object is
    // made.
    static const bool quiet = (cdio_log_set_handler(QuietLog), true);
    (void)quiet;
    return std::make_unique<TCdioAudio>(output, std::move(drives));
}

ICdAudio& CdAudio() {
    static const std::unique_ptr<ICdAudio> audio = CreateCdioAudio(SoundOutput());
    return *audio;
}

}  // namespace kavo::platform
