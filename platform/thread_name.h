#pragma once
// Every thread of ours carries a name, so that `top -H`, /proc/<pid>/task/*/comm and a debugger tell them
// apart; a thread without one shows the program's name. A new thread takes its creator's name, so the
// threads a library starts from ours show ours.
#include <cstddef>

namespace kavo::platform {

// The system keeps at most 15 bytes of a thread's name.
inline constexpr std::size_t kMaxThreadName = 15;

// A thread's name, checked at compile time: a longer one would be cut short or refused.
class TThreadName {
public:
    // Implicit, so that a literal is named where the thread is.
    consteval TThreadName(const char* name) : name_(name) {
        std::size_t length = 0;
        while (name[length] != '\0')
            ++length;
        if (length == 0 || length > kMaxThreadName) throw "a thread's name takes 1 to 15 bytes";
    }
    const char* c_str() const { return name_; }

private:
    const char* name_;
};

// Names the calling thread; called first in a thread's body.
void NameThisThread(TThreadName name);

// Names the calling thread for the life of the scope, then gives its own name back: the threads a
// library starts within it (and keeps) take this name instead of the program's.
class TThreadNamedWhile {
public:
    explicit TThreadNamedWhile(TThreadName name);
    ~TThreadNamedWhile();
    TThreadNamedWhile(const TThreadNamedWhile&) = delete;
    TThreadNamedWhile& operator=(const TThreadNamedWhile&) = delete;

private:
    char own_[kMaxThreadName + 1] = {};
};

}  // namespace kavo::platform
