// Soak run: a day of polling against vemro-modsim with log and chart (prefilled on request); memory, misses, rows.
#include <QApplication>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "PlantBench.h"
#include "core/bus/PortSession.h"
#include "core/config/Settings.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/RefreshToggle.h"
#include "core/monitor/TemperatureLog.h"
#include "gui/monitor/frmChart.h"

using namespace vemro;

namespace {

using Steady = std::chrono::steady_clock;

// Polls a simulated plant until the cycle limit, the deadline or a stopped refresh ends the loop,
// then prints name=value results and exits with 0 only for a healthy run. Polled samples reach the
// chart and the sample counter through the window's onSample callback. Resident memory is read
// after the prefill, at a baseline early in the loop and at the end; growth is the end minus the
// baseline, with the chart's own growth also taken off. The log is stopped before its files are
// read back, because the verdict compares their rows with the cycles run.
constexpr std::int64_t kDayOfSamples = 86400;  // one sample a second
constexpr int kDefaultQuantumUs = 1;
constexpr auto kSettleTime = std::chrono::minutes(1);
constexpr std::int64_t kProgressEvery = 10000;
constexpr double kMiB = 1024.0 * 1024.0;

// An empty `minutes` means that no deadline applies.
struct Options {
    std::int64_t cycles = kDayOfSamples;
    int quantumUs = kDefaultQuantumUs;
    std::optional<double> minutes;
    std::int64_t chartSamples = 0;
};

// Returns 2, as main does when the plant program cannot be started, so both differ from the 1 of a
// run that finished unhealthy.
int usage() {
    std::fprintf(stderr,
                 "usage: soak [--cycles N] [--quantum US] [--minutes M] [--chart-samples N]\n"
                 "  --cycles N         cycles to run (default %lld, a day of one sample a second)\n"
                 "  --quantum US       microseconds per pump (default %d)\n"
                 "  --minutes M        stop after M minutes; without --cycles the only bound\n"
                 "  --chart-samples N  fill the chart with N synthetic samples before the first cycle\n"
                 "                     (2592000: a month of one sample a second)\n",
                 static_cast<long long>(kDayOfSamples), kDefaultQuantumUs);
    return 2;
}

// Any unknown option, missing value or out-of-range number gives nullopt, which main answers with
// the usage text. A repeated option takes its last value.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    bool cyclesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a name in last place is refused here, before the next
        // line steps on to read that value.
        if (i + 1 >= argc) return std::nullopt;
        const char* value = argv[++i];
        if (arg == "--cycles") {
            options.cycles = std::atoll(value);
            cyclesGiven = true;
            // atoll gives 0 for text that does not start with a number, so this also refuses such
            // text.
            if (options.cycles < 1) return std::nullopt;
        } else if (arg == "--quantum") {
            options.quantumUs = std::atoi(value);
            if (options.quantumUs < 1) return std::nullopt;
        } else if (arg == "--minutes") {
            options.minutes = std::atof(value);
            if (*options.minutes <= 0) return std::nullopt;
        } else if (arg == "--chart-samples") {
            options.chartSamples = std::atoll(value);
            if (options.chartSamples < 0) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Without this, `--minutes 2880` could still end early at the default 86400 cycles. When both
    // options are given, whichever limit is reached first ends the run.
    if (options.minutes && !cyclesGiven) options.cycles = std::numeric_limits<std::int64_t>::max();
    return options;
}

// The second field of statm counts resident pages, so it is scaled by the page size: 25600 pages
// of 4096 bytes are 100 MiB. If the file cannot be read the result is 0.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct LogCount {
    std::int64_t files = 0;
    std::int64_t rows = 0;
};

// Rows of every log file in `dir`, header lines excluded.
LogCount countLogRows(const std::filesystem::path& dir) {
    LogCount count;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("TempLog_") || !name.ends_with(".csv")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::int64_t lines = 0;
        // Only lines closed by "\r\n" count; stepping on by 2 passes the pair just found.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
        ++count.files;
        // The header is one of the counted lines: four line ends mean three rows. A file without a
        // complete line adds 0, not -1.
        count.rows += lines > 0 ? lines - 1 : 0;
    }
    return count;
}

