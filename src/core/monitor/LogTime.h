// The times a log holds: the start in its file name and the "Zeit" column, to and from seconds.
#pragma once

#include <cstdint>
#include <string>

#include "core/monitor/Clock.h"

namespace vemro {

// The "Zeit" field of a time: "2026-12-24 18:05:02".
inline constexpr std::size_t kLogTimeLength = 19;
std::string logTimeText(const LocalDateTime& t);

// True for a calendar date and a time of day that exist: month 1-12, day within the month, 0:00:00 to
// 23:59:59.
bool isValidDateTime(const LocalDateTime& t);

// Seconds since 1970-01-01 00:00 UTC of the local times of consecutive rows, reckoned in whole hours:
// the hour's start is converted once and kept, as consecutive rows share it. A time of the hour that
// the clock repeats in autumn is its first moment, unless the rows before it already passed that
// moment by more than half an hour: then it is the second. Not for several threads.
class LocalTimeConverter {
public:
    std::int64_t seconds(const LocalDateTime& t);

private:
    bool known_ = false;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0;
    std::int64_t hourStart_ = 0;
    std::int64_t last_ = 0;
};

}  // namespace vemro
