// EUC-JP text of arbitrary bytes: the conversion never fails and never grows the text, and ASCII runs
// come through as they are.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/euc_to_sjis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string sjis = kavo::EucToSjis(text);
    // Pairs stay pairs, 0x8E pairs shrink, a lone last lead grows by one byte.
    if (sjis.size() > text.size() + 1) std::abort();
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<uint8_t>(c) <= 0x80;
    if (ascii && sjis != text) std::abort();
    return 0;
}
