/*
 * Reads a film into a list of tracks, chains them, and applies them all at a tick the caller
 * supplies. Loading reads the tracks, then calls Link, then lets each track load its resources.
 * ApplyAt and the wipe searches depend on the absolute starts that Link works out, so tracks
 * appended with AddTrack count properly only after another Link. Between ticks currentWipe_
 * remembers the transition last applied, which tells a new transition from one under way.
 */
#include "components/film_manager.h"

#include <algorithm>
#include <cctype>

#include "components/coordinates.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_control.h"
#include "files/error.h"
#include "files/path_routines.h"
#include "files/stream.h"
#include "files/stream_io.h"
#include "files/vr_file_manager.h"
#include "graphics/custom_wipe.h"
#include "graphics/dib.h"

namespace kavo {
namespace {

constexpr std::string_view kCinemaSignature = "KavoCinema";
constexpr std::string_view kMotionSignature = "KavoMotion";
// Ten letters and three version digits, as in "KavoCinema108".
constexpr int kSignatureBytes = 13;
// The kind byte and the base record: the least a track takes in the file.
constexpr int64_t kMinTrackBytes = 1 + 27;

// The handle is resolved again on each call instead of keeping a pointer, and an object that is
// not a control also gives nullptr.
TKavoControl* Followed(const TKavoHandle& handle, const TKavoScene* scene) {
    if (handle.IsNull() || scene == nullptr) return nullptr;
    return dynamic_cast<TKavoControl*>(handle.Get(*scene));
}

}  // namespace

TFilmManager::TFilmManager() {
    SetPlaying(true);
}

TFilmManager::~TFilmManager() {
    Clear();
}

void TFilmManager::Clear() {
    // Each track deletes its component; the list stays whole while they go.
    for (auto& track : tracks_)
        track.reset();
    tracks_.clear();
    // It pointed at one of the tracks just freed; kept, it could be compared with a new track at
    // the same address and hide a fresh transition.
    currentWipe_ = nullptr;
    loopStart_ = 0;
    offset_ = {};
    relativePlacement_ = false;
}

TCustomFrameList* TFilmManager::GetTrack(int32_t index) const {
    return index >= 0 && index < GetTrackCount() ? tracks_[static_cast<size_t>(index)].get() : nullptr;
}

void TFilmManager::AddTrack(std::unique_ptr<TCustomFrameList> track) {
    tracks_.push_back(std::move(track));
}

void TFilmManager::LoadFromFile(std::string_view name) {
    TMemoryStream stream;
    VrFileManager()->LoadFile(stream, name);
    LoadFromStream(stream, name);
}

void TFilmManager::LoadFromStream(TStream& stream, std::string_view fileName) {
    Clear();
    const size_t cut = LastBackslash(fileName);
    // The directory keeps its final backslash, and a name without one gives an empty directory.
    const std::string directory(cut == std::string_view::npos ? std::string_view{} : fileName.substr(0, cut + 1));
    const std::string film(fileName);
    try {
        char signature[kSignatureBytes];
        stream.ReadBuffer(signature, kSignatureBytes);
        const std::string_view word(signature, kCinemaSignature.size());
        // Leaving here is no error: the film was cleared above and simply stays empty.
        if (word != kCinemaSignature && word != kMotionSignature) return;
        int32_t version = 0;
        for (int i = static_cast<int>(kCinemaSignature.size()); i < kSignatureBytes; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(signature[i])))
                throw EKavoError(film + ": the film's version is not a number");
            // Built digit by digit: "106" goes 1, 10, 106.
            version = version * 10 + (signature[i] - '0');
        }
        // Read into a local, so size_ keeps its former value when the check below refuses the
        // film.
        TPoint size;
        size.x = ReadStreamInt(stream);
        size.y = ReadStreamInt(stream);
        // What the scene's surfaces cannot hold is refused before any scene takes the size.
        if (!TDIB::CanHold(std::max(size.x, 0), std::max(size.y, 0), 32))
            throw EKavoError(film + ": the film is too large");
        size_ = size;
        backColor_ = ReadStreamInt(stream);
        // These optional fields follow each other in the file, so the tests must stay in this
        // order. An older film lacks them and keeps the defaults set by Clear.
        if (version >= 102) relativePlacement_ = ReadStreamByte(stream) != 0;
        if (version >= 104) {
            offset_.x = ReadStreamInt(stream);
            offset_.y = ReadStreamInt(stream);
        }
        if (version >= 106) {
            loopStart_ = ReadStreamInt(stream);
            // Version 106 alone has its loop start doubled, 50 becoming 100; the product is formed
            // in 64 bits so that it cannot overflow before the clamp.
            if (version == 106) loopStart_ = ClampToInt32(int64_t{loopStart_} * 2);
        }
        const int32_t count = ReadStreamCount(stream, kMinTrackBytes);
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<TCustomFrameList> track = CreateFrameList(*this, ReadStreamByte(stream));
            // Nothing tells the length of a record of an unknown kind: the reading ends here.
            if (!track) break;
            track->ReadFromStream(stream, directory, version);
            tracks_.push_back(std::move(track));
        }
    } catch (const EKavoError& error) {
        // Drops the tracks read before the failure, so a damaged film is never left half loaded.
        // Messages that already begin with the film's name pass unchanged; others get the name put
        // in front.
        Clear();
        const std::string message = error.what();
        if (message.starts_with(film + ":")) throw;
        throw EKavoError(film + ": damaged film (" + message + ")");
    }
    // Outside the try block, so an error raised while loading resources is not reported as a
    // damaged film and does not clear the tracks.
    Link();
    for (auto& track : tracks_)
        track->LoadResources();
}

