#pragma once
// File dialogs for tests: the answers are set by the test, every request is recorded.
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"

namespace kavo::platform {

class TFakeFileDialogs : public IFileDialogs {
public:
    std::vector<std::optional<std::string>> answers;  // handed out in order; none left: cancelled
    std::vector<TFileDialogRequest> requests;

    std::optional<std::string> Choose(const TFileDialogRequest& request) override {
        requests.push_back(request);
        if (requests.size() > answers.size()) return std::nullopt;
        return answers[requests.size() - 1];
    }
};

}  // namespace kavo::platform
