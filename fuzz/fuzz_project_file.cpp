// The project-file reader on arbitrary bytes after a version (the first byte picks 100 ... 113): it
// reads the fields or raises EStreamError, never more than the bytes hold.
#include <cstdint>
#include <string>

#include "engine/project.h"
#include "files/error.h"
#include "files/stream_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    kavo::TMemoryStream stream;
    kavo::WriteStreamInt(stream, 100 + data[0] % 14);
    stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    stream.SetPosition(0);
    kavo::TProjectSetting setting;
    try {
        setting.LoadFromStream(stream);
    } catch (const kavo::EStreamError&) {
    }
    return 0;
}
