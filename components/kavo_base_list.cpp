/*
 * Holds a scene's two screens and its list of objects, and carries both through each frame. The
 * objects lie in list order beside a parallel array of ascending order numbers, with side indexes
 * by pointer, serial and name that have to change together with the list. ProcessInput latches
 * keys and hands mouse and key input on, Update advances the objects and frees those that are
 * finished, and Draw paints the screens and then steps a running transition. Removing many objects
 * leaves empty entries that are closed up later, while the update step relies on a gapless list.
 */
#include "components/kavo_base_list.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include "components/auto_repeat.h"
#include "components/base_panel.h"
#include "components/history_formats.h"
#include "components/kavo_base.h"
#include "components/kavo_box.h"
#include "components/kavo_button.h"
#include "components/kavo_cabinet.h"
#include "components/kavo_cg_label.h"
#include "components/kavo_cinema.h"
#include "components/kavo_edit.h"
#include "components/kavo_fire.h"
#include "components/kavo_gauge.h"
#include "components/kavo_http.h"
#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "components/kavo_map_image.h"
#include "components/kavo_menu.h"
#include "components/kavo_mes.h"
#include "components/kavo_particle.h"
#include "components/kavo_prev_menu.h"
#include "components/kavo_prop_motion.h"
#include "components/kavo_scrollbar.h"
#include "components/kavo_slider.h"
#include "components/kavo_sound.h"
#include "components/kavo_tile.h"
#include "components/kavo_timer.h"
#include "components/kavo_video.h"
#include "components/kavo_wave.h"
#include "components/prefetch.h"
#include "components/scene_wipe.h"
#include "graphics/clip_list.h"
#include "graphics/custom_wipe.h"
#include "graphics/dibx.h"
#include "graphics/screen_manager.h"
#include "graphics/vesk_collection.h"
#include "script/run_state.h"
#include "script/scene_link.h"

namespace kavo {
namespace {

// What the update asks ahead of each object: a whole particle, the most numerous objects a scene has; the
// first lines of a larger object, where its update begins.
constexpr size_t kObjectPrefetchBytes = sizeof(TKavoParticleImages);

// The mark stands in a literal of its own because a \x escape takes in every hex digit that
// follows it. Written as one literal, the B and A of BASE0 would become part of the escape and no
// longer be letters of the name.
constexpr std::string_view kBase0Name =
    "\x01"
    "BASE0";
constexpr std::string_view kBase1Name =
    "\x01"
    "BASE1";
// The mark alone names the screen not shown.
constexpr std::string_view kOtherBaseName(&kInternalNameMark, 1);

// Key codes index fixed arrays after a cast to size_t, so a negative code would turn into a huge
// index. The public key methods test the code here first and ignore it, or answer false, when it
// is out of range.
bool ValidKey(int code) {
    return code >= 0 && code < TKavoBaseList::kKeyCount;
}

// What the screen manager's present step reads.
class TScenePresentView final : public IPresentScene {
public:
    explicit TScenePresentView(TKavoBaseList& scene) : scene_(scene) {}
    TCustomDIBX* GetImage() override { return scene_.GetImage(); }
    int32_t GetWidth() override { return scene_.GetWidth(); }
    int32_t GetHeight() override { return scene_.GetHeight(); }
    int32_t GetZoom() override { return scene_.DisplayScale(); }
    int32_t GetActiveIndex() override { return scene_.GetActiveIndex(); }
    TRect GetPresentRect() override { return scene_.TransitionRect(); }
    // The mask maps whatever number comes in to 0 or 1. The screen is dereferenced without a test,
    // so this must not be called while the screens are freed, as they are for a while inside
    // Reset.
    TClipList& GetDirtyList(int screen) override { return scene_.Base(screen & 1)->DirtyRects(); }

private:
    TKavoBaseList& scene_;
};

// What the interpreter reaches of the scene.
class TSceneLinkView final : public TSceneLink {
public:
    explicit TSceneLinkView(TKavoBaseList& scene) : scene_(scene) {}
    TEventRecord* NextWaitingEvent() override { return scene_.Events().NextWaiting(); }
    void RemoveEvent(TEventRecord* event) override { scene_.Events().Remove(event); }
    void RemoveEventsByLevel(int32_t level) override { scene_.Events().RemoveByLevel(level); }
    void RemoveRunningEvents() override { scene_.Events().RemoveRunning(); }
    void ClearEvents() override { scene_.Events().Clear(); }
    std::string ComponentName(TComponentId id) const override;
    void ResetScene() override { scene_.Reset(); }
    void ClearHistoryFormats() override {
        if (HistoryFormatMan != nullptr) HistoryFormatMan->Clear();
    }

private:
    TKavoBaseList& scene_;
};

// Looks through the two screens first, since they are not in the object list, and then through the
// list itself. An id of 0, or one whose object is gone, gives an empty string.
std::string TSceneLinkView::ComponentName(TComponentId id) const {
    if (id == 0) return {};
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = scene_.Base(i); base && base->Serial() == id) return base->GetName();
    const int count = scene_.GetObjectCount();
    for (int i = 0; i < count; ++i)
        if (TKavoObject* object = scene_.GetObjectAt(i); object && object->Serial() == id)
            return object->GetName();
    return {};
}

}  // namespace

