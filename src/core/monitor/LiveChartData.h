// The live chart's samples: the grid that Load and AddData fill, the times they were taken and their extremes.
#pragma once

#include <cstdint>

#include "core/monitor/ChartGrid.h"
#include "core/monitor/ChartPyramid.h"
#include "core/monitor/ChartSource.h"
#include "core/monitor/SampleTimes.h"

namespace vemro {

// Starts with Load's initial rows, stamped with the time given; each AddData adds one sample. Values
// are whole degrees and have no gaps.
class LiveChartData : public ChartSource {
public:
    explicit LiveChartData(std::int64_t loadTime);
    LiveChartData(const LiveChartData&) = delete;
    LiveChartData& operator=(const LiveChartData&) = delete;

    // frmChart.AddData: one sample, a value per series taken at `time`.
    void addData(const ChartRow& values, std::int64_t time);

    const ChartGrid& grid() const { return grid_; }

    // Bytes the samples occupy: the grid, their times and the pyramid of extremes.
    std::size_t dataBytes() const;

    std::size_t size() const override { return pyramid_.size(); }
    std::optional<double> value(std::size_t series, std::size_t sample) const override;
    std::string valueText(std::size_t series, std::size_t sample) const override;
    std::int64_t time(std::size_t sample) const override { return times_.at(sample); }
    std::size_t firstAtOrAfter(std::int64_t seconds) const override { return times_.firstAtOrAfter(seconds); }
    bool approximateTime(std::size_t) const override { return false; }
    std::size_t firstMeasured() const override;
    std::vector<CurveColumn> columns(std::size_t series, double lower, double upper, int pixels) const override;
    std::optional<std::pair<double, double>> valueRange() const override;

private:
    void appendNewRows(std::int64_t time);

    ChartGrid grid_;
    SampleTimes times_;
    ChartPyramid pyramid_{grid_};
    std::int16_t lowest_ = 0;
    std::int16_t highest_ = 0;
};

}  // namespace vemro
