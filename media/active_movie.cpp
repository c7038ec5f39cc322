/*
 * Wraps a movie player as a control that places the video, forwards properties, passes on events
 * and captures frames. Several player events are only noted in pending fields; a 50 ms timer runs
 * Poll, which carries out the postponed commands and calls the handlers. A capture goes its own
 * way: StartCapture arms the grabber, FrameCB or BufferCB takes a frame under the mutex, Hand
 * posts HandOverCapture, and that saves the picture and calls Release, before which no other frame
 * is taken. UpdateLayout turns visibility, bounds, display size and zoom into host_.
 */
#include "media/active_movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "files/stream.h"
#include "graphics/jpeg_codec.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/posted_calls.h"
#include "platform/private_files.h"

namespace kavo {
namespace {

using platform::TDispValue;
namespace disp = platform::disp;

// The name is matched exactly, including case. The type column chooses the conversion in
// GetProperty and SetProperty, so it must agree with what the player holds under that id.
constexpr TForwardedProperty kForwarded[] = {
    {"AllowScan", 1035, TDispType::Bool},
    {"AnimationAtStart", 1045, TDispType::Bool},
    {"AudioStream", 1096, TDispType::Int},
    {"AutoRewind", 1018, TDispType::Bool},
    {"Balance", 20, TDispType::Int},
    {"BaseURL", 1082, TDispType::Text},
    {"CaptioningID", 1085, TDispType::Text},
    {"ClickToPlay", 1025, TDispType::Bool},
    {"CursorType", 1044, TDispType::Int},
    {"DefaultFrame", 1083, TDispType::Text},
    {"EnableContextMenu", 1021, TDispType::Bool},
    {"Enabled", -514, TDispType::Bool},
    {"EnableFullScreenControls", 1108, TDispType::Bool},
    {"EnablePositionControls", 27, TDispType::Bool},
    {"EnableTracker", 29, TDispType::Bool},
    {"InvokeURLs", 1020, TDispType::Bool},
    {"Language", 1095, TDispType::Int},
    {"Mute", 1089, TDispType::Bool},
    {"PlayCount", 1030, TDispType::Int},
    {"SAMIFileName", 1099, TDispType::Text},
    {"SAMILang", 1098, TDispType::Text},
    {"SAMIStyle", 1097, TDispType::Text},
    {"SendErrorEvents", 1064, TDispType::Bool},
    {"SendKeyboardEvents", 1013, TDispType::Bool},
    {"SendMouseClickEvents", 1014, TDispType::Bool},
    {"SendMouseMoveEvents", 1015, TDispType::Bool},
    {"SendOpenStateChangeEvents", 1062, TDispType::Bool},
    {"SendPlayStateChangeEvents", 1069, TDispType::Bool},
    {"SendWarningEvents", 1063, TDispType::Bool},
    {"ShowAudioControls", 1107, TDispType::Bool},
    {"ShowCaptioning", 1084, TDispType::Bool},
    {"ShowDisplay", 22, TDispType::Bool},
    {"ShowGotoBar", 1088, TDispType::Bool},
    {"ShowPositionControls", 24, TDispType::Bool},
    {"ShowStatusBar", 1086, TDispType::Bool},
    {"ShowTracker", 26, TDispType::Bool},
    {"VideoBorder3D", 1103, TDispType::Bool},
    {"VideoBorderColor", 1102, TDispType::Color},
    {"VideoBorderWidth", 1101, TDispType::Int},
    {"Volume", 19, TDispType::Int},
};

// The clamp keeps the cast within int32_t. In the default rounding mode halves go to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(double value) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(value), -1e9, 1e9));
}

// True counts as -1, the Automation convention for booleans. Text and an empty value give 0.
double AsDouble(const TDispValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
    return 0;
}

int32_t AsInt(const TDispValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    // Clamped first so that the cast is defined; it then drops the fraction, so 2.9 becomes 2,
    // unlike Round.
    return static_cast<int32_t>(std::clamp(AsDouble(value), -2147483648.0, 2147483647.0));
}

// One running number per extension, shared by every control.
std::map<std::string, int64_t>& CaptureCounters() {
    static std::map<std::string, int64_t> counters;
    return counters;
}

// The highest running number among the captures prefix*.extension in folder.
int64_t HighestCapture(const std::string& folder, const std::string& prefix, const std::string& extension) {
    int64_t highest = 0;
    std::error_code error;
    // With the error_code form an unreadable folder yields no entries instead of an exception, and
    // the result is 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // The extension is everything after the first dot behind the prefix. With prefix "shot"
        // and extension "bmp", "shot000012.bmp" counts as 12 while "shot12.old.bmp" is passed
        // over.
        const size_t dot = name.find('.', prefix.size());
        if (dot == std::string::npos || name.substr(dot + 1) != extension) continue;
        const std::string digits = name.substr(prefix.size(), dot - prefix.size());
        // Eighteen digits always fit in 64 bits, so stoll cannot throw. Names made from date and
        // time contain underscores and drop out here too.
        if (digits.empty() || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        highest = std::max<int64_t>(highest, std::stoll(digits));
    }
    return highest;
}

// Whole or not at all: a capture the disk refused was left cut short under its name.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return platform::CreateFileWhole(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

const TForwardedProperty* FindForwardedProperty(std::string_view name) {
    for (const TForwardedProperty& property : kForwarded)
        if (name == property.name) return &property;
    return nullptr;
}

// ---- TSampleGrabberCB ----

void TSampleGrabberCB::SetMediaType(int32_t formatKind, int32_t width, int32_t height, int32_t bitCount) {
    // Take reads these fields together under the same mutex, so it sees a complete format. A kind
    // of 0 or a depth other than 24 makes it refuse frames even while armed.
    std::lock_guard lock(mutex_);
    formatKind_ = formatKind;
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
}

void TSampleGrabberCB::SetBurstMode(bool value) {
    std::lock_guard lock(mutex_);
    burstMode_ = value;
}

bool TSampleGrabberCB::SetBurstCount(int32_t value) {
    // Zero is allowed and means a burst without end; Take then never disarms by count.
    if (value < 0) return false;
    std::lock_guard lock(mutex_);
    burstCount_ = value;
    return true;
}

bool TSampleGrabberCB::SetBurstInterval(int32_t value) {
    // The interval counts frames from one capture to the next, so 1 takes each frame.
    if (value < 1) return false;
    std::lock_guard lock(mutex_);
    burstInterval_ = value;
    return true;
}

int32_t TSampleGrabberCB::BurstCount() const {
    std::lock_guard lock(mutex_);
    return burstCount_;
}

int32_t TSampleGrabberCB::BurstInterval() const {
    std::lock_guard lock(mutex_);
    return burstInterval_;
}

void TSampleGrabberCB::Arm(bool pauseAfter) {
    std::lock_guard lock(mutex_);
    pauseAfter_ = pauseAfter;
    if (burstMode_) {
        remaining_ = burstCount_;
        // A countdown of 1 makes the very next frame the first of the burst.
        countdown_ = 1;
    }
    armed_ = true;
    // Changes with each Arm and Disarm, so that Untake can tell whether its saved state is out of
    // date.
    ++arming_;
}

void TSampleGrabberCB::Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    ++arming_;
}

