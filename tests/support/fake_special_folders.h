#pragma once
// Special folders for tests: the folders are the test's; any other id does not exist, as for the real
// ones.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/special_folders.h"

namespace kavo::platform {

class TFakeSpecialFolders : public ISpecialFolders {
public:
    std::map<int32_t, std::string> folders;

    std::string GetSpecialFolderPath(int32_t id) override {
        const auto it = folders.find(id);
        if (it == folders.end())
            throw std::runtime_error("special folder " + std::to_string(id) + " does not exist");
        return it->second;
    }
};

}  // namespace kavo::platform
