#pragma once
// The movie player control the movie host carries, answering the player's dispatch ids: it opens a
// movie file on disk through the FFmpeg decoder library (shared with kavo.so), plays its sound into a
// sound output and keeps its current picture for the host to show. Its open, play-state and end events
// are posted to the main thread (platform/posted_calls.h). A grabber, when set, receives every new
// picture on the decoding thread as bottom-up RGB24 rows padded to 4 bytes, with the picture's time.
//
// Time: the movie's clock is the sound output's pull, 44,100 frames a second while playing (silence
// where the movie has none), so the pictures follow what is heard. Without a decoding thread only
// Decode moves the pictures (tests).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/sound_output.h"

namespace kavo::av {
class TAvAudioDecoder;
class TAvVideoDecoder;
}  // namespace kavo::av

namespace kavo::platform {

// A dispatch property's value: empty, Boolean, 32-bit integer, double or text.
using TDispValue = std::variant<std::monostate, bool, int32_t, double, std::string>;

// The dispatch ids the host reads and writes beside its forwarded properties.
namespace disp {
constexpr int32_t kVolume = 19, kBalance = 20, kShowControls = 23, kDisplayMode = 32;
constexpr int32_t kImageSourceWidth = 1001, kImageSourceHeight = 1002, kDuration = 1003;
constexpr int32_t kFileName = 1026, kCurrentPosition = 1027, kRate = 1028, kDisplaySize = 1032;
constexpr int32_t kOpenState = 1061, kPlayState = 1068, kReadyState = -525;
constexpr int32_t kSendKeyboardEvents = 1013, kSendMouseClickEvents = 1014, kSendMouseMoveEvents = 1015;
constexpr int32_t kSendErrorEvents = 1064;
}  // namespace disp

// Open states (6 open) and play states (0 stopped, 1 paused, 2 playing).
constexpr int32_t kMovieOpen = 6, kMovieClosed = 0;
constexpr int32_t kMovieStopped = 0, kMoviePaused = 1, kMoviePlaying = 2;

// One grabbed picture: rows bottom-up, 3 bytes a pixel (blue, green, red), each row padded to 4 bytes.
// The rows are made only when the grabber asks, into memory of its own: a picture it does not take
// costs no conversion, and one it takes no copy.
struct TGrabbedFrame {
    int32_t width = 0;
    int32_t height = 0;
    double sampleTime = 0;  // seconds
    // Bytes of one row, padding included, and of the whole picture.
    size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
    size_t Size() const { return Stride() * static_cast<size_t>(height); }
    // Writes the picture into Size() bytes at bits (the padding as the converter leaves it); false when
    // it cannot be converted.
    std::function<bool(uint8_t* bits)> writeRows;
};

// The errors the player reports: a file it cannot open, or one that holds no movie it can play.
constexpr int32_t kMovieErrorCannotOpen = 1, kMovieErrorCannotPlay = 2;

// Input reaching the player's window, which it reports to its host as events.
enum class TMovieMouse : uint8_t { Down, Up, Move, Click, DblClick };
enum class TMovieKey : uint8_t { Down, Up, Press };
enum class TMovieButton : uint8_t { Left, Right, Middle };
// The class library's drag and drop at the player's window: a drag starts there and ends; a drag from
// elsewhere enters the window, moves over it, leaves it, or is dropped on it.
enum class TMovieDrag : uint8_t { Start, End, Enter, Move, Leave, Drop };
// The shift state of input events, as the class library's set: keys and buttons held.
constexpr int32_t kShiftHeld = 1, kAltHeld = 2, kCtrlHeld = 4, kLeftHeld = 8, kRightHeld = 16,
                  kMiddleHeld = 32;

// What the player tells its host, on the main thread.
class IMovieControlEvents {
public:
    virtual ~IMovieControlEvents() = default;
    virtual void OpenStateChange(int32_t oldState, int32_t newState) = 0;
    virtual void PlayStateChange(int32_t oldState, int32_t newState) = 0;
    virtual void EndOfStream(int32_t result) = 0;
    virtual void ReadyStateChange(int32_t state) = 0;
    // The error's code and text are the player's ErrorCode and ErrorDescription.
    virtual void Error() = 0;
    // The player let go of the movie it had open.
    virtual void Disconnect(int32_t result) = 0;
    virtual void MouseEvent(TMovieMouse kind, TMovieButton button, int32_t shift, int32_t x, int32_t y) = 0;
    // key: the virtual-key code, or the character of a Press.
    virtual void KeyEvent(TMovieKey kind, int32_t key, int32_t shift) = 0;
    // The player's window took the input focus (entered) or lost it.
    virtual void FocusEvent(bool entered) = 0;
    // The display mode (dispatch id 32) was told a new value.
    virtual void DisplayModeChange() = 0;
    // F1 was pressed in the player's window.
    virtual void F1HelpInvoked() = 0;
    // other: the control the drag comes from (Enter, Move, Leave, Drop) or was dropped on (End; nullptr
    // when none took it). The answer of Enter, Move and Leave: whether a drop here would be taken.
    virtual bool DragEvent(TMovieDrag kind, const void* other, int32_t x, int32_t y) = 0;
};

class TMovieControl final : public ISoundSource {
public:
    using TGrabber = std::function<void(const TGrabbedFrame&)>;

