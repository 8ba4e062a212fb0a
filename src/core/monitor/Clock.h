// The time now, as the calendar shows it and as seconds, behind an interface so that tests can fix it.
#pragma once

#include <cstdint>

namespace vemro {

// A local date and time as the calendar shows it: month 1-12, day 1-31, hour 0-23.
struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time.
    virtual LocalDateTime now() const = 0;
    // Whole seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t seconds() const = 0;
};

// The local date and time of `seconds` since 1970-01-01 00:00 UTC.
LocalDateTime localDateTime(std::int64_t seconds);

// The system clock in the local time zone.
class SystemClock : public Clock {
public:
    LocalDateTime now() const override;
    std::int64_t seconds() const override;
};

}  // namespace vemro
