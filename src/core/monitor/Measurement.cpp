// The measuring cursors' figures, from the samples between them.
#include "core/monitor/Measurement.h"

#include <algorithm>
#include <utility>

namespace vemro {

// Both cursors' samples count. The seconds span the cursors themselves, while each series' rate
// below uses the times of its own first and last value, which gaps can move inwards.
Measurement measureBetween(const ChartSource& source, std::size_t a, std::size_t b) {
    if (b < a) std::swap(a, b);
    Measurement result;
    result.seconds = source.time(b) - source.time(a);
    for (std::size_t s = 0; s < kSeriesCount; ++s) {
        SeriesMeasurement& m = result.series[s];
        std::optional<std::size_t> first;
        std::size_t last = a;
        double sum = 0;
        for (std::size_t i = a; i <= b; ++i) {
            const std::optional<double> v = source.value(s, i);
            if (!v) continue;
            // The first value sets both extremes, so the dereferences below never meet an empty
            // optional.
            if (!first) {
                first = i;
                m.lowest = m.highest = *v;
            }
            last = i;
            m.lowest = std::min(*m.lowest, *v);
            m.highest = std::max(*m.highest, *v);
            sum += *v;
            ++m.values;
        }
        // A series of gaps keeps its empty fields, and the mean is not divided by zero.
        if (!first) continue;
        m.mean = sum / static_cast<double>(m.values);
        m.change = *source.value(s, last) - *source.value(s, *first);
        const std::int64_t seconds = source.time(last) - source.time(*first);
        // A change of 1.5 within 90 seconds gives 1.5 * 60 / 90 = 1.0 per minute.
        if (seconds != 0) m.ratePerMinute = *m.change * 60.0 / static_cast<double>(seconds);
    }
    return result;
}

}  // namespace vemro
