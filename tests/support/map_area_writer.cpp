/*
 * Appends each area's record to one string in the order given. An override changes only the stored
 * number: the name, points and areas are still written in full, so count and content can disagree.
 */
#include "tests/support/map_area_writer.h"

namespace kavo::test {
namespace {

void Int(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

std::string WriteMapAreas(const std::vector<MapAreaSpec>& areas, std::optional<int32_t> storedCount) {
    std::string out;
    Int(out, storedCount.value_or(static_cast<int32_t>(areas.size())));
    for (const MapAreaSpec& area : areas) {
        Int(out, area.storedNameLength.value_or(static_cast<int32_t>(area.name.size())));
        out += area.name;
        out.push_back(static_cast<char>(area.shape));
        // These shapes end after four integers and ignore points. A rectangle named "ab" takes 4 +
        // 2 + 1 + 16 = 23 bytes.
        if (area.shape == 0 || area.shape == 1) {
            for (int32_t v : {area.left, area.top, area.right, area.bottom})
                Int(out, v);
            continue;
        }
        Int(out, area.storedPointCount.value_or(static_cast<int32_t>(area.points.size())));
        for (const auto& [x, y] : area.points) {
            Int(out, x);
            Int(out, y);
        }
    }
    return out;
}

}  // namespace kavo::test
