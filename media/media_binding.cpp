/*
 * Finds the media library and the optional log library beside the executable, fills a table of
 * entry points from the first, and holds the callbacks through which that library reads streams
 * and keeps the FPU control word. The state is file-wide: one binding, one log record and one
 * saved control word. InitDll has to run before CallKavo can reach the library. A binding checks
 * its version and its whole table while it is built, so a half-filled table is not installed.
 * FreeDll drops both libraries again.
 */
#include "media/media_binding.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>

#include "files/stream.h"
#include "files/trace_hook.h"
#include "platform/executable_path.h"
#include "platform/fpu_control.h"
#include "platform/message_box.h"
#include "platform/path_map.h"
#include "platform/shared_library.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

// Built from the same list as EKavoEntry, so an entry's value is its index here: Init is 0 and
// gives "kavoInit".
constexpr const char* kEntryNames[] = {
#define KAVO_ENTRY_NAME(word) "kavo" #word,
    KAVO_MEDIA_ENTRIES(KAVO_ENTRY_NAME)
#undef KAVO_ENTRY_NAME
};
static_assert(std::size(kEntryNames) == static_cast<size_t>(EKavoEntry::Count));

std::unique_ptr<TMediaBinding> theBinding;

// The optional log library and its three entry points.
struct TLogLibrary {
    std::unique_ptr<platform::TSharedLibrary> library;
    void (*init)(const char* path) = nullptr;
    void (*final)() = nullptr;
    TKavoLogWriteFn write = nullptr;
};
TLogLibrary theLog;

// One slot: a second save replaces the first, and RestoreFpuControlWord expects a save before it.
uint16_t savedFpuControlWord = 0;

// Clamps to 0 .. 2147483647 for the library's 32-bit values: 3000000000 becomes 2147483647 and -1
// becomes 0.
int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

void FreeLogLibrary() {
    // Called while the library is still loaded, as the function lies in it. The reset then clears
    // the pointers too, so a second call does nothing.
    if (theLog.final) theLog.final();
    theLog = TLogLibrary();
}

void LoadLogLibrary(const std::filesystem::path& folder) {
    FreeLogLibrary();
    const std::filesystem::path file = folder / "KavoLog.so";
    // The log is optional: without the file, or when it does not load, theLog stays empty and the
    // run goes on.
    if (!platform::IsRegularFile(file.string())) return;
    theLog.library = platform::TSharedLibrary::Open(file.string());
    if (!theLog.library) return;
    theLog.init = reinterpret_cast<void (*)(const char*)>(theLog.library->Symbol("KavoLogInit"));
    theLog.final = reinterpret_cast<void (*)()>(theLog.library->Symbol("KavoLogFinal"));
    theLog.write = reinterpret_cast<TKavoLogWriteFn>(theLog.library->Symbol("KavoLogWrite"));
    if (theLog.init) theLog.init((folder / "dbglog.txt").string().c_str());
}

}  // namespace

const char* KavoEntryName(EKavoEntry entry) {
    const int index = static_cast<int>(entry);
    return index >= 0 && index < static_cast<int>(EKavoEntry::Count) ? kEntryNames[index] : "";
}

TMediaBinding::TMediaBinding(const TLookup& lookup) {
    Bind(lookup);
}

TMediaBinding::TMediaBinding(std::unique_ptr<platform::TSharedLibrary> library)
    : library_(std::move(library)) {
    // Bind finishes within this constructor, so the raw pointer outlives the lambda. A null
    // library makes the lookups fail and ends in the wrong-version error.
    const platform::TSharedLibrary* loaded = library_.get();
    Bind([loaded](const char* name) { return loaded ? loaded->Symbol(name) : nullptr; });
}

TMediaBinding::~TMediaBinding() = default;