// The two views and the event queue get a reference or pointer to a scene still under
// construction, so their constructors must not call into it. The screens are made in the body,
// once the members exist.
TKavoBaseList::TKavoBaseList(TKavoScene* owner)
    : TKavoScene(owner),
      surface_(std::make_unique<TDIBX>()),
      events_(this),
      present_(std::make_unique<TScenePresentView>(*this)),
      link_(std::make_unique<TSceneLinkView>(*this)) {
    CreateScreens();
}

// Removals inside leave empty entries; the list closes up when the outermost ends.
class TKavoBaseList::TBulkRemoval {
public:
    // The depth is counted so that removals can nest: Reset opens one and FreeAllObjects, called
    // inside it, opens another. The destructor that brings the count back to 0 closes the list up.
    explicit TBulkRemoval(TKavoBaseList& list) : list_(list) { ++list_.bulkDepth_; }
    ~TBulkRemoval() {
        if (--list_.bulkDepth_ == 0) list_.CloseUp();
    }
    // A copy would lower the depth a second time when destroyed and close the list up too early,
    // so copying is ruled out.
    TBulkRemoval(const TBulkRemoval&) = delete;
    TBulkRemoval& operator=(const TBulkRemoval&) = delete;

private:
    TKavoBaseList& list_;
};

// The transition was built on the back buffers of the screens, so it goes before them. The guard
// is declared first and therefore ends last, when the list is empty but its members still exist.
TKavoBaseList::~TKavoBaseList() {
    TBulkRemoval bulk(*this);
    wipe_.reset();
    FreeScreens();
    FreeAllObjects();
    scrap_.clear();
    focused_ = nullptr;
}

void TKavoBaseList::CreateScreens() {
    for (int i = 0; i < 2; ++i) {
        auto screen = std::make_unique<TKavoBase>(this);
        screen->SetNameField(i == 0 ? kBase0Name : kBase1Name);
        screens_[static_cast<size_t>(i)] = std::move(screen);
    }
}

// The screens are moved into a local array before they are destroyed. Whatever their destructors
// call back into the scene then gets null from Base instead of a half-destroyed screen.
void TKavoBaseList::FreeScreens() {
    std::array<std::unique_ptr<TKavoBase>, 2> screens;
    screens.swap(screens_);
    for (auto& screen : screens)
        screen.reset();
}

// Destroying an object may remove others, so no iterator or count is kept across a step. With A,
// its child a and B in the list, freeing A empties entries 0 and 1, and the search goes on to B at
// 2. ListComponentNames can close the list up even in the middle of this, which moves B to 0; the
// changed closings_ count reveals that and sends the search back to the head.
void TKavoBaseList::FreeAllObjects() {
    // From the head, one at a time: a control takes its children out of the list as it goes.
    TBulkRemoval bulk(*this);
    size_t next = 0;
    uint64_t closings = closings_;
    while (true) {
        // Everything before next is freed, so after the list closed up the rest starts at its head.
        if (closings_ != closings) {
            closings = closings_;
            next = 0;
        }
        while (next < objects_.size() && !objects_[next]) ++next;
        if (next >= objects_.size()) break;
        std::unique_ptr<TKavoObject> object = std::move(objects_[next]);
        // Each emptied entry has to be counted, because CloseUp returns at once while holes_ is 0.
        ++holes_;
        // The object leaves the indexes while it is still alive, since Unlist reads its serial and
        // name. During its destructor it can no longer be found by pointer, serial or name.
        Unlist(*object);
        object.reset();
    }
    CloseUp();
}

// Moves the remaining objects forward without changing their sequence and takes their order
// numbers along. Objects A, empty, C with orders 4, 5, 7 become A, C with orders 4, 7. The numbers
// stay ascending, which the binary search of IndexInList needs, and closings_ tells a running
// FreeAllObjects that positions have shifted.
void TKavoBaseList::CloseUp() const {
    if (holes_ == 0) return;
    size_t kept = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        if (kept != i) {
            objects_[kept] = std::move(objects_[i]);
            orders_[kept] = orders_[i];
        }
        ++kept;
    }
    objects_.resize(kept);
    orders_.resize(kept);
    holes_ = 0;
    ++closings_;
}

// Finds the position by binary search over the order numbers instead of walking the list. Empty
// entries keep their number until the list closes up, so the array stays sorted. The last test
// makes sure the entry still holds this object. The pointer is only compared, not followed, so it
// may refer to an object already destroyed.
int TKavoBaseList::IndexInList(const TKavoObject* object) const {
    const auto order = orderOf_.find(object);
    if (order == orderOf_.end()) return -1;
    const auto place = std::lower_bound(orders_.begin(), orders_.end(), order->second);
    const auto index = static_cast<size_t>(place - orders_.begin());
    if (index >= objects_.size() || objects_[index].get() != object) return -1;
    return static_cast<int>(index);
}

