#pragma once
// An array of strings with a stream form: an int32 count, then each string as an int32 byte count and
// the bytes.
#include <string>
#include <vector>

#include "files/stream.h"

namespace kavo {

class TArrayString {
public:
    void Add(std::string s) { items_.push_back(std::move(s)); }
    void Assign(const TArrayString& other) { items_ = other.items_; }
    void Clear() { items_.clear(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
    std::string& operator[](int index) { return items_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Items() const { return items_; }

    void SaveToStream(TStream& stream) const;
    // A count or length that the stream cannot hold raises EStreamError; the array is then empty.
    void LoadFromStream(TStream& stream);

private:
    std::vector<std::string> items_;
};

}  // namespace kavo
