#include "shell/engine_binding.h"

#include "engine/project.h"

namespace kavo {

TProjectBinding::~TProjectBinding() {
    Free();
}

void TProjectBinding::Create() {
    Free();
    Project = new TProject();
}

void TProjectBinding::Free() {
    // The exit page runs inside the destructor and may still reach the project through the global.
    delete Project;
    Project = nullptr;
}

bool TProjectBinding::Exists() const {
    return Project != nullptr;
}

int32_t TProjectBinding::Width() const {
    return Project ? Project->Width() : 0;
}

int32_t TProjectBinding::Height() const {
    return Project ? Project->Height() : 0;
}

int32_t TProjectBinding::FullScreenWidth() const {
    return Project ? Project->FullScreenWidth() : 0;
}

int32_t TProjectBinding::FullScreenHeight() const {
    return Project ? Project->FullScreenHeight() : 0;
}

std::string TProjectBinding::Title() const {
    return Project ? Project->Title() : std::string();
}

void TProjectBinding::Run() {
    if (Project) Project->Run();
}

bool TProjectBinding::ProcessPending() {
    return Project && Project->ProcessPending();
}

}  // namespace kavo
