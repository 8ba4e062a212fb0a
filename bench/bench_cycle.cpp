// Measures full polling cycles against vemro-modsim: their time next to their counted pumps and bytes on the line.
#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlantBench.h"
#include "ProcessCost.h"
#include "core/bus/PortSession.h"
#include "core/config/Settings.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/RefreshToggle.h"
#include "support/RawPty.h"

using namespace vemro;

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kDefaultCycles = 5;
// 19200 baud, 8N1: a start bit, eight data bits and a stop bit for every byte.
constexpr double kBitsPerSecond = 19200.0;
constexpr double kBitsPerByte = 10.0;

// With --breakdown: the process CPU spent inside each kind of call, added up. Reading the CPU clock
// is a system call, so the breakdown adds a little to the totals it splits.
bool breakdown = false;

template <typename Call>
auto metered(double& spent, Call call) {
    if (!breakdown) return call();
    const double before = bench::processCpuSeconds();
    auto result = call();
    spent += bench::processCpuSeconds() - before;
    return result;
}

// Counts every pump the core asks for.
class CountingPump : public Pump {
public:
    explicit CountingPump(Pump& inner) : inner_(inner) {}
    void pump() override {
        ++count;
        inner_.pump();
    }
    std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override {
        const std::int64_t ran = metered(cpuInWaits, [&] { return inner_.pumpUntil(maxPumps, ready); });
        count += ran;
        return ran;
    }
    std::int64_t count = 0;
    double cpuInWaits = 0;

private:
    Pump& inner_;
};

// A moment the polling thread had to be awake for: a write of `bytes` bytes, or (0) an answer's piece.
struct Wake {
    Steady::time_point at;
    std::size_t bytes = 0;
};

// Counts the bytes that go out and come in and notes when; everything else passes straight through.
class CountingPort : public SerialPort {
public:
    explicit CountingPort(SerialPort& inner) : inner_(inner) {}

    PortError setCommPort(std::int16_t n) override { return inner_.setCommPort(n); }
    std::int16_t commPort() const override { return inner_.commPort(); }
    PortError setSettings(const std::string& settings) override { return inner_.setSettings(settings); }
    PortError setHandshaking(int mode) override { return inner_.setHandshaking(mode); }
    PortError setInputMode(int mode) override { return inner_.setInputMode(mode); }
    PortError setInputLen(int length) override { return inner_.setInputLen(length); }
    PortError open() override {
        return metered(cpuInSessions, [&] { return inner_.open(); });
    }
    PortError close() override {
        return metered(cpuInSessions, [&] { return inner_.close(); });
    }
    bool isOpen() const override { return inner_.isOpen(); }
    PortError write(std::string_view bytes) override {
        const PortError error = metered(cpuInWrites, [&] { return inner_.write(bytes); });
        if (error == PortError::None) {
            transferred += static_cast<std::int64_t>(bytes.size());
            wakes.push_back({Steady::now(), bytes.size()});
        }
        return error;
    }
    PortError read(std::string& received) override {
        const PortError error = inner_.read(received);
        transferred += static_cast<std::int64_t>(received.size());
        if (!received.empty()) wakes.push_back({Steady::now(), 0});
        return error;
    }
    PortError discardInput() override { return inner_.discardInput(); }
    Readiness readiness() const override { return inner_.readiness(); }

    std::int64_t transferred = 0;
    std::vector<Wake> wakes;
    double cpuInSessions = 0;  // opening and closing the port
    double cpuInWrites = 0;

private:
    SerialPort& inner_;
};

void settime(int timer, Steady::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    itimerspec spec{};
    spec.it_value = timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    (void)timerfd_settime(timer, TFD_TIMER_ABSTIME, &spec, nullptr);
}

// The least the line asks of any program: a bare loop without an event loop that wakes at the same
// moments after the start as a cycle did, sleeping in one poll on a timer, a pseudo-terminal and a
// wake-up descriptor as the dispatcher does, and writes the same bytes at them to a process that
// reads them, as the simulator does. Its CPU is what the system charges for those wake-ups alone,
// measured over the same wall time.
bench::Cost floorCost(const std::vector<Wake>& wakes, Steady::time_point cycleStart, double wallSeconds) {
    test::RawPty line;
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const int wakeup = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!line.ok() || timer < 0 || wakeup < 0) return {};
    const pid_t reader = fork();
    if (reader == 0) {
        char sink[256];
        while (::read(line.master(), sink, sizeof sink) > 0) {
        }
        _exit(0);
    }
    const std::string bytes(64, 'x');
    const bench::Cost cost = bench::measure([&] {
        const auto start = Steady::now();
        const auto end =
            start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(wallSeconds));
        std::vector<Wake> replay = wakes;
        replay.push_back({cycleStart + (end - start), 0});
        for (const Wake& wake : replay) {
            settime(timer, start + (wake.at - cycleStart));
            pollfd fds[] = {{timer, POLLIN, 0}, {line.slave(), POLLIN, 0}, {wakeup, POLLIN, 0}};
            while (poll(fds, 3, -1) < 0) {
            }
            // The wait may end for the line instead (EAGAIN then); a timer that fails otherwise ends
            // the replay rather than spinning on it.
            std::uint64_t expirations = 0;
            if (::read(timer, &expirations, sizeof expirations) < 0 && errno != EAGAIN) break;
            for (std::size_t left = wake.bytes; left > 0;) {
                const ssize_t n = ::write(line.slave(), bytes.data(), std::min(left, bytes.size()));
                if (n <= 0) break;
                left -= static_cast<std::size_t>(n);
            }
        }
    });
    ::close(timer);
    ::close(wakeup);
    if (reader > 0) {
        line.hangUp();
        (void)kill(reader, SIGTERM);
        (void)waitpid(reader, nullptr, 0);
    }
    return cost;
}

