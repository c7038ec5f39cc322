#pragma once
// The library's own failure: the data is no sound it can play. The library links none of the player's
// libraries, so it has an error type of its own; none leaves it, the entry points answer 0 or null.
#include <stdexcept>

namespace kavo::medialib {

class EMediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kavo::medialib
