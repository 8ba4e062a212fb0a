// frmChart, the window "Temperaturverlauf" and the windows of past runs: a run's history as a line per series.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/monitor/ChartGrid.h"
#include "core/monitor/Clock.h"
#include "core/monitor/LiveChartData.h"
#include "core/monitor/PastRunChart.h"
#include "gui/monitor/ChartView.h"
#include "gui/toolkit/SafeDestruction.h"

class QCustomPlot;

namespace vemro {

class RunLoading;

class frmChart : public QWidget {
    Q_OBJECT
public:
    // Form_Load: the live chart, set up with its initial data stamped with the time `clock` gives (the
    // system's clock when none is given); the window stays hidden until shown.
    explicit frmChart(QWidget* parent = nullptr, const Clock* clock = nullptr);

    // A past run's window, titled with its files' names, its status line what was read and skipped.
    explicit frmChart(std::shared_ptr<PastRunChart> run, QWidget* parent = nullptr);

    // A past run's rows without "Zeit" count from now on at `seconds` a row; the axis, the hover and a
    // measurement follow.
    void setIntervalSeconds(int seconds);

    // One sample of the live chart, a value per series taken at `time` (seconds since 1970 UTC), added as
    // the newest point of each series. Only for the live chart.
    void AddData(const ChartRow& values, std::int64_t time);

    // What the hover shows for sample `sample` (measurement number, time taken, the three values; for
    // the initial data "Startwerte" and its values); empty beyond the samples.
    QString readingText(std::size_t sample) const { return view_->readingText(sample); }

    // Writes the chart as it looks now, at the chart's size, as a PNG file; false when that failed.
    bool saveImage(const QString& path) { return view_->saveImage(path); }

    // Fits both axes to all data again and keeps following new samples, after the user zoomed or panned.
    void showAllData() { view_->showAllData(); }

    // Where the window's file dialogs start: the log folder.
    std::function<QString()> logFolder;

    // The live chart's grid; empty for a past run's window.
    const ChartGrid& grid() const;
    QCustomPlot* chart() const { return view_->plot(); }
    ChartView* view() const { return view_; }
    // The run the window shows, and its name in a legend.
    std::shared_ptr<const ChartSource> run() const { return run_; }
    const QString& runName() const { return runName_; }

    // Bytes the samples occupy: the grid, their times and the pyramid of extremes.
    std::size_t dataBytes() const;

    // How the closed window is destroyed by its owner.
    ui::SafeDestruction& destruction() { return destruction_; }

signals:
    // The user (or the program) closed the window; its owner discards it.
    void closed();
    // "Verlauf öffnen…" chose files, or files were dropped on the window.
    void openFiles(const QStringList& files);
    // "Vergleichen mit…" chose files to draw over the shown run.
    void compareWithFiles(const QStringList& files);
    // "Vergleichen mit…" chose the live chart.
    void compareWithLive();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setUp(const QString& title);
    void fitView();
    void addActions();
    void chooseImageFile();

    void chooseInterval();

    std::shared_ptr<LiveChartData> live_;
    std::shared_ptr<PastRunChart> past_;
    std::shared_ptr<const ChartSource> run_;
    QString runName_;
    ChartView* view_ = nullptr;
    ui::SafeDestruction destruction_{*this};
};

// Opens the file dialog "Verlauf öffnen" for `parent` without a nested event loop, in `folder`, filtered
// to the logs; `chosen` gets the files picked.
void chooseLogFiles(QWidget* parent, const QString& title, const QString& folder,
                    std::function<void(const QStringList&)> chosen);

// The main window's hold on frmChart: loads the live chart hidden on first use, shows it on request, and
// lets it go with its data when it is closed, so that the next use loads a fresh one. It opens past runs
// in windows of their own, reading their files beside the running program.
class ChartWindowHolder {
public:
    ChartWindowHolder();
    ChartWindowHolder(const ChartWindowHolder&) = delete;
    ChartWindowHolder& operator=(const ChartWindowHolder&) = delete;
    ~ChartWindowHolder();

    // Where the file dialog starts (the log folder) and the polling interval in seconds that reckons the
    // times of logs without "Zeit", asked each time a file is opened.
    std::function<QString()> logFolder;
    std::function<int()> intervalSeconds;

    // frmChart.AddData: loads the window hidden if it is not loaded, then adds the sample.
    void addData(const ChartRow& values, std::int64_t time);
    // The menu's "&Temperaturverlauf": loads the window if needed and shows it modeless, brought to
    // the front (and restored when minimised) when it is already visible.
    void show();
    // "Verlauf öffnen…" from the main window: shows the live chart and opens the file dialog over it.
    void chooseFiles();
    // Reads `files` as one run and shows it in a window of its own; a refusal is a message box.
    void openFiles(const QStringList& files);
    // Program end: closes and destroys every window at once (one whose box is still open goes when the
    // box is answered) and stops a reading. Must not be called from the windows' own handlers.
    void closeAll();
    // The loaded live window; nullptr when none is loaded.
    frmChart* window() const { return window_; }
    // The past runs' windows that are open.
    std::vector<frmChart*> pastWindows() const;

private:
    frmChart* load();
    void watch(frmChart* chart);
    void release(frmChart* window);
    void destroyReleased();
    // Reads `files` and hands the run to `done`, unless the reading was refused (the box names the file
    // and why) or cancelled.
    void read(const QStringList& files, QWidget* over, std::function<void(std::shared_ptr<PastRunChart>)> done);
    void compare(frmChart* chart, std::shared_ptr<const ChartSource> other, const QString& otherName);

    QPointer<frmChart> window_;
    std::vector<QPointer<frmChart>> past_;
    // Closed windows not destroyed yet; destroyed at the latest by closeAll().
    std::vector<QPointer<frmChart>> released_;
    std::vector<std::unique_ptr<RunLoading>> loadings_;
};

}  // namespace vemro
