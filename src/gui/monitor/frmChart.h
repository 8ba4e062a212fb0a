// frmChart, the window "Temperaturverlauf": the temperature history as a line per monitored series.
#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/monitor/ChartGrid.h"
#include "core/monitor/ChartPyramid.h"
#include "core/monitor/Clock.h"
#include "core/monitor/MonitoredSeries.h"
#include "core/monitor/SampleTimes.h"
#include "gui/toolkit/SafeDestruction.h"

class QCustomPlot;
class QCPAxisTicker;
class QCPGraph;
class QMouseEvent;

namespace vemro {

class frmChart : public QWidget {
    Q_OBJECT
public:
    // Form_Load: sets the chart up with its initial data, stamped with the time `clock` gives (the
    // system's clock when none is given); the window stays hidden until shown.
    explicit frmChart(QWidget* parent = nullptr, const Clock* clock = nullptr);

    // One sample, a value per series taken at `time` (seconds since 1970 UTC), added as the newest
    // point of each series.
    void AddData(const ChartRow& values, std::int64_t time);

    // What the hover shows for sample `sample` (measurement number, time taken, the three values; for
    // the initial data "Startwerte" and its values); empty beyond the samples.
    QString readingText(std::size_t sample) const;

    // Writes the chart as it looks now, at the chart's size, as a PNG file; false when that failed.
    bool saveImage(const QString& path);

    // Fits both axes to all data again and keeps following new samples, after the user zoomed or panned.
    void showAllData();

    const ChartGrid& grid() const { return grid_; }
    QCustomPlot* chart() const { return chart_; }

    // Bytes the samples occupy: the grid, their times and the pyramid of extremes.
    std::size_t dataBytes() const;

    // How the closed window is destroyed by its owner.
    ui::SafeDestruction& destruction() { return destruction_; }

signals:
    // The user (or the program) closed the window; its owner discards it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the graphs were last given: the view, its width in pixels and the samples there were.
    struct FedView {
        double lower;
        double upper;
        int pixels;
        std::size_t samples;
        bool operator==(const FedView&) const = default;
    };

    void setUpChart();
    void addActions();
    void appendNewRows(std::int64_t time);
    void feedGraphs();
    void setClockAxis(bool on);
    void showReading(QMouseEvent* event);
    bool drawn() const;
    void scheduleReplot();
    void replotNow();
    void fitRanges();
    void choosePenWidth();
    void chooseImageFile();

    ChartGrid grid_;
    SampleTimes times_;
    ChartPyramid pyramid_{grid_};
    QCustomPlot* chart_ = nullptr;
    std::array<QCPGraph*, ChartGrid::kColumnCount> graphs_{};
    std::optional<FedView> fed_;
    QSharedPointer<QCPAxisTicker> sampleTicker_;
    QSharedPointer<QCPAxisTicker> clockTicker_;
    std::int16_t lowest_ = 0;
    std::int16_t highest_ = 0;
    // The axes follow the data until the user zooms or pans; showAllData() returns to following.
    bool followData_ = true;
    bool fitting_ = false;
    QTimer replotTimer_;
    ui::SafeDestruction destruction_{*this};
};

// The main window's hold on frmChart: loads it hidden on first use, shows it on request, and lets it
// go with its data when it is closed, so that the next use loads a fresh one.
class ChartWindowHolder {
public:
    ChartWindowHolder() = default;
    ChartWindowHolder(const ChartWindowHolder&) = delete;
    ChartWindowHolder& operator=(const ChartWindowHolder&) = delete;
    ~ChartWindowHolder();

    // frmChart.AddData: loads the window hidden if it is not loaded, then adds the sample.
    void addData(const ChartRow& values, std::int64_t time);
    // The menu's "&Temperaturverlauf": loads the window if needed and shows it modeless, brought to
    // the front (and restored when minimised) when it is already visible.
    void show();
    // Program end: closes and destroys the window at once (one whose box is still open goes when the
    // box is answered). Must not be called from the window's own handlers.
    void closeAll();
    // The loaded window; nullptr when none is loaded.
    frmChart* window() const { return window_; }

private:
    frmChart* load();
    void release(frmChart* window);
    void destroyReleased();

    QPointer<frmChart> window_;
    // Closed windows not destroyed yet; destroyed at the latest by closeAll().
    std::vector<QPointer<frmChart>> released_;
};

}  // namespace vemro