bool TSampleGrabberCB::Armed() const {
    std::lock_guard lock(mutex_);
    return armed_;
}

bool TSampleGrabberCB::Take(TTake& take) {
    std::lock_guard lock(mutex_);
    // One picture is in progress at a time: busy_ holds from here until Release. Frames arriving
    // meanwhile are dropped and do not move the burst countdown.
    if (busy_ || bitmap_) return false;
    if (!armed_ || formatKind_ == 0 || bitCount_ != 24) return false;
    // Saved before any counter changes, so that Untake can give the shot back if the frame cannot
    // be converted.
    take.before = {countdown_, remaining_, armed_, pauseAfter_};
    take.arming = arming_;
    if (burstMode_) {
        // With interval 3, and no frame lost to a busy grabber, a burst takes frames 1, 4, 7 and
        // so on.
        if (--countdown_ > 0) return false;
        --remaining_;
        countdown_ = burstInterval_;
    } else {
        armed_ = false;
    }
    take.pauseAfter = false;
    // Ends a single shot or a burst with a set count. With count 0 remaining_ sinks below zero
    // without effect, and the burst runs until Disarm.
    if ((!burstMode_ || burstCount_ > 0) && remaining_ <= 0) {
        armed_ = false;
        // The request to pause travels with the last picture only; pausing earlier would cut the
        // burst short.
        take.pauseAfter = std::exchange(pauseAfter_, false);
    }
    take.width = width_;
    take.height = height_;
    busy_ = true;
    // Lends the bitmap of an earlier capture to the caller, which saves an allocation when the
    // size still matches.
    spare_.swap(take.spare);
    return true;
}

void TSampleGrabberCB::Untake(TTake& take) {
    std::lock_guard lock(mutex_);
    // An Arm or Disarm since the Take is newer than the saved state and must win. The bitmap and
    // busy_ go back in either case.
    if (arming_ == take.arming) {
        countdown_ = take.before.countdown;
        remaining_ = take.before.remaining;
        armed_ = take.before.armed;
        pauseAfter_ = take.before.pauseAfter;
    }
    spare_ = std::move(take.spare);
    busy_ = false;
}

void TSampleGrabberCB::Hand(std::unique_ptr<TDIBSurface> bitmap, double sampleTime, bool pauseAfter) {
    std::lock_guard lock(mutex_);
    // Nothing could be copied. Only busy_ is cleared, so the shot stays counted but the next frame
    // can be taken.
    if (!bitmap) {
        busy_ = false;
        return;
    }
    bitmap_ = std::move(bitmap);
    sampleTime_ = sampleTime;
    TActiveMovie* window = &window_;
    // Posted rather than called, so the file work happens outside the frame callback and without
    // the mutex held. The window is also the key under which the destructor cancels such calls.
    platform::PostedCalls().Post(window, [window, pauseAfter] { window->HandOverCapture(pauseAfter); });
}

void TSampleGrabberCB::BufferCB(double sampleTime, const uint8_t* buffer, size_t size) {
    TTake take;
    if (!Take(take)) return;
    Hand(TActiveMovie::CopyFrame(buffer, size, take.width, take.height, std::move(take.spare)), sampleTime,
         take.pauseAfter);
}

