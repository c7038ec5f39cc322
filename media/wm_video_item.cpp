/*
 * Runs one movie on a movie host, turning the item's calls into host properties, dispatch values
 * and methods. The constructor sets up the host, installs its handlers and opens the file; a Play
 * or Pause made before the open is reported is kept in pendingAction_ and carried out by
 * OpenStateChanged. From there the picture takes one of two ways. Rendered into an image, it
 * passes from CaptureCompleted through GetDC to ReleaseFrame, with frameWaiting_ holding back
 * further pictures meanwhile. Otherwise UpdateBounds places the host and GetOverlay describes the
 * current picture.
 */
#include "media/wm_video_item.h"

#include <cmath>
#include <cstring>

#include "files/vr_file_manager.h"
#include "graphics/screen_manager.h"
#include "media/active_movie.h"
#include "platform/loose_file.h"

namespace kavo {
namespace {

namespace disp = platform::disp;

// A value holding neither a double nor an int32_t counts as 0.
double AsDouble(const platform::TDispValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    return 0;
}

// Clamped before the cast, since converting a double outside the int32_t range is undefined.
// 1.2346 s gives 1234.6 and so 1235 ms.
int32_t RoundMs(double seconds) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(seconds * 1000), -2147483648.0, 2147483647.0));
}

}  // namespace

TWmVideoItem::TWmVideoItem(TMediaManager& manager, bool renderIntoImage, std::string_view fileName,
                           platform::TSoundOutput& output, bool decodingThread)
    : TVideoItem(manager) {
    if (!ScreenManager) return;
    renderIntoImage_ = renderIntoImage;
    // 6 matches neither branch of OpenStateChanged, so without an earlier Play or Pause the open
    // starts nothing; Pause stores 1 and Play stores 2.
    pendingAction_ = 6;
    movie_ = std::make_unique<TActiveMovie>(output, decodingThread);
    TActiveMovie& movie = *movie_;
    movie.SetBounds(0, 0, 0, 0);
    movie.SetDisplayLogo(true);
    movie.SetShowControls(false);
    movie.SetProperty("AnimationAtStart", false);
    movie.SetProperty("ClickToPlay", false);
    movie.AutoStart = false;
    movie.SetDisplaySize(mpFitToSize);
    movie.SetShowScrollBars(false);
    movie.SetProperty("EnableContextMenu", false);
    movie.Color = 0;
    movie.SetProperty("SendMouseClickEvents", true);
    movie.SetProperty("SendMouseMoveEvents", true);
    movie.SetProperty("SendKeyboardEvents", true);
    movie.FGrabber_Enabled = true;
    // The host opens files on disk: a project name found nowhere (which would come back as it was) opens
    // nothing. It is handed the file the walk opened, never a name to look up again.
    if (TVrFileManager* files = VrFileManager()) {
        file_ = files->OpenRealFile(fileName);
        if (!file_ && files->HasFile(fileName)) file_ = files->OpenRealFile(files->GetRealFileName(fileName));
    }
    movie.SetFileName(file_ ? file_->ReachPath() : std::string());
    movie.OnOpenStateChange = [this](int32_t oldState, int32_t newState) {
        OpenStateChanged(oldState, newState);
    };
    if (renderIntoImage_) {
        // A stop disarms the grabber; a movie that plays again (a loop, a seek after its end) is
        // captured again, else its picture would stand still.
        movie.OnPlayStateChange = [this](int32_t, int32_t newState) {
            if (newState == platform::kMoviePlaying && opened_ && !movie_->Grabber()->Armed())
                movie_->StartCapture(0);
        };
        // Replaces the fit-to-size mode set above, for the image path only.
        movie.SetDisplaySize(mpDefaultSize);
        movie.FGrabber_Enabled = true;
        movie.OnFGrabberCaptureCompleted = [this](const TDIBSurface& bitmap, int32_t destination,
                                                  const std::string&, bool success) {
            CaptureCompleted(bitmap, destination, success);
        };
    }
    // Comes last: the file name and the handlers must be in place, because the open report is what
    // sets opened_ and runs the pending action.
    movie.Open();
}

// Defined here because the header only declares the types behind file_ and movie_, and unique_ptr
// needs them complete to delete them. Members go in reverse order, so the host is destroyed before
// the file it may still be reading.
TWmVideoItem::~TWmVideoItem() = default;

