// The time now, as the calendar shows it and as seconds, behind an interface so that tests can fix it.
#pragma once

#include <cstdint>

#include "core/base/LocalDateTime.h"

namespace vemro {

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
