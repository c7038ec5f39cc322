/*
 * Runs one media library inside the test process and routes the items' calls to it. The
 * constructor serves the library to the entry points, then installs the binding that looks them
 * up; the destructor withdraws both. In between, a test pulls samples with Mix and measures them
 * with PeakOf.
 */
#include "tests/media/in_process_library.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "media/media_binding.h"
#include "platform/media_library/entry_points.h"

namespace kavo::test {
namespace {

bool bound = false;

}  // namespace

TInProcessLibrary::TInProcessLibrary(std::function<std::unique_ptr<platform::IDisplay>(void* window)> display)
    : library_(medialib::TMediaLibrary::TOptions{
          false, false, display ? std::move(display) : [](void*) -> std::unique_ptr<platform::IDisplay> {
              return nullptr;
          }}) {
    if (bound) std::abort();
    bound = true;
    medialib::ServeLibrary(&library_);
    InstallMediaBinding(std::make_unique<TMediaBinding>(medialib::FindEntryPoint));
}

// The binding goes first, so nothing calls through it while the library shuts down.
TInProcessLibrary::~TInProcessLibrary() {
    InstallMediaBinding(nullptr);
    library_.Final();
    medialib::ServeLibrary(nullptr);
    bound = false;
}

std::vector<int16_t> TInProcessLibrary::Mix(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    for (size_t at = 0; at < frames;) {
        // 2500 frames go as 1024, 1024 and 452, with an Update ahead of each.
        const size_t n = std::min<size_t>(1024, frames - at);
        library_.Update();
        library_.Mixer().Mix(out.data() + at * 2, n);
        at += n;
    }
    return out;
}

bool TInProcessLibrary::UseThreadAsked() const {
    return library_.UseThreadAsked();
}

int PeakOf(const std::vector<int16_t>& samples, size_t from, size_t count) {
    int peak = 0;
    // Frame n holds samples 2n and 2n + 1; a range past the end is cut short.
    for (size_t i = from * 2; i < (from + count) * 2 && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

}  // namespace kavo::test
