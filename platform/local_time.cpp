#include "platform/local_time.h"

#include <time.h>

namespace kavo::platform {

TLocalDateTime LocalDateTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    TLocalDateTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
    result.dayOfWeek = parts.tm_wday;
    return result;
}

}  // namespace kavo::platform