    // output and events must outlive the control.
    TMovieControl(TSoundOutput& output, IMovieControlEvents& events, bool decodingThread = true);
    ~TMovieControl() override;
    TMovieControl(const TMovieControl&) = delete;
    TMovieControl& operator=(const TMovieControl&) = delete;

    // Every id answers: the ones the player knows by their meaning, the others as last written (empty
    // before). Writing the file name (1026) opens it: open state 6 when it can be played, 0 otherwise.
    TDispValue Get(int32_t id);
    void Set(int32_t id, const TDispValue& value);

    // Input to the player's window, reported to the host only while the player is told to: clicks and
    // buttons with SendMouseClickEvents, moves with SendMouseMoveEvents, keys with SendKeyboardEvents. F1
    // pressed asks for the player's help whatever it is told.
    void MouseInput(TMovieMouse kind, TMovieButton button, int32_t shift, int32_t x, int32_t y);
    void KeyInput(TMovieKey kind, int32_t key, int32_t shift);
    // The focus and drags at the player's window, always reported: the focus like the keys, a drag at
    // once, since its source waits for the answer (true for the kinds that ask none).
    void FocusInput(bool entered);
    bool DragInput(TMovieDrag kind, const void* other, int32_t x, int32_t y);
    // The last error (0 and empty before any); reported to the host unless SendErrorEvents is off.
    int32_t ErrorCode() const;
    std::string ErrorDescription() const;

    // Only while open.
    void Play();
    void Pause();
    void Stop();
    bool IsOpen() const;
    int32_t PlayState() const;

    // Called on the decoding thread with each new picture; nullptr stops it. When it returns, the
    // grabber is no longer called.
    void SetGrabber(TGrabber grabber);
    // False while nothing shows the pictures (the host's window hidden or of no size): the current
    // picture is then left as it was.
    void SetRendered(bool value);
    // The current picture: 32-bit rows of blue, green, red and an unused byte, top-down; its serial
    // changes with the picture. False before the first picture.
    bool CurrentPicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, uint32_t& serial);

    // Decodes the pictures due by the clock and the sound ahead of it (the decoding thread's round).
    void Decode();
    // The output's pull: the movie's sound at its volume and balance, silence while not playing.
    void Render(int16_t* out, size_t frames) override;

private:
    void Close();
    void OpenFile(const std::string& path);
    void SetPlayStateLocked(int32_t state);
    void PostOpenState(int32_t oldState, int32_t newState);
    void PostError(int32_t code, std::string description);
    // The Boolean the player was told under the id; fallback while it was told none.
    bool Told(int32_t id, bool fallback) const;
    void SeekLocked(double seconds);
    double PositionLocked() const;
    void ThreadLoop();
    // The decoder's picture goes to the grabber when one is set and becomes the current picture.
    void Show();

    TSoundOutput& output_;
    IMovieControlEvents& events_;
    mutable std::mutex mutex_;  // guards everything below but the grabber
    std::mutex decodeMutex_;    // held for a decoding round; the grabber runs inside it
    std::map<int32_t, TDispValue> stored_;
    std::unique_ptr<av::TAvVideoDecoder> video_;
    std::unique_ptr<av::TAvAudioDecoder> audio_;
    int32_t openState_ = kMovieClosed;
    int32_t errorCode_ = 0;
    std::string errorDescription_;
    int32_t playState_ = kMovieStopped;
    int64_t clockFrames_ = 0;  // frames heard since the position 0
    int64_t durationMs_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t volume_ = 0, balance_ = 0;
    double rate_ = 1.0;
    std::deque<int16_t> sound_;  // decoded ahead of the clock
    bool soundEnded_ = true;
    bool picturesEnded_ = true;
    bool seekPending_ = false;
    std::vector<uint8_t> picture_;
    int32_t pictureWidth_ = 0, pictureHeight_ = 0;
    uint32_t serial_ = 0;
    int64_t pictureMs_ = 0;  // of the picture the decoder holds
    bool heldShown_ = true;  // that picture was shown (or there is none)
    bool shownSinceSeek_ = false;
    bool havePicture_ = false;
    TGrabber grabber_;
    bool rendered_ = true;
    std::vector<uint8_t> spare_;  // the next picture's rows, converted outside the lock

    std::thread thread_;
    std::condition_variable wake_;
    bool terminate_ = false;
};

}  // namespace kavo::platform
