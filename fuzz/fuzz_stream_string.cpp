// The string and integer readers on arbitrary bytes: never a read past the end or a huge allocation.
#include <cstdint>
#include <string>

#include "files/error.h"
#include "files/stream_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        while (stream.Remaining() > 0) {
            const std::string s = kavo::ReadStreamString(stream);
            if (!s.empty()) kavo::ReadStreamByte(stream);
        }
    } catch (const kavo::EStreamError&) {
    }
    return 0;
}
