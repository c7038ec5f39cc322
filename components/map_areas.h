#pragma once
// The area file of a map image: a count, then per area its name (length and Shift-JIS bytes), a shape
// byte and the shape's integers, all little-endian 32-bit. Shape 0 is a rectangle and 1 the ellipse
// inscribed in a rectangle, both given by inclusive left, top, right, bottom; any other value is a
// polygon: a point count and the points, filled by the non-zero rule.
#include <string>
#include <vector>

#include "graphics/region.h"

namespace kavo {

class TStream;

struct TMapArea {
    std::string name;
    TRegion region;
};

// Every count and length is checked against what the stream still holds: a file that ends early or
// claims more than it holds raises EStreamError.
std::vector<TMapArea> ReadMapAreas(TStream& stream);

}  // namespace kavo
