/*
 * Plays a movie with the sound output as its clock. Decode fills a queue of samples and shows the
 * pictures that are due; Render drains the queue and advances clockFrames_, from which Decode
 * learns what is due next. decodeMutex_ guards the decoders and the picture receivers, mutex_ the
 * state shared with Render and the property calls; where both are held, decodeMutex_ is taken
 * first. Apart from drag events, which need an answer, events are posted through PostedCalls, so
 * handlers are not called under these locks.
 */
#include "platform/movie_control.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/av_decoder/av_audio_decoder.h"
#include "platform/av_decoder/av_file_source.h"
#include "platform/av_decoder/av_video_decoder.h"
#include "platform/posted_calls.h"
#include "platform/thread_name.h"

namespace kavo::platform {
namespace {

constexpr int kRate = 44100;
// Sound decoded ahead of what is heard.
constexpr size_t kSoundAhead = kRate / 2 * 2;

// Dividing by 2000 turns hundredths of a decibel into an exponent of ten for amplitude: 0 gives
// 1.0, -2000 (-20 dB) gives 0.1 and the lower limit -10000 gives 0.00001.
float Gain(int32_t hundredthsOfDecibel) {
    return std::pow(10.0f, static_cast<float>(std::clamp(hundredthsOfDecibel, -10000, 0)) / 2000.0f);
}

}  // namespace

// Without decodingThread no thread is started, and pictures and sound move on only when Decode is
// called from outside.
TMovieControl::TMovieControl(TSoundOutput& output, IMovieControlEvents& events, bool decodingThread)
    : output_(output), events_(events) {
    if (decodingThread) thread_ = std::thread(&TMovieControl::ThreadLoop, this);
}

// The thread is joined first because it uses the decoders that Close destroys. Cancel comes last,
// when the thread can no longer post, so that no pending call reaches a destroyed object.
TMovieControl::~TMovieControl() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            terminate_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Close();
    PostedCalls().Cancel(this);
}

void TMovieControl::ThreadLoop() {
    NameThisThread("movie-control");
    std::unique_lock lock(mutex_);
    while (!terminate_) {
        // The 10 ms limit makes decoding go on without a signal; notifying wake_ merely shortens
        // the wait.
        wake_.wait_for(lock, std::chrono::milliseconds(10));
        if (terminate_) break;
        // Decode takes decodeMutex_ and then mutex_, so mutex_ has to be released here to keep the
        // lock order.
        lock.unlock();
        Decode();
        lock.lock();
    }
}

void TMovieControl::Close() {
    // Done before locking, because Render takes mutex_ and the output could be inside it at this
    // moment.
    output_.RemoveSource(this);
    // Waits for a running Decode to finish, so the decoders are not destroyed while in use. The
    // states are reset directly, without events; volume, balance and stored properties survive.
    std::lock_guard decoding(decodeMutex_);
    std::lock_guard lock(mutex_);
    video_.reset();
    audio_.reset();
    sound_.clear();
    openState_ = kMovieClosed;
    playState_ = kMovieStopped;
    havePicture_ = false;
    width_ = height_ = 0;
    durationMs_ = 0;
}

