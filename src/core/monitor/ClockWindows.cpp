// The system clock on Windows, read in the local time zone and as seconds.
#include <ctime>

#include "core/monitor/Clock.h"

namespace vemro {

LocalDateTime localDateTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_s(&tm, &t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime SystemClock::now() const { return localDateTime(static_cast<std::int64_t>(std::time(nullptr))); }

std::int64_t SystemClock::seconds() const { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace vemro