void TSampleGrabberCB::FrameCB(const platform::TGrabbedFrame& frame) {
    TTake take;
    if (!Take(take)) return;
    // Compares the frame with the size given to SetMediaType, as copied by Take, since the direct
    // route below is written for that layout.
    if (frame.width != take.width || frame.height != take.height ||
        !TDIB::CanHold(frame.width, frame.height, 24)) {
        // Not the connected size: the picture goes through a buffer and the frame copy.
        std::vector<uint8_t> rows(frame.Size());
        // A failed conversion does not use up the shot: Untake restores the counters and a later
        // frame can serve.
        if (!frame.writeRows(rows.data())) {
            Untake(take);
            return;
        }
        Hand(
            TActiveMovie::CopyFrame(rows.data(), rows.size(), take.width, take.height, std::move(take.spare)),
            frame.sampleTime, take.pauseAfter);
        return;
    }
    // A bottom-up 24-bit bitmap has the picture's row layout: the rows are written straight into it.
    std::unique_ptr<TDIBSurface> bitmap = std::move(take.spare);
    // A spare bitmap is reused only if its size and depth match exactly, because the rows are
    // written over its memory as it stands.
    if (!bitmap || bitmap->Width() != frame.width || bitmap->Height() != frame.height ||
        bitmap->BitCount() != 24) {
        bitmap = std::make_unique<TDIBSurface>();
        bitmap->SetSize(frame.width, frame.height, 24);
    }
    if (!frame.writeRows(bitmap->Bits())) {
        // Returned to take first, so that Untake keeps the memory for the next try.
        take.spare = std::move(bitmap);
        Untake(take);
        return;
    }
    // The frame copy leaves the padding zero; the converter may have written pixels into it.
    const size_t stride = frame.Stride(), used = static_cast<size_t>(frame.width) * 3;
    // With rows padded to 4 bytes, width 5 uses 15 of 16 bytes and one byte per row is cleared;
    // width 4 needs no clearing.
    if (stride != used)
        for (size_t row = 0; row < static_cast<size_t>(frame.height); ++row)
            std::memset(bitmap->Bits() + row * stride + used, 0, stride - used);
    Hand(std::move(bitmap), frame.sampleTime, take.pauseAfter);
}

std::unique_ptr<TDIBSurface> TSampleGrabberCB::TakeBitmap(double& sampleTime) {
    std::lock_guard lock(mutex_);
    sampleTime = sampleTime_;
    // Moving the picture out leaves bitmap_ null, yet Take still refuses frames because busy_
    // stays set.
    return std::move(bitmap_);
}

// Ends the capture begun by Take. The bitmap passed in becomes the spare for the next one; null
// simply drops the old spare.
void TSampleGrabberCB::Release(std::unique_ptr<TDIBSurface> done) {
    std::lock_guard lock(mutex_);
    bitmap_.reset();
    spare_ = std::move(done);
    busy_ = false;
}

// ---- TActiveMovie ----

std::unique_ptr<TDIBSurface> TActiveMovie::CopyFrame(const uint8_t* buffer, size_t size, int32_t width,
                                                     int32_t height, std::unique_ptr<TDIBSurface> reuse) {
    // A negative height is a top-down picture; rows are padded to 4 bytes in the buffer and the bitmap.
    const bool topDown = height < 0;
    // Widened before abs, because the lowest int32_t value has no positive counterpart in 32 bits.
    const int64_t rows = std::abs(int64_t{height});
    if (!buffer || width <= 0 || rows == 0 || !TDIB::CanHold(width, rows, 24)) return nullptr;
    // Rounds the row length up to a multiple of 4: width 5 needs 15 bytes and gets 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::unique_ptr<TDIBSurface> bitmap = std::move(reuse);
    // Only complete rows are copied, so a short buffer is never read past its end.
    const int64_t whole = std::min<int64_t>(rows, static_cast<int64_t>(size / stride));
    if (!bitmap || bitmap->Width() != width || bitmap->Height() != rows || bitmap->BitCount() != 24) {
        bitmap = std::make_unique<TDIBSurface>();
        bitmap->SetSize(width, static_cast<int32_t>(rows), 24);
    } else if (whole < rows) {
        // A reused bitmap still holds an earlier picture, which would show in the rows the buffer
        // does not reach.
        std::memset(bitmap->Bits(), 0, bitmap->Size());
    }
    for (int64_t i = 0; i < whole; ++i) {
        // Row i of the buffer, counted from its first; the picture's row from the top.
        const auto top = static_cast<int32_t>(topDown ? i : rows - 1 - i);
        std::memcpy(bitmap->ScanLine(top), buffer + static_cast<size_t>(i) * stride,
                    static_cast<size_t>(width) * 3);
    }
    return bitmap;
}

TActiveMovie::TActiveMovie(platform::TSoundOutput& output, bool decodingThread)
    : player_(output, *this, decodingThread), grabber_(std::make_unique<TSampleGrabberCB>(*this)) {
    // The error_code form does not throw; on failure the storage path starts out empty.
    std::error_code error;
    StoragePath = std::filesystem::current_path(error).string();
    for (int32_t id : {-500, 1112, 1103})
        player_.Set(id, false);
    pollTimer_ = platform::PostedCalls().SetTimer(this, 50, [this] { Poll(); });
    // The player's window comes once the control stands on its parent, after this returns.
    platform::PostedCalls().Post(this, [this] { WindowCreated(); });
}

void TActiveMovie::WindowCreated() {
    UpdateLayout();
    if (OnCreate) OnCreate();
}

TActiveMovie::~TActiveMovie() {
    // The player opens synchronously, so it never stands loading here and nothing has to be waited for.
    player_.SetGrabber(nullptr);
    // The timer and the posted calls capture this, so both must be gone before the members are
    // destroyed.
    platform::PostedCalls().KillTimer(pollTimer_);
    platform::PostedCalls().Cancel(this);
}

void TActiveMovie::Message(const std::string& text) {
    if (OnMessage)
        OnMessage(text);
    else
        platform::CurrentMessageBox().Show(text, "", platform::MessageButtons::Ok,
                                           platform::MessageIcon::None);
}

double TActiveMovie::Position() {
    return AsDouble(player_.Get(disp::kCurrentPosition));
}

void TActiveMovie::Open() {
    if (fileName_.empty()) return;
    if (player_.PlayState() == platform::kMoviePlaying) player_.Stop();
    player_.Set(disp::kFileName, fileName_);
    justOpened_ = true;
}

