#pragma once
// Reading back what a test had written, whole.
#include <fstream>
#include <iterator>
#include <string>

#include "files/stream.h"

namespace kavo::test {

// The whole stream from its start; the position ends at the end.
inline std::string StreamBytes(TStream& stream) {
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.GetSize());
    return bytes;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kavo::test
