#pragma once
// Character styles of rich text, shared by reference count between the glyphs that look alike. A style
// value of -1 (colours), 0 (size) or a negative width means: the document's setting.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/stream.h"

namespace kavo {

// The largest font size a style may ask for: cells, rows and glyph bitmaps stay small enough to
// allocate and to add up without overflow.
inline constexpr int32_t kMaxTextFontSize = 1024;

// The ten values of a style, in their stored order of comparison.
struct TDecorateValues {
    int32_t color = -1;
    int32_t borderColor = -1;
    int32_t shadowColor = -1;
    int32_t size = 0;
    uint8_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    std::string face;
    uint8_t noBreak = 0;
    std::string ruby;
    int32_t borderWidth = 0;
    int32_t shadow = 0;

    friend bool operator==(const TDecorateValues&, const TDecorateValues&) = default;
};

size_t HashOf(const TDecorateValues& values);

class TDecorate {
public:
    TDecorate(TDecorateValues values, uint64_t serial) : values_(std::move(values)), serial_(serial) {}

    int32_t RefCount() const { return refCount_; }
    const TDecorateValues& Values() const { return values_; }

private:
    friend class TDecorateList;
    int32_t refCount_ = 0;
    TDecorateValues values_;
    uint64_t serial_;  // rises in list order
    bool released_ = false;
};

// The document's distinct styles. Styles are copy-on-write: a glyph changes its style through Change,
// which never alters a style that other glyphs still use.
class TDecorateList {
public:
    int Count() const {
        Compact();
        return static_cast<int>(styles_.size());
    }
    TDecorate* Item(int index) const {
        Compact();
        return styles_.at(static_cast<size_t>(index)).get();
    }
    int IndexOf(const TDecorate* style) const;

    TDecorate* Find(const TDecorateValues& values) const;
    TDecorate* Acquire(const TDecorateValues& values);
    // Frees the style when no glyph uses it any more; nullptr is ignored.
    void Release(TDecorate* style);
    // One more user of a style already in the list.
    static void AddRef(TDecorate& style) { ++style.refCount_; }
    void Change(TDecorate*& style, const TDecorateValues& values);
    void Clear();
    // Until the next Clear, releasing does nothing: for freeing every user of the list at once.
    void Freeze() { frozen_ = true; }

    // Appends the stored style records of a glyph stream of the given version. Their use counts start at
    // 0: the glyphs that refer to them count themselves in as they are read.
    void LoadFromStream(TStream& stream, int32_t version);

private:
    TDecorate* Append(TDecorateValues values);
    void Unindex(TDecorate* style);
    // Frees the released styles, so that releasing many styles costs no more than one pass.
    void Compact() const;

    mutable std::vector<std::unique_ptr<TDecorate>> styles_;
    mutable size_t gaps_ = 0;
    // The styles by the hash of their values, so that finding one stays fast with many styles.
    std::unordered_multimap<size_t, TDecorate*> index_;
    uint64_t nextSerial_ = 0;
    bool frozen_ = false;
};

}  // namespace kavo