void TActiveMovie::Play() {
    if (OpenState() != platform::kMovieOpen) return;
    player_.Play();
    // A player size of 3 is full screen; it is set again here because the mode may have been
    // chosen before the movie was open.
    if (fullScreen_) player_.Set(disp::kDisplaySize, 3);
}

bool TActiveMovie::Pause() {
    if (OpenState() != platform::kMovieOpen || player_.PlayState() != platform::kMoviePlaying) return false;
    player_.Pause();
    return true;
}

void TActiveMovie::Stop() {
    if (OpenState() != platform::kMovieOpen) return;
    player_.Stop();
    player_.Set(disp::kCurrentPosition, 0.0);
}

void TActiveMovie::StartCapture(int32_t destination) {
    if (!grabberReady_) return;
    destination_ = destination;
    // A paused movie delivers no new frames, so it is played until the picture is taken. The flag
    // passes through Arm, Take and Hand to HandOverCapture, which pauses again.
    const bool pauseAfter = lastPlayState_ == platform::kMoviePaused;
    // Armed before playing, so the first frame delivered can already be captured.
    grabber_->Arm(pauseAfter);
    if (pauseAfter) player_.Play();
}

void TActiveMovie::SeekTo(double seconds) {
    if (seconds > durationSeconds_) return;
    // The player reads a position in the units of its display mode. Frame mode is switched to time
    // around the call so that seconds are not taken as a frame number, then restored.
    const bool frames = DisplayMode() == mpFrames;
    if (frames) SetDisplayMode(mpTime);
    player_.Set(disp::kCurrentPosition, seconds);
    if (frames) SetDisplayMode(mpFrames);
}

platform::TDispValue TActiveMovie::GetProperty(std::string_view name) {
    const TForwardedProperty* property = FindForwardedProperty(name);
    // An unknown name reads as an empty value; SetProperty ignores it.
    if (!property) return {};
    const TDispValue value = player_.Get(property->id);
    switch (property->type) {
        case TDispType::Bool:
            return AsInt(value) != 0;
        case TDispType::Int:
        case TDispType::Color:
            return AsInt(value);
        case TDispType::Text:
            if (const auto* text = std::get_if<std::string>(&value)) return *text;
            return std::string();
    }
    return {};
}

void TActiveMovie::SetProperty(std::string_view name, const platform::TDispValue& value) {
    const TForwardedProperty* property = FindForwardedProperty(name);
    if (!property) return;
    switch (property->type) {
        case TDispType::Bool:
            player_.Set(property->id, AsInt(value) != 0);
            UpdateLayout();
            return;
        case TDispType::Int:
        case TDispType::Color:
            player_.Set(property->id, AsInt(value));
            return;
        case TDispType::Text:
            // Text takes only a string; a value of another type is dropped, not converted.
            if (const auto* text = std::get_if<std::string>(&value)) player_.Set(property->id, *text);
            return;
    }
}

void TActiveMovie::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Negative sizes become 0, so the rectangle never turns inside out.
    bounds_ = {left, top, left + std::max(width, 0), top + std::max(height, 0)};
    UpdateLayout();
}

void TActiveMovie::SetDisplayLogo(bool value) {
    displayLogo_ = value;
    // With the logo on, the window stays visible without a picture. Otherwise it shows only for an
    // open movie in ready state 4 that has a width, so a movie with sound alone stays hidden.
    if (value)
        hideVideo_ = false;
    else
        hideVideo_ = !(OpenState() == platform::kMovieOpen && AsInt(player_.Get(disp::kReadyState)) == 4 &&
                       AsInt(player_.Get(disp::kImageSourceWidth)) > 0);
    UpdateLayout();
}

TDisplayMode TActiveMovie::DisplayMode() {
    return AsInt(player_.Get(disp::kDisplayMode)) == 1 ? mpFrames : mpTime;
}

void TActiveMovie::SetDisplayMode(TDisplayMode value) {
    player_.Set(disp::kDisplayMode, value == mpFrames ? 1 : 0);
}

void TActiveMovie::ApplyDisplaySize() {
    // The player takes a display size only for a movie it has open; until then it waits for the play.
    if (OpenState() != platform::kMovieOpen) {
        // PlayStateChange picks this up and applies the size once the movie plays.
        pendingDisplaySize_ = true;
        UpdateLayout();
        return;
    }
    pendingDisplaySize_ = false;
    if (showControls_) {
        // Indexed by the display size, so the entries must follow the order of that enumeration.
        static constexpr int32_t kPlayerSize[] = {0, 1, 2, 4, 4};
        player_.Set(disp::kDisplaySize, kPlayerSize[displaySize_]);
    } else {
        // The control places the video itself.
        player_.Set(disp::kDisplaySize, 4);
    }
    UpdateLayout();
}

void TActiveMovie::SetDisplaySize(TDisplaySize value) {
    // This check and its counterpart in SetShowControls refuse the same pair from both sides, so
    // neither order of calls combines a custom size with the controls.
    if (showControls_ && value == mpCustomSize) {
        Message("this setting is not allowed when ShowControls is enabled. Disable ShowControls first.");
        return;
    }
    displaySize_ = value;
    ApplyDisplaySize();
}

void TActiveMovie::SetShowControls(bool value) {
    if (value && displaySize_ == mpCustomSize) {
        Message(
            "this setting is not allowed when DisplaySize = mpCustomSize. Set DisplaySize to another value "
            "first.");
        return;
    }
    showControls_ = value;
    player_.Set(disp::kShowControls, value);
    ApplyDisplaySize();
}

void TActiveMovie::SetFullScreenMode(bool value) {
    fullScreen_ = value;
    if (value)
        player_.Set(disp::kDisplaySize, 3);
    else
        ApplyDisplaySize();
}

