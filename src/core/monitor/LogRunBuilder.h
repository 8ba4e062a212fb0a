// Filling a past run row by row, as the log reader does: values as codes, the rare other forms aside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/monitor/LogRun.h"

namespace vemro {

// A field whose text its code cannot give back: kept with its value and text.
struct LogSpecialValue {
    std::size_t series;
    double value;
    std::string text;
};

class LogRunBuilder {
public:
    using Codes = std::array<std::int16_t, kSeriesCount>;
    static constexpr std::int16_t kGap = LogRun::kGap;
    static constexpr std::int16_t kSpecial = LogRun::kSpecial;
    // The largest tenths a code holds.
    static constexpr int kMaxTenths = 16383;

    // The code of `tenths` written with its decimal digit (`fraction`) or as a whole number.
    static std::int16_t code(int tenths, bool fraction) {
        return static_cast<std::int16_t>(tenths * 2 + (fraction ? 1 : 0));
    }

    explicit LogRunBuilder(LogRun& run) : run_(run) {}

    // Starts the part of the next file; its firstRow and rowCount are set here.
    void beginPart(LogPart part);
    LogPart& part() { return run_.parts_.back(); }

    // Appends a row to the part: its codes, the specials of the fields coded kSpecial in the order of their
    // series, and its "Zeit" when the part's times come from it.
    void addRow(const Codes& codes, std::span<LogSpecialValue> specials, std::optional<std::int64_t> time);

    // Appends the rows of the one part of `from` to the part, its specials' texts moved.
    void appendRows(LogRun& from);

private:
    LogRun& run_;
};

}  // namespace vemro
