#pragma once
// The ports of the main window bound to the real subsystems of the player.
#include "shell/engine_ports.h"

namespace kavo {

// The global project (engine/project.h).
class TProjectBinding : public IProjectPort {
public:
    ~TProjectBinding() override;
    void Create() override;
    void Free() override;
    bool Exists() const override;
    int32_t Width() const override;
    int32_t Height() const override;
    int32_t FullScreenWidth() const override;
    int32_t FullScreenHeight() const override;
    std::string Title() const override;
    void Run() override;
    bool ProcessPending() override;
};

}  // namespace kavo