void TKavoBaseList::FreeListed(TKavoObject& object) {
    // The parent lets go of the object before it is destroyed, so its area is marked here.
    object.Invalidate();
    FreeObject(object);
}

// Takes ownership and returns the position of the object. Order numbers come from a counter that
// only grows, so appending keeps orders_ sorted. The raw pointer goes into the listing before the
// move, after which the parameter is null.
int TKavoBaseList::AddObject(std::unique_ptr<TKavoObject> object) {
    const TListing listing{object.get(), nextOrder_++};
    bySerial_[object->Serial()] = listing;
    orderOf_[object.get()] = listing.order;
    AddName(listing);
    objects_.push_back(std::move(object));
    orders_.push_back(listing.order);
    return GetObjectCount() - 1;
}

// A second call for the same object changes nothing: the serial is already gone, so the name index
// is not touched again.
void TKavoBaseList::Unlist(const TKavoObject& object) {
    orderOf_.erase(&object);
    if (bySerial_.erase(object.Serial()) != 0) RemoveName(object, object.GetName());
}

// Holders of one name are kept in list order, not in the order they took the name. If orders 3 and
// 9 hold a name and the object with order 5 is renamed to it, it goes between them, so the front
// entry stays the one listed first. Empty names are not indexed.
void TKavoBaseList::AddName(const TListing& listing) {
    const std::string& name = listing.object->GetName();
    if (name.empty()) return;
    std::vector<TListing>& holders = byName_[name];
    const auto place = std::upper_bound(holders.begin(), holders.end(), listing.order,
                                        [](uint64_t order, const TListing& l) { return order < l.order; });
    holders.insert(place, listing);
}

