#pragma once
// A list of fields split on one separator byte (TAB unless changed), Shift-JIS aware: a trail byte
// equal to the separator never splits.
#include <string>
#include <string_view>
#include <vector>

namespace kavo {

class TTabStrings {
public:
    char separator = '\t';

    void Split(std::string_view text);
    // The field, or the empty text past the end.
    std::string GetField(int index) const;
    int Count() const { return static_cast<int>(fields_.size()); }
    const std::vector<std::string>& Fields() const { return fields_; }
    void Clear() { fields_.clear(); }

private:
    std::vector<std::string> fields_;
};

}  // namespace kavo
