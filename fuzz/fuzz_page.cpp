// The page reader on arbitrary bytes after a version it reads (the first byte picks 103 ... 112): a
// page loads or raises EKavoError, and what loads has sound commands.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/page.h"
#include "files/error.h"
#include "files/stream_io.h"
#include "script/vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    kavo::TMemoryStream stream;
    kavo::WriteStreamInt(stream, 103 + data[0] % 10);
    stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    stream.SetPosition(0);
    kavo::TPage page;
    try {
        page.LoadFromStream(stream);
    } catch (const kavo::EKavoError&) {
        return 0;
    }
    for (int32_t i = 0; i < page.CommandCount(); ++i)
        if (page.GetCommand(i)->GetCode() >= kavo::kCommandCount || &page.GetCommand(i)->Page() != &page)
            std::abort();
    return 0;
}