// Takes the object out of the holders of the name. Only when the last holder goes is the name
// free, and then its number may return to the searches of MakeSuffixedName and MakeUniqueName.
// Removing the empty entry also lets FindByName read front() without a test.
void TKavoBaseList::RemoveName(const TKavoObject& object, std::string_view name) {
    if (name.empty()) return;
    const auto found = byName_.find(std::string(name));
    if (found == byName_.end()) return;
    std::vector<TListing>& holders = found->second;
    std::erase_if(holders, [&](const TListing& l) { return l.object == &object; });
    if (!holders.empty()) return;
    byName_.erase(found);
    // A name of the form base + "_" + number, freed below where a search for that base has been: the last
    // "_" is the one MakeSuffixedName put there, as no number holds one.
    if (const size_t cut = name.rfind('_'); cut != std::string_view::npos && !suffixes_.empty()) {
        const std::string_view digits = name.substr(cut + 1);
        int64_t number = 0;
        // At most 18 digits keep the value within int64_t. A leading zero is refused because
        // std::to_string writes none: "door_07" is not a name the search would build for 7, while
        // "door_12" gives base "door" and number 12.
        bool decimal = !digits.empty() && digits.size() <= 18 && (digits.size() == 1 || digits[0] != '0');
        for (size_t i = 0; decimal && i < digits.size(); ++i) {
            decimal = digits[i] >= '0' && digits[i] <= '9';
            number = number * 10 + (digits[i] - '0');
        }
        if (decimal) {
            const auto numbering = suffixes_.find(std::string(name.substr(0, cut)));
            // The limit here is the highest frontier of all starting numbers for this base, so
            // some searches may get numbers they cannot use. With frontiers 4 for start 1 and 13
            // for start 10, a freed 11 is stored; the search from 1 stops before 4 and the one
            // from 10 takes it.
            if (numbering != suffixes_.end() && number < numbering->second.highest)
                numbering->second.freed.insert(number);
        }
    }
    // A number freed below where a prefix's search stands is handed out again first, lowest first.
    for (auto& [prefix, numbering] : takenBelow_) {
        // Every prefix has to be tried, because one name can belong to several: "a12" is number 12
        // for prefix "a" and number 2 for prefix "a1". A name equal to the prefix carries no
        // number and is passed over.
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view digits = name.substr(prefix.size());
        // Nineteen digits still fit into uint64_t, whose largest value has twenty. A character
        // that is no digit only makes the unsigned sum wrap, and the sum is then dropped because
        // decimal is false.
        if (digits.size() > 19 || (digits.size() > 1 && digits[0] == '0')) continue;
        uint64_t number = 0;
        bool decimal = true;
        for (const char c : digits) {
            decimal = decimal && c >= '0' && c <= '9';
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
        if (decimal && number < numbering.frontier) numbering.freed.insert(number);
    }
}

// Must be called after the object has taken its new name: AddName reads the current name, and the
// old one comes as the argument. An object that is not in the list, such as a screen, is left
// alone.
void TKavoBaseList::NameChanged(TKavoObject& object, std::string_view oldName) {
    const auto found = bySerial_.find(object.Serial());
    if (found == bySerial_.end() || found->second.object != &object) return;
    RemoveName(object, oldName);
    AddName(found->second);
}

TKavoObject* TKavoBaseList::FindByName(std::string_view name) const {
    if (name.empty()) return TKavoScene::FindByName(name);
    const auto found = byName_.find(std::string(name));
    return found == byName_.end() ? nullptr : found->second.front().object;
}

// The screens are not in the serial index and are compared one by one. Serial 0 stands for no
// object and does not match a screen.
TKavoObject* TKavoBaseList::FindBySerial(uint64_t serial) const {
    if (const auto found = bySerial_.find(serial); found != bySerial_.end()) return found->second.object;
    for (const auto& screen : screens_)
        if (screen && serial != 0 && screen->Serial() == serial) return screen.get();
    return nullptr;
}

// All numbers below the frontier have been seen taken, so a search goes on where the last one
// stopped. With the frontier at 3 and Box1 freed, the next name is Box1; once that is listed
// again, the entry is dropped and the search resumes at Box3. Nothing is reserved: until an object
// with the name is listed, a second call gives the same name.
std::string TKavoBaseList::MakeUniqueName(std::string_view prefix) const {
    TNumbering& numbering = takenBelow_[std::string(prefix)];
    // The lowest number freed below the frontier first; one taken again since is dropped on the way.
    while (!numbering.freed.empty()) {
        const auto lowest = numbering.freed.begin();
        std::string name = std::string(prefix) + std::to_string(*lowest);
        if (byName_.find(name) == byName_.end()) return name;
        numbering.freed.erase(lowest);
    }
    for (;; ++numbering.frontier) {
        std::string name = std::string(prefix) + std::to_string(numbering.frontier);
        if (byName_.find(name) == byName_.end()) return name;
    }
}

// Works like MakeUniqueName but keeps one frontier for each starting number, since a search from
// 10 says nothing about 1 to 9. The freed numbers are shared by all starts of a base, so only
// those from the start up to its own frontier are considered.
std::string TKavoBaseList::MakeSuffixedName(std::string_view base, int64_t from) const {
    TSuffixNumbering& numbering = suffixes_[std::string(base)];
    const std::string stem = std::string(base) + "_";
    const auto held = [&](int64_t number) { return byName_.contains(stem + std::to_string(number)); };
    int64_t& frontier = numbering.frontiers.try_emplace(from, from).first->second;
    // A number freed below the frontier first, lowest first; one taken again since is dropped.
    for (auto it = numbering.freed.lower_bound(from); it != numbering.freed.end() && *it < frontier;) {
        if (!held(*it)) return stem + std::to_string(*it);
        it = numbering.freed.erase(it);
    }
    while (held(frontier))
        ++frontier;
    numbering.highest = std::max(numbering.highest, frontier);
    return stem + std::to_string(frontier);
}

// Hands ownership to the caller, or returns null when the object is not listed. In a bulk removal
// the entry just stays empty; otherwise the later objects move up. If the update stands at 5 and
// entry 2 goes, its object is now at 4, so the index follows it. Outside the update that index is
// -1 and stays untouched.
std::unique_ptr<TKavoObject> TKavoBaseList::RemoveObject(TKavoObject& object) {
    const int index = IndexInList(&object);
    if (index < 0) return nullptr;
    std::unique_ptr<TKavoObject> owned = std::move(objects_[static_cast<size_t>(index)]);
    // The update step counts on the list closing up at once.
    if (bulkDepth_ > 0 && updateIndex_ < 0) {
        ++holes_;
    } else {
        objects_.erase(objects_.begin() + index);
        orders_.erase(orders_.begin() + index);
    }
    Unlist(*owned);
    // The update step goes on with the object that followed the one it stands on.
    if (index < updateIndex_) --updateIndex_;
    return owned;
}

// The screens are numbered after the objects: with 7 objects they answer 7 and 8. GetObjectAt does
// not follow this numbering and gives null for both. As the pointer is not dereferenced,
// SetFocusedControl and ProcessInput can use this to test whether a control still exists.
int TKavoBaseList::IndexOfObject(const TKavoObject* object) const {
    if (!object) return -1;
    const int count = GetObjectCount();
    if (const int index = IndexInList(object); index >= 0) return index;
    for (int i = 0; i < 2; ++i)
        if (screens_[static_cast<size_t>(i)] && screens_[static_cast<size_t>(i)].get() == object)
            return count + i;
    return -1;
}

bool TKavoBaseList::IsInScrapList(const TKavoObject& object) const {
    return std::any_of(scrap_.begin(), scrap_.end(), [&](const TKavoHandle& h) { return h.Refers(object); });
}

// Marks an object for freeing at the end of the next update pass; until then Update skips it.
// Handles are stored instead of pointers, so one that is freed earlier by other means is simply
// not found any more.
void TKavoBaseList::AddToScrapList(TKavoObject& object) {
    if (!IsInScrapList(object)) scrap_.emplace_back(&object);
}

TKavoObject* TKavoBaseList::GetObjectAt(int index) const {
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    return objects_[static_cast<size_t>(index)].get();
}

// The top bit of the kind is masked off, so 0x85 and 0x05 make the same component, and an unknown
// kind gives null. The calls need the kavo:: prefix because this method hides the function
// template of the same name.
TKavoObject* TKavoBaseList::CreateComponent(uint8_t kind) {
    switch (kind & 0x7F) {
        case LT_BOX:
            return &kavo::CreateComponent<TKavoBox>(*this);
        case LT_CINEMA:
            return &kavo::CreateComponent<TKavoCinema>(*this);
        case LT_IMAGES:
            return &kavo::CreateComponent<TKavoImages>(*this);
        case LT_LABEL:
            return &kavo::CreateComponent<TKavoLabel>(*this);
        case LT_MES:
            return &kavo::CreateComponent<TKavoMes>(*this);
        case LT_PROPMOTION:
            return &kavo::CreateComponent<TKavoPropMotion>(*this);
        case LT_CABINET:
            return &kavo::CreateComponent<TKavoCabinet>(*this);
        case LT_BUTTON:
            return &kavo::CreateComponent<TKavoButton>(*this);
        case LT_TILE:
            return &kavo::CreateComponent<TKavoTile>(*this);
        case LT_MAPIMG:
            return &kavo::CreateComponent<TKavoMapImage>(*this);
        case LT_CGLABEL:
            return &kavo::CreateComponent<TKavoCGLabel>(*this);
        case LT_GAUGE:
            return &kavo::CreateComponent<TKavoGauge>(*this);
        case LT_MENU:
            return &kavo::CreateComponent<TKavoMenu>(*this);
        case LT_SLIDER:
            return &kavo::CreateComponent<TKavoSlider>(*this);
        case LT_SCROLLBAR:
            return &kavo::CreateComponent<TKavoScrollbar>(*this);
        case LT_SOUND:
            return &kavo::CreateComponent<TKavoSound>(*this);
        case LT_VIDEO:
            return &kavo::CreateComponent<TKavoVideo>(*this);
        case LT_PREVMENU:
            return &kavo::CreateComponent<TKavoPrevMenu>(*this);
        case LT_EDIT:
            return &kavo::CreateComponent<TKavoEdit>(*this);
        case LT_MEMO:
            return &kavo::CreateComponent<TKavoMemo>(*this);
        case LT_TIMER:
            return &kavo::CreateComponent<TKavoTimer>(*this);
        case LT_FIRE:
            return &kavo::CreateComponent<TKavoFire>(*this);
        case LT_WAVE:
            return &kavo::CreateComponent<TKavoWave>(*this);
        case LT_HTTP:
            return &kavo::CreateComponent<TKavoHttp>(*this);
        case LT_PARTICLE:
            return &kavo::CreateComponent<TKavoParticle>(*this);
        default:
            return nullptr;
    }
}

// Screen names are relative to the active screen here, whereas FindControl takes the two BASE
// names as fixed positions. With screen 1 active, the BASE0 name gives screen 1 here and screen 0
// there.
TKavoObject* TKavoBaseList::FindComponent(std::string_view name) const {
    if (name.empty() || name == kBase0Name) return Base(activeIndex_);
    if (name == kOtherBaseName || name == kBase1Name) return Base(activeIndex_ ^ 1);
    const auto found = byName_.find(std::string(name));
    if (found == byName_.end()) return nullptr;
    for (const TListing& listing : found->second)
        if (dynamic_cast<const TKavoComponent*>(listing.object)) return listing.object;
    return nullptr;
}

TKavoControl* TKavoBaseList::FindControl(std::string_view name) const {
    if (name.empty()) return Base(activeIndex_);
    if (name == kOtherBaseName) return Base(activeIndex_ ^ 1);
    if (name == kBase0Name) return Base(0);
    if (name == kBase1Name) return Base(1);
    const auto found = byName_.find(std::string(name));
    if (found == byName_.end()) return nullptr;
    for (const TListing& listing : found->second)
        if (auto* control = dynamic_cast<TKavoControl*>(listing.object)) return control;
    return nullptr;
}

// Adds to names without clearing it and returns how many were added. Kind 0 accepts every kind,
// and the scene itself as parent accepts every parent. The list is closed up first because the
// loop dereferences each entry.
int TKavoBaseList::ListComponentNames(std::vector<std::string>& names, int32_t kind,
                                      const TKavoObject* parent) const {
    if (!parent) return 0;
    int added = 0;
    CloseUp();
    for (const auto& object : objects_) {
        if (kind != 0 && object->GetCompoType() != kind) continue;
        if (parent != this && object->GetParent() != parent) continue;
        names.push_back(object->GetName());
        ++added;
    }
    return added;
}

TKavoScreen* TKavoBaseList::GetBase(int index) const {
    return Base(index);
}

TKavoBase* TKavoBaseList::Base(int index) const {
    if (index < 0 || index > 1) return nullptr;
    return screens_[static_cast<size_t>(index)].get();
}

// The old control gets its focus-out event while it is still the focused one, and the new one its
// focus-in event after the switch. The test of the list must come before the other questions to
// the old control, as the pointer may be stale.
void TKavoBaseList::SetFocusedControl(TKavoControl* control) {
    if (control == focused_) return;
    // A control being destroyed has already left the list, so it is never asked anything here.
    if (TKavoControl* old = focused_;
        old && IndexOfObject(old) >= 0 && !old->GetName().empty() && !old->IsClosing())
        old->FireEvent(old->GetOnFocusOut(), PR_ONFOCUSOUT);
    focused_ = control;
    if (control && !control->IsClosing()) control->FireEvent(control->GetOnFocusIn(), PR_ONFOCUSIN);
    focusSearchPending_ = false;
    if (control) control->TakeFocus();
}

void TKavoBaseList::AddEvent(const TKavoObject& sender, std::string_view handler, uint8_t eventId,
                             const TArrayString* args) {
    events_.AddEvent(sender.Serial(), handler, eventId, args);
}

int TKavoBaseList::IndexOfEvent(const TKavoObject& sender, uint8_t eventId) const {
    return events_.IndexOfEvent(sender.Serial(), eventId);
}

void TKavoBaseList::RemoveWaitingOf(const TKavoObject& sender) {
    events_.RemoveWaitingOf(sender.Serial());
}

// A report that repeats the known state is dropped, so repeats come only from the countdown in
// ProcessInput. The press itself counts as the first repeat. A key pressed and released between
// two input steps leaves its code in both the down and the up list.
void TKavoBaseList::SetKeyState(int code, bool down) {
    if (!ValidKey(code)) return;
    const size_t k = static_cast<size_t>(code);
    if (keyDown_[k] == down) return;
    keyDown_[k] = down;
    repeatedNow_[k] = down;
    const uint8_t byte = static_cast<uint8_t>(code);
    if (down) {
        repeatCountdown_[k] = kAutoRepeatDelayMs;
        keyDownPending_ = true;
        keyRepeatPending_ = true;
        downCodes_.push_back(byte);
        repeatCodes_.push_back(byte);
    } else {
        keyUpPending_ = true;
        upCodes_.push_back(byte);
    }
}

void TKavoBaseList::SetKeyClicked(int code, bool clicked) {
    if (ValidKey(code)) clickedNow_[static_cast<size_t>(code)] = clicked;
}

bool TKavoBaseList::IsKeyDown(int code) const {
    return ValidKey(code) && keyDown_[static_cast<size_t>(code)];
}

bool TKavoBaseList::WasKeyClicked(int code) const {
    return ValidKey(code) && clickedLast_[static_cast<size_t>(code)];
}

bool TKavoBaseList::WasKeyRepeated(int code) const {
    return ValidKey(code) && repeatedLast_[static_cast<size_t>(code)];
}

// The latched sets clickedLast_ and repeatedLast_ stay as they are until the next ProcessInput
// overwrites them with the emptied ones.
void TKavoBaseList::ResetKeys() {
    keyDown_.fill(false);
    clickedNow_.fill(false);
    repeatedNow_.fill(false);
    repeatCountdown_.fill(0);
    keyDownPending_ = keyUpPending_ = keyRepeatPending_ = false;
    downCodes_.clear();
    upCodes_.clear();
    repeatCodes_.clear();
}

void TKavoBaseList::ProcessInput() {
    if (focusSearchPending_) {
        TKavoBase* active = ActiveBase();
        SetFocusedControl(active ? active->FindFocusCandidate() : nullptr);
        // Cleared here as well, because SetFocusedControl returns before it reaches the flag when
        // nothing had the focus and no candidate was found.
        focusSearchPending_ = false;
    }
    // Input that arrives between steps gathers in the Now sets and is read from the Last sets, so
    // a click is visible for exactly one step whenever it came in.
    clickedLast_ = clickedNow_;
    clickedNow_.fill(false);
    repeatedLast_ = repeatedNow_;

    if (TKavoBase* active = ActiveBase()) active->ProcessMouse();

    // Each handler only queues events, but the control is looked up again before every call.
    auto focusedTakesKeys = [this] {
        return focused_ && IndexOfObject(focused_) >= 0 && focused_->GetHandleKey();
    };
    if (focusedTakesKeys()) {
        if (keyDownPending_) focused_->DoKeyDown();
        if (keyRepeatPending_ && focusedTakesKeys()) focused_->DoKeyRepeat();
        if (keyUpPending_ && focusedTakesKeys()) focused_->DoKeyUp();
    }
    // Cleared even when no control took the keys, so old strokes do not reach a control focused
    // later. This has to come before the countdown loop, which fills the repeat list for the next
    // step.
    keyDownPending_ = keyUpPending_ = keyRepeatPending_ = false;
    downCodes_.clear();
    upCodes_.clear();
    repeatCodes_.clear();

    const int32_t gap = TickGap.load(std::memory_order_relaxed);
    for (int code = 0; code < kKeyCount; ++code) {
        const size_t k = static_cast<size_t>(code);
        if (!keyDown_[k]) continue;
        // 64 bits: a long gap must not wrap the countdown round to a large positive value.
        const int64_t left = int64_t{repeatCountdown_[k]} - gap;
        repeatedNow_[k] = left <= 0;
        // The time by which a repeat is late is carried over. A countdown of 10 and a gap of 25
        // leave -15, so an interval of 50 would continue with 35. A key repeats at most once in a
        // step; if the countdown is still not positive, the next step repeats it again.
        if (left <= 0) {
            repeatCountdown_[k] =
                static_cast<int32_t>(std::max<int64_t>(left + kAutoRepeatIntervalMs, INT32_MIN));
            keyRepeatPending_ = true;
            repeatCodes_.push_back(static_cast<uint8_t>(code));
        } else {
            repeatCountdown_[k] = static_cast<int32_t>(left);
        }
    }
}

bool TKavoBaseList::Update() {
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = Base(i)) base->Update();

    // The index is a member so that RemoveObject can correct it when an update removes objects.
    // The count is read anew each round, so an object added during the pass is updated in the same
    // pass.
    for (updateIndex_ = 0; updateIndex_ < GetObjectCount();) {
        if (const size_t next = static_cast<size_t>(updateIndex_) + kPrefetchAhead; next < objects_.size())
            PrefetchObject<kObjectPrefetchBytes>(objects_[next].get());
        TKavoObject& object = *objects_[static_cast<size_t>(updateIndex_)];
        // Taken before the update, since the object may be destroyed by it and the reference is
        // then no longer valid. Comparing serials afterwards shows whether the same object still
        // stands at this position.
        const uint64_t serial = object.Serial();
        const bool inCabinet = object.IsInCabinet();
        // At most one idle event per object waits in the queue, so a slow script does not pile
        // them up. Paused objects and those marked for freeing still get theirs; only being in a
        // cabinet or closing prevents it.
        if (const std::string handler = object.GetOnIdle();
            !handler.empty() && !inCabinet && !object.IsClosing() && IndexOfEvent(object, PR_ONIDLE) < 0)
            AddEvent(object, handler, PR_ONIDLE, nullptr);
        const bool skipped = object.GetPaused() || IsInScrapList(object) || inCabinet;
        const bool destroy = !skipped && object.Update();
        // An object that went during its own update left its place to the next one already.
        if (updateIndex_ >= GetObjectCount() ||
            objects_[static_cast<size_t>(updateIndex_)]->Serial() != serial)
            continue;
        if (!destroy) {
            ++updateIndex_;
            continue;
        }
        // Freed at once; whatever follows it moves up into this place (RemoveObject keeps the index
        // right when children listed earlier go with it).
        FreeListed(object);
    }
    // Must be reset before the scrap is freed: RemoveObject leaves empty entries for the bulk
    // removal only while this index is negative.
    updateIndex_ = -1;

    // The list is swapped out first, so objects marked while these are being freed go into the
    // emptied scrap_ and wait for the next update instead of disturbing this loop.
    std::vector<TKavoHandle> scrap;
    scrap.swap(scrap_);
    TBulkRemoval bulk(*this);
    for (const TKavoHandle& handle : scrap)
        // An earlier free may have taken later ones with it; the screens are not freed this way.
        if (TKavoObject* object = handle.Get(*this); object && !object->IsScreen()) FreeListed(*object);
    return false;
}

