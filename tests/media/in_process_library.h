#pragma once
// The media library in this process with no sound output, bound as the run's media library: items call
// it through the same entry-point table as kavo.so, and the test mixes the output itself and reads the
// samples.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media_library/media_library.h"

namespace kavo::test {

class TInProcessLibrary {
public:
    // Installs the binding; one at a time. display makes the display of the Screen entry points (none
    // when unset).
    explicit TInProcessLibrary(std::function<std::unique_ptr<platform::IDisplay>(void* window)> display = {});
    // Frees every item left and takes the binding away.
    ~TInProcessLibrary();
    TInProcessLibrary(const TInProcessLibrary&) = delete;
    TInProcessLibrary& operator=(const TInProcessLibrary&) = delete;

    // Mixes like the device does, in blocks, each after the decoding that the library's thread would do.
    std::vector<int16_t> Mix(size_t frames);
    medialib::TMediaLibrary& Library() { return library_; }
    // What the last kavoOggmanSetUseThread asked for; the decoding itself is left to Mix.
    bool UseThreadAsked() const;

private:
    medialib::TMediaLibrary library_;
};

// The largest absolute sample of interleaved frames [from, from + count).
int PeakOf(const std::vector<int16_t>& samples, size_t from, size_t count);

}  // namespace kavo::test
