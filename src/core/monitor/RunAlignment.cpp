// The time since a run's start at any key of its chart, and the key at any such time.
#include "core/monitor/RunAlignment.h"

#include <algorithm>
#include <cmath>

namespace vemro {

// Converts between chart keys and seconds since the first measured sample, so that two runs can be
// matched by time. Both directions read the sample times through run_ and use meanStep() for keys
// outside the measured range. That step is the whole span divided by the number of gaps, and it is
// always positive, because keyAt() divides by it.
double RunClock::meanStep() const {
    const std::size_t first = run_.firstMeasured();
    const std::size_t size = run_.size();
    if (size < first + 2) return 1.0;
    const double span = static_cast<double>(run_.time(size - 1) - run_.time(first));
    // Samples at 0, 2, 4 and 9 seconds give 9 / 3 = 3; a span that is not positive falls back to
    // 1.
    return span > 0 ? span / static_cast<double>(size - 1 - first) : 1.0;
}

double RunClock::elapsedAt(double key) const {
    const std::size_t first = run_.firstMeasured();
    const std::size_t size = run_.size();
    if (size <= first) return (key - static_cast<double>(first)) * meanStep();
    const auto start = static_cast<double>(run_.time(first));
    const auto firstKey = static_cast<double>(first);
    const auto lastKey = static_cast<double>(size - 1);
    if (key <= firstKey) return (key - firstKey) * meanStep();
    if (key >= lastKey) return static_cast<double>(run_.time(size - 1)) - start + (key - lastKey) * meanStep();
    // The key is strictly below the last one here, so below + 1 is still a sample.
    const auto below = static_cast<std::size_t>(std::floor(key));
    const double t0 = static_cast<double>(run_.time(below));
    const double t1 = static_cast<double>(run_.time(below + 1));
    return t0 + (t1 - t0) * (key - static_cast<double>(below)) - start;
}

double RunClock::keyAt(double elapsed) const {
    const std::size_t first = run_.firstMeasured();
    const std::size_t size = run_.size();
    const auto firstKey = static_cast<double>(first);
    if (size <= first || elapsed <= 0) return firstKey + elapsed / meanStep();
    const std::int64_t start = run_.time(first);
    const double lastElapsed = static_cast<double>(run_.time(size - 1) - start);
    if (elapsed >= lastElapsed) return static_cast<double>(size - 1) + (elapsed - lastElapsed) / meanStep();
    // The first sample at or after the time; the key lies between it and the one before.
    const double at = static_cast<double>(start) + elapsed;
    // Sample times are whole seconds, so rounding up skips none: with samples at 100 and 104,
    // elapsed 1 gives at = 101, finds the later one and yields the fraction 0.25.
    const std::size_t after = run_.firstAtOrAfter(static_cast<std::int64_t>(std::ceil(at)));
    if (after <= first) return firstKey;
    if (after >= size) return static_cast<double>(size - 1);
    const double t0 = static_cast<double>(run_.time(after - 1));
    const double t1 = static_cast<double>(run_.time(after));
    const double fraction = t1 > t0 ? std::clamp((at - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
    return static_cast<double>(after - 1) + fraction;
}

}  // namespace vemro