// The screens are drawn first, so the transition mixes their current pictures. Its rectangle is
// set anew each frame and stays empty when none runs.
void TKavoBaseList::Draw() {
    transitionRect_ = {};
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = Base(i)) base->Draw();
    if (wipe_) {
        transitionRect_ = wipe_->DestRect;
        wipe_->Step();
    }
}

void TKavoBaseList::SetWidth(int32_t value) {
    if (value != width_) Resize(value, height_);
}

void TKavoBaseList::SetHeight(int32_t value) {
    if (value != height_) Resize(width_, value);
}

void TKavoBaseList::Resize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    surface_->SetSize(width_, height_, ScreenDepth());
    for (int i = 0; i < 2; ++i) {
        if (TKavoBase* base = Base(i)) {
            base->SetWidth(width_);
            base->SetHeight(height_);
        }
    }
}

void TKavoBaseList::SetColor(int32_t value) {
    TKavoScene::SetColor(value);
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = Base(i)) base->SetColor(value);
}

// Only the main scene draws into the surface of the screen manager, and it has no image until that
// manager exists. Other scenes own their surface. Callers have to expect null.
TCustomDIBX* TKavoBaseList::GetImage() const {
    if (this == Bases) return ScreenManager ? ScreenManager->ScreenSurface() : nullptr;
    return surface_.get();
}