int32_t TWmVideoItem::PlayState() {
    // std::get throws std::bad_variant_access if the host's value is not an int32_t; the getters
    // below that use it share this.
    return movie_ ? std::get<int32_t>(movie_->GetDispatch(disp::kPlayState)) : 0;
}

bool TWmVideoItem::GetAutoRepeat() {
    return movie_ && movie_->Loop;
}

void TWmVideoItem::SetAutoRepeat(bool value) {
    if (movie_) movie_->Loop = value;
}

int32_t TWmVideoItem::GetPan() {
    return movie_ ? std::get<int32_t>(movie_->GetProperty("Balance")) : 0;
}

void TWmVideoItem::SetPan(int32_t pan) {
    if (movie_) movie_->SetProperty("Balance", pan);
}

int32_t TWmVideoItem::GetVolume() {
    return movie_ ? std::get<int32_t>(movie_->GetProperty("Volume")) : 0;
}

void TWmVideoItem::SetVolume(int32_t volume) {
    if (movie_) movie_->SetProperty("Volume", volume);
}

int32_t TWmVideoItem::GetPosition() {
    return movie_ ? RoundMs(AsDouble(movie_->GetDispatch(disp::kCurrentPosition))) : 0;
}

void TWmVideoItem::SetPosition(int32_t ms) {
    // Divided as a double to keep the fraction: 1500 ms becomes 1.5 s, where an integer division
    // would give 1.
    if (movie_) movie_->SetDispatch(disp::kCurrentPosition, ms / 1000.0);
}

int32_t TWmVideoItem::GetLength() {
    if (!movie_) return 0;
    // The duration is read with the host in time mode, as RoundMs expects seconds; the caller's
    // mode is put back afterwards.
    const TDisplayMode mode = movie_->DisplayMode();
    movie_->SetDisplayMode(mpTime);
    const double seconds = AsDouble(movie_->GetDispatch(disp::kDuration));
    movie_->SetDisplayMode(mode);
    return RoundMs(seconds);
}

bool TWmVideoItem::IsEnd() {
    if (!movie_) return true;
    // Until its open is reported the movie has not started, unless it could not be opened at all.
    if (!opened_) return !movie_->Control().IsOpen();
    const int32_t state = PlayState();
    return state == 0 || state == 6;
}

bool TWmVideoItem::IsPlaying() {
    return movie_ && PlayState() == platform::kMoviePlaying;
}

bool TWmVideoItem::IsPaused() {
    return movie_ && PlayState() == platform::kMoviePaused;
}

void TWmVideoItem::Play() {
    if (!movie_) return;
    if (!opened_) {
        // A later Pause overwrites this, so the last request before the open wins.
        pendingAction_ = 2;
        return;
    }
    if (!renderIntoImage_) {
        movie_->Play();
        return;
    }
    // Destination 0 is the one CaptureCompleted accepts; pictures for others are dropped.
    movie_->StartCapture(0);
    // The capture plays only a paused movie; a stopped one (never played, or at its end) would stay
    // still and no picture would ever come.
    if (PlayState() != platform::kMoviePlaying) movie_->Play();
}

void TWmVideoItem::Pause() {
    if (!movie_) return;
    if (!opened_)
        pendingAction_ = 1;
    else
        movie_->Pause();
}

int32_t TWmVideoItem::GetSourceWidth() {
    return movie_ ? std::get<int32_t>(movie_->GetDispatch(disp::kImageSourceWidth)) : 0;
}

int32_t TWmVideoItem::GetSourceHeight() {
    return movie_ ? std::get<int32_t>(movie_->GetDispatch(disp::kImageSourceHeight)) : 0;
}

bool TWmVideoItem::GetVisible() {
    return movie_ && movie_->Visible();
}

void TWmVideoItem::SetVisible(bool value) {
    if (!movie_) return;
    movie_->SetVisible(value);
    UpdateBounds();
}

void TWmVideoItem::SetRect(const TRect& source, const TRect& dest) {
    source_ = source;
    dest_ = dest;
    UpdateBounds();
}