// Plausible temperatures for sample i: the room near 21, the burner cycling 20..300, the tank 40..70.
std::array<std::int16_t, 3> syntheticSample(std::int64_t i) {
    // A triangle wave that climbs from low to high in the first half of the period and falls back
    // in the second. For wave(1200, 20, 300), i = 300 gives 20 + 280 * 300 * 2 / 1200 = 160, i =
    // 600 gives 300 and i = 900 gives 160 again. The multiplication comes before the division so
    // that integer division does not cut the fraction to 0.
    const auto wave = [i](std::int64_t period, int low, int high) {
        const std::int64_t phase = i % period;
        const std::int64_t rising = phase < period / 2 ? phase : period - phase;
        return static_cast<std::int16_t>(low + (high - low) * rising * 2 / period);
    };
    return {wave(86400, 19, 23), wave(1200, 20, 300), wave(7200, 40, 70)};
}

// Bytes of the chart's sample data (grid, times, pyramid); 0 without a chart window.
std::int64_t chartBytes(const ChartWindowHolder& chart) {
    return chart.window() ? static_cast<std::int64_t>(chart.window()->dataBytes()) : 0;
}

void print(const char* name, double value) { std::printf("%s=%.4f\n", name, value); }
void print(const char* name, std::int64_t value) { std::printf("%s=%lld\n", name, static_cast<long long>(value)); }

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return usage();

    // Comes before QApplication because Qt chooses its platform plugin while the application
    // object is constructed.
    bench::preferOffscreen();
    QApplication app(argc, argv);

    // Declared before `wired`, so the directory object outlives the program that logs into it.
    test::TempDir dir;
    const std::filesystem::path logDir = dir.path() / "logs";
    std::filesystem::create_directory(logDir);
    const std::vector<std::string> programm = {"Logging=True", "PumpQuantum=" + std::to_string(options->quantumUs),
                                               "LogVerzeichnis=" + logDir.string()};
    const auto wired = bench::startPlantProgram(dir, programm, "soak");
    if (!wired) return 2;

    Program& program = wired->program;
    const Settings& settings = program.settings();
    SharedPort port(wired->com);
    SystemClock clock;
    ChartWindowHolder chart;
    std::int64_t samples = 0;
    bench::BenchWindow window;
    // The callback keeps references to chart and samples; both are declared before window and
    // therefore outlive it.
    window.onSample = [&chart, &samples](const ChartRow& values, std::int64_t time) {
        chart.addData(values, time);
        ++samples;
    };
    RefreshToggle toggle(settings, window);
    // Refreshing has to be on before the first cycle, since the loop ends as soon as
    // refreshChecked() is false.
    toggle.toggle();
    PollingCycle cycle(settings, port, program.pump(), program.log(), program.logDirectory(), clock, window, toggle);

    const auto prefillStart = Steady::now();
    // The prefill calls addData directly instead of going through onSample, so `samples` counts
    // polled values only.
    for (std::int64_t i = 0; i < options->chartSamples; ++i) {
        const auto s = syntheticSample(i);
        chart.addData(s, clock.seconds());
    }
    const double prefillSeconds = std::chrono::duration<double>(Steady::now() - prefillStart).count();
    const std::int64_t prefillBytes = residentBytes();

    // Taken after the prefill, so neither the deadline nor soak_seconds includes the time spent
    // filling the chart.
    const auto start = Steady::now();
    std::optional<Steady::time_point> deadline;
    if (options->minutes) {
        // Minutes may be fractional: 0.5 becomes 30 seconds. The explicit cast is needed because a
        // floating-point duration does not convert to the clock's integer ticks by itself.
        const std::chrono::duration<double, std::ratio<60>> minutes(*options->minutes);
        deadline = start + std::chrono::duration_cast<Steady::duration>(minutes);
    }

    // The baseline is taken once the first minute of cycles has passed (or after the first cycle, in a
    // shorter run), when the program's own start-up allocations are done.
    std::int64_t baselineBytes = 0;
    std::int64_t baselineCycle = 0;
    std::int64_t baselineChartBytes = 0;
    bool settled = false;
    std::int64_t cycles = 0;
    std::int64_t missed = 0;
    // The deadline is tested only between cycles, so a cycle that has begun runs to its end even
    // when it passes the deadline.
    while (cycles < options->cycles && (!deadline || Steady::now() < *deadline)) {
        const std::int16_t missedBefore = cycle.missedAnswers();
        cycle.run();
        ++cycles;
        QCoreApplication::processEvents();
        // For a stop by misses, the last cycle's share is worked out from the limit instead of the
        // counter. The seventh miss stops refreshing, so with 4 misses before this cycle it adds 7
        // - 4 = 3. A stop without that message adds nothing to `missed`, but still makes the run
        // unhealthy.
        if (!window.refreshChecked()) {
            // Refreshing was stopped: by the seventh miss since the counter's reset, or by the port.
            if (!window.messages.empty() && window.messages.back() == kNoMoreValuesMessage)
                missed += kMaxRetriedMisses + 2 - missedBefore;
            break;
        }
        // The counter runs on across cycles, so only its increase is added; adding its value would
        // count earlier misses again.
        missed += cycle.missedAnswers() - missedBefore;

        const bool minutePassed = Steady::now() - start >= kSettleTime;
        // The first cycle sets a provisional baseline, and the first cycle to end after the
        // settling time replaces it for good. With cycles of 0.7 s, that is cycle 86, at 60.2 s.
        if (cycles == 1 || (!settled && minutePassed)) {
            baselineBytes = residentBytes();
            baselineCycle = cycles;
            // Taken together with the resident size, so that both growth figures cover the same
            // stretch of the run.
            baselineChartBytes = chartBytes(chart);
            settled = minutePassed;
        }
        // Progress goes to stderr, which leaves stdout with nothing but the name=value lines.
        if (cycles % kProgressEvery == 0) {
            std::fprintf(stderr, "soak: %lld cycles, %.0f s, resident %.1f MiB\n", static_cast<long long>(cycles),
                         std::chrono::duration<double>(Steady::now() - start).count(), residentBytes() / kMiB);
        }
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // Read before the rows are counted, because countLogRows loads whole files into memory and
    // could raise the figure.
    const std::int64_t endBytes = residentBytes();
    const std::int64_t endChartBytes = chartBytes(chart);
    const auto chartRows = chart.window() ? static_cast<std::int64_t>(chart.window()->grid().rowCount()) : 0;
    stopLogQuietly(program.log());
    const LogCount logCount = countLogRows(logDir);

    const double growthMiB = static_cast<double>(endBytes - baselineBytes) / kMiB;
    const double chartMiB = static_cast<double>(endChartBytes - baselineChartBytes) / kMiB;
    print("soak_cycles", cycles);
    print("soak_seconds", seconds);
    print("soak_cycle_ms", seconds * 1000.0 / static_cast<double>(cycles));
    print("soak_quantum_us", static_cast<std::int64_t>(program.pump().quantumUs()));
    print("soak_missed_answers", missed);
    print("soak_messages", static_cast<std::int64_t>(window.messages.size()));
    print("soak_log_rows", logCount.rows);
    print("soak_log_files", logCount.files);
    print("soak_samples", samples);
    print("soak_chart_prefill_samples", options->chartSamples);
    print("soak_chart_prefill_seconds", prefillSeconds);
    print("soak_rss_after_prefill_mb", prefillBytes / kMiB);
    print("soak_chart_total_mb", endChartBytes / kMiB);
    print("soak_rss_baseline_cycle", baselineCycle);
    print("soak_rss_baseline_mb", baselineBytes / kMiB);
    print("soak_rss_end_mb", endBytes / kMiB);
    print("soak_rss_growth_mb", growthMiB);
    // Covers prefilled and polled rows alike; the test avoids dividing by zero when there is no
    // chart window or it has no rows.
    print("soak_chart_bytes_per_sample", chartRows > 0 ? static_cast<double>(endChartBytes) / chartRows : 0.0);
    print("soak_chart_data_mb", chartMiB);
    // What the chart's data does not explain: 12 MiB of growth with 9 MiB of chart data leaves 3
    // MiB for everything else.
    print("soak_rss_growth_beyond_chart_mb", growthMiB - chartMiB);

    for (const std::string& message : window.messages) std::fprintf(stderr, "soak: message: %s\n", message.c_str());
    // Each cycle must have left exactly one log row, so a lost row and a surplus one both fail the
    // run, as does any miss, message or stopped refresh.
    const bool healthy = logCount.rows == cycles && missed == 0 && window.messages.empty() && window.refreshChecked();
    return healthy ? 0 : 1;
}