void TActiveMovie::SetZoomSize(int32_t value) {
    if (value <= 0) return;
    zoomSize_ = value;
    // Zoom is a percentage read only by the custom layout; other sizes just keep it for later.
    if (displaySize_ == mpCustomSize) UpdateLayout();
}

void TActiveMovie::SetShowScrollBars(bool value) {
    showScrollBars_ = value;
    UpdateLayout();
}

void TActiveMovie::SetScrollBarsThickness(int32_t value) {
    if (value < 0) return;
    scrollBarsThickness_ = value;
    UpdateLayout();
}

void TActiveMovie::Scroll(bool horizontal, int32_t position) {
    TMovieScrollBar& bar = horizontal ? horzBar_ : vertBar_;
    bar.position = std::clamp(position, 0, bar.max);
    // Kept beside the bar's position so the place survives hiding the bars. A bar without range
    // gives 0.5, which LayOutCustomSize treats as centred.
    const double fraction = bar.max > 0 ? static_cast<double>(bar.position) / bar.max : 0.5;
    (horizontal ? scrollX_ : scrollY_) = fraction;
    UpdateLayout();
}

void TActiveMovie::HideScrollBars() {
    horzBar_.visible = vertBar_.visible = cornerVisible_ = false;
}

void TActiveMovie::LayOutCustomSize(int32_t W, int32_t H, int32_t w, int32_t h) {
    // Zoom is in percent: a 320 x 240 movie at 150 is laid out as 480 x 360.
    const int32_t vw = Round(w * zoomSize_ / 100.0), vh = Round(h * zoomSize_ / 100.0);
    if (!showScrollBars_) {
        HideScrollBars();
        // Centred, unless a scroll fraction left over from the bars places an overflowing dimension.
        const auto place = [](int32_t client, int32_t size, double fraction) {
            // A client of 300 and a picture of 480 put the left edge at -90 when centred, or at
            // -45 with a fraction of 0.25.
            return size > client && fraction != 0.5 ? Round((client - size) * fraction)
                                                    : Round((client - size) / 2.0);
        };
        const int32_t x = place(W, vw, scrollX_), y = place(H, vh, scrollY_);
        host_ = {x, y, x + vw, y + vh};
        return;
    }
    const bool across = vw > W, down = vh > H;
    const int32_t t = scrollBarsThickness_;
    // With both bars shown, each covers a strip of the picture, so the scroll range grows by one
    // bar thickness to bring the far edge out from under it.
    const int32_t extra = across && down ? t : 0;
    const auto fit = [extra](TMovieScrollBar& bar, bool shown, int32_t size) {
        bar.visible = shown;
        if (!shown) return;
        bar.max = size + extra;
        bar.smallChange = size / 50;
        bar.largeChange = size / 10;
        // A lower zoom can shrink the range below the old position.
        bar.position = std::clamp(bar.position, 0, bar.max);
    };
    fit(horzBar_, across, vw);
    fit(vertBar_, down, vh);
    // Each bar stops short of the corner when the other is shown, and the corner piece fills that
    // gap.
    horzBar_.bounds = {0, H - t, W - (down ? t : 0), H};
    vertBar_.bounds = {W - t, 0, W, H - (across ? t : 0)};
    cornerVisible_ = across && down;
    corner_ = {W - t, H - t, W, H};
    // A position equal to size shifts by the whole overflow: client 300 and picture 480 give -180,
    // the far edge flush with the client's. The extra range goes beyond that, so 496 gives -186.
    const auto place = [](const TMovieScrollBar& bar, int32_t client, int32_t size) {
        return bar.visible ? Round(static_cast<double>(bar.position) * (client - size) / size)
                           : Round((client - size) / 2.0);
    };
    const int32_t x = place(horzBar_, W, vw), y = place(vertBar_, H, vh);
    host_ = {x, y, x + vw, y + vh};
}

void TActiveMovie::SetSelectionStart(double value) {
    // -1 means no start. A start after a set end is ignored, and SetSelectionEnd guards the other
    // side, so the two stay in order.
    if (value != -1 && (value < 0 || (selectionEnd_ >= 0 && value > selectionEnd_))) return;
    selectionStart_ = value;
}

void TActiveMovie::SetSelectionEnd(double value) {
    if (value != -1 && (value < 0 || (selectionStart_ >= 0 && value < selectionStart_))) return;
    selectionEnd_ = value;
}

void TActiveMovie::SetRate(double value) {
    // Remembered because PlayStateChange compares it with the player's rate and sets it again if
    // they differ.
    rate_ = value;
    player_.Set(disp::kRate, value);
}

void TActiveMovie::SetVisible(bool value) {
    visible_ = value;
    UpdateLayout();
}

void TActiveMovie::SetFGrabber_BurstCount(int32_t value) {
    if (value < 0) return;
    // The burst settings are kept here as well because InsertGrabber passes them to the grabber
    // again for each movie.
    burstCount_ = value;
    grabber_->SetBurstCount(value);
}

void TActiveMovie::SetFGrabber_BurstInterval(int32_t value) {
    if (value < 0) return;
    burstInterval_ = value;
    grabber_->SetBurstInterval(value);
}

void TActiveMovie::SetFGrabber_BurstMode(bool value) {
    burstMode_ = value;
    grabber_->SetBurstMode(value);
}

