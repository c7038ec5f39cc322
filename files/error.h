#pragma once
// The engine's failures are exceptions carrying a message text (Shift-JIS bytes, often Japanese).
#include <stdexcept>
#include <string>

namespace kavo {

class EKavoError : public std::runtime_error {
public:
    explicit EKavoError(const std::string& message) : std::runtime_error(message) {}
};

// A stream ended early, or a stored count or length cannot be right for what the stream still holds.
class EStreamError : public EKavoError {
public:
    using EKavoError::EKavoError;
};

// A file asked for by name is found neither on disk nor in any archive.
class EMissingFile : public EKavoError {
public:
    using EKavoError::EKavoError;
};

}  // namespace kavo
