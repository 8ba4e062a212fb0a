// The past run's rows as a chart source, with the pyramid of their extremes in tenths.
#include "core/monitor/PastRunChart.h"

#include <algorithm>
#include <cmath>

#include "core/base/SettingsPath.h"

namespace vemro {

namespace {

// A count with a dot between thousands, as German texts write it.
std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    // Working from the right keeps the positions still to come valid: "1234567" becomes
    // "1234.567", then "1.234.567". Stopping at 3 avoids a leading dot.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ".");
    return digits;
}

}  // namespace

// The pyramid counts columns from 1, the run's series from 0. A gap stays a gap.
std::optional<std::int16_t> PastRunChart::Tenths::value(int column, std::size_t sample) const {
    const std::optional<double> v = run_.value(sample, static_cast<std::size_t>(column - 1));
    if (!v) return std::nullopt;
    // 65.7 becomes 657. Values beyond 3276.7 either way are held at that limit, so the cast cannot
    // overflow.
    return static_cast<std::int16_t>(std::clamp(std::lround(*v * 10), -32767L, 32767L));
}

PastRunChart::PastRunChart(LogRun run, int intervalSeconds)
    : run_(std::move(run)), interval_(std::max(1, intervalSeconds)) {
    // Reads the rows through tenths_, which refers to the member run_, so it has to come after
    // run_ has taken over the rows.
    pyramid_.update();
}

// The pyramid holds values by sample number, not times, so it needs no update here.
void PastRunChart::setIntervalSeconds(int seconds) { interval_ = std::max(1, seconds); }

bool PastRunChart::anyApproximateTime() const {
    const auto& parts = run_.parts();
    return std::any_of(parts.begin(), parts.end(),
                       [](const LogPart& p) { return p.timeSource != LogTimeSource::Column; });
}

std::string PastRunChart::summary() const {
    std::string text = countText(run_.valuesRead()) + " Werte gelesen, ";
    const std::size_t skipped = run_.linesSkipped();
    if (skipped == 0)
        return text + "keine Zeile \xFC"
                      "bersprungen.";
    text += countText(skipped) + (skipped == 1 ? " Zeile" : " Zeilen") +
            " \xFC"
            "bersprungen";
    // Only the first part with a skipped line is named; the loop returns there.
    for (const LogPart& part : run_.parts()) {
        if (part.linesSkipped == 0) continue;
        text += " (die erste: Zeile " + countText(part.firstSkippedLine);
        if (run_.parts().size() > 1) text += " in " + settingsTextFromPath(part.file.filename());
        return text + ").";
    }
    return text + ".";
}

std::optional<double> PastRunChart::value(std::size_t series, std::size_t sample) const {
    return run_.value(sample, series);
}

std::string PastRunChart::valueText(std::size_t series, std::size_t sample) const { return run_.text(sample, series); }

// The rows' times grow from row to row within a part, and parts are joined in the order of their starts.
std::size_t PastRunChart::firstAtOrAfter(std::int64_t seconds) const {
    // Halves the range [low, high): samples before low are earlier than the wanted time, those
    // from high on are not. When every sample is earlier, or there is none, the result is size().
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (time(middle) < seconds) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::vector<CurveColumn> PastRunChart::columns(std::size_t series, double lower, double upper, int pixels) const {
    std::vector<CurveColumn> result;
    const auto& parts = run_.parts();
    for (const ColumnSummary& c : pyramid_.columns(static_cast<int>(series) + 1, lower, upper, pixels)) {
        // Another file starts within the column: the line breaks after it.
        const bool partStarts =
            std::any_of(parts.begin() + (parts.empty() ? 0 : 1), parts.end(),
                        [&](const LogPart& p) { return p.firstRow > c.firstSample && p.firstRow <= c.lastSample; });
        // The first and last values come from the run itself, the extremes from the pyramid's
        // tenths. The dereferences rely on both end samples having a value. For samples 10 to 20,
        // a part starting at row 11 to 20 sets the break; one starting at row 10 does not, as it
        // begins with the column.
        result.push_back({c.firstSample, c.lastSample, *value(series, c.firstSample), c.extremes.min / 10.0,
                          c.extremes.max / 10.0, *value(series, c.lastSample), partStarts});
    }
    return result;
}

std::optional<std::pair<double, double>> PastRunChart::valueRange() const {
    if (size() == 0) return std::nullopt;
    std::optional<std::pair<double, double>> range;
    for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
        const Extremes e = pyramid_.extremes(column, 0, size());
        // A minimum above the maximum marks a column without values. If that holds for every
        // column, the range stays empty.
        if (e.min > e.max) continue;
        const std::pair<double, double> r(e.min / 10.0, e.max / 10.0);
        // Widens the range to cover both: 18.0 to 21.5 joined with 40.0 to 65.7 gives 18.0 to
        // 65.7.
        range = range ? std::pair(std::min(range->first, r.first), std::max(range->second, r.second)) : r;
    }
    return range;
}

}  // namespace vemro