void TActiveMovie::UpdateLayout() {
    const int32_t W = bounds_.Width(), H = bounds_.Height();
    // A window out of sight or of no size shows nothing: the player need not make its pictures.
    player_.SetRendered(visible_ && !hideVideo_ && W > 0 && H > 0);
    const int32_t w = AsInt(player_.Get(disp::kImageSourceWidth));
    const int32_t h = AsInt(player_.Get(disp::kImageSourceHeight));
    const bool open = OpenState() == platform::kMovieOpen;
    if (!visible_ || hideVideo_) {
        // Out of sight, keeping its size.
        HideScrollBars();
        const int32_t hw = host_.Width(), hh = host_.Height();
        // Moves the window beyond the right and bottom of the control without changing its size.
        // With bounds at 0 and a width of 320, it spans 820 to 1140.
        host_ = {hw + bounds_.Left + 500, hh + bounds_.Top + 500, 2 * hw + bounds_.Left + 500,
                 2 * hh + bounds_.Top + 500};
        return;
    }
    // With controls shown, or without a picture to scale, the player gets the whole client area.
    if (!open || showControls_ || w <= 0 || h <= 0) {
        HideScrollBars();
        host_ = {0, 0, W, H};
        return;
    }
    if (displaySize_ == mpCustomSize) {
        LayOutCustomSize(W, H, w, h);
        return;
    }
    HideScrollBars();
    double vw = w, vh = h;
    if (displaySize_ == mpHalfSize) vw /= 2, vh /= 2;
    if (displaySize_ == mpDoubleSize) vw *= 2, vh *= 2;
    // A picture too large for the client is scaled down even if another size was chosen. A 320 x
    // 240 movie doubled in a 600 x 400 client would need 640 pixels, so it becomes 533 x 400 at x
    // = 33.
    if (vw > W || vh > H || displaySize_ == mpFitToSize) {
        const double r = static_cast<double>(h) / w;
        if (W - w < H - h) {
            vw = W;
            vh = r * W;
        } else {
            vw = H / r;
            vh = H;
        }
    }
    const int32_t width = Round(vw), height = Round(vh);
    const int32_t x = Round((W - vw) / 2), y = Round((H - vh) / 2);
    host_ = {x, y, x + width, y + height};
}

bool TActiveMovie::InsertGrabber() {
    grabber_->SetBurstCount(burstCount_);
    grabber_->SetBurstInterval(burstInterval_);
    grabber_->SetBurstMode(burstMode_);
    const int32_t w = AsInt(player_.Get(disp::kImageSourceWidth));
    const int32_t h = AsInt(player_.Get(disp::kImageSourceHeight));
    if (w <= 0 && !displayLogo_) hideVideo_ = true;
    // A size still unknown leaves the grabber out. False keeps grabberReady_ unset, and
    // ReadyStateChange can try again later.
    if (w <= 0 || h <= 0) return false;
    // The player hands bottom-up RGB24 pictures with a video info header.
    grabber_->SetMediaType(1, w, h, 24);
    TSampleGrabberCB* grabber = grabber_.get();
    // The callback holds a bare pointer to the grabber, which is why the destructor removes the
    // callback first.
    player_.SetGrabber([grabber](const platform::TGrabbedFrame& frame) { grabber->FrameCB(frame); });
    return true;
}

void TActiveMovie::OpenStateChange(int32_t oldState, int32_t newState) {
    // No real position is -1, so the next Poll that reads the position sees a change and reports
    // it.
    lastPosition_ = -1;
    if (newState == 0) grabberReady_ = false;
    if (newState == platform::kMovieOpen) {
        if (FGrabber_Enabled) grabberReady_ = InsertGrabber();
        if (AsInt(player_.Get(disp::kImageSourceWidth)) == 0 && !displayLogo_) hideVideo_ = true;
        const TDisplayMode mode = DisplayMode();
        // The duration comes in the units of the display mode, so it is read once as frames and
        // once as seconds, and the mode found before is put back.
        SetDisplayMode(mpFrames);
        const double frames = AsDouble(player_.Get(disp::kDuration));
        SetDisplayMode(mpTime);
        durationSeconds_ = AsDouble(player_.Get(disp::kDuration));
        SetDisplayMode(mode);
        // Equal numbers mean the player gave no separate frame count, stored as 0 for unknown. A
        // 90 second movie of 2250 frames keeps 2250.
        frameCount_ = frames != durationSeconds_ ? frames : 0;
        // This player never starts by itself, so without AutoStart there is no first play to undo.
        if (!AutoStart) {
            player_.Set(disp::kCurrentPosition, 0.0);
            justOpened_ = false;
        } else {
            player_.Play();
        }
        if (OnOpenComplete) OnOpenComplete();
    }
    UpdateLayout();
    // Poll calls the handler later. Only the latest change is stored, so of two changes between
    // polls the first is not reported.
    pendingOpen_ = true;
    openOld_ = oldState;
    openNew_ = newState;
}

void TActiveMovie::ReadyStateChange(int32_t state) {
    if (!displayLogo_) {
        hideVideo_ = !(OpenState() == platform::kMovieOpen && state == 4);
        // At opening the picture size may not have been known; in states 3 and 4 the grabber gets
        // another chance.
        if ((state == 3 || state == 4) && FGrabber_Enabled && !grabberReady_) grabberReady_ = InsertGrabber();
    }
    UpdateLayout();
    if (OnReadyStateChange) OnReadyStateChange(state);
}

void TActiveMovie::PlayStateChange(int32_t oldState, int32_t newState) {
    lastPlayState_ = newState;
    if (AsDouble(player_.Get(disp::kRate)) != rate_) player_.Set(disp::kRate, rate_);
    if (newState == platform::kMoviePlaying) {
        // Jumps to the selection only when playback starts afresh; resuming from a pause continues
        // where it stood.
        if (oldState != platform::kMoviePaused && selectionStart_ > -1)
            player_.Set(disp::kCurrentPosition, selectionStart_);
        // The pause is noted here and issued by Poll, outside the player's own event.
        if (justOpened_ && !AutoStart) pendingPause_ = true;
        justOpened_ = false;
        if (pendingDisplaySize_) ApplyDisplaySize();
        if (fullScreen_) pendingFullScreen_ = true;
        UpdateLayout();
    }
    // A capture still waiting when the movie stops is dropped, so it cannot fire on a later play.
    if (newState == platform::kMovieStopped) grabber_->Disarm();
    pendingPlay_ = true;
    playOld_ = oldState;
    playNew_ = newState;
}

