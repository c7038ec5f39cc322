// A media library of another version: the binding must refuse it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t kavoVersion(void) {
    return 107;
}