// Replaces any open movie. The decoders are built without holding a lock, so other calls are not
// held up by a slow file, and are moved into place once complete. A picture decoder is required;
// sound is optional.
void TMovieControl::OpenFile(const std::string& path) {
    const int32_t oldState = IsOpen() ? kMovieOpen : kMovieClosed;
    Close();
    if (oldState == kMovieOpen) PostedCalls().Post(this, [this] { events_.Disconnect(0); });
    std::shared_ptr<av::IAvSource> source = av::TFileAvSource::Open(path);
    std::unique_ptr<av::TAvVideoDecoder> video;
    std::unique_ptr<av::TAvAudioDecoder> audio;
    if (source) {
        try {
            video = std::make_unique<av::TAvVideoDecoder>(source);
        } catch (const av::EAvError&) {
        }
        try {
            if (video) audio = std::make_unique<av::TAvAudioDecoder>(source);
        } catch (const av::EAvError&) {
            // A movie without sound plays in silence.
        }
    }
    {
        std::lock_guard decoding(decodeMutex_);
        std::lock_guard lock(mutex_);
        // Stored before the outcome is looked at, so the file name reads back even when opening
        // failed.
        stored_[disp::kFileName] = path;
        if (!video) {
            if (!source)
                PostError(kMovieErrorCannotOpen, "The file cannot be opened.");
            else
                PostError(kMovieErrorCannotPlay, "The file holds no movie that can be played.");
            return;
        }
        width_ = video->Width();
        height_ = video->Height();
        durationMs_ = video->DurationMs();
        video_ = std::move(video);
        audio_ = std::move(audio);
        openState_ = kMovieOpen;
        clockFrames_ = 0;
        // The pending seek to 0 makes the next Decode position both decoders and show the first
        // picture although the movie is still stopped.
        seekPending_ = true;
        picturesEnded_ = soundEnded_ = false;
    }
    output_.AddSource(this);
    PostOpenState(oldState, kMovieOpen);
    wake_.notify_all();
}

void TMovieControl::PostOpenState(int32_t oldState, int32_t newState) {
    PostedCalls().Post(this, [this, oldState, newState] {
        // 4 means ready and 0 not ready, the same values that Get returns for kReadyState. This
        // event goes out before the change of open state.
        events_.ReadyStateChange(newState == kMovieOpen ? 4 : 0);
        events_.OpenStateChange(oldState, newState);
    });
}

// The caller holds mutex_, which guards the error fields and stored_. The error is recorded even
// when its event is switched off, and the event carries no details, so a handler asks ErrorCode
// and ErrorDescription.
void TMovieControl::PostError(int32_t code, std::string description) {
    errorCode_ = code;
    errorDescription_ = std::move(description);
    if (Told(disp::kSendErrorEvents, true)) PostedCalls().Post(this, [this] { events_.Error(); });
}

int32_t TMovieControl::ErrorCode() const {
    std::lock_guard lock(mutex_);
    return errorCode_;
}

std::string TMovieControl::ErrorDescription() const {
    std::lock_guard lock(mutex_);
    return errorDescription_;
}

// Reads a stored property as a switch; the caller holds mutex_. Any non-zero integer counts as
// true, and a property that is unset or of another type gives the fallback.
bool TMovieControl::Told(int32_t id, bool fallback) const {
    const auto found = stored_.find(id);
    if (found == stored_.end()) return fallback;
    if (const auto* b = std::get_if<bool>(&found->second)) return *b;
    if (const auto* i = std::get_if<int32_t>(&found->second)) return *i != 0;
    return fallback;
}

void TMovieControl::MouseInput(TMovieMouse kind, TMovieButton button, int32_t shift, int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    // Movement has a switch of its own, separate from the other mouse events. Both are off until
    // the property is set.
    if (!Told(kind == TMovieMouse::Move ? disp::kSendMouseMoveEvents : disp::kSendMouseClickEvents, false))
        return;
    PostedCalls().Post(this,
                       [this, kind, button, shift, x, y] { events_.MouseEvent(kind, button, shift, x, y); });
}

void TMovieControl::KeyInput(TMovieKey kind, int32_t key, int32_t shift) {
    constexpr int32_t kF1 = 0x70;
    std::lock_guard lock(mutex_);
    // The help event does not depend on the keyboard switch, so F1 is reported even when ordinary
    // key events are off.
    if (kind == TMovieKey::Down && key == kF1) PostedCalls().Post(this, [this] { events_.F1HelpInvoked(); });
    if (!Told(disp::kSendKeyboardEvents, false)) return;
    PostedCalls().Post(this, [this, kind, key, shift] { events_.KeyEvent(kind, key, shift); });
}

void TMovieControl::FocusInput(bool entered) {
    PostedCalls().Post(this, [this, entered] { events_.FocusEvent(entered); });
}

bool TMovieControl::DragInput(TMovieDrag kind, const void* other, int32_t x, int32_t y) {
    // Called directly because the caller needs the answer at once. No lock is held, so the handler
    // may call back into the control.
    return events_.DragEvent(kind, other, x, y);
}

