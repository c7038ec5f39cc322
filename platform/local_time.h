#pragma once
// The system's current local date and time.
#include <cstdint>

namespace kavo::platform {

struct TLocalDateTime {
    int32_t year = 0;
    int32_t month = 0;  // 1 .. 12
    int32_t day = 0;    // 1 .. 31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    friend bool operator==(const TLocalDateTime&, const TLocalDateTime&) = default;
};

TLocalDateTime LocalDateTimeNow();

}  // namespace kavo::platform
