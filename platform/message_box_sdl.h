#pragma once
// The message box of a player with a window: SDL's, texts converted from CP932 to UTF-8. Where no person
// can see it (no display, or SDL's offscreen and dummy drivers), the console form answers instead.
#include "platform/message_box.h"

struct SDL_Window;

namespace kavo::platform {

class TSdlMessageBox : public TMessageBox {
public:
    // owner may be nullptr; it is not owned.
    explicit TSdlMessageBox(SDL_Window* owner = nullptr) : owner_(owner) {}
    void SetOwner(SDL_Window* owner) { owner_ = owner; }

    MessageResult Show(std::string_view text, std::string_view caption, MessageButtons buttons,
                       MessageIcon icon) override;
    bool Interactive() const override;

private:
    SDL_Window* owner_;
    TConsoleMessageBox console_;
};

}  // namespace kavo::platform
