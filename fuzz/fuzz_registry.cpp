// Arbitrary text as the registry file: what parses is written out and read back to the same values,
// and writing that again gives the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kavo::platform;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TRegistryData parsed = ParseRegistryText(text);
    const std::string written = FormatRegistryText(parsed);
    const TRegistryData again = ParseRegistryText(written);
    if (FormatRegistryText(again) != written) std::abort();
    if (again.keys.size() != parsed.keys.size()) std::abort();
    for (size_t k = 0; k < parsed.keys.size(); ++k) {
        if (again.keys[k].path != parsed.keys[k].path) std::abort();
        if (again.keys[k].entries.size() != parsed.keys[k].entries.size()) std::abort();
        for (size_t e = 0; e < parsed.keys[k].entries.size(); ++e)
            if (again.keys[k].entries[e].value != parsed.keys[k].entries[e].value) std::abort();
    }
    return 0;
}