void TFilmManager::Link() {
    const size_t count = tracks_.size();
    for (auto& track : tracks_) {
        // GetTrack gives nullptr for an index outside the list, so such a track becomes the head
        // of a chain.
        track->Previous = GetTrack(track->PreviousIndex);
        track->nextLinked_ = nullptr;
    }
    // A previous link that closes a cycle (a track linked to itself included) is dropped: the chains are
    // walked from every track, marking the tracks on the walk and those already known to end.
    std::vector<uint8_t> state(count, 0);  // 0 unseen, 1 on the current walk, 2 done
    std::vector<size_t> walk;
    auto indexOf = [&](const TCustomFrameList* track) {
        // The value count stands for "no track" and ends a walk.
        return track->PreviousIndex >= 0 ? static_cast<size_t>(track->PreviousIndex) : count;
    };
    for (size_t i = 0; i < count; ++i) {
        walk.clear();
        size_t at = i;
        while (at < count && state[at] == 0) {
            state[at] = 1;
            walk.push_back(at);
            at = tracks_[at]->Previous != nullptr ? indexOf(tracks_[at].get()) : count;
        }
        // Only meeting a track of the same walk means a cycle; meeting a finished one is just a
        // shared chain. With previous links 0 to 1, 1 to 2 and 2 to 0, the walk from 0 returns to
        // 0 after track 2, so track 2 loses its link and becomes the head.
        if (at < count && state[at] == 1) {
            TCustomFrameList& closing = *tracks_[walk.back()];
            closing.Previous = nullptr;
            closing.PreviousIndex = -1;
        }
        for (size_t w : walk)
            state[w] = 2;
    }
    // Absolute starts, each chain walked once from its head down its links.
    std::fill(state.begin(), state.end(), 0);
    int64_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        walk.clear();
        size_t at = i;
        while (at < count && state[at] == 0) {
            walk.push_back(at);
            at = tracks_[at]->Previous != nullptr ? indexOf(tracks_[at].get()) : count;
        }
        // Walked back to a head or to a track whose start is known; now forward again.
        for (auto w = walk.rbegin(); w != walk.rend(); ++w) {
            TCustomFrameList& track = *tracks_[*w];
            const TCustomFrameList* previous = track.Previous;
            // A linked track begins where its previous one ends and its own Start is ignored:
            // after a head at 10 with length 20 it starts at 30.
            track.absoluteStart_ =
                previous ? ClampToInt32(int64_t{previous->absoluteStart_} + previous->Length) : track.Start;
            state[*w] = 1;
        }
    }
    for (auto& track : tracks_) {
        // When several tracks name the same previous one, the first in film order becomes its next
        // link.
        if (track->Previous != nullptr && track->Previous->nextLinked_ == nullptr)
            track->Previous->nextLinked_ = track.get();
        length = std::max(length, int64_t{track->absoluteStart_} + track->Length);
    }
    filmLength_ = ClampToInt32(length);
}

