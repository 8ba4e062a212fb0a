// The real vemro-modsim program on its pseudo-terminal: answers, faults, link, transcript, control FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/EndsWithParent.h"

// Starts the simulator binary as a child process and talks to it as a serial-port program would,
// which tests its options, device, exit status and answers together. SimProcess forks the child
// and reads the device path from its first output line, Line opens that path, and Session does
// both in this order. The tests then send messages framed by CR and compare the bytes that come
// back; some also write commands to a ControlFifo to change the simulator while it runs. Reads
// stop at a deadline, so a missing answer shows up as an empty or short string instead of a hang.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine under the sanitizers must never fail these. Checks for "no answer" wait
// a shorter while: an answer that comes at all comes within milliseconds.
constexpr auto kTimeout = 10s;
constexpr auto kQuiet = 400ms;

// Used with regex_match, so the whole answer must fit: "20.5\r" passes, while "20.55\r" or two
// answers in a row do not.
const std::regex kTemperature("-?[0-9]+\\.[0-9]\r");

// Clamped at zero because poll takes a negative time-out as "wait forever"; once the deadline has
// passed, poll just looks and returns.
int millisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// A temporary folder for links, FIFOs, transcripts and settings files.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/modsim-e2e-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor. Tests
    // declare the folder before the simulator, so the process has ended before its files are
    // removed.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// vemro-modsim as a child process with its stdout on a pipe; it ends with the test.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> all{VEMRO_MODSIM_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer into the strings of `all`, so they are taken only once that vector is
        // complete; a later reallocation would leave them dangling.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Taken before the fork: in the child getpid() would return the child's own id.
        const pid_t test = ::getpid();
        pid_ = ::fork();
        // In the child, stdout becomes the pipe and the spare descriptors are closed. _exit is
        // reached only if execve fails; it ends the copy without running the test program's exit
        // handlers or flushing its buffered output twice.
        if (pid_ == 0) {
            vemro::test::endWithParent(test);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execve(VEMRO_MODSIM_PATH, argv.data(), environ);
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed above, the read end reports EOF once the child's side
        // is gone.
        stdout_ = out[0];
    }
    ~SimProcess() {
        // A failed fork leaves -1, which kill would take as "every process", and an exited child
        // has already been reaped, so its id may belong to another process. The waitpid after
        // SIGKILL keeps a zombie from staying behind.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
    }

    // The next line the simulator printed, without its line end; empty after the time-out or at EOF.
    std::string readLine() {
        // One deadline for the whole line, so output that trickles in does not extend the wait.
        const auto deadline = Clock::now() + kTimeout;
        for (;;) {
            // The buffer is searched before reading, because one read may bring several lines;
            // what follows the first newline stays for the next call.
            if (const std::size_t nl = buffered_.find('\n'); nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, millisLeft(deadline)) <= 0) return {};
            char chunk[256];
            const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffered_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Waits for the process to end by itself; its exit status, or -1 if it did not end or not normally.
    int waitForExit() {
        const auto deadline = Clock::now() + kTimeout;
        while (Clock::now() < deadline) {
            int status = 0;
            // waitpid has no time-out, so it is polled every 10 ms without blocking. Once it
            // returns the child's id, the child is reaped and exited_ tells the destructor to
            // leave that id alone.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    // A result of 0 shows that the simulator caught the signal and left normally; death by the
    // signal itself would give -1.
    int stop(int sig = SIGTERM) {
        kill(pid_, sig);
        return waitForExit();
    }
    bool running() { return !exited_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string buffered_;
    bool exited_ = false;
};

// The program's end of the line: the pty slave, opened raw as the serial port would be.
class Line {
public:
    explicit Line(const std::string& path) {
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test, and
        // O_NONBLOCK lets poll alone decide how long to wait.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
            // Without raw mode the terminal layer could echo answers back to the simulator, turn
            // CR into newline and hold input back until a line is complete.
            cfmakeraw(&tio);
            tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Line() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }

    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write may take only part of the bytes, so `done` keeps the position. A full buffer
            // waits up to 100 ms for room and tries again; an error other than EAGAIN or EINTR
            // gives up silently, and the test notices by the missing answer.
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd p{fd_, POLLOUT, 0};
                poll(&p, 1, 100);
            }
        }
    }
    // A message framed as the program frames it: CR, the text, CR.
    void message(const std::string& text) { send("\r" + text + "\r"); }

    // Everything received until a CR arrived (included), or until `wait` passed.
    std::string readAnswer(std::chrono::milliseconds wait = kTimeout) {
        std::string got;
        // The condition is checked after each chunk, so bytes that arrive in the same read after
        // the CR are returned too.
        collect(got, wait, [&] { return got.find('\r') != std::string::npos; });
        return got;
    }
    // Pending input is not discarded first, so anything left over from an earlier exchange spoils
    // this answer and fails the test.
    std::string ask(const std::string& text) {
        message(text);
        return readAnswer();
    }
    // Everything received within `wait`, or until `enough` bytes came.
    std::string readFor(std::chrono::milliseconds wait, std::size_t enough = SIZE_MAX) {
        std::string got;
        // With the default SIZE_MAX this never holds, so the full `wait` passes; that is how the
        // tests check for silence.
        collect(got, wait, [&] { return got.size() >= enough; });
        return got;
    }
    // True once the device has gone: the slave reports a hang-up.
    bool waitForHangup() {
        const auto deadline = Clock::now() + kTimeout;
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, millisLeft(deadline)) <= 0) return false;
            // poll reports these two flags even though only POLLIN was requested.
            if (p.revents & (POLLHUP | POLLERR)) return true;
            char chunk[256];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            // A hang-up can also show as end of file or EIO. Reading takes waiting bytes away as
            // well, since poll would otherwise return at once on every round.
            if (n == 0 || (n < 0 && errno == EIO)) return true;
        }
        return false;
    }

