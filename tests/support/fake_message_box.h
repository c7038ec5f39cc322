#pragma once
// A message box for tests: answers from a script, records every box shown, and installs itself for
// its lifetime.
#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace kavo::test {

class FakeMessageBox : public platform::TMessageBox {
public:
    struct Shown {
        std::string text, caption;
        platform::MessageButtons buttons;
    };

    explicit FakeMessageBox(std::deque<platform::MessageResult> answers = {}, bool interactive = true)
        : answers_(std::move(answers)), interactive_(interactive) {
        platform::InstallMessageBox(this);
    }
    ~FakeMessageBox() override { platform::InstallMessageBox(nullptr); }

    // With no scripted answer left, the first button.
    platform::MessageResult Show(std::string_view text, std::string_view caption,
                                 platform::MessageButtons buttons, platform::MessageIcon) override {
        shown.push_back({std::string(text), std::string(caption), buttons});
        if (answers_.empty())
            return buttons == platform::MessageButtons::YesNo ||
                           buttons == platform::MessageButtons::YesNoCancel
                       ? platform::MessageResult::Yes
                       : platform::MessageResult::Ok;
        const auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    bool Interactive() const override { return interactive_; }

    std::vector<Shown> shown;

private:
    std::deque<platform::MessageResult> answers_;
    bool interactive_;
};

}  // namespace kavo::test