// The transition is dropped for good, as RecreateSurfaces does not build it again.
void TKavoBaseList::ReleaseSurfaces() {
    surface_->ReleaseSurface();
    if (this == Bases)
        for (int i = 0; i < 2; ++i)
            if (TKavoBase* base = Base(i)) base->ReleaseSurfaces();
    for (int i = 0; i < GetObjectCount(); ++i)
        objects_[static_cast<size_t>(i)]->ReleaseSurfaces();
    if (VeskCollection) VeskCollection->ReleaseSurfaces();
    wipe_.reset();
}

void TKavoBaseList::RecreateSurfaces() {
    surface_->SetSize(width_, height_, ScreenDepth());
    const bool main = this == Bases;
    if (main && VeskCollection) VeskCollection->ReloadAll(true);
    if (main)
        for (int i = 0; i < 2; ++i)
            if (TKavoBase* base = Base(i)) base->RecreateSurfaces();
    for (int i = 0; i < GetObjectCount(); ++i)
        objects_[static_cast<size_t>(i)]->RecreateSurfaces();
    // The recreated surfaces do not hold the earlier picture, so both screens are marked whole for
    // the next Draw.
    if (main) InvalidateScreens();
}

void TKavoBaseList::InvalidateScreens() {
    for (int i = 0; i < 2; ++i)
        if (TKavoBase* base = Base(i)) base->AddDirtyRect(base->GetBoundsRect());
}