bool TMovieControl::IsOpen() const {
    std::lock_guard lock(mutex_);
    return openState_ == kMovieOpen;
}

int32_t TMovieControl::PlayState() const {
    std::lock_guard lock(mutex_);
    return playState_;
}

// The caller holds mutex_. Setting the current state again posts nothing, so each event stands for
// a real change.
void TMovieControl::SetPlayStateLocked(int32_t state) {
    if (state == playState_) return;
    const int32_t old = playState_;
    playState_ = state;
    PostedCalls().Post(this, [this, old, state] { events_.PlayStateChange(old, state); });
}

void TMovieControl::Play() {
    {
        std::lock_guard lock(mutex_);
        if (openState_ != kMovieOpen) return;
        SetPlayStateLocked(kMoviePlaying);
    }
    // Wakes the decoder at once instead of leaving it to the next 10 ms turn.
    wake_.notify_all();
}

void TMovieControl::Pause() {
    std::lock_guard lock(mutex_);
    if (openState_ == kMovieOpen && playState_ == kMoviePlaying) SetPlayStateLocked(kMoviePaused);
}

void TMovieControl::Stop() {
    std::lock_guard lock(mutex_);
    // The clock is left where it is, so a later Play goes on from the same position.
    if (openState_ == kMovieOpen) SetPlayStateLocked(kMovieStopped);
}

double TMovieControl::PositionLocked() const {
    return static_cast<double>(clockFrames_) / kRate;
}

// Only records the request; Decode carries it out later. The target is limited to the movie's
// length: 2.5 s in a 10 s movie sets the clock to 110250 frames, while 12 s is cut to 10 s. The
// caller holds mutex_.
void TMovieControl::SeekLocked(double seconds) {
    const double limit = static_cast<double>(durationMs_) / 1000;
    if (!std::isfinite(seconds)) return;
    clockFrames_ = std::llround(std::clamp(seconds, 0.0, std::max(limit, 0.0)) * kRate);
    seekPending_ = true;
}

TDispValue TMovieControl::Get(int32_t id) {
    std::lock_guard lock(mutex_);
    switch (id) {
        case disp::kVolume:
            return volume_;
        case disp::kBalance:
            return balance_;
        case disp::kImageSourceWidth:
            return width_;
        case disp::kImageSourceHeight:
            return height_;
        case disp::kDuration: {
            const double seconds = static_cast<double>(durationMs_) / 1000;
            const auto mode = stored_.find(disp::kDisplayMode);
            const bool frames = mode != stored_.end() && std::holds_alternative<int32_t>(mode->second) &&
                                std::get<int32_t>(mode->second) == 1;
            // In display mode 1 the length is given in pictures: 10 s at 40 ms each reads as 250.
            if (frames && video_)
                return std::floor(seconds * 1000 / static_cast<double>(video_->FrameDurationMs()));
            return seconds;
        }
        case disp::kCurrentPosition:
            return PositionLocked();
        case disp::kRate:
            return rate_;
        case disp::kOpenState:
            return openState_;
        case disp::kPlayState:
            return playState_;
        case disp::kReadyState:
            return openState_ == kMovieOpen ? 4 : 0;
        default: {
            // Any other property reads back as it was stored, or as an empty value if it was never
            // set.
            const auto found = stored_.find(id);
            return found == stored_.end() ? TDispValue{} : found->second;
        }
    }
}

