// Measures the temperature chart with a week of samples: replot time, memory per sample, cost of AddData.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <qcustomplot.h>
#include <unistd.h>
#include <vector>

#include "monitor/frmChart.h"

namespace {

using Clock = std::chrono::steady_clock;

// A week at one sample a second, the shortest polling interval.
constexpr int kSamples = 604'800;
constexpr int kReplots = 15;
constexpr double kFrameBudgetMs = 16.0;
const QSize kChartSize(1000, 700);

void print(const char* name, double value) { std::printf("%s=%.6g\n", name, value); }

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident set size in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Plausible temperatures with noise: the room near 21, the burner cycling 20..300, the tank 40..70.
struct Plant {
    std::uint32_t seed = 12345;
    int noise() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 29) - 4;
    }
    std::array<std::int16_t, 3> sample(int i) {
        const double t = i / 3600.0;
        return {static_cast<std::int16_t>(21 + 2 * std::sin(t / 4) + noise() / 4),
                static_cast<std::int16_t>(160 + 140 * std::sin(t * 3) + noise()),
                static_cast<std::int16_t>(55 + 15 * std::sin(t / 2) + noise() / 2)};
    }
};

// Median wall time of a full replot, drawn and painted at once.
double replotMs(QCustomPlot* plot) {
    std::vector<double> times;
    for (int i = 0; i < kReplots; ++i) {
        const auto start = Clock::now();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        times.push_back(milliseconds(Clock::now() - start));
    }
    return median(times);
}

// Lets the window system and the chart's own timers run for a while.
void runEvents(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows the window with its chart at kChartSize.
void showAtChartSize(vemro::frmChart& chart) {
    chart.show();
    chart.resize(chart.size() - chart.chart()->size() + kChartSize);
    runEvents(200);
}

// QCustomPlot's own cost of appending one point to a graph, the floor under AddData's three appends.
double plainAppendNsPerPoint() {
    QCustomPlot plot;
    QCPGraph* graph = plot.addGraph();
    Plant plant;
    const auto start = Clock::now();
    for (int i = 0; i < kSamples; ++i) graph->addData(i, plant.sample(i)[0]);
    return milliseconds(Clock::now() - start) * 1e6 / kSamples;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A hidden window, as during most of a run: AddData writes the grid and the graphs, no replot.
    const double rssBefore = residentBytes();
    auto* hidden = new vemro::frmChart;
    const double rssEmpty = residentBytes();
    Plant plant;
    std::vector<std::array<std::int16_t, 3>> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) samples[i] = plant.sample(i);
    const double rssWithSamples = residentBytes();
    const auto fillStart = Clock::now();
    for (const auto& s : samples) hidden->AddData(s[0], s[1], s[2]);
    const double appendHiddenNs = milliseconds(Clock::now() - fillStart) * 1e6 / kSamples;
    const double rssFull = residentBytes();
    const double gridBytes = 3.0 * sizeof(std::int16_t) * hidden->grid().series(1).size();
    const double graphBytes = 3.0 * sizeof(QCPGraphData) * hidden->chart()->graph(0)->dataCount();

    QCustomPlot* plot = hidden->chart();
    const double replotInitial = [&] {
        vemro::frmChart fresh;
        showAtChartSize(fresh);
        return replotMs(fresh.chart());
    }();
    showAtChartSize(*hidden);
    const double replotFull = replotMs(plot);
    const QSize measuredSize = plot->size();
    // Zoomed in to the most samples that are still drawn with the wide pen.
    const int zoomSamples = 2 * plot->axisRect()->width();
    plot->xAxis->setRange(kSamples - zoomSamples + 1, kSamples);
    const double replotZoomed = replotMs(plot);
    const int zoomedPenWidth = plot->graph(1)->pen().width();
    hidden->showAllData();

    // A visible window: the same appends, with replots coalesced to one per 100 ms (not in the time).
    const auto visibleStart = Clock::now();
    for (const auto& s : samples) hidden->AddData(s[0], s[1], s[2]);
    const double appendVisibleNs = milliseconds(Clock::now() - visibleStart) * 1e6 / kSamples;
    const double replotDoubled = replotMs(plot);
    delete hidden;

    const double plainNs = plainAppendNsPerPoint();

    print("chart_samples", kSamples);
    print("chart_width_px", measuredSize.width());
    print("chart_height_px", measuredSize.height());
    print("chart_replot_ms_604800", replotFull);
    print("chart_replot_goal_ms", kFrameBudgetMs);
    print("chart_replot_goal_ratio", replotFull / kFrameBudgetMs);
    print("chart_replot_ms_initial_data", replotInitial);
    print("chart_replot_ms_1209600", replotDoubled);
    print("chart_replot_zoom_samples", zoomSamples);
    print("chart_replot_zoom_pen_width", zoomedPenWidth);
    print("chart_replot_ms_zoomed", replotZoomed);
    print("chart_bytes_per_sample_rss", (rssFull - rssWithSamples) / kSamples);
    print("chart_bytes_per_sample_containers", (gridBytes + graphBytes) / kSamples);
    print("chart_bytes_per_sample_grid", gridBytes / kSamples);
    print("chart_window_bytes_empty", rssEmpty - rssBefore);
    print("chart_append_ns", appendHiddenNs);
    print("chart_append_visible_ns", appendVisibleNs);
    print("chart_qcp_add_ns_per_point", plainNs);
    print("chart_append_ratio_to_3_qcp_adds", appendHiddenNs / (3 * plainNs));
    return 0;
}