bool TKavoBaseList::GetCGDither() const {
    return VeskCollection && VeskCollection->GetDepthConversion();
}

void TKavoBaseList::SetCGDither(bool value) {
    if (!VeskCollection || value == VeskCollection->GetDepthConversion()) return;
    VeskCollection->SetDepthConversion(value);
    InvalidateScreens();
}

void TKavoBaseList::SetSoundEnabled(bool value) {
    if (value == soundEnabled_) return;
    soundEnabled_ = value;
    if (SoundEnabledHook) SoundEnabledHook(value);
}

// With restart, the running transition ends and a new one is made unless the type is 0. Without
// it, one is made only if none runs and none was refused; otherwise the call just stores the type
// and moves the elapsed time. The result is null unless this very call made a transition, and the
// scene keeps ownership.
TCustomWipe* TKavoBaseList::StartTransition(int activeIndex, uint8_t type, int32_t duration, int32_t elapsed,
                                            bool restart, bool reverse) {
    // Set first because the rest builds on it: the active screen is the one being left, and the
    // other one is the incoming screen.
    SetActiveIndex(activeIndex);
    TCustomWipe* made = nullptr;
    // A transition that could not be made is not asked for again before the next restart: a film asks on
    // every tick of its track.
    if (restart || (type != 0 && !wipe_ && !wipeRefused_)) {
        wipeRefused_ = false;
        TKavoBase* active = ActiveBase();
        TKavoBase* other = Base(activeIndex_ ^ 1);
        // Asked before the running transition goes: while one runs, the screen draws into its buffer.
        const bool drawsStraight = active && active->GetImage() != &active->BackBuffer();
        wipe_.reset();
        InvalidateScreens();
        if (type != 0 && active && other) {
            // The transition starts from what is on display.
            if (TCustomDIBX* current = active->GetImage(); drawsStraight && current)
                active->BackBuffer().Assign(*current);
            // The incoming screen is drawn whole now: what the script put there this frame is not in its
            // buffer yet, and a kind may take its pictures once, at construction.
            other->Draw();
            if (TCustomDIBX* image = GetImage(); image && WipeFactory) {
                try {
                    wipe_ = WipeFactory(type, *image, active->BackBuffer(), other->BackBuffer());
                } catch (const std::exception& refusal) {
                    // Without its transition the flip is a plain swap; the refusal is reported as a
                    // failing tick is.
                    wipe_.reset();
                    wipeRefused_ = true;
                    if (ReportScriptFailure != nullptr) ReportScriptFailure(refusal.what());
                }
                if (wipe_) {
                    wipe_->TotalTime = duration;
                    wipe_->SetReverse(reverse);
                    made = wipe_.get();
                }
            }
        }
        // When the focused control is not on the active screen, the focus is dropped directly,
        // without a focus-out event. The next ProcessInput looks for a new candidate on the screen
        // active by then.
        if (!focused_ || focused_->GetOwnerBase() != ActiveBase()) {
            focused_ = nullptr;
            focusSearchPending_ = true;
        }
    }
    transitionType_ = type;
    if (wipe_) wipe_->ElapsedTime = elapsed;
    return made;
}

