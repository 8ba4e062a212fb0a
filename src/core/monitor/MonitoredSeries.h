// The monitored temperatures as one table, and the sample a polling cycle takes of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemro {

// A colour as red, green, blue, 0-255 each.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// One monitored temperature. Its query is polled when the settings list it (HeaterQueries or
// ControllerQueries); a query of no series is polled all the same and its answer dropped.
struct MonitoredSeries {
    std::string_view query;      // the query's name in the settings' lists, e.g. "tempraum"
    std::string_view label;      // frmMain's label that shows it
    std::string_view logHeader;  // its column's title in the log's header line
    std::string_view chartName;  // its line's name in the chart
    Rgb colour;                  // its line's colour in the chart
    std::int16_t loadValue;      // its value in the row the chart's Load puts in
};

// In the order of the log's columns and the chart's columns 1, 2, 3. Room, burner, tank in the
// colours of the main window's schematic (green, red, yellow), each made dark enough to read on white.
inline constexpr std::array<MonitoredSeries, 3> kMonitoredSeries = {{
    {"tempraum", "lbl_tempraum", "Raumtemperatur", "Raum", {0, 150, 0}, 1},
    {"tempbrenner", "lbl_tempbrenner", "Brennertemperatur", "Brenner", {220, 0, 0}, 10},
    {"tempkessel", "lbl_tempkessel", "Kesseltemperatur", "Speicher", {230, 140, 0}, 20},
}};

inline constexpr std::size_t kSeriesCount = kMonitoredSeries.size();

// One chart row: a 16-bit value per series, in the table's order.
using ChartRow = std::array<std::int16_t, kSeriesCount>;

// The index in kMonitoredSeries of the series polled by `query`; nullopt when no series has it.
std::optional<std::size_t> seriesOfQuery(std::string_view query);

// One series' value in a sample. `text` is the number as the label shows it and the log writes it
// (Windows-1252, a decimal comma, empty for an answer without a number). `chart` is that text's
// leading number rounded to a 16-bit whole number, either separator read as the point; nullopt when
// it does not fit. `missing`: the series was not answered in this sample's cycle, and text and chart
// are the ones it had before (at first an empty text charted as 0).
struct SeriesValue {
    std::string text;
    std::optional<std::int16_t> chart;
    bool missing = true;
};

// The value of a series as the text `text` shown for it.
SeriesValue seriesValue(std::string text);

// What one polling cycle has of every series, in the table's order, and when it was taken (whole
// seconds since 1970-01-01 00:00 UTC).
struct Sample {
    std::int64_t time = 0;
    std::array<SeriesValue, kSeriesCount> values;

    // The chart's row of the sample; nullopt when a value does not fit 16 bits.
    std::optional<ChartRow> chartRow() const;
};

}  // namespace vemro
