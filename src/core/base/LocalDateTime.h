// A local date and time as the calendar shows it, shared by the log's names and the snapshots' records.
#pragma once

namespace vemro {

// Month 1-12, day 1-31, hour 0-23.
struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

}  // namespace vemro