void TActiveMovie::EndOfStream(int32_t result) {
    // Pauses a full-screen movie at its end; Poll plays it again if Loop is set.
    if (fullScreen_) player_.Pause();
    pendingEnd_ = true;
    endResult_ = result;
}

void TActiveMovie::Error() {
    if (OnError) OnError(player_.ErrorCode(), player_.ErrorDescription());
}

void TActiveMovie::Disconnect(int32_t result) {
    pendingDisconnect_ = true;
    disconnectResult_ = result;
}

void TActiveMovie::MouseEvent(platform::TMovieMouse kind, platform::TMovieButton button, int32_t shift,
                              int32_t x, int32_t y) {
    using platform::TMovieMouse;
    switch (kind) {
        case TMovieMouse::Down:
            if (OnMouseDown) OnMouseDown(button, shift, x, y);
            return;
        case TMovieMouse::Up:
            if (OnMouseUp) OnMouseUp(button, shift, x, y);
            return;
        case TMovieMouse::Move:
            if (OnMouseMove) OnMouseMove(shift, x, y);
            return;
        case TMovieMouse::Click:
            if (OnClick) OnClick();
            return;
        case TMovieMouse::DblClick:
            if (OnDblClick) OnDblClick();
            return;
    }
}

void TActiveMovie::KeyEvent(platform::TMovieKey kind, int32_t key, int32_t shift) {
    using platform::TMovieKey;
    switch (kind) {
        case TMovieKey::Down:
            if (OnKeyDown) OnKeyDown(key, shift);
            return;
        case TMovieKey::Up:
            if (OnKeyUp) OnKeyUp(key, shift);
            return;
        case TMovieKey::Press:
            if (OnKeyPress) OnKeyPress(key);
            return;
    }
}

void TActiveMovie::FocusEvent(bool entered) {
    const auto& handler = entered ? OnEnter : OnExit;
    if (handler) handler();
}

void TActiveMovie::DisplayModeChange() {
    if (OnDisplayModeChange) OnDisplayModeChange();
}

void TActiveMovie::F1HelpInvoked() {
    if (OnF1HelpInvoked) OnF1HelpInvoked();
}

bool TActiveMovie::DragEvent(platform::TMovieDrag kind, const void* other, int32_t x, int32_t y) {
    using platform::TMovieDrag;
    switch (kind) {
        case TMovieDrag::Start:
            if (OnStartDrag) OnStartDrag();
            return true;
        case TMovieDrag::End:
            if (OnEndDrag) OnEndDrag(other, x, y);
            return true;
        case TMovieDrag::Drop:
            if (OnDragDrop) OnDragDrop(other, x, y);
            return true;
        case TMovieDrag::Enter:
        case TMovieDrag::Move:
        case TMovieDrag::Leave:
            break;
    }
    // The host always listens to the player's drags, so the player takes one unless the host's own
    // handler refuses it.
    bool accept = true;
    if (OnDragOver) OnDragOver(other, x, y, kind, accept);
    return accept;
}

bool TActiveMovie::RendererKeyUp(int32_t key, int32_t shift) {
    // Holds one key until the next Poll. False tells the caller that the key was not taken, either
    // for want of a handler or because one is still waiting.
    if (!OnFullScreenKeyPress || keyPending_) return false;
    keyPending_ = true;
    pendingKey_ = key;
    pendingKeyShift_ = shift;
    return true;
}

bool TActiveMovie::AuxiliaryKeyUp(int32_t key, int32_t shift) {
    // Keys count here only while the player itself reports full-screen size.
    if (AsInt(player_.Get(disp::kDisplaySize)) != 3) return false;
    return RendererKeyUp(key, shift);
}

void TActiveMovie::AuxiliaryWindowPosChanging() {
    if (OpenState() == platform::kMovieOpen && player_.PlayState() != platform::kMoviePlaying)
        SeekTo(Position());
}

