#pragma once
// A font catalog for tests: the faces are the test's.
#include <vector>

#include "platform/fonts.h"

namespace kavo::platform {

class TFakeFontCatalog : public IFontCatalog {
public:
    std::vector<TFontFace> faces;
    const std::vector<TFontFace>& Faces() override { return faces; }
};

}  // namespace kavo::platform
