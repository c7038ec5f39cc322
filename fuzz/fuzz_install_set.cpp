// "install.dat" on arbitrary bytes: loading fails with EStreamError or gives a set that writes and
// reads back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/error.h"
#include "files/install_set.h"

namespace {

std::string Saved(const kavo::TKavoInstallSet& set) {
    kavo::TMemoryStream stream;
    set.SaveToStream(stream);
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavo::TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    kavo::TKavoInstallSet set;
    try {
        set.LoadFromStream(stream);
    } catch (const kavo::EStreamError&) {
        return 0;
    }
    const std::string once = Saved(set);
    kavo::TMemoryStream again(once);
    kavo::TKavoInstallSet reloaded;
    reloaded.LoadFromStream(again);
    if (Saved(reloaded) != once || again.Remaining() != 0) std::abort();
    return 0;
}
