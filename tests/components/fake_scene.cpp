/*
 * Implements an in-memory scene with two screens, so that component code can run against it and
 * tests can read back what it did. The scene owns its objects through one list; the scrap list
 * only refers to them by handle, and FreeScrapped later resolves and frees them. Events are
 * recorded under the sender's serial and are not dispatched here. The screens sit outside the
 * object list but can still be found by name and index.
 */
#include "fake_scene.h"

#include <algorithm>

#include "files/array_string.h"

namespace kavo::test {

TFakeScreen::TFakeScreen(TKavoScene* owner, int32_t width, int32_t height)
    : TKavoScreen(owner), surface(std::make_unique<TClipOnlySurface>(width, height)) {
    SetBounds(0, 0, width, height);
}

void TFakeScreen::AddDirtyRect(const TRect& rect) {
    // On a 640 wide screen, Left -5 and Right 700 become 0 and 640. A rectangle wholly past the
    // right edge ends up with Left beyond Right, so the empty test has to follow the clamping.
    const TRect clamped{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, GetWidth()),
                        std::min(rect.Bottom, GetHeight())};
    if (!RectIsEmpty(clamped)) dirty.push_back(clamped);
}

void TFakeScreen::CaptureButton(TMouseButton button) {
    captured[Index(button)] = true;
    clicked[Index(button)] = false;
}

void TFakeScreen::ForgetObject(const TKavoObject& object) {
    if (hover == &object) hover = nullptr;
}

TFakeScene::TFakeScene(int32_t width, int32_t height) : TKavoScene(nullptr) {
    for (int i = 0; i < 2; ++i) {
        screens_[static_cast<size_t>(i)] = std::make_unique<TFakeScreen>(this, width, height);
        // The literal is split because a hex escape takes every hex digit after it: written in one
        // piece, the B and A of BASE would join the \x01.
        screens_[static_cast<size_t>(i)]->SetNameField(std::string("\x01"
                                                                   "BASE") +
                                                       std::to_string(i));
    }
}

TFakeScene::~TFakeScene() {
    // From the head, one at a time: a control takes its children out of the list as it goes.
    while (!objects_.empty()) {
        // The object is moved out and its slot erased first, so its destructor runs at the end of
        // the loop body, when the list is consistent and can be changed again.
        std::unique_ptr<TKavoObject> object = std::move(objects_.front());
        objects_.erase(objects_.begin());
    }
    for (auto& screen : screens_)
        screen.reset();
}

int TFakeScene::AddObject(std::unique_ptr<TKavoObject> object) {
    objects_.push_back(std::move(object));
    return GetObjectCount() - 1;
}

std::unique_ptr<TKavoObject> TFakeScene::RemoveObject(TKavoObject& object) {
    auto it =
        std::find_if(objects_.begin(), objects_.end(), [&](const auto& o) { return o.get() == &object; });
    if (it == objects_.end()) return nullptr;
    // Erasing without this move would destroy the object instead of handing it to the caller.
    std::unique_ptr<TKavoObject> owned = std::move(*it);
    objects_.erase(it);
    return owned;
}

int TFakeScene::IndexOfObject(const TKavoObject* object) const {
    for (size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].get() == object) return static_cast<int>(i);
    // Screens are numbered after the objects: with three objects they are 3 and 4. GetObjectAt
    // answers for the object list alone.
    for (size_t i = 0; i < screens_.size(); ++i)
        if (screens_[i].get() == object) return GetObjectCount() + static_cast<int>(i);
    return -1;
}

bool TFakeScene::IsInScrapList(const TKavoObject& object) const {
    return std::any_of(scrap_.begin(), scrap_.end(), [&](const TKavoHandle& h) { return h.Refers(object); });
}

void TFakeScene::AddToScrapList(TKavoObject& object) {
    if (!IsInScrapList(object)) scrap_.emplace_back(&object);
}

bool TFakeScene::WasKeyClicked(int code) const {
    return std::find(keyDown.begin(), keyDown.end(), code) != keyDown.end();
}

bool TFakeScene::WasKeyRepeated(int code) const {
    return std::find(keyRepeat.begin(), keyRepeat.end(), code) != keyRepeat.end();
}

TKavoObject* TFakeScene::GetObjectAt(int index) const {
    if (index < 0 || index >= GetObjectCount()) return nullptr;
    return objects_[static_cast<size_t>(index)].get();
}

TKavoControl* TFakeScene::FindControl(std::string_view name) const {
    if (name.empty()) return screens_[static_cast<size_t>(activeIndex)].get();
    // The XOR turns 0 into 1 and 1 into 0, giving the screen that is not active.
    if (name == "\x01") return screens_[static_cast<size_t>(activeIndex ^ 1)].get();
    if (name ==
        "\x01"
        "BASE0")
        return screens_[0].get();
    if (name ==
        "\x01"
        "BASE1")
        return screens_[1].get();
    for (const auto& object : objects_)
        if (auto* control = dynamic_cast<TKavoControl*>(object.get()); control && control->GetName() == name)
            return control;
    return nullptr;
}

void TFakeScene::SetFocusedControl(TKavoControl* control) {
    focused_ = control;
}

TKavoScreen* TFakeScene::GetBase(int index) const {
    if (index < 0 || index > 1) return nullptr;
    return screens_[static_cast<size_t>(index)].get();
}

void TFakeScene::AddEvent(const TKavoObject& sender, std::string_view handler, uint8_t eventId,
                          const TArrayString* args) {
    TFakeEvent event;
    event.sender = sender.Serial();
    event.handler = handler;
    event.eventId = eventId;
    if (args) event.args = args->Items();
    events.push_back(std::move(event));
}

int TFakeScene::IndexOfEvent(const TKavoObject& sender, uint8_t eventId) const {
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].sender == sender.Serial() && events[i].eventId == eventId) return static_cast<int>(i);
    return -1;
}

void TFakeScene::RemoveWaitingOf(const TKavoObject& sender) {
    std::erase_if(events, [&](const TFakeEvent& e) { return e.level == 0 && e.sender == sender.Serial(); });
}

void TFakeScene::FreeScrapped() {
    std::vector<TKavoHandle> scrap;
    // Freeing an object may schedule others. Those land in the emptied member list and wait for
    // the next call, while this loop walks a vector nobody else changes.
    scrap.swap(scrap_);
    for (const TKavoHandle& handle : scrap)
        if (TKavoObject* object = handle.Get(*this)) FreeObject(*object);
}

std::vector<TFakeEvent> TFakeScene::EventsWithId(uint8_t eventId) const {
    std::vector<TFakeEvent> result;
    for (const TFakeEvent& e : events)
        if (e.eventId == eventId) result.push_back(e);
    return result;
}

}  // namespace kavo::test
