// A downloaded body of arbitrary bytes read as the HTTP component's text: EUC-JP converted, lines joined
// by 0x01. On plain ASCII the line ends become exactly the separators between lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "components/kavo_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string text = kavo::HttpBodyText(body);
    bool ascii = true;
    size_t ends = 0, marks = 0, pairs = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        ascii = ascii && static_cast<uint8_t>(c) < 0x80;
        if (c == '\x01') ++marks;
        if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++pairs;
        if (c == '\n' || (c == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))) ++ends;
    }
    if (!ascii) return 0;
    const bool endsWithLineEnd = !body.empty() && (body.back() == '\n' || body.back() == '\r');
    size_t separators = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n') std::abort();
        if (c == '\x01') ++separators;
    }
    if (separators != marks + ends - (endsWithLineEnd ? 1 : 0)) std::abort();
    // A CR LF pair is one line end; the last line end separates nothing.
    if (text.size() != body.size() - pairs - (endsWithLineEnd ? 1 : 0)) std::abort();
    return 0;
}
