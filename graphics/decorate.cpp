#include "graphics/decorate.h"

#include "files/stream_io.h"

namespace kavo {

int TDecorateList::IndexOf(const TDecorate* style) const {
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].get() == style) return static_cast<int>(i);
    return -1;
}

TDecorate* TDecorateList::Find(const TDecorateValues& values) const {
    for (const auto& style : styles_)
        if (style->values_ == values) return style.get();
    return nullptr;
}

TDecorate* TDecorateList::Acquire(const TDecorateValues& values) {
    TDecorate* style = Find(values);
    if (style == nullptr) {
        styles_.push_back(std::make_unique<TDecorate>(values));
        style = styles_.back().get();
    }
    ++style->refCount_;
    return style;
}

void TDecorateList::Release(TDecorate* style) {
    if (style == nullptr) return;
    if (--style->refCount_ > 0) return;
    const int index = IndexOf(style);
    if (index >= 0) styles_.erase(styles_.begin() + index);
}

void TDecorateList::Change(TDecorate*& style, const TDecorateValues& values) {
    TDecorate* found = Find(values);
    if (found != nullptr && found != style) {
        ++found->refCount_;
        Release(style);
        style = found;
    } else if (style != nullptr && style->refCount_ <= 1) {
        style->values_ = values;
    } else {
        if (style != nullptr) --style->refCount_;
        style = Acquire(values);
    }
}

void TDecorateList::LoadFromStream(TStream& stream, int32_t version) {
    const bool wide = version >= 100;
    const int32_t count = ReadStreamCount(stream, wide ? 38 : 27);
    for (int32_t i = 0; i < count; ++i) {
        TDecorateValues v;
        ReadStreamInt(stream);  // the stored use count is recounted from the glyphs
        v.color = ReadStreamInt(stream);
        v.borderColor = ReadStreamInt(stream);
        v.size = ReadStreamInt(stream);
        v.style = ReadStreamByte(stream);
        v.noBreak = ReadStreamByte(stream);
        v.borderWidth = wide ? ReadStreamInt(stream) : (ReadStreamByte(stream) != 0 ? 1 : 0);
        v.face = ReadStreamString(stream);
        v.ruby = ReadStreamString(stream);
        if (wide) {
            v.shadow = ReadStreamInt(stream);
            v.shadowColor = ReadStreamInt(stream);
        } else {
            v.shadow = 0;
            v.shadowColor = 0;
        }
        styles_.push_back(std::make_unique<TDecorate>(std::move(v)));
    }
}

}  // namespace kavo
