#pragma once
// A wallpaper for tests: it records every picture and mode and answers as the test says.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/wallpaper.h"

namespace kavo::platform {

class TFakeWallpaper : public IWallpaper {
public:
    bool result = true;
    std::vector<std::pair<std::string, int32_t>> calls;

    bool SetWallPaperFile(const std::string& diskFile, int32_t mode) override {
        calls.emplace_back(diskFile, mode);
        return result;
    }
};

}  // namespace kavo::platform