private:
    // Fills the caller's string by reference because `done` looks at that same string. The
    // condition is tested before the first poll, and a time-out, error or end of file returns with
    // whatever has arrived.
    template <typename Done>
    void collect(std::string& got, std::chrono::milliseconds wait, Done done) {
        const auto deadline = Clock::now() + wait;
        while (!done()) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, millisLeft(deadline)) <= 0) return;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) return;
            got.append(chunk, static_cast<std::size_t>(n));
        }
    }
    int fd_ = -1;
};

::testing::AssertionResult isTemperature(const std::string& answer) {
    if (std::regex_match(answer, kTemperature)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not a temperature answer: \"" << answer << '"';
}

std::string readLink(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose device has gone still counts as existing;
    // stat would follow it and report nothing there.
    return lstat(path.c_str(), &st) == 0;
}

// A started simulator and the line to it, opened as the program opens it.
struct Session {
    explicit Session(const std::vector<std::string>& args) : sim(args), path(sim.readLine()), line(path) {}
    // Members are initialised in this order: the child must run before its path can be read, and
    // the path must be known before the line opens. Destruction runs backwards, closing the line
    // before the process is killed.
    SimProcess sim;
    std::string path;
    Line line;
};

class ControlFifo {
public:
    // Opening a FIFO for writing blocks until a reader has it open, and it is not created here, so
    // the simulator must be started first.
    explicit ControlFifo(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
    ~ControlFifo() {
        if (fd_ >= 0) ::close(fd_);
    }
    void send(const std::string& command) {
        const std::string line = command + "\n";
        // A failed ASSERT only leaves this function; the calling test goes on.
        ASSERT_EQ(::write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

private:
    int fd_;
};

TEST(SimulatorProcess, AnswersPollsReadsWritesAndCommands) {
    Session s({});
    ASSERT_TRUE(s.line.isOpen()) << "device path: " << s.path;
    EXPECT_TRUE(s.path.starts_with("/dev/")) << s.path;

    EXPECT_TRUE(isTemperature(s.line.ask("1: tempbrenner")));
    EXPECT_TRUE(isTemperature(s.line.ask("1: tempkessel")));
    EXPECT_TRUE(isTemperature(s.line.ask("2: tempraum")));
    EXPECT_EQ(s.line.ask("1: gluehzeit ?"), "30\r");
    EXPECT_EQ(s.line.ask("1: gluehzeit 45"), "OK\r");
    EXPECT_EQ(s.line.ask("1: gluehzeit ?"), "45\r");
    EXPECT_EQ(s.line.ask("2: reglertyp ?"), "2\r");
    EXPECT_EQ(s.line.ask("1: anlauf"), "OK\r");

    // Other addresses and unknown words get nothing, and leave nothing behind for the next exchange.
    s.line.message("3: tempraum");
    s.line.message("1: kaffee");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
    EXPECT_TRUE(isTemperature(s.line.ask("2: tempraum")));

    EXPECT_EQ(s.sim.stop(SIGTERM), 0);
}

TEST(SimulatorProcess, SurvivesJunkAndOverlongLines) {
    Session s({});
    ASSERT_TRUE(s.line.isOpen());
    std::string junk;
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        const char c = static_cast<char>(seed >> 16);
        // With every CR replaced, the 20000 bytes form one line without an end. The fixed seed
        // repeats the same bytes on each run.
        junk.push_back(c == '\r' ? 'x' : c);
    }
    s.line.send(junk);
    // The length is given because the text holds a NUL byte, where a plain literal would be cut
    // off. Its leading CR ends the junk line.
    s.line.send(std::string("\r\0\xFF\x1B[2J\r\n\n", 10));
    EXPECT_TRUE(isTemperature(s.line.ask("1: tempbrenner")));

    EXPECT_TRUE(s.sim.running());
    EXPECT_EQ(s.sim.stop(SIGINT), 0);
}

TEST(SimulatorProcess, ProgramMayCloseTheDeviceAndOpenItAgain) {
    SimProcess sim({});
    const std::string path = sim.readLine();
    for (int opening = 0; opening < 3; ++opening) {
        // Closed at the end of each round, so the simulator has to outlive the loss of its only
        // peer.
        Line line(path);
        ASSERT_TRUE(line.isOpen());
        EXPECT_EQ(line.ask("2: kfaktor ?"), "0.5\r") << "opening " << opening;
    }
    EXPECT_EQ(sim.stop(SIGTERM), 0);
}

TEST(SimulatorProcess, SpeedMakesTheRunningPlantHeatWithinSeconds) {
    Session s({"--running", "--speed", "600"});
    double burner = 0;
    const auto deadline = Clock::now() + kTimeout;
    while (burner < 50 && Clock::now() < deadline) {
        const std::string answer = s.line.ask("1: tempbrenner");
        ASSERT_TRUE(isTemperature(answer));
        // stod reads the leading number and ignores the CR, so "52.3\r" gives 52.3; the check
        // before it keeps stod from throwing on other text.
        burner = std::stod(answer);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(burner, 50);
}

TEST(SimulatorProcess, AddressesComeFromTheSettingsFile) {
    TempDir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator reads it.
    std::ofstream(dir / "Einstellungen.ini", std::ios::binary)
        << "[Programm]\r\nCOMPort=1\r\n[Heizung]\r\nAdresse=7\r\n[Regler]\r\nAdresse=9\r\n";
    Session s({"--settings", dir / "Einstellungen.ini"});
    ASSERT_TRUE(s.line.isOpen());
    EXPECT_TRUE(isTemperature(s.line.ask("7: tempkessel")));
    EXPECT_EQ(s.line.ask("9: kfaktor ?"), "0.5\r");
    s.line.message("1: tempkessel");
    s.line.message("2: kfaktor ?");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
}

TEST(SimulatorProcess, LinkReplacesAStaleOneAndGoesOnExit) {
    TempDir dir;
    const std::string link = dir / "ttyVEMRO";
    ASSERT_EQ(symlink("/dev/nonexistent-pts", link.c_str()), 0);
    Session s({"--link", link});
    EXPECT_EQ(readLink(link), s.path);
    // A second opening of the same device; s.line stays open but does not read, so it cannot take
    // part of the answer.
    Line viaLink(link);
    EXPECT_TRUE(isTemperature(viaLink.ask("1: tempraum")));
    EXPECT_EQ(s.sim.stop(SIGTERM), 0);
    EXPECT_FALSE(exists(link));
}

TEST(SimulatorProcess, RefusesToReplaceAFileThatIsNoLink) {
    TempDir dir;
    const std::string file = dir / "ttyVEMRO";
    std::ofstream(file) << "keep me";
    SimProcess sim({"--link", file});
    EXPECT_NE(sim.waitForExit(), 0);
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(SimulatorProcess, HelpAndBadOptions) {
    SimProcess help({"--help"});
    EXPECT_NE(help.readLine(), "");
    EXPECT_EQ(help.waitForExit(), 0);
    SimProcess bad({"--late", "soon"});
    EXPECT_EQ(bad.waitForExit(), 2);
}

TEST(SimulatorProcess, SilentModuleNeverAnswers) {
    Session s({"--silent", "heater"});
    s.line.message("1: tempbrenner");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
    // The other address still answers, so the fault is limited to the heater.
    EXPECT_TRUE(isTemperature(s.line.ask("2: tempbrenner")));
}

TEST(SimulatorProcess, SilentAfterSomeAnswers) {
    Session s({"--silent-after", "2"});
    EXPECT_EQ(s.line.ask("1: gluehzeit ?"), "30\r");
    // The limit counts answers from both addresses together: one from each uses up the two.
    EXPECT_EQ(s.line.ask("2: hysterese ?"), "1\r");
    s.line.message("1: gluehzeit ?");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
}

TEST(SimulatorProcess, LateAnswerArrivesIntoTheNextExchange) {
    Session s({"--late", "800"});
    const auto sent = Clock::now();
    s.line.message("1: gluehzeit ?");
    // Nothing can come before the delay has passed on the simulator's side, however slow we are.
    EXPECT_EQ(s.line.readFor(300ms), "");
    s.line.message("2: kfaktor ?");
    // Seven bytes are both answers, three for "30\r" and four for "0.5\r", in the order of their
    // questions.
    EXPECT_EQ(s.line.readFor(kTimeout, 7), "30\r0.5\r");
    EXPECT_GE(Clock::now() - sent, 800ms);
}

// Byte k of a trickling answer cannot arrive before k gaps have passed since the message, however
// slow we are to see it; "trickle 0" sends the rest at once.
TEST(SimulatorProcess, TrickleSendsOneByteAtATime) {
    TempDir dir;
    const std::string fifo = dir / "control";
    Session s({"--trickle", "0.2", "--control", fifo});
    ControlFifo control(fifo);
    const auto sent = Clock::now();
    s.line.message("1: gluehzeit ?");
    std::string got;
    for (int k = 1; k <= 3; ++k) {
        got += s.line.readFor(kTimeout, 1);
        EXPECT_EQ(got.size(), static_cast<std::size_t>(k));
        // Only a lower bound, so a slow machine cannot fail it: the third byte must not come
        // before 600 ms.
        EXPECT_GE(Clock::now() - sent, k * 200ms) << k;
    }
    EXPECT_EQ(got, "30\r");

    control.send("trickle 30");
    s.line.message("1: gluehzeit ?");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
    control.send("trickle 0");
    // No new question was sent, so these bytes are the answer held back by the 30 second gap.
    EXPECT_EQ(s.line.readFor(kTimeout, 3), "30\r");
}

TEST(SimulatorProcess, AnswersWithoutCarriageReturn) {
    Session s({"--no-cr"});
    s.line.message("1: gluehzeit ?");
    // Reads by count, since waiting for a CR would use up the whole time-out.
    EXPECT_EQ(s.line.readFor(kTimeout, 2), "30");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
}

TEST(SimulatorProcess, GarbageAnswersHoldNoDigit) {
    Session s({"--garbage"});
    const std::string answer = s.line.ask("1: tempbrenner");
    // Must stop the test here, as back() on an empty string is undefined.
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back(), '\r');
    EXPECT_EQ(answer.find_first_of("0123456789"), std::string::npos) << answer;
}

TEST(SimulatorProcess, FloodSendsBytesWithoutCarriageReturn) {
    Session s({"--flood", "20000"});
    s.line.message("1: tempbrenner");
    const std::string flood = s.line.readFor(kTimeout, 20000);
    EXPECT_EQ(flood.size(), 20000u);
    EXPECT_EQ(flood.find_first_of("\r\n"), std::string::npos);
}

TEST(SimulatorProcess, CharactersInABurstAreLostToASlowReceiver) {
    // Two seconds is far longer than the gaps within one message written in a burst, so no
    // complete question gets through.
    Session s({"--drop-gap-us", "2000000"});
    s.line.message("1: tempbrenner");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
}

TEST(SimulatorProcess, DeviceDisappearsAfterSomeAnswers) {
    TempDir dir;
    const std::string link = dir / "tty";
    Session s({"--hangup-after", "2", "--link", link});
    EXPECT_TRUE(isTemperature(s.line.ask("1: tempbrenner")));
    EXPECT_TRUE(isTemperature(s.line.ask("1: tempkessel")));
    EXPECT_TRUE(s.line.waitForHangup());
    // Checked straight after the hang-up, while the process still runs, so the link must go with
    // the device and not only at exit.
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(s.sim.running());
    EXPECT_EQ(s.sim.stop(SIGTERM), 0);
}

TEST(SimulatorProcess, ControlFifoChangesFaultsAndTheDevice) {
    TempDir dir;
    const std::string link = dir / "tty";
    const std::string fifo = dir / "control";
    Session s({"--control", fifo, "--link", link});
    ASSERT_TRUE(s.line.isOpen());
    ControlFifo control(fifo);

    control.send("silent all");
    s.line.message("2: tempraum");
    EXPECT_EQ(s.line.readFor(kQuiet), "");
    control.send("silent off");
    control.send("garbage on");
    EXPECT_EQ(s.line.ask("2: tempraum").find_first_of("0123456789"), std::string::npos);
    control.send("garbage off");
    control.send("set heater gluehzeit 99");
    control.send("set tempraum -3.04");
    EXPECT_EQ(s.line.ask("1: gluehzeit ?"), "99\r");
    const std::string room = s.line.ask("2: tempraum");
    // The plant keeps running after the set, so the room may already have warmed a little, for
    // example from -3.0 to -2.9.
    EXPECT_TRUE(room.starts_with("-3.") || room.starts_with("-2.")) << room;

    control.send("hangup");
    EXPECT_TRUE(s.line.waitForHangup());
    EXPECT_FALSE(exists(link));

    control.send("reopen");
    const std::string second = s.sim.readLine();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(readLink(link), second);
    // The old descriptor stays hung up, so the new device needs its own Line. The 99 read through
    // it shows that the setting survived the reopening.
    Line renewed(second);
    EXPECT_EQ(renewed.ask("1: gluehzeit ?"), "99\r");

    control.send("quit");
    EXPECT_EQ(s.sim.waitForExit(), 0);
    EXPECT_FALSE(exists(link));
    EXPECT_FALSE(exists(fifo));
}

TEST(SimulatorProcess, TranscriptRecordsEveryMessageAndAnswer) {
    TempDir dir;
    const std::string transcript = dir / "transcript.txt";
    {
        Session s({"--transcript", transcript});
        EXPECT_TRUE(isTemperature(s.line.ask("1: tempbrenner")));
        EXPECT_EQ(s.line.ask("1: pellets 7\x01"), "OK\r");
        s.line.message("5: tempraum");
        EXPECT_EQ(s.line.ask("1: pellets ?"), "7\x01\r");
        // stop waits for the exit, so the transcript is complete before it is read below.
        EXPECT_EQ(s.sim.stop(SIGTERM), 0);
    }
    std::ifstream in(transcript);
    std::vector<std::string> lines;
    const std::regex shape("[0-9]+\\.[0-9]{3} (RX|TX) (.*)");
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        // Lines of another shape are skipped, and the time stamp is dropped because it differs
        // from run to run.
        if (std::regex_match(l, m, shape)) lines.push_back(m[1].str() + " " + m[2].str());
    }
    // Four questions and three answers: the one to address 5 is recorded but gets no reply.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "RX 1: tempbrenner");
    // The regex expects a backslash followed by the letter r, because the transcript writes
    // control characters as visible escapes; byte 1 likewise appears as \x01.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("TX -?[0-9]+\\.[0-9]\\\\r"))) << lines[1];
    EXPECT_EQ(lines[2], "RX 1: pellets 7\\x01");
    EXPECT_EQ(lines[3], "TX OK\\r");
    EXPECT_EQ(lines[4], "RX 5: tempraum");
    EXPECT_EQ(lines[5], "RX 1: pellets ?");
    EXPECT_EQ(lines[6], "TX 7\\x01\\r");
}

}  // namespace
