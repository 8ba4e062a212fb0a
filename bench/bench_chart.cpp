// Measures the temperature chart with N samples (default a week): replot time, memory per sample, cost of AddData.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <qcustomplot.h>
#include <unistd.h>
#include <vector>

#include "gui/monitor/frmChart.h"

namespace {

using Clock = std::chrono::steady_clock;

// A week at one sample a second, the shortest polling interval.
constexpr long kDefaultSamples = 604'800;
constexpr int kReplots = 15;
// Samples appended while the window is shown, with its replots coalesced.
constexpr long kVisibleSamples = 100'000;
constexpr double kFrameBudgetMs = 16.0;
constexpr double kZoomFraction = 0.01;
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
    std::array<std::int16_t, 3> sample(long i) {
        const double t = static_cast<double>(i) / 3600.0;
        return {static_cast<std::int16_t>(21 + 2 * std::sin(t / 4) + noise() / 4),
                static_cast<std::int16_t>(160 + 140 * std::sin(t * 3) + noise()),
                static_cast<std::int16_t>(55 + 15 * std::sin(t / 2) + noise() / 2)};
    }
};

// Median wall time of a replot, drawn and painted at once, each after `change` moved the view or added
// a sample, so that every replot draws a view it has not drawn before.
template <typename Change>
double replotMs(QCustomPlot* plot, Change change) {
    std::vector<double> times;
    for (int i = 0; i < kReplots; ++i) {
        change(i);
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

// QCustomPlot's own cost of appending one point to a graph, the floor of what feeding a graph costs.
double plainAppendNsPerPoint(long samples) {
    QCustomPlot plot;
    QCPGraph* graph = plot.addGraph();
    Plant plant;
    const auto start = Clock::now();
    for (long i = 0; i < samples; ++i) graph->addData(static_cast<double>(i), plant.sample(i)[0]);
    return milliseconds(Clock::now() - start) * 1e6 / static_cast<double>(samples);
}

int usage() {
    std::fprintf(stderr, "usage: bench_chart [--samples N]   (default %ld, a week of one sample a second)\n",
                 kDefaultSamples);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long samplesWanted = kDefaultSamples;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") != 0 || i + 1 >= argc) return usage();
        samplesWanted = std::atol(argv[++i]);
        if (samplesWanted < 1000) return usage();
    }
    const long n = samplesWanted;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A hidden window, as during most of a run: AddData stores the sample, nothing is drawn.
    const double rssBefore = residentBytes();
    auto* hidden = new vemro::frmChart;
    const double rssEmpty = residentBytes();
    Plant plant;
    std::vector<std::array<std::int16_t, 3>> samples(n);
    for (long i = 0; i < n; ++i) samples[i] = plant.sample(i);
    const double rssWithSamples = residentBytes();
    const auto fillStart = Clock::now();
    for (const auto& s : samples) hidden->AddData(s, std::time(nullptr));
    const double appendHiddenNs = milliseconds(Clock::now() - fillStart) * 1e6 / static_cast<double>(n);
    const double rssFull = residentBytes();
    const double gridBytes = 3.0 * sizeof(std::int16_t) * static_cast<double>(hidden->grid().series(1).size());
    const double dataBytes = static_cast<double>(hidden->dataBytes());

    QCustomPlot* plot = hidden->chart();
    const double replotInitial = [&] {
        vemro::frmChart fresh;
        showAtChartSize(fresh);
        return replotMs(fresh.chart(), [](int) {});
    }();
    showAtChartSize(*hidden);
    const QSize measuredSize = plot->size();

    // Full view, a new sample before each replot.
    long rows = static_cast<long>(hidden->grid().rowCount());
    const double replotFull = replotMs(plot, [&](int i) {
        const auto& s = samples[i];
        hidden->AddData(s, std::time(nullptr));
        ++rows;
        plot->xAxis->setRange(0, static_cast<double>(rows - 1));
    });
    // Zoomed in to 1 % of the samples at the middle, panned by a few samples before each replot.
    const double zoomSamples = std::floor(static_cast<double>(rows) * kZoomFraction);
    const double zoomStart = std::floor(static_cast<double>(rows) / 2);
    const double replotZoomed =
        replotMs(plot, [&](int i) { plot->xAxis->setRange(zoomStart + 7 * i, zoomStart + 7 * i + zoomSamples); });
    const int zoomedPenWidth = plot->graph(1)->pen().width();
    hidden->showAllData();
    runEvents(200);

    // A visible window: appends with replots coalesced to one per 100 ms (their time not counted).
    const long visible = std::min(n, kVisibleSamples);
    const auto visibleStart = Clock::now();
    for (long i = 0; i < visible; ++i) hidden->AddData(samples[i], std::time(nullptr));
    const double appendVisibleNs = milliseconds(Clock::now() - visibleStart) * 1e6 / static_cast<double>(visible);
    delete hidden;

    const double plainNs = plainAppendNsPerPoint(std::min(n, kDefaultSamples));

    print("chart_samples", static_cast<double>(n));
    print("chart_width_px", measuredSize.width());
    print("chart_height_px", measuredSize.height());
    print("chart_replot_ms", replotFull);
    print("chart_replot_zoomed_ms", replotZoomed);
    print("chart_replot_goal_ms", kFrameBudgetMs);
    print("chart_replot_goal_ratio", replotFull / kFrameBudgetMs);
    print("chart_replot_zoomed_goal_ratio", replotZoomed / kFrameBudgetMs);
    print("chart_replot_zoom_samples", zoomSamples);
    print("chart_replot_zoom_pen_width", zoomedPenWidth);
    print("chart_replot_ms_initial_data", replotInitial);
    print("chart_bytes_per_sample_rss", (rssFull - rssWithSamples) / static_cast<double>(n));
    print("chart_bytes_per_sample_data", dataBytes / static_cast<double>(n));
    print("chart_bytes_per_sample_grid", gridBytes / static_cast<double>(n));
    print("chart_window_bytes_empty", rssEmpty - rssBefore);
    print("chart_append_ns", appendHiddenNs);
    print("chart_append_visible_ns", appendVisibleNs);
    print("chart_qcp_add_ns_per_point", plainNs);
    print("chart_append_ratio_to_3_qcp_adds", appendHiddenNs / (3 * plainNs));
    return 0;
}