void TMovieControl::Set(int32_t id, const TDispValue& value) {
    // Doubles are limited to a range that fits 32 bits before the cast. True becomes -1, the COM
    // convention, and a value of any other type becomes 0.
    const auto asInt = [&value]() -> int32_t {
        if (const auto* i = std::get_if<int32_t>(&value)) return *i;
        if (const auto* d = std::get_if<double>(&value))
            return static_cast<int32_t>(std::clamp(*d, -1e9, 1e9));
        if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
        return 0;
    };
    const auto asDouble = [&value, &asInt]() -> double {
        if (const auto* d = std::get_if<double>(&value)) return *d;
        return asInt();
    };
    // Handled before mutex_ is taken, because OpenFile and the Close inside it take both locks
    // themselves.
    if (id == disp::kFileName) {
        if (const auto* path = std::get_if<std::string>(&value)) OpenFile(*path);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        switch (id) {
            case disp::kVolume:
                volume_ = std::clamp(asInt(), -10000, 0);
                return;
            case disp::kBalance:
                balance_ = std::clamp(asInt(), -10000, 10000);
                return;
            case disp::kCurrentPosition:
                if (openState_ == kMovieOpen) SeekLocked(asDouble());
                // Leaves the switch instead of returning, so that the decoder is woken below and a
                // new position shows its picture promptly even while paused.
                break;
            case disp::kRate:
                rate_ = asDouble();
                return;
            case disp::kImageSourceWidth:
            case disp::kImageSourceHeight:
            case disp::kDuration:
            case disp::kOpenState:
            case disp::kPlayState:
            case disp::kReadyState:
                return;  // read-only
            default: {
                TDispValue& stored = stored_[id];
                // Compared before the old value is overwritten, so that storing the same display
                // mode again posts no event.
                const bool changed = stored != value;
                stored = value;
                if (id == disp::kDisplayMode && changed)
                    PostedCalls().Post(this, [this] { events_.DisplayModeChange(); });
                return;
            }
        }
    }
    wake_.notify_all();
}

void TMovieControl::SetRendered(bool value) {
    std::lock_guard decoding(decodeMutex_);
    rendered_ = value;
}

// Waits for a running Decode, after which the old grabber is no longer called. It must not be
// called from inside a grabber, which runs while decodeMutex_ is held.
void TMovieControl::SetGrabber(TGrabber grabber) {
    std::lock_guard decoding(decodeMutex_);
    grabber_ = std::move(grabber);
}

bool TMovieControl::CurrentPicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                                   uint32_t& serial) {
    std::lock_guard lock(mutex_);
    if (!havePicture_) return false;
    // serial tells which picture the caller already has. The pixels are copied only when it is out
    // of date or the buffer has the wrong size, so polling an unchanged picture is cheap.
    if (serial != serial_ || pixels.size() != picture_.size()) pixels = picture_;
    width = pictureWidth_;
    height = pictureHeight_;
    serial = serial_;
    return true;
}

// Called by the sound output. While the movie is not playing it writes silence and leaves the
// clock alone, which is what holds the position during a pause.
void TMovieControl::Render(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    if (playState_ != kMoviePlaying || openState_ != kMovieOpen) {
        std::fill_n(out, frames * 2, int16_t{0});
        return;
    }
    const float gain = Gain(volume_);
    // Balance weakens the opposite side: +2000 leaves the right channel alone and scales the left
    // by 0.1, and -2000 does the reverse.
    const float left = gain * (balance_ > 0 ? Gain(-balance_) : 1.0f);
    const float right = gain * (balance_ < 0 ? Gain(balance_) : 1.0f);
    // Rounded down to an even count so that only whole left and right pairs are taken and the
    // channels cannot swap.
    const size_t have = std::min(frames * 2, sound_.size() / 2 * 2);
    for (size_t i = 0; i < have; ++i) {
        const float s = static_cast<float>(sound_.front()) * (i % 2 ? right : left);
        sound_.pop_front();
        out[i] = static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
    }
    std::fill(out + have, out + frames * 2, int16_t{0});
    // Counts all frames asked for, not just those that had sound, so a movie without sound, or one
    // whose sound ends early, still moves on.
    clockFrames_ += static_cast<int64_t>(frames);
}