void TMediaBinding::Bind(const TLookup& lookup) {
    // A library without a version entry, or without any entry point the player names, is as wrong as
    // one of another version.
    const auto wrongVersion = [] {
        return EMediaLibraryError(platform::Utf8ToCp932("kavo.dllのバージョンがあいません"));
    };
    const auto version = reinterpret_cast<KavoVersionFn>(lookup("kavoVersion"));
    // A missing entry counts as version 0, which differs from KAVO_VERSION and so raises.
    version_ = version ? version() : 0;
    if (version_ != KAVO_VERSION) throw wrongVersion();
    for (int i = 0; i < static_cast<int>(EKavoEntry::Count); ++i) {
        entries_[i] = lookup(kEntryNames[i]);
        if (!entries_[i]) throw wrongVersion();
    }
}

TMediaBinding* MediaBinding() {
    return theBinding.get();
}

void InstallMediaBinding(std::unique_ptr<TMediaBinding> binding) {
    theBinding = std::move(binding);
}

void BindMediaLibraries(const std::string& executablePath) {
    if (executablePath.empty())
        throw EMediaLibraryError(platform::Utf8ToCp932("kavo.so\r\nファイルがありません"));
    const std::filesystem::path executable(executablePath);
    const std::filesystem::path folder = executable.parent_path();
    // Only the executable's folder is searched: a library elsewhere on the search path is never taken.
    std::filesystem::path library = executable;
    library.replace_extension(".so");
    // For "/app/player.bin" this tries "/app/player.so", then "/app/kavo.so"; a path ending in a
    // slash has no file name and goes straight to the second.
    if (executable.filename().empty() || !platform::IsRegularFile(library.string()))
        library = folder / "kavo.so";
    auto loaded = platform::TSharedLibrary::Open(library.string());
    if (!loaded)
        throw EMediaLibraryError(platform::Utf8ToCp932(library.string() + "\r\nファイルがありません"));
    // The constructor raises before the install, so on a wrong version the former binding stays
    // and the log is not loaded.
    InstallMediaBinding(std::make_unique<TMediaBinding>(std::move(loaded)));
    LoadLogLibrary(folder);
}

void InitDll() {
    TraceHook("InitDll", 0);
    try {
        BindMediaLibraries(platform::ExecutablePath());
    } catch (const EMediaLibraryError& e) {
        platform::CurrentMessageBox().Show(e.what(), "Error", platform::MessageButtons::Ok,
                                           platform::MessageIcon::Warning);
        std::exit(1);
    }
}

void FreeDll() {
    // From here CallKavo answers zero values, so items that must make the library let go of their
    // stream have to be freed earlier.
    InstallMediaBinding(nullptr);
    FreeLogLibrary();
}

TKavoLogWriteFn KavoLogWriteEntry() {
    return theLog.write;
}

int32_t DllStreamGetSize(void* stream) {
    if (!stream) return 0;
    try {
        return ToInt32(static_cast<TStream*>(stream)->GetSize());
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DllStreamRead(void* stream, void* buffer, int32_t count) {
    if (!stream || !buffer || count <= 0) return 0;
    try {
        return ToInt32(static_cast<TStream*>(stream)->Read(buffer, count));
    } catch (const std::exception&) {
        // The library reads on its own thread: an exception must not leave the callback.
        return 0;
    }
}

int32_t DllStreamGetPosition(void* stream) {
    if (!stream) return 0;
    try {
        return ToInt32(static_cast<TStream*>(stream)->GetPosition());
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t DllStreamSetPosition(void* stream, int32_t position) {
    if (!stream) return 0;
    auto* target = static_cast<TStream*>(stream);
    try {
        // A negative position is taken as the start: -5 seeks to 0.
        target->Seek(std::max(position, 0), SeekOrigin::Begin);
    } catch (const std::exception&) {
        // Reported by the position read back.
    }
    return DllStreamGetPosition(stream);
}

void SaveFpuControlWord() {
    savedFpuControlWord = platform::GetFpuControlWord();
}

void RestoreFpuControlWord() {
    platform::SetFpuControlWord(savedFpuControlWord);
}

}  // namespace kavo
