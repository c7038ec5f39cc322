#pragma once
// The memory stream of in-memory archive entries and command state blobs.
#include "files/stream.h"

namespace kavo {

class TQrMemoryStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
};

}  // namespace kavo