// Runs inside Decode with decodeMutex_ held and mutex_ free, so the grabber and the conversions do
// not hold up Render.
void TMovieControl::Show() {
    const int32_t width = video_->PictureWidth(), height = video_->PictureHeight();
    if (width <= 0 || height <= 0) return;
    if (grabber_) {
        // What the grabber's media type says: bottom-up RGB24, rows padded to 4 bytes.
        bool converted = true;
        TGrabbedFrame frame{width, height, static_cast<double>(pictureMs_) / 1000, {}};
        // The grabber supplies the memory and calls this to have it filled. It refers to local
        // variables, so it is valid only until grabber_ returns. A grabber that never calls it
        // leaves converted true.
        frame.writeRows = [&](uint8_t* bits) {
            return converted = video_->ConvertBottomUp24(bits, static_cast<int32_t>(frame.Stride()));
        };
        grabber_(frame);
        if (!converted) return;
    }
    if (!rendered_) return;
    // The picture is converted into a second buffer and then swapped in, so mutex_ is held briefly
    // and CurrentPicture does not see a half-written picture.
    spare_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!video_->Convert(spare_.data(), width * 4)) return;
    std::lock_guard lock(mutex_);
    picture_.swap(spare_);
    pictureWidth_ = width;
    pictureHeight_ = height;
    havePicture_ = true;
    ++serial_;
}

void TMovieControl::Decode() {
    std::lock_guard decoding(decodeMutex_);
    int64_t clockMs = 0;
    bool seek = false, playing = false;
    {
        std::lock_guard lock(mutex_);
        if (!video_) return;
        clockMs = clockFrames_ * 1000 / kRate;
        // Taking and clearing the request under the lock, together with the clock, means that a
        // seek arriving later stays pending for the next pass.
        seek = std::exchange(seekPending_, false);
        playing = playState_ == kMoviePlaying;
        // Sound queued from the old position must not be heard after the jump.
        if (seek) sound_.clear();
    }
    if (seek) {
        picturesEnded_ = !video_->Seek(clockMs);
        soundEnded_ = !audio_ || !audio_->Seek(clockMs);
        // Marks the held picture as used up, so the loop below fetches a new one from the position
        // just sought.
        heldShown_ = true;
        shownSinceSeek_ = false;
    }
    // The sound ahead of the clock.
    int16_t chunk[2 * 2048];
    while (!soundEnded_) {
        {
            std::lock_guard lock(mutex_);
            // The limit of 44100 samples is 22050 stereo frames, half a second. The lock is taken
            // anew for each chunk, so Render can get at the queue between reads.
            if (sound_.size() >= kSoundAhead) break;
        }
        const size_t got = audio_->Read(chunk, 2048);
        if (got == 0) {
            soundEnded_ = true;
            break;
        }
        std::lock_guard lock(mutex_);
        sound_.insert(sound_.end(), chunk, chunk + got * 2);
    }
    // The pictures due, each shown (and grabbed) in turn; while not playing only the first after a seek.
    while (!picturesEnded_) {
        if (heldShown_) {
            // Without this a paused movie would go on decoding pictures; one after a seek is
            // enough to show the new position.
            if (!playing && shownSinceSeek_) break;
            if (!video_->Next()) {
                picturesEnded_ = true;
                break;
            }
            pictureMs_ = video_->PictureMs();
            heldShown_ = false;
        }
        // A picture that is not yet due stays held for a later pass. With pictures at 40, 80 and
        // 120 ms and the clock at 100, the first two are shown and the third waits. The first
        // after a seek is shown whatever its time.
        if (pictureMs_ > clockMs && shownSinceSeek_) break;
        heldShown_ = shownSinceSeek_ = true;
        Show();
    }
    // The end: every picture shown, the sound heard and the clock past the movie's length.
    std::lock_guard lock(mutex_);
    // The clock test matters because the last picture is shown when its time comes, which may be
    // before the movie's stated length. Taking the larger value also covers a picture timed after
    // that length.
    if (playState_ == kMoviePlaying && picturesEnded_ && soundEnded_ && sound_.empty() &&
        clockFrames_ * 1000 / kRate >= std::max<int64_t>(durationMs_, pictureMs_)) {
        SetPlayStateLocked(kMovieStopped);
        PostedCalls().Post(this, [this] { events_.EndOfStream(0); });
        // Back to the start, so that playing again plays the movie again.
        clockFrames_ = 0;
        // The seek also clears the end flags on the next pass, which shows the opening picture
        // while the movie stays stopped.
        seekPending_ = true;
    }
}

}  // namespace kavo::platform
