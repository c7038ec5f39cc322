#include "components/kavo_scene.h"

#include <string>
#include <vector>

#include "components/kavo_screen.h"

namespace kavo {

int TKavoScene::IndexOfName(std::string_view name) const {
    const int count = GetObjectCount();
    for (int i = 0; i < count; ++i)
        if (const TKavoObject* object = GetObjectAt(i); object && object->GetName() == name) return i;
    return -1;
}

TKavoObject* TKavoScene::FindByName(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : GetObjectAt(index);
}

TKavoObject* TKavoScene::FindNameHolder(std::string_view name, const TKavoObject& taker) const {
    if (!name.empty()) {
        TKavoObject* holder = FindByName(name);
        return holder == &taker ? nullptr : holder;
    }
    // A deleted object's name was cleared for good: the empty name it shows is not one it holds, and taking
    // it over would hand a deleted object a name again (or pass over the live holder behind it).
    const int count = GetObjectCount();
    for (int i = 0; i < count; ++i) {
        TKavoObject* object = GetObjectAt(i);
        if (object && object != &taker && object->GetName().empty() && !IsInScrapList(*object)) return object;
    }
    return nullptr;
}

std::string TKavoScene::MakeSuffixedName(std::string_view base, int64_t from) const {
    for (int64_t number = from;; ++number) {
        std::string candidate = std::string(base) + "_" + std::to_string(number);
        if (FindByName(candidate) == nullptr) return candidate;
    }
}

TKavoObject* TKavoScene::FindBySerial(uint64_t serial) const {
    if (serial == 0) return nullptr;
    for (int i = 0; i < GetObjectCount(); ++i)
        if (TKavoObject* object = GetObjectAt(i); object && object->Serial() == serial) return object;
    for (int i = 0; i < 2; ++i)
        if (TKavoObject* screen = GetBase(i); screen && screen->Serial() == serial) return screen;
    return nullptr;
}

// One pass over the names: n objects can hold at most n of the numbers 0 .. n, so one of them is free.
std::string TKavoScene::MakeUniqueName(std::string_view prefix) const {
    const int count = GetObjectCount();
    std::vector<bool> taken(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const TKavoObject* object = GetObjectAt(i);
        if (!object) continue;
        const std::string_view name = object->GetName();
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view digits = name.substr(prefix.size());
        // Only the plain decimal form of a number equals a name this routine makes.
        if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) continue;
        uint64_t number = 0;
        bool decimal = true;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                decimal = false;
                break;
            }
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
        if (decimal && number <= static_cast<uint64_t>(count)) taken[number] = true;
    }
    size_t free = 0;
    while (taken[free])
        ++free;
    return std::string(prefix) + std::to_string(free);
}

void RegisterComponent(TKavoScene& owner, std::unique_ptr<TKavoObject> object) {
    if (object->HasDefaultName()) object->SetNameField(owner.MakeUniqueName("object"));
    owner.AddObject(std::move(object));
}

}  // namespace kavo
