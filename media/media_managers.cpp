/*
 * Owns the media items and pauses or resumes them together. A manager's CreateItem picks the item
 * class and Append puts the item into the list, where it lives until FreeItem or Clear. Suspending
 * marks the items that were playing; resuming plays the marked ones, among them items whose Play
 * came while the manager was disabled. SoundKindOf tells from a file name which kind of sound it
 * is.
 */
#include "media/media_managers.h"

#include <algorithm>

#include "files/path_routines.h"
#include "files/sjis_case.h"
#include "media/media_binding.h"
#include "media/ogg_items.h"
#include "media/ogg_wave_item.h"
#include "media/wav_out.h"
#include "media/video_items.h"
#include "media/wm_video_item.h"
#include "media/wmp_items.h"
#include "platform/sound_output.h"

namespace kavo {

TMediaManager::~TMediaManager() {
    Clear();
}

void TMediaManager::Clear() {
    // Frees the items in list order while the list still stands; a slot already freed reads as
    // null in GetItem.
    for (auto& item : items_)
        item.reset();
    items_.clear();
}

TDMediaItem* TMediaManager::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

void TMediaManager::FreeItem(TDMediaItem* item) {
    // A null item matches nothing, not even a slot that Clear has emptied.
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [item](const auto& owned) { return item && owned.get() == item; });
    if (found == items_.end()) return;
    // Out of the list before it goes, so the list never holds a freed item.
    const std::unique_ptr<TDMediaItem> freed = std::move(*found);
    items_.erase(found);
}

void TMediaManager::SuspendAll() {
    if (!enabled_ || suspended_) return;
    suspended_ = true;
    for (const auto& item : items_) {
        // Asking IsEnd spends a one-time end report, so it is asked last and only when it decides.
        const bool pause = item->IsPlaying() && !item->IsPaused() && !item->IsEnd();
        if (pause) item->Pause();
        // Written for items that were not paused too, which clears a mark left from before.
        item->SetPlayOnResume(pause);
    }
}

void TMediaManager::ResumeAll() {
    if (!enabled_ || !suspended_) return;
    suspended_ = false;
    for (const auto& item : items_) {
        if (!item->PlayOnResume()) continue;
        item->Play();
        item->SetPlayOnResume(false);
    }
}

void TMediaManager::SetEnabled(bool value) {
    if (value == enabled_) return;
    if (!value) {
        // SuspendAll does nothing once enabled_ is false, so it comes first.
        SuspendAll();
        enabled_ = false;
    } else {
        // Set before ResumeAll, which returns at once while disabled; an item's Play may also just
        // be remembered then.
        enabled_ = true;
        ResumeAll();
    }
}

TDMediaItem* TMediaManager::CreateItem(std::string_view) {
    return nullptr;
}

TOggManager::TOggManager() : TOggManager(true, nullptr) {}

TOggManager::TOggManager(bool soundThroughLibrary, std::unique_ptr<TWavOut> mixer)
    : throughLibrary_(soundThroughLibrary), mixer_(std::move(mixer)) {
    // A mixer passed in is kept; one is made here just when sound bypasses the library and none
    // was given.
    if (!throughLibrary_ && !mixer_) mixer_ = std::make_unique<TWavOut>();
}

TOggManager::~TOggManager() {
    // The wave items were given mixer_ by reference, and it is already destroyed when the base
    // destructor clears the list.
    Clear();
}

TDMediaItem* TOggManager::CreateItem(std::string_view fileName) {
    if (throughLibrary_) return &Append(std::make_unique<TOggItem>(*this, fileName));
    // Already open is no error.
    mixer_->Open();
    return &Append(std::make_unique<TOggWaveItem>(*this, *mixer_, fileName));
}

TDMediaItem* TWmpManager::CreateItem(std::string_view fileName) {
    return &Append(std::make_unique<TWmpItem>(*this, fileName));
}

void TOggManager::Restore() {
    CallKavo<EKavoEntry::OggmanRestore>();
}

void TWmpManager::Restore() {
    CallKavo<EKavoEntry::WmpmanRestore>();
}

void TVideoManager::SuspendDevice() {
    if (!throughPlayerControl_) CallKavo<EKavoEntry::VidmanSuspend>();
}

void TVideoManager::ResumeDevice() {
    if (!throughPlayerControl_) CallKavo<EKavoEntry::VidmanResume>();
}

TVideoManager::TVideoManager(bool throughPlayerControl, platform::TSoundOutput* output, bool decodingThread)
    : throughPlayerControl_(throughPlayerControl), output_(output), decodingThread_(decodingThread) {}

TVideoItem& TVideoManager::CreateItem(std::string_view fileName, bool renderIntoImage) {
    // Without an output given at construction, platform::SoundOutput() is asked anew for each such
    // item.
    if (throughPlayerControl_)
        return Append(std::make_unique<TWmVideoItem>(*this, renderIntoImage, fileName,
                                                     output_ ? *output_ : platform::SoundOutput(), decodingThread_));
    return Append(std::make_unique<TDsVideoItem>(*this, renderIntoImage, fileName));
}

void TVideoManager::ReleaseFrames() {
    for (int i = 0; i < Count(); ++i)
        if (auto* video = dynamic_cast<TVideoItem*>(GetItem(i))) video->ReleaseFrame();
}

void TVideoManager::ListOverlays(std::vector<TScreenOverlay>& overlays) {
    for (int i = 0; i < Count(); ++i) {
        auto* video = dynamic_cast<TVideoItem*>(GetItem(i));
        TScreenOverlay overlay;
        // Added behind whatever the caller's list already holds, in item order.
        if (video && video->GetOverlay(overlay)) overlays.push_back(overlay);
    }
}

TSoundKind SoundKindOf(std::string_view fileName) {
    const std::string ext = LowerCaseCp932(ExtractFileExt(fileName));
    if (ext == ".mid" || ext == ".sgt") return TSoundKind::Midi;
    if (ext == ".wma" || ext == ".asf" || ext == ".wmv") return TSoundKind::Wmp;
    if (ext == ".ogg" || ext == ".wav") return TSoundKind::Ogg;
    // Tested after the extensions, so "CD_02.ogg" is Ogg while "CD_02" is Cdda. Case counts here,
    // unlike above: "cd_02" is None.
    if (fileName.starts_with("CD_")) return TSoundKind::Cdda;
    return TSoundKind::None;
}

}  // namespace kavo
