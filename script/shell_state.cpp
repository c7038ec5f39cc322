#include "script/shell_state.h"

#include "platform/private_files.h"
#include "script/run_state.h"

namespace kavo {
namespace {

struct TSnapshot {
    bool taken = false;
    uint32_t clock = 0;
    platform::TLocalDateTime value;
};
TSnapshot snapshot;
TDateTimeSource dateTimeSource = nullptr;

std::vector<std::string>& ExitFileList() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

int32_t UpdateCount = 0;
TCursorSetter SetCursorX = nullptr;
TCursorSetter SetCursorY = nullptr;
TFullScreenSetter SetFullScreen = nullptr;
TDisplayModeApplier ApplyDisplayMode = nullptr;

platform::TLocalDateTime GetClockDateTime() {
    const uint32_t clock = GlobalClock.load(std::memory_order_relaxed);
    if (!snapshot.taken || snapshot.clock != clock) {
        snapshot.value = dateTimeSource != nullptr ? dateTimeSource() : platform::LocalDateTimeNow();
        snapshot.clock = clock;
        snapshot.taken = true;
    }
    return snapshot.value;
}

void ResetClockDateTime() {
    snapshot = TSnapshot();
}

void SetClockDateTimeSource(TDateTimeSource source) {
    dateTimeSource = source;
    snapshot = TSnapshot();
}

void AddExitFile(std::string diskPath) {
    ExitFileList().push_back(std::move(diskPath));
}

const std::vector<std::string>& ExitFiles() {
    return ExitFileList();
}

void DeleteExitFiles() {
    for (const std::string& path : ExitFileList()) platform::RemoveFile(path);
    ExitFileList().clear();
}

}  // namespace kavo
