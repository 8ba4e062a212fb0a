// The plot of one run over QCustomPlot, with a second run drawn over it, two measuring cursors and a read-out.
#pragma once

#include <QSharedPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "core/monitor/ChartSource.h"
#include "core/monitor/MonitoredSeries.h"

class QCustomPlot;
class QCPAxisTicker;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QLabel;
class QMouseEvent;

namespace vemro {

// Draws `run` (which it shares with its owner and which may grow) as a line per series: zoom by the
// wheel, pan by dragging, a double-click shows all data again; per pixel column the first, lowest,
// highest and last value, so no spike disappears; the x axis by sample or by clock time; the hover
// reads the nearest sample. Below the plot a read-out of selectable text: the status given by the
// owner, the last reading and the measurement between the cursors.
//
// Measuring: a click (press and release without moving) sets cursor A at the nearest sample, the next
// click cursor B, a third click starts again with A; Esc removes both. A double-click, which shows all
// data, leaves the cursors as they were before it. A drag pans as always and sets no cursor. The
// figures between A and B stand per curve in a small table below the plot; Ctrl+C copies the reading
// and the table as text.
class ChartView : public QWidget {
    Q_OBJECT
public:
    ChartView(std::shared_ptr<const ChartSource> run, QWidget* parent = nullptr);
    ~ChartView() override;

    // The run gained samples: drawn at most every tenth of a second, and only while the view can be seen.
    void dataChanged();

    // The run's times changed: the axis, the alignment of a compared run and the measurement follow.
    void timesChanged();

    // Draws `other` over the run, aligned by the time since each run's start, dashed in the same colours;
    // the legend names both as `runName` and `otherName`. nullptr removes it.
    void setComparison(std::shared_ptr<const ChartSource> other, const QString& runName, const QString& otherName);
    bool comparing() const { return comparison_ != nullptr; }

    // The owner's line above the reading (what was read, what was skipped).
    void setStatus(const QString& text);

    // What the hover shows for sample `sample` (measurement number, time taken, the values as the
    // run holds them, and the compared run's at the same time since its start); empty beyond the samples.
    QString readingText(std::size_t sample) const;

    // The measuring cursors' samples; nullopt where one is not set.
    std::optional<std::size_t> cursorA() const { return cursors_[0]; }
    std::optional<std::size_t> cursorB() const { return cursors_[1]; }
    // One click's worth: sets the next cursor at `sample` (A, B, then A again).
    void placeCursor(std::size_t sample);
    void clearCursors();

    // The read-out as text: the reading, then the measurement table, tab-separated.
    QString readOutText() const;

    // Writes the chart as it looks now, at the plot's size, as a PNG file; false when that failed.
    bool saveImage(const QString& path);

    // Fits both axes to all data again and keeps following new samples, after the user zoomed or panned.
    void showAllData();

    // Draws at once when the view can be seen (a window shown, restored).
    void replotNow();

    QCustomPlot* plot() const { return plot_; }
    // The height the read-out below the plot takes now.
    int readOutHeight() const;
    QLabel* statusLabel() const { return status_; }
    QLabel* readingLabel() const { return reading_; }
    QLabel* measurementLabel() const { return measurement_; }

private:
    // What the graphs were last given: the view, its width in pixels and the samples there were.
    struct FedView {
        double lower;
        double upper;
        int pixels;
        std::size_t samples;
        std::size_t compared;
        bool operator==(const FedView&) const = default;
    };

    void setUpPlot();
    void addActions();
    void feedGraphs();
    void feedComparison(double lower, double upper, int pixels);
    void setClockAxis(bool on);
    void showReading(QMouseEvent* event);
    void pressed(QMouseEvent* event);
    void released(QMouseEvent* event);
    void doubleClicked(QMouseEvent* event);
    std::optional<std::size_t> sampleAt(double x) const;
    void showCursors();
    void showMeasurement();
    bool measuredApproximately() const;
    bool drawn() const;
    void scheduleReplot();
    void fitRanges();
    void choosePenWidth();

    std::shared_ptr<const ChartSource> run_;
    std::shared_ptr<const ChartSource> comparison_;
    QCustomPlot* plot_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* reading_ = nullptr;
    QLabel* measurement_ = nullptr;
    std::array<QCPGraph*, kSeriesCount> graphs_{};
    std::array<QCPGraph*, kSeriesCount> comparedGraphs_{};
    std::array<QCPItemStraightLine*, 2> cursorLines_{};
    std::array<QCPItemText*, 2> cursorLabels_{};
    std::array<std::optional<std::size_t>, 2> cursors_{};
    std::array<std::optional<std::size_t>, 2> cursorsBeforeClick_{};
    std::size_t nextCursor_ = 0;
    std::size_t nextCursorBeforeClick_ = 0;
    std::optional<QPoint> pressedAt_;
    bool doubleClicking_ = false;
    std::optional<quint64> lastClick_;
    QString comparisonName_;
    std::optional<FedView> fed_;
    QSharedPointer<QCPAxisTicker> sampleTicker_;
    QSharedPointer<QCPAxisTicker> clockTicker_;
    // The axes follow the data until the user zooms or pans; showAllData() returns to following.
    bool followData_ = true;
    bool fitting_ = false;
    QTimer replotTimer_;
};

}  // namespace vemro
