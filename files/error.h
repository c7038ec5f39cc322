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

// A file asked for by name holds more than its reader takes ("%s:ファイルが大きすぎます").
class EFileTooLarge : public EKavoError {
public:
    using EKavoError::EKavoError;
};

// Compressed data would inflate beyond the size the caller allows.
class EInflateLimit : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace kavo