struct CycleFigures {
    double ms = 0;
    std::int64_t pumps = 0;
    std::int64_t bytes = 0;
    double pumpMs = 0;  // pumps x quantum
    double wireMs = 0;  // every byte at 19200 baud
    double ratio() const { return ms / (pumpMs + wireMs); }
};

void print(const char* name, double value) { std::printf("%s=%.4f\n", name, value); }
void print(const char* name, std::int64_t value) { std::printf("%s=%lld\n", name, static_cast<long long>(value)); }

int usage() {
    std::fprintf(stderr,
                 "usage: bench_cycle [--cycles N] [--breakdown] [--port pty|simulation[:F]|tcp:HOST:PORT]\n"
                 "  N >= 1, default %d; pty (the default) polls vemro-modsim on a pseudo-terminal, the others\n"
                 "  poll the port that COM1's entry names\n",
                 kDefaultCycles);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = kDefaultCycles;
    std::string portEntry = "pty";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc) {
            cycles = std::atoi(argv[++i]);
        } else if (arg == "--port" && i + 1 < argc) {
            portEntry = argv[++i];
        } else if (arg == "--breakdown") {
            breakdown = true;
        } else {
            return usage();
        }
    }
    if (cycles < 1) return usage();

    bench::preferOffscreen();
    QApplication app(argc, argv);

    test::TempDir dir;
    // No PumpQuantum: the pump runs at the default quantum.
    const std::vector<std::string> programm = {"Logging=False"};
    // The external simulator on a pty, or COM1 mapped to the port entry given.
    std::unique_ptr<bench::PlantProgram> wired;
    if (portEntry == "pty") {
        wired = bench::startPlantProgram(dir, programm, "bench_cycle");
    } else {
        bench::writePlantSettings(dir.path(), programm, portEntry);
        wired = std::make_unique<bench::PlantProgram>(dir, nullptr);
    }
    if (!wired) return 2;

    Program& program = wired->program;
    const Settings& settings = program.settings();
    CountingPort countedCom(wired->com);
    SharedPort port(countedCom);
    CountingPump pump(program.pump());
    SystemClock clock;
    bench::BenchWindow window;
    RefreshToggle toggle(settings, window);
    toggle.toggle();
    PollingCycle cycle(settings, port, pump, program.log(), program.logDirectory(), clock, window, toggle);

    const double quantumMs = program.pump().quantumUs() / 1000.0;
    std::vector<CycleFigures> figures;
    std::int64_t missed = 0;
    // Each cycle is followed by the bare loop's replay of it, so that both meet the machine in the same
    // state: the cost of a wake-up here drifts from minute to minute.
    bench::Cost cost;
    bench::Cost floor;
    for (int i = 0; i < cycles; ++i) {
        pump.count = 0;
        countedCom.transferred = 0;
        countedCom.wakes.clear();
        const std::int16_t missedBefore = cycle.missedAnswers();
        const auto start = Steady::now();
        const bench::Cost one = bench::measure([&] {
            cycle.run();
            QCoreApplication::processEvents();
        });
        CycleFigures f;
        f.ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        f.pumps = pump.count;
        f.bytes = countedCom.transferred;
        f.pumpMs = static_cast<double>(f.pumps) * quantumMs;
        f.wireMs = static_cast<double>(f.bytes) * kBitsPerByte / kBitsPerSecond * 1000.0;
        figures.push_back(f);
        missed += cycle.missedAnswers() - missedBefore;
        cost += one;
        floor += floorCost(countedCom.wakes, start, one.wall);
    }

    std::sort(figures.begin(), figures.end(),
              [](const CycleFigures& a, const CycleFigures& b) { return a.ratio() < b.ratio(); });
    const CycleFigures& median = figures[figures.size() / 2];
    print("cycle_overhead_ratio", median.ratio());
    print("cycle_overhead_ratio_max", figures.back().ratio());
    print("cycle_pump_ratio", median.ms / median.pumpMs);
    print("cycle_cpu_ratio", cost.cpuRatio());
    print("cycle_wakeups_per_s", cost.wakeupsPerSecond());
    print("cycle_floor_cpu_ratio", floor.cpuRatio());
    print("cycle_floor_wakeups_per_s", floor.wakeupsPerSecond());
    print("cycle_cpu_over_floor", cost.cpu / floor.cpu);
    if (breakdown) {
        print("cycle_cpu_waits_ratio", pump.cpuInWaits / cost.wall);
        print("cycle_cpu_writes_ratio", countedCom.cpuInWrites / cost.wall);
        print("cycle_cpu_sessions_ratio", countedCom.cpuInSessions / cost.wall);
    }
    print("cycle_ms", median.ms);
    print("cycle_pumps", median.pumps);
    print("cycle_pump_ms", median.pumpMs);
    print("cycle_wire_ms", median.wireMs);
    print("cycle_bytes", median.bytes);
    print("cycle_quantum_us", static_cast<std::int64_t>(program.pump().quantumUs()));
    print("cycles", static_cast<std::int64_t>(cycles));
    print("cycle_missed_answers", missed);

    // Figures of cycles that missed answers or ended with a message measure time-outs, not the cycle.
    if (missed != 0 || !window.messages.empty()) {
        for (const std::string& message : window.messages)
            std::fprintf(stderr, "bench_cycle: message: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
