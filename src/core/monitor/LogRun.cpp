// A past run's rows: values and texts from their codes, times from "Zeit" or from the row's index.
#include "core/monitor/LogRun.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/monitor/LogRunBuilder.h"

namespace vemro {

// Finds the first part that starts after `row` and steps back one, which relies on beginPart()
// giving the parts rising firstRow values. A part without rows shares its firstRow with the next,
// and the later one wins: with starts 0, 5, 5, row 5 belongs to part 2.
std::size_t LogRun::partOfRow(std::size_t row) const {
    const auto after = std::upper_bound(parts_.begin(), parts_.end(), row,
                                        [](std::size_t r, const LogPart& part) { return r < part.firstRow; });
    return static_cast<std::size_t>(after - parts_.begin()) - 1;
}

bool LogRun::startsPart(std::size_t row) const {
    if (row == 0) return false;
    return parts_[partOfRow(row)].firstRow == row;
}

// Only for a field coded kSpecial: the search result is dereferenced unchecked. It relies on
// specials_ staying sorted by row, then series, the order in which addRow() and appendRows() add
// to it.
const LogRun::Special& LogRun::special(std::size_t row, std::size_t series) const {
    const auto it = std::lower_bound(specials_.begin(), specials_.end(), std::make_pair(row, series),
                                     [](const Special& s, const std::pair<std::size_t, std::size_t>& key) {
                                         return std::make_pair(s.row, s.series) < key;
                                     });
    return *it;
}

std::optional<double> LogRun::value(std::size_t row, std::size_t series) const {
    const std::int16_t code = codes_[series][row];
    if (code == kGap) return std::nullopt;
    if (code == kSpecial) return special(row, series).value;
    // The shift drops the fraction flag: "21,0" is stored as 421, which gives 210 tenths and so
    // 21.0.
    return (code >> 1) / 10.0;
}

std::string LogRun::text(std::size_t row, std::size_t series) const {
    const std::int16_t code = codes_[series][row];
    if (code == kGap) return {};
    if (code == kSpecial) return special(row, series).text;
    // tenths * 2 + f: the arithmetic shift gives the tenths back for negative codes as well.
    const int tenths = code >> 1;
    const bool fraction = (code & 1) != 0;
    // The sign is written apart from the digits, since -5 tenths divided by 10 is 0 and "-0,5"
    // would lose its minus.
    const int magnitude = std::abs(tenths);
    std::string out = tenths < 0 ? "-" : "";
    out += std::to_string(magnitude / 10);
    if (fraction) {
        out += parts_[partOfRow(row)].decimalSeparator;
        out += static_cast<char>('0' + magnitude % 10);
    }
    return out;
}

std::int64_t LogRun::time(std::size_t row, int intervalSeconds) const {
    const std::size_t p = partOfRow(row);
    const LogPart& part = parts_[p];
    const std::size_t index = row - part.firstRow;
    switch (part.timeSource) {
        case LogTimeSource::Column: return exactTimes_.at(exactTimesBegin_[p] + index);
        case LogTimeSource::NameStart: return part.anchorSeconds + static_cast<std::int64_t>(index) * intervalSeconds;
        case LogTimeSource::ModifiedTime: break;
    }
    // Counts back from the part's last row, which gets the anchor itself: with 3 rows, an interval
    // of 10 and an anchor of 1000, the rows get 980, 990 and 1000.
    return part.anchorSeconds - static_cast<std::int64_t>(part.rowCount - 1 - index) * intervalSeconds;
}

bool LogRun::timeIsApproximate(std::size_t row) const {
    return parts_[partOfRow(row)].timeSource != LogTimeSource::Column;
}

std::size_t LogRun::valuesRead() const {
    std::size_t n = 0;
    for (const LogPart& part : parts_) n += part.valuesRead;
    return n;
}

std::size_t LogRun::linesSkipped() const {
    std::size_t n = 0;
    for (const LogPart& part : parts_) n += part.linesSkipped;
    return n;
}

std::size_t LogRun::memoryBytes() const {
    std::size_t bytes = rowCount() * sizeof(std::int16_t) * kSeriesCount + exactTimes_.memoryBytes();
    for (const Special& s : specials_) bytes += sizeof(Special) + s.text.capacity();
    return bytes;
}

void LogRunBuilder::beginPart(LogPart part) {
    part.firstRow = run_.rowCount();
    part.rowCount = 0;
    run_.parts_.push_back(std::move(part));
    // Every part gets an entry, even one without "Zeit", so that time() can use the same index for
    // parts_ and exactTimesBegin_.
    run_.exactTimesBegin_.push_back(run_.exactTimes_.size());
}

void LogRunBuilder::appendRows(LogRun& from) {
    // Taken before the codes are appended, because rowCount() is the size of the first series'
    // codes and grows with them.
    const std::size_t offset = run_.rowCount();
    for (std::size_t series = 0; series < kSeriesCount; ++series) run_.codes_[series].append(from.codes_[series]);
    for (LogRun::Special& s : from.specials_)
        run_.specials_.push_back({offset + s.row, s.series, s.value, std::move(s.text)});
    // Only codes, specials and the row count are carried over, not exact times, so `from` must
    // hold rows without "Zeit".
    run_.parts_.back().rowCount += from.rowCount();
}

void LogRunBuilder::addRow(const Codes& codes, std::span<LogSpecialValue> specials, std::optional<std::int64_t> time) {
    const std::size_t row = run_.rowCount();
    std::size_t next = 0;
    for (std::size_t series = 0; series < kSeriesCount; ++series) {
        run_.codes_[series].push_back(codes[series]);
        if (codes[series] == kSpecial) {
            // `specials` needs one entry for each kSpecial code, as `next` advances only on those.
            LogSpecialValue& s = specials[next++];
            run_.specials_.push_back({row, series, s.value, std::move(s.text)});
        }
    }
    // In a part timed by "Zeit" each row must bring its time, or time() would read a later row's
    // entry.
    if (time) run_.exactTimes_.append(*time);
    ++run_.parts_.back().rowCount;
}

}  // namespace vemro