void TActiveMovie::Poll() {
    // A handler may run a message loop, such as a dialog, in which the timer fires again; the
    // nested call must not deliver events a second time.
    if (inPoll_) return;
    inPoll_ = true;
    // The flags are cleared before acting, so an event raised by the action itself sets its flag
    // anew and is not lost.
    if (std::exchange(pendingFullScreen_, false)) player_.Set(disp::kDisplaySize, 3);
    if (std::exchange(pendingPause_, false)) player_.Pause();
    // The position is fetched only if a handler or a selection end needs it.
    if (OpenState() == platform::kMovieOpen && (OnPositionChange || selectionEnd_ > -1)) {
        const double position = Position();
        if (position != lastPosition_) {
            // In frame mode the position is a frame number; without a frame count there is no ratio.
            const bool frames = DisplayMode() == mpFrames;
            // Seconds per frame: 90 seconds over 2250 frames give 0.04, so frame 50 is at 2
            // seconds.
            const double perFrame = frameCount_ > 0 ? durationSeconds_ / frameCount_ : 0;
            double oldTime = lastPosition_, newTime = position, oldFrame = 0, newFrame = 0;
            if (frames) {
                oldFrame = lastPosition_;
                newFrame = position;
                oldTime = lastPosition_ * perFrame;
                newTime = position * perFrame;
            } else if (perFrame > 0) {
                oldFrame = lastPosition_ / perFrame;
                newFrame = position / perFrame;
            }
            // Stored before the handler runs, so a handler that reopens the movie can reset it to
            // -1 without being overwritten.
            lastPosition_ = position;
            if (OnPositionChange) OnPositionChange(oldTime, newTime, oldFrame, newFrame);
            // The selection end is in seconds, hence the comparison with newTime, which is
            // converted in frame mode.
            if (selectionEnd_ >= 0 && newTime >= selectionEnd_) player_.Stop();
        }
    }
    if (std::exchange(keyPending_, false)) {
        constexpr int32_t kEscape = 27;
        if (pendingKey_ == kEscape)
            ApplyDisplaySize();
        else if (OnFullScreenKeyPress)
            OnFullScreenKeyPress(pendingKey_, pendingKeyShift_);
    }
    if (std::exchange(pendingEnd_, false)) {
        // The handler comes before the replay, so it can still clear Loop to end the repetition.
        if (OnEndOfStream) OnEndOfStream(endResult_);
        if (Loop) player_.Play();
    }
    if (std::exchange(pendingOpen_, false) && OnOpenStateChange) OnOpenStateChange(openOld_, openNew_);
    if (std::exchange(pendingPlay_, false) && OnPlayStateChange) OnPlayStateChange(playOld_, playNew_);
    if (std::exchange(pendingDisconnect_, false) && OnDisconnect) OnDisconnect(disconnectResult_);
    inPoll_ = false;
}

void TActiveMovie::ResetCaptureCounters() {
    // With its counter gone, the next sequential name scans the folder again.
    CaptureCounters().clear();
}

std::string TActiveMovie::MakeCaptureFileName(const std::string& extension) {
    std::string stem;
    if (AutoFileName == fnDateTime) {
        const platform::TLocalDateTime t = platform::LocalDateTimeNow();
        char text[32];
        // Fixed-width fields from year down to millisecond make the names sort by time within a
        // century.
        std::snprintf(text, sizeof text, "%02d%02d%02d_%02d%02d%02d_%03d", t.year % 100, t.month, t.day,
                      t.hour, t.minute, t.second, t.millisecond);
        stem = text;
    } else {
        int64_t& counter = CaptureCounters()[extension];
        // A counter at 0 has not been used yet and continues after the files already present: with
        // 12 as the highest, the next name gets 000013. The key is the extension alone, so a later
        // change of folder or prefix does not restart it.
        if (counter == 0) counter = HighestCapture(StoragePath, AutoFilePrefix, extension);
        char text[24];
        std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(++counter));
        stem = text;
    }
    return StoragePath + "/" + AutoFilePrefix + stem + "." + extension;
}

// Runs from the call posted by Hand. It must reach Release at the end even without a bitmap, or
// the grabber would stay busy and take no more frames.
void TActiveMovie::HandOverCapture(bool pauseAfter) {
    // Pausing comes first, so the movie does not run on while the picture is scaled and written.
    if (pauseAfter) player_.Pause();
    double sampleTime = 0;
    std::unique_ptr<TDIBSurface> bitmap = grabber_->TakeBitmap(sampleTime);
    // CaptureSize is a percentage: 640 x 480 at 50 becomes 320 x 240. A scaled bitmap is not
    // handed back as the spare, since it no longer has the frame's size.
    if (bitmap && CaptureSize != 100) {
        const int32_t width = Round(bitmap->Width() * CaptureSize / 100.0);
        const int32_t height = Round(bitmap->Height() * CaptureSize / 100.0);
        bitmap->Resample(width, height, -1, false);
        if (bitmap->BitCount() != 24) bitmap->ConvertBitDepth(24, 0, false);
    }
    if (bitmap && !bitmap->Empty()) {
        if (destination_ == 1 || destination_ == 2) {
            const std::string extension = destination_ == 1 ? "bmp" : "jpg";
            std::vector<uint8_t> bytes;
            bool success = false;
            try {
                if (destination_ == 1) {
                    TMemoryStream stream;
                    bitmap->SaveToStream(stream);
                    bytes.assign(stream.Bytes().begin(), stream.Bytes().end());
                } else {
                    bytes = EncodeJpeg(
                        *bitmap, JPEGQuality,
                        {.fastest = JPEGPerformance == jpBestSpeed, .progressive = JPEGProgressiveDisplay});
                }
                // Stays false if encoding throws; the handler is then still called, with saved
                // false and the name the file would have had.
                success = true;
            } catch (const std::exception&) {
            }
            // An existing file is never overwritten: a running number moves on to a free one.
            std::string fileName = MakeCaptureFileName(extension);
            bool saved = success && WriteNewFile(fileName, bytes);
            // Tries again only when the name was already taken. If no such file exists the write
            // failed for another reason, and a new number would not help. Names from date and time
            // get a single try.
            for (int tries = 0; success && !saved && AutoFileName == fnSequential && tries < 100; ++tries) {
                if (!std::filesystem::exists(fileName)) break;
                fileName = MakeCaptureFileName(extension);
                saved = WriteNewFile(fileName, bytes);
            }
            if (OnFGrabberCaptureCompleted)
                OnFGrabberCaptureCompleted(*bitmap, destination_, fileName, saved);
        } else if (OnFGrabberCaptureCompleted) {
            // For other destinations nothing is written: the handler gets the picture with
            // destination 0 and an empty name.
            OnFGrabberCaptureCompleted(*bitmap, 0, std::string(), true);
        }
    }
    // A handler that needs the picture later has copied it; its memory serves the next capture.
    grabber_->Release(bitmap && CaptureSize == 100 ? std::move(bitmap) : nullptr);
}

}  // namespace kavo
