// TArrayString's stream form on arbitrary bytes; what loads must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/array_string.h"
#include "files/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    kavo::TArrayString array;
    try {
        array.LoadFromStream(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }
    kavo::TMemoryStream again;
    array.SaveToStream(again);
    again.SetPosition(0);
    kavo::TArrayString reloaded;
    reloaded.LoadFromStream(again);
    if (reloaded.Items() != array.Items()) std::abort();
    return 0;
}