void TWmVideoItem::UpdateBounds() {
    if (!movie_) return;
    // An empty source rectangle would divide by zero: it hides the movie.
    if (!movie_->Visible() || renderIntoImage_ || source_.Width() <= 0 || source_.Height() <= 0) {
        // The empty rectangle also makes GetOverlay answer false.
        movie_->SetBounds(-10, 0, 0, 0);
        return;
    }
    // The host is sized for the whole video so that its source part lands on dest_. For a 640x480
    // video with source (160,120)-(480,360) and dest (0,0)-(640,480), both scales are 2, and the
    // host spans (-320,-240)-(960,720), which is 1280x960.
    const double sx = static_cast<double>(dest_.Width()) / source_.Width();
    const double sy = static_cast<double>(dest_.Height()) / source_.Height();
    const auto round = [](double v) { return static_cast<int32_t>(std::nearbyint(v)); };
    const int32_t left = dest_.Left - round(source_.Left * sx);
    const int32_t top = dest_.Top - round(source_.Top * sy);
    const int32_t right = dest_.Right + round((GetSourceWidth() - source_.Right) * sx);
    const int32_t bottom = dest_.Bottom + round((GetSourceHeight() - source_.Bottom) * sy);
    movie_->SetBounds(left, top, right - left, bottom - top);
}

bool TWmVideoItem::NeedPaint() {
    return renderIntoImage_ && frameWaiting_;
}

const KavoFrame* TWmVideoItem::GetDC() {
    if (frame_.empty()) return nullptr;
    // Only a waiting frame is marked painted. A GetDC after the release still returns the last
    // picture, but the next ReleaseFrame then has nothing to drop.
    painted_ = frameWaiting_;
    return &frameView_;
}

void TWmVideoItem::ReleaseFrame() {
    // A frame goes once it has been painted: captured, waiting, painted, released.
    if (!painted_) return;
    // From here CaptureCompleted may overwrite the buffer, so a pointer from GetDC should not be
    // read after the release.
    frameWaiting_ = false;
    painted_ = false;
}

void TWmVideoItem::OpenStateChanged(int32_t, int32_t newState) {
    if (newState != platform::kMovieOpen) return;
    // Set before the pending action, since Play would otherwise just record the request again.
    opened_ = true;
    if (pendingAction_ == 1) {
        // A player stopped since its open cannot pause; played and paused at once it stands paused at
        // its start, not at its end.
        movie_->Play();
        movie_->Pause();
    } else if (pendingAction_ == 2) {
        if (renderIntoImage_) {
            movie_->SetFGrabber_BurstCount(0);
            movie_->SetFGrabber_BurstMode(true);
            movie_->SetFGrabber_BurstInterval(0);
        }
        Play();
    }
    // The bounds depend on the video's size, which is asked of the host, so they are worked out
    // again after the open.
    UpdateBounds();
}

void TWmVideoItem::CaptureCompleted(const TDIBSurface& bitmap, int32_t destination, bool success) {
    // A picture arriving while another waits is dropped, which keeps the waiting pixels unchanged
    // until they are released. The copy below reads three bytes a pixel, hence the 24-bit test.
    if (!success || frameWaiting_ || destination != 0 || bitmap.BitCount() != 24) return;
    const int32_t width = bitmap.Width(), height = bitmap.Height();
    frame_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = frame_.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            // Pixel 2 copies bytes 6 to 8 into 8 to 10 and sets byte 11 to 255, making it opaque.
            std::memcpy(out + 4 * x, in + 3 * x, 3);
            out[4 * x + 3] = 255;
        }
    }
    // Rebuilt for each picture, since the resize may have moved the buffer.
    frameView_ = {frame_.data(), width * 4, width, height};
    frameWaiting_ = true;
}

bool TWmVideoItem::GetOverlay(TScreenOverlay& overlay) {
    if (!movie_ || renderIntoImage_ || !movie_->Visible() || !opened_) return false;
    const TRect bounds = movie_->Bounds();
    if (bounds.Width() <= 0 || bounds.Height() <= 0) return false;
    if (!movie_->Control().CurrentPicture(overlay_, overlayWidth_, overlayHeight_, overlaySerial_))
        return false;
    const TRect video = movie_->VideoRect();
    // The item's address tells its overlay from those of other living items.
    overlay.id = reinterpret_cast<uintptr_t>(this);
    overlay.version = overlaySerial_;
    // Points into overlay_, which the next call may refill.
    overlay.pixels = {overlay_.data(), overlayWidth_ * 4, overlayWidth_, overlayHeight_, 32};
    overlay.source = {0, 0, overlayWidth_, overlayHeight_};
    // The video's rectangle is relative to the host: a host at (100,50) with video
    // (0,30)-(320,210) gives (100,80)-(420,260) on the panel.
    overlay.dest = {bounds.Left + video.Left, bounds.Top + video.Top, bounds.Left + video.Right,
                    bounds.Top + video.Bottom};
    return true;
}

}  // namespace kavo
