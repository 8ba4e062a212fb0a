// Measures the Qt pump: how well N pumps keep time, what they cost and how often they wake, and how soon
// events and serial data are seen.
#include <QApplication>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ProcessCost.h"
#include "core/bus/SerialLink.h"
#include "support/RawPty.h"
#include "gui/toolkit/QtPump.h"
#include "gui/toolkit/QtSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuantumUs = 10;
constexpr std::int64_t kPumps = 100000;
constexpr int kEventSamples = 300;
constexpr int kReadSamples = 200;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which the given share of the samples lies.
double quantile(std::vector<double> samples, double share) {
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[index];
}

void print(const char* name, double value) { std::printf("%s=%.4f\n", name, value); }
void print(const char* name, std::int64_t value) { std::printf("%s=%lld\n", name, static_cast<long long>(value)); }

// A second thread posts events at scattered moments while the main thread only pumps; each event
// records how long it waited between posting and being handled.
std::vector<double> eventLatencies(vemro::ui::QtPump& pump) {
    QObject receiver;
    std::vector<double> latencies;
    std::thread poster([&receiver, &latencies] {
        for (int i = 0; i < kEventSamples; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(1300 + (i * 733) % 2400));
            const auto posted = Clock::now();
            // The call runs on the main thread, the only one that touches `latencies`.
            QMetaObject::invokeMethod(
                &receiver, [posted, &latencies] { latencies.push_back(milliseconds(Clock::now() - posted)); },
                Qt::QueuedConnection);
        }
    });
    while (latencies.size() < static_cast<std::size_t>(kEventSamples)) vemro::Pause(pump);
    poster.join();
    return latencies;
}

// Writes "21\r" on `pty`'s master end at `at` from a second thread; `written` is when it did.
std::thread writeAt(const vemro::test::RawPty& pty, Clock::time_point at, Clock::time_point& written) {
    return std::thread([&pty, at, &written] {
        std::this_thread::sleep_until(at);
        written = Clock::now();
        // The reader then gets no answer and ends the measurement; this says why.
        if (::write(pty.master(), "21\r", 3) != 3) std::perror("bench_pump: write to the pseudo-terminal");
    });
}

struct ReadLatencies {
    std::vector<double> pump;   // until ReceiveAnswer returns with the bytes
    std::vector<double> floor;  // until a thread that only waits in poll() sees them
};

// From bytes written on the master end of a pseudo-terminal to ReceiveAnswer returning with them on
// the slave end. ReceiveAnswer first pumps 1,001 times (about 10 ms) before its first read, so the
// answer is written 15 ms after it starts, plus a varying fraction of a millisecond so that the moment
// of writing falls anywhere in a wait; the time counted starts at the write, not at the call. Each
// sample is followed by one of the same bytes to a plain poll() on a second pseudo-terminal: the delay
// the kernel and the scheduler add by themselves, measured under the same load.
ReadLatencies readLatencies(vemro::ui::QtPump& pump) {
    vemro::test::RawPty line;
    vemro::test::RawPty bare;
    if (!line.ok() || !bare.ok()) return {};
    vemro::ui::QtSerialPort port;
    port.setDeviceMap({{1, line.slavePath()}}, {});
    vemro::ErrorState errors;
    errors.note(port.setCommPort(1));
    errors.note(port.setSettings("19200,N,8,1"));
    errors.note(port.open());
    if (errors.failed()) return {};
    ReadLatencies latencies;
    for (int i = 0; i < kReadSamples; ++i) {
        const auto offset = std::chrono::microseconds((i * 379) % 1000);
        Clock::time_point written;  // read only after join()
        std::thread writer = writeAt(line, Clock::now() + std::chrono::milliseconds(15) + offset, written);
        const std::string answer = vemro::ReceiveAnswer(port, pump);
        const auto returned = Clock::now();
        writer.join();
        const double pumpMs = milliseconds(returned - written);

        std::thread bareWriter = writeAt(bare, Clock::now() + std::chrono::milliseconds(3) + offset, written);
        pollfd fd{bare.slave(), POLLIN, 0};
        const bool arrived = poll(&fd, 1, 1000) == 1;
        const auto seen = Clock::now();
        char buffer[16];
        const bool read = arrived && ::read(bare.slave(), buffer, sizeof buffer) > 0;
        bareWriter.join();
        if (answer != "21\r" || !read) return {};
        latencies.pump.push_back(pumpMs);
        latencies.floor.push_back(milliseconds(seen - written));
    }
    vemro::closeRegardless(port);
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vemro::ui::QtPump pump(kQuantumUs);
    const double nominal = static_cast<double>(kPumps) * kQuantumUs * 1e-6;

    // A silent wait: nothing arrives, no event is posted.
    const vemro::bench::Cost wait = vemro::bench::measure([&] { vemro::pumpTimes(pump, kPumps); });
    const vemro::bench::Cost busy = vemro::bench::measure([] {
        for (std::int64_t i = 0; i < kPumps; ++i) QCoreApplication::processEvents();
    });
    const std::vector<double> events = eventLatencies(pump);
    const ReadLatencies read = readLatencies(pump);
    const std::vector<double>& reads = read.pump;
    const std::vector<double>& floor = read.floor;
    if (reads.empty()) {
        std::fprintf(stderr, "bench_pump: the pseudo-terminal exchange failed\n");
        return 1;
    }

    print("pump_quantum_us", std::int64_t{kQuantumUs});
    print("pump_count", kPumps);
    print("pump_nominal_s", nominal);
    print("pump_wall_s", wait.wall);
    print("pump_pacing_ratio", wait.wall / nominal);
    print("pump_cpu_ratio", wait.cpuRatio());
    print("pump_wakeups", wait.wakeups);
    print("pump_wakeups_per_s", wait.wakeupsPerSecond());
    print("busy_wall_s", busy.wall);
    print("busy_pacing_ratio", busy.wall / nominal);
    print("busy_cpu_ratio", busy.cpuRatio());
    print("pump_event_latency_ms", quantile(events, 0.99));
    print("pump_event_latency_p50_ms", quantile(events, 0.5));
    print("pump_event_latency_max_ms", quantile(events, 1.0));
    print("pump_read_latency_ms", quantile(reads, 0.99));
    print("pump_read_latency_p50_ms", quantile(reads, 0.5));
    print("pump_read_latency_max_ms", quantile(reads, 1.0));
    print("pty_read_latency_ms", quantile(floor, 0.99));
    print("pty_read_latency_p50_ms", quantile(floor, 0.5));
    return 0;
}
