// A past run read from temperature logs: every row's values and time, one part per file, in about 7 bytes a row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/monitor/ChunkedArray.h"
#include "core/monitor/MonitoredSeries.h"
#include "core/monitor/SampleTimes.h"

namespace vemro {

// Where a part's times come from.
enum class LogTimeSource {
    Column,        // each row's "Zeit": exact
    NameStart,     // the start time in the file's name, plus the row's index times the interval
    ModifiedTime,  // the file's modification time, taken as its last row's time, minus the rows after a row
                   // times the interval
};

// The rows of one file, in a run.
struct LogPart {
    std::filesystem::path file;
    std::size_t firstRow = 0;  // the run's index of the part's first row
    std::size_t rowCount = 0;
    LogTimeSource timeSource = LogTimeSource::NameStart;
    // Seconds since 1970-01-01 00:00 UTC: the start from the name, else the modification time (also for a
    // part whose rows have "Zeit"). It orders the parts.
    std::int64_t anchorSeconds = 0;
    std::array<bool, kSeriesCount> hasSeries{};  // the file has a column of the series
    char decimalSeparator = ',';                 // the one its values use
    std::size_t valuesRead = 0;                  // values that are numbers (empty ones are gaps, not counted)
    std::size_t linesSkipped = 0;                // lines that are no row: not numbers, cut off, empty, too long
    std::size_t firstSkippedLine = 0;            // the first such line's number in the file, from 1; 0 for none
};

// The rows of all parts, joined in the order of the parts' anchors; the viewer draws a gap where a part
// starts. Values keep what the log holds: a number, or a gap where the row's field was empty.
class LogRun {
public:
    std::size_t rowCount() const { return codes_[0].size(); }
    const std::vector<LogPart>& parts() const { return parts_; }

    // The part that holds `row` (below rowCount()), as an index into parts().
    std::size_t partOfRow(std::size_t row) const;

    // True when `row` is the first of a part other than the first: no line joins it to the row before.
    bool startsPart(std::size_t row) const;

    // The value of `series` in `row`; nullopt for a gap (an empty field, or a file without the series).
    std::optional<double> value(std::size_t row, std::size_t series) const;

    // The value as the row's field had it ("20,9", "21", "-5,5", "48.5"), Windows-1252; empty for a gap.
    std::string text(std::size_t row, std::size_t series) const;

    // The row's time in seconds since 1970-01-01 00:00 UTC; `intervalSeconds` (> 0) is the polling interval
    // that an approximate time counts with.
    std::int64_t time(std::size_t row, int intervalSeconds) const;

    // True when the row's time is reckoned from its index (its part has no "Zeit"): the viewer marks it "≈".
    bool timeIsApproximate(std::size_t row) const;

    // All parts' counts added up.
    std::size_t valuesRead() const;
    std::size_t linesSkipped() const;

    // Bytes the rows occupy.
    std::size_t memoryBytes() const;

private:
    friend class LogRunBuilder;

    // A field's value as a 16-bit code: kGap, kSpecial (looked up in specials_), or tenths * 2 + f, where
    // f = 1 when the text wrote the decimal digit ("21,0") and 0 when it wrote a whole number ("21"), so the
    // text follows from the code and the part's separator. A field of another form (more decimals, a
    // plus sign, leading zeros, beyond ±1638.3) is kept in specials_ with its text.
    static constexpr std::int16_t kGap = INT16_MIN;
    static constexpr std::int16_t kSpecial = INT16_MIN + 1;
    struct Special {
        std::size_t row;
        std::size_t series;
        double value;
        std::string text;
    };
    const Special& special(std::size_t row, std::size_t series) const;

    std::vector<LogPart> parts_;
    std::array<ChunkedArray<std::int16_t, 16>, kSeriesCount> codes_;
    std::vector<Special> specials_;  // by row, then series
    // The times of the rows of the parts with "Zeit", in the order of the rows; index i of a part's row is
    // at that part's exactTimesBegin_ entry plus i.
    SampleTimes exactTimes_;
    std::vector<std::size_t> exactTimesBegin_;  // per part
};

}  // namespace vemro