void TFilmManager::ApplyAt(int32_t tick) {
    // A track may free what another holds; the list itself stays as it is during the walk.
    for (size_t i = 0; i < tracks_.size(); ++i)
        tracks_[i]->ApplyAt(tick);
    // Transitions belong to scene mode; in the other two modes the tracks' own ApplyAt is all that
    // happens.
    if (!controlMode_ && !HasCinema() && scene_ != nullptr) {
        int screen = 0;
        const TCustomFrameList* wipe = FindActiveWipe(tick, screen);
        if (wipe != nullptr) {
            // A type no transition is made for makes none: the scene shows the screen it shows until
            // the track ends, then the other.
            uint8_t type = wipe->GetWipeType();
            // Replaced before the call, so a type read from a file never goes past the known
            // range.
            if (type >= kWipeTypeCount) type = WP_NONE;
            // Duration and elapsed time in ticks.
            TCustomWipe* running = scene_->StartTransition(
                screen, type, wipe->Length, ClampToInt32(int64_t{tick} - wipe->GetAbsoluteStart()),
                wipe != currentWipe_, wipe->GetReverse());
            if (running != nullptr) {
                // Set on every tick, not just the first, and before PrepareWipe so that it works
                // with the current parameters and mask.
                running->SetParam(0, wipe->GetWipeParam1());
                running->SetParam(1, wipe->GetWipeParam2());
                running->SetMaskFile(wipe->GetMaskFile());
                PrepareWipe(*running);
            }
        } else {
            // The flag is true just once, on the first application after a transition was active.
            scene_->StartTransition(screen, 0, 0, 0, currentWipe_ != nullptr, false);
        }
        // Comes after the tracks have been applied, since they may have changed the priorities of
        // components.
        if (TKavoBase* active = scene_->Base(scene_->GetActiveIndex())) active->SortChildren();
        // Updated last, because both branches above compare against the transition of the previous
        // application.
        currentWipe_ = wipe;
    }
    currentTick_ = tick;
}

// The walk goes on after a match, because ended transitions later in the list still count. Each
// one flips the screen, so two bring it back to 0.
TCustomFrameList* TFilmManager::FindActiveWipe(int32_t tick, int& screenIndex) const {
    screenIndex = 0;
    TCustomFrameList* found = nullptr;
    for (const auto& track : tracks_) {
        if (track->GetKind() != TCustomFrameList::kWipe) continue;
        if (track->IsActiveAt(tick))
            found = track.get();
        else if (int64_t{track->GetAbsoluteStart()} + track->Length - 1 <= tick)
            screenIndex ^= 1;
    }
    return found;
}

// Unlike FindActiveWipe this does not ask whether a track is still active. A transition starting
// at 0 with length 10 counts from tick 9, its last one.
int TFilmManager::GetBaseIndexAt(int32_t tick) const {
    int index = 0;
    for (const auto& track : tracks_)
        if (track->GetKind() == TCustomFrameList::kWipe &&
            int64_t{track->GetAbsoluteStart()} + track->Length - 1 <= tick)
            index ^= 1;
    return index;
}

TCustomFrameList* TFilmManager::GetFirstTrack() const {
    for (const auto& track : tracks_)
        if (track->GetAbsoluteStart() == 0) return track.get();
    return nullptr;
}

bool TFilmManager::NeedsOwnScene() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const auto& track) {
        return track->GetKind() == TCustomFrameList::kWipe || track->OtherScreen;
    });
}

void TFilmManager::Start() {
    if (!controlMode_ && !HasCinema()) {
        // Reading a film only stores these two values; setting them to themselves passes them on
        // to the scene.
        SetSize(size_);
        SetBackColor(backColor_);
    }
    for (auto& track : tracks_)
        if (track->GetKind() == TCustomFrameList::kSound) track->StartSound();
}

void TFilmManager::SetSize(TPoint size) {
    size_ = size;
    if (scene_ != nullptr) {
        scene_->SetWidth(size.x);
        scene_->SetHeight(size.y);
    }
}

void TFilmManager::SetBackColor(int32_t colour) {
    backColor_ = colour;
    if (scene_ != nullptr) scene_->SetColor(colour);
}

void TFilmManager::SetPlaying(bool value) {
    playing_ = value;
    // Setting the flag to true resumes nothing here; only stopping reaches the tracks.
    if (!value)
        for (auto& track : tracks_)
            if (track->GetKind() == TCustomFrameList::kSound) track->PauseSound();
}

void TFilmManager::SetPaused(bool value) {
    if (value == paused_) return;
    paused_ = value;
    for (auto& track : tracks_)
        track->SetPaused(value);
}

TKavoControl* TFilmManager::Cinema() const {
    return Followed(cinema_, cinemaScene_);
}

void TFilmManager::SetCinema(TKavoControl* cinema) {
    cinema_ = TKavoHandle(cinema);
    // The scene is kept beside the handle because Followed needs it to resolve the handle.
    cinemaScene_ = cinema != nullptr ? cinema->GetOwner() : nullptr;
}

TKavoControl* TFilmManager::Control() const {
    return Followed(control_, controlScene_);
}

void TFilmManager::SetControl(TKavoControl* control) {
    // Set even for a null control, and nothing in this class turns it off again.
    controlMode_ = true;
    control_ = TKavoHandle(control);
    controlScene_ = control != nullptr ? control->GetOwner() : nullptr;
}

std::unique_ptr<IMotionFilm> MakeControlFilm() {
    return std::make_unique<TFilmManager>();
}

}  // namespace kavo