int32_t TKavoBaseList::GetTransitionDuration() const {
    return wipe_ ? wipe_->TotalTime : 0;
}

void TKavoBaseList::SetTransitionElapsed(int32_t ms) {
    if (wipe_) wipe_->ElapsedTime = ms;
}

// Empties the scene but keeps its size. Transition, screens, waiting events and objects go in that
// order, so no screen can be reached through Base while the objects are destroyed. New screens are
// made only after that.
void TKavoBaseList::Reset() {
    const int32_t width = width_;
    const int32_t height = height_;
    wipe_.reset();
    wipeRefused_ = false;
    TBulkRemoval bulk(*this);
    FreeScreens();
    events_.Clear();
    FreeAllObjects();
    scrap_.clear();
    // With the wipe gone no transition runs: the active screen draws into the scene's image again.
    transitionType_ = 0;
    CreateScreens();
    // Straight to the remembered size: going through 8 x 8 would leave new screens without a size
    // when the scene is 8 pixels wide or high.
    Resize(width, height);
    // New screens start with the pointer at 0, 0, so both are given its real position at once
    // instead of waiting for the next mouse movement.
    TPoint mouse;
    if (DrawingPanel && DrawingPanel->GetCursorPos(mouse))
        for (int i = 0; i < 2; ++i)
            Base(i)->SetMousePos(mouse);
}

}  // namespace kavo
