// Two runs side by side in one chart: the keys of one run at the time since its start that a key of the other has.
#pragma once

#include "core/monitor/ChartSource.h"

namespace vemro {

// A run's keys and the seconds since its first measured sample, both ways. Between two samples the time
// is interpolated; beyond the last sample it goes on at the run's mean step (one second with fewer than
// two measured samples), before the first measured sample it goes back at that step.
class RunClock {
public:
    explicit RunClock(const ChartSource& run) : run_(run) {}

    // Seconds since the run's start at `key`.
    double elapsedAt(double key) const;

    // The key at `elapsed` seconds since the run's start.
    double keyAt(double elapsed) const;

private:
    double meanStep() const;

    const ChartSource& run_;
};

}  // namespace vemro
