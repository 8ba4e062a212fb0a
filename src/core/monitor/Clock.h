// The local date and time, behind an interface so that tests can fix it.
#pragma once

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
    virtual LocalDateTime now() const = 0;
};

// The system clock in the local time zone.
class SystemClock : public Clock {
public:
    LocalDateTime now() const override;
};

}  // namespace vemro
