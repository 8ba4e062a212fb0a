// Opening a temperature log as the chart does: time, throughput and memory, beside cat and pandas on the same file.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/monitor/LogReader.h"
#include "core/monitor/LogTime.h"
#include "core/monitor/TemperatureLog.h"
#include "support/TempDir.h"

namespace {

using namespace vemro;

// Each timing is the best of this many runs: on a shared machine the others' load only ever adds.
constexpr int kRuns = 3;

void print(const char* name, double value) { std::printf("%s=%.6g\n", name, value); }

// Resident bytes of the process now.
long long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

double secondsOf(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }

// A value as the program shows it: a decimal comma, whole numbers without one.
std::string shown(int tenths) {
    std::string text = tenths < 0 ? "-" : "";
    const int magnitude = std::abs(tenths);
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "," + std::to_string(magnitude % 10);
    return text;
}

// Rows as the plant gives them: a room near 21 degrees, a burner and a tank swinging slowly, now and then
// a missed answer; written through the log's own row format, one a second from `start`, with the column
// "Zeit" when `timeColumn`.
void writeLog(const std::filesystem::path& file, long long rows, bool timeColumn, std::int64_t start) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        std::perror("bench_log_open: the log");
        std::exit(1);
    }
    std::string block = logHeaderLine(timeColumn);
    Sample sample;
    for (long long i = 0; i < rows; ++i) {
        const int phase = static_cast<int>(i % 3600);
        const int swing = phase < 1800 ? phase : 3600 - phase;
        sample.values[0] = seriesValue(shown(205 + static_cast<int>(i % 17)));
        sample.values[1] = i % 997 == 0 ? seriesValue("") : seriesValue(shown(200 + swing / 3));
        sample.values[2] = seriesValue(shown(200 + swing / 5));
        sample.time = start + i;
        block += logRowLine(timeColumn, sample);
        if (block.size() > (1 << 20)) {
            std::fwrite(block.data(), 1, block.size(), out);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), out);
    std::fclose(out);
}

// Seconds `command` takes to run, -1 when it fails.
double timeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    if (status != 0) return -1;
    return secondsOf(std::chrono::steady_clock::now() - start);
}

// The seconds pandas.read_csv takes on the file (the interpreter's start and import not counted), or a
// negative number with the reason in `why`.
double pandasSeconds(const std::filesystem::path& file, std::string& why) {
    const std::filesystem::path script = file.parent_path() / "pandas_time.py";
    std::ofstream(script) << "import sys, time\n"
                             "import pandas\n"
                             "best = None\n"
                             "for _ in range("
                          << kRuns
                          << "):\n"
                             "    start = time.perf_counter()\n"
                             "    pandas.read_csv(sys.argv[1], sep=';', decimal=',', encoding='cp1252')\n"
                             "    took = time.perf_counter() - start\n"
                             "    best = took if best is None else min(best, took)\n"
                             "print(best)\n";
    const std::filesystem::path result = file.parent_path() / "pandas_time.txt";
    // Debian's own interpreter first: an interpreter of another installation may lack python3-pandas.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " '" + script.string() + "' '" + file.string() + "' > '" +
                                    result.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0) {
            double seconds = -1;
            std::ifstream(result) >> seconds;
            if (seconds > 0) return seconds;
        }
    }
    why = "no python3 with pandas (Debian package python3-pandas)";
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    long long rows = 2592000;
    bool timeColumn = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rows = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--zeit") == 0) {
            timeColumn = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_log_open [--rows N] [--zeit]   (default %lld, a month of one row a second; "
                         "--zeit: with the column \"Zeit\")\n",
                         rows);
            return 2;
        }
    }
    if (rows < 1) rows = 1;
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "TempLog_1.12.2026_0_0_0.csv";
    writeLog(file, rows, timeColumn, secondsOfLocalTime({2026, 12, 1, 0, 0, 0}));
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;

    // Everything from the page cache: the file was just written, and cat reads it once before it is timed.
    const std::string cat = "cat '" + file.string() + "' > /dev/null";
    double catSeconds = timeCommand(cat);
    for (int run = 0; run < kRuns; ++run) catSeconds = std::min(catSeconds, timeCommand(cat));

    std::atomic<bool> cancel{false};
    std::size_t progressCalls = 0;
    LogReadOptions options;
    options.cancel = &cancel;
    options.progress = [&](std::uint64_t, std::uint64_t) { ++progressCalls; };
    const long long residentBefore = residentBytes();
    auto start = std::chrono::steady_clock::now();
    const LogReadResult result = readLogs({file}, options);
    double seconds = secondsOf(std::chrono::steady_clock::now() - start);
    const long long residentAfter = residentBytes();
    const std::size_t progressCallsOfOneOpen = progressCalls;
    for (int run = 1; run < kRuns; ++run) {
        start = std::chrono::steady_clock::now();
        const LogReadResult again = readLogs({file}, options);
        seconds = std::min(seconds, secondsOf(std::chrono::steady_clock::now() - start));
    }
    if (result.status != LogReadStatus::Ok || result.run.rowCount() != static_cast<std::size_t>(rows)) {
        std::fprintf(stderr, "bench_log_open: the log was not read whole: %s\n", result.reason.c_str());
        return 1;
    }

    print("log_rows", static_cast<double>(rows));
    print("log_file_mb", megabytes);
    print("log_open_ms", seconds * 1e3);
    print("log_open_mb_per_s", megabytes / seconds);
    print("log_open_bytes_per_sample_rss",
          static_cast<double>(residentAfter - residentBefore) / static_cast<double>(rows));
    print("log_open_bytes_per_sample_store", static_cast<double>(result.run.memoryBytes()) / static_cast<double>(rows));
    print("log_open_progress_calls", static_cast<double>(progressCallsOfOneOpen));
    if (catSeconds > 0) print("file_read_floor_mb_per_s", megabytes / catSeconds);
    std::string why;
    const double pandas = pandasSeconds(file, why);
    if (pandas > 0) {
        print("pandas_read_csv_ms", pandas * 1e3);
        print("log_open_ratio_to_pandas", seconds / pandas);
    } else {
        std::printf("# log_open_ratio_to_pandas skipped: %s\n", why.c_str());
    }
    return 0;
}
