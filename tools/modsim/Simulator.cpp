// One poll() loop: reads messages from the pty, answers them (with the chosen faults), runs the plant.
#include "Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vemro::modsim {

namespace {

// Upper bound on the poll() wait, so the plant advances at least every 250 ms even when no message
// arrives.
constexpr std::int64_t kPlantTickMicros = 250'000;
// An armed hang-up happens after this long even if the last answer is still unread.
constexpr std::int64_t kHangupGraceMicros = 1'000'000;
// An answer never seen in the slave's queue is taken as read once this time has passed.
constexpr std::int64_t kHangupSettleMicros = 100'000;
// While a hang-up is armed the slave's queue has to be looked at repeatedly, so poll() may not
// sleep longer than this.
constexpr std::int64_t kHangupCheckMillis = 5;
constexpr std::size_t kReadChunk = 4096;
// Bytes of a control line beyond this are dropped, but the shortened line is still executed at its
// newline.
constexpr std::size_t kControlLineLimit = 4096;
constexpr std::size_t kMaxQueuedOutput = 64 * 1024 * 1024;
constexpr double kMaxPlantStepSeconds = 86'400;  // after a suspended machine, do not replay days
// Junk without digit, sign or decimal point, and a byte outside ASCII.
constexpr std::string_view kGarbage = "#?x*\xB0";

// Repeats the alphabet and cuts the last repetition to fit: a count of 30 gives A to Z, then ABCD.
// It contains no carriage return, so a reader waiting for the end of a message does not find one.
std::string floodBytes(std::size_t count) {
    static constexpr std::string_view kPattern = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) bytes += kPattern.substr(0, std::min(kPattern.size(), count - bytes.size()));
    return bytes;
}

}  // namespace

// The header declares plant_ before bus_, so the plant is constructed by the time the bus receives
// it; keep that order. faults_ is a working copy that control commands and a finished hang-up
// change, while options_ keeps the starting values.
Simulator::Simulator(const Options& options, const Addresses& addresses, std::FILE* out)
    : options_(options),
      out_(out),
      start_(std::chrono::steady_clock::now()),
      bus_(addresses.heater, addresses.controller, plant_),
      faults_(options.faults) {
    plant_.settings().setpoint = options.setpoint;
    plant_.settings().outside = options.outside;
    if (options.running) plant_.startHeater();
    // From here on the gap filter holds the gap itself; the control command changes it there and
    // not in faults_.
    gap_.setGap(faults_.dropGapMicros);
}

Simulator::~Simulator() {
    if (controlRead_ >= 0) ::close(controlRead_);
    if (controlKeepOpen_ >= 0) ::close(controlKeepOpen_);
    // Only a FIFO this object made is removed. When openControl() refused an existing file, that
    // file stays.
    if (controlCreated_) ::unlink(options_.controlPath.c_str());
}

// Microseconds since construction on the steady clock, so changes of the wall clock do not move
// due times. Due times, fault timers and transcript times share this origin.
std::int64_t Simulator::nowMicros() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

void Simulator::note(std::string_view text) { transcript_.write(nowMillis(), "NOTE", text); }

std::string Simulator::start() {
    // The transcript comes first, so that the notes of the later steps are recorded.
    if (!options_.transcriptPath.empty() && !transcript_.open(options_.transcriptPath)) {
        return "cannot open the transcript " + options_.transcriptPath + ": " + std::strerror(errno);
    }
    if (!options_.controlPath.empty()) {
        if (std::string error = openControl(); !error.empty()) return error;
    }
    if (!options_.linkPath.empty()) link_ = std::make_unique<DeviceLink>(options_.linkPath);
    // The device comes last because reopen() prints its path: whoever waits for that line finds
    // the control FIFO already there.
    return reopen();
}

void Simulator::run(int stopFd) {
    while (!quit_) {
        // These steps follow an answer's way out: sendDue() moves it to trickle_ or output_,
        // trickleDue() moves due bytes to output_, and writeOutput() passes them to the pty in the
        // same round. checkHangup() must follow the writing, as it counts bytes left in output_ as
        // unread.
        advancePlant();
        sendDue();
        trickleDue();
        writeOutput();
        checkHangup();

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {stopFd, POLLIN, 0};
        // 3 stands for "not polled". An absent descriptor leaves count at 2 or less, so the index
        // < count tests below fail and no unset entry is read.
        const nfds_t deviceIndex = device_.isOpen() ? count : 3;
        if (device_.isOpen()) {
            // POLLOUT is requested only while bytes wait; a writable pty would otherwise end each
            // poll() at once and the loop would spin.
            const short events = static_cast<short>(POLLIN | (outputOffset_ < output_.size() ? POLLOUT : 0));
            fds[count++] = {device_.masterFd(), events, 0};
        }
        const nfds_t controlIndex = controlRead_ >= 0 ? count : 3;
        if (controlRead_ >= 0) fds[count++] = {controlRead_, POLLIN, 0};

        if (poll(fds, count, pollTimeoutMillis()) < 0) {
            // A stop signal can interrupt poll() itself; the next round then finds the byte its
            // handler wrote to stopFd.
            if (errno == EINTR) continue;
            std::fprintf(stderr, "vemro-modsim: poll: %s\n", std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) return;
        // Control first: a command written before a message then always applies to that message
        // (a FIFO's bytes are there at once, a pty's only a moment after they were written).
        if (controlIndex < count && (fds[controlIndex].revents & POLLIN)) readControl();
        // The control command just run may have closed or replaced the device. Events polled for a
        // descriptor that is no longer the device's are dropped, and the next round polls the new
        // one.
        if (!device_.isOpen() || deviceIndex >= count || device_.masterFd() != fds[deviceIndex].fd) continue;
        if (fds[deviceIndex].revents & POLLIN) readDevice();
        if (fds[deviceIndex].revents & POLLOUT) writeOutput();
    }
}

// Moves the plant on by the time since the previous call, times the speed: 0.25 s at speed 60 are
// 15 plant seconds. The limit applies after the multiplication, and time cut off by it is lost,
// since lastPlantMicros_ moves to now regardless.
void Simulator::advancePlant() {
    const std::int64_t now = nowMicros();
    const double seconds = static_cast<double>(now - lastPlantMicros_) / 1e6 * options_.speed;
    lastPlantMicros_ = now;
    plant_.advance(std::min(seconds, kMaxPlantStepSeconds));
}

int Simulator::pollTimeoutMillis() const {
    const std::int64_t now = nowMicros();
    std::int64_t wait = lastPlantMicros_ + kPlantTickMicros - now;
    if (!pending_.empty()) wait = std::min(wait, pending_.front().dueMicros - now);
    if (!trickle_.empty()) wait = std::min(wait, nextTrickleMicros_ - now);
    // Round up, so that the loop never wakes just before a due time and spins until it.
    std::int64_t millis = std::max<std::int64_t>(0, (wait + 999) / 1000);
    if (hangupArmedAt_ >= 0) millis = std::min(millis, kHangupCheckMillis);
    return static_cast<int>(millis);
}

void Simulator::readDevice() {
    char buffer[kReadChunk];
    // One read a round is enough: poll() reports the descriptor again while more bytes are
    // waiting.
    const ssize_t n = ::read(device_.masterFd(), buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN, or EIO if the slave side were ever all closed: nothing to read
    // A chunk's bytes arrived together: to the gap filter, all but the first follow too closely.
    const std::int64_t arrival = nowMicros();
    for (ssize_t i = 0; i < n && device_.isOpen(); ++i) {
        // A refused byte never reaches the framer, so the message is put together without it.
        if (!gap_.accept(arrival)) continue;
        if (std::optional<FramedLine> line = framer_.push(buffer[i])) handleMessage(*line);
    }
}

bool Simulator::isSilent(ModuleId module) const {
    if (faults_.silent == SilentModules::All) return true;
    if (faults_.silent == SilentModules::Heater && module == ModuleId::Heater) return true;
    if (faults_.silent == SilentModules::Controller && module == ModuleId::Controller) return true;
    // The count covers both modules together and rises when an answer is queued, not when it is
    // sent. With a limit of 3, the fourth message gets no answer even if the first three are still
    // delayed; 0 silences from the start and a negative limit switches this off.
    if (faults_.silentAfter >= 0 && answersGiven_ >= faults_.silentAfter) return true;
    // The device is about to disappear: its last answer has been given.
    return faults_.hangupAfter >= 0 && answersGiven_ >= faults_.hangupAfter;
}

void Simulator::handleMessage(const FramedLine& line) {
    if (line.overlong) {
        note("discarded a line longer than the receive buffer");
        return;
    }
    transcript_.write(nowMillis(), "RX", line.text);
    const std::optional<RoutedMessage> routed = bus_.route(line.text);
    // A silent module is as good as absent: it neither answers nor acts on what it hears.
    if (!routed || isSilent(routed->module)) return;
    // The plant may be up to a tick behind; catching up first lets the message meet the state of
    // this moment.
    advancePlant();
    // The module handles the message even when garbage or a flood replaces its answer below.
    std::optional<std::string> answer = bus_.handle(routed->module, routed->rest);
    if (!answer) return;

    // A delay of 200 ms makes the answer due 200,000 microseconds from now. The delay is fixed
    // here, so a later "late" command does not move answers already queued. A flood takes
    // precedence over garbage and a missing carriage return.
    Pending reply{nowMicros() + faults_.lateMillis * 1000, {}, faults_.floodBytes > 0};
    if (reply.flood) {
        reply.bytes = floodBytes(faults_.floodBytes);
    } else {
        reply.bytes = faults_.garbage ? std::string(kGarbage) + "\r" : std::move(*answer);
        if (faults_.noCarriageReturn) reply.bytes.pop_back();
    }
    ++answersGiven_;
    // Keep the queue in due order even when "late" shrank while answers were waiting.
    const auto at = std::upper_bound(pending_.begin(), pending_.end(), reply.dueMicros,
                                     [](std::int64_t due, const Pending& p) { return due < p.dueMicros; });
    pending_.insert(at, std::move(reply));
}

void Simulator::sendDue() {
    const std::int64_t now = nowMicros();
    while (!pending_.empty() && pending_.front().dueMicros <= now) {
        Pending reply = std::move(pending_.front());
        pending_.pop_front();
        if (faults_.trickleMicros > 0 && !reply.flood) {
            // Only an idle trickle gets a new start time, one interval from now. If answers are
            // still trickling, this one joins behind them and their byte schedule runs on.
            if (trickle_.empty()) nextTrickleMicros_ = now + faults_.trickleMicros;
            trickle_.push_back(std::move(reply.bytes));
        } else {
            if (reply.flood) {
                transcript_.write(nowMillis(), "FLOOD", std::to_string(reply.bytes.size()) + " bytes without CR");
            } else {
                transcript_.write(nowMillis(), "TX", reply.bytes);
            }
            putOut(reply.bytes);
        }
        ++answersSent_;
        // Counts answers as they leave the pending queue, floods included. The arming time is set
        // once, so further answers cannot extend the waiting time in checkHangup().
        if (faults_.hangupAfter >= 0 && answersSent_ >= faults_.hangupAfter && hangupArmedAt_ < 0) {
            hangupArmedAt_ = now;
        }
    }
}

// Each byte's time is derived from the previous due time, not from now, so a late round catches
// up: with an interval of 1000, the next byte due at 1000 and now at 4200, four bytes leave. When
// the fault has ended, the rest of each waiting answer goes out in one piece.
void Simulator::trickleDue() {
    const std::int64_t now = nowMicros();
    const bool ended = faults_.trickleMicros <= 0;
    while (!trickle_.empty() && (ended || nextTrickleMicros_ <= now)) {
        const std::string& answer = trickle_.front();
        // The whole answer is logged once, with the time of its first byte.
        if (trickleOffset_ == 0) transcript_.write(nowMillis(), "TX", answer);
        const std::size_t count = ended ? answer.size() - trickleOffset_ : 1;
        putOut(answer.substr(trickleOffset_, count));
        trickleOffset_ += count;
        if (trickleOffset_ >= answer.size()) {
            trickle_.pop_front();
            trickleOffset_ = 0;
        }
        if (!ended) nextTrickleMicros_ += faults_.trickleMicros;
    }
}

void Simulator::putOut(const std::string& bytes) {
    // Only unwritten bytes count towards the limit. An answer that would exceed it is dropped
    // whole, so no cut-off answer enters the queue.
    if (output_.size() - outputOffset_ + bytes.size() > kMaxQueuedOutput) {
        note("output dropped: the program is not reading");
    } else {
        output_ += bytes;
    }
}

void Simulator::writeOutput() {
    while (device_.isOpen() && outputOffset_ < output_.size()) {
        const ssize_t n = ::write(device_.masterFd(), output_.data() + outputOffset_, output_.size() - outputOffset_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the pty's buffer is full: POLLOUT resumes
        // The pty may take only part of the bytes; the offset marks where the next write
        // continues.
        outputOffset_ += static_cast<std::size_t>(n);
    }
    if (outputOffset_ >= output_.size()) {
        output_.clear();
        outputOffset_ = 0;
    } else if (outputOffset_ > output_.size() / 2) {
        output_.erase(0, outputOffset_);
        outputOffset_ = 0;
    }
}

// The fault --hangup-after waits until the program has read the last answer, so that it sees N
// answers and then a vanished device, not a device that vanished with an answer still in it. The
// kernel moves written bytes to the slave's queue a moment later, so an empty queue only counts once
// the bytes were seen in it, or after a while.
void Simulator::checkHangup() {
    if (hangupArmedAt_ < 0) return;
    const std::int64_t now = nowMicros();
    // Bytes still in output_ have not reached the pty, so they count as unread without asking the
    // slave.
    const std::size_t unread = outputOffset_ < output_.size() ? 1 : device_.unreadBySlave();
    if (unread > 0) hangupAnswerSeen_ = true;
    const std::int64_t waited = now - hangupArmedAt_;
    const bool settled = hangupAnswerSeen_ || waited >= kHangupSettleMicros;
    // An answer seen in the queue 5 ms after arming and gone at 10 ms leads to the hang-up at 10
    // ms. If it was never seen, the hang-up comes at 100 ms; if it stays unread, at one second.
    if ((unread == 0 && settled) || waited >= kHangupGraceMicros) {
        faults_.hangupAfter = -1;  // once: a reopened device answers again
        hangup();
    }
}

void Simulator::hangup() {
    // Disarmed even if the device is already closed, so that an old hang-up cannot strike the next
    // device.
    hangupArmedAt_ = -1;
    hangupAnswerSeen_ = false;
    if (!device_.isOpen()) return;
    // The link first: whoever sees the hang-up finds the link gone.
    if (link_) link_->remove();
    device_.close();
    // What belonged to the old device must not reach the next one: neither answers under way nor
    // half a received line, which would be joined to the new device's first bytes. The answer
    // counters run on across a reopen.
    output_.clear();
    outputOffset_ = 0;
    pending_.clear();
    trickle_.clear();
    trickleOffset_ = 0;
    framer_ = LineFramer();
    note("hangup: the device is gone");
}

std::string Simulator::reopen() {
    hangup();
    if (std::string error = device_.open(); !error.empty()) return error;
    // The link before the path: whoever has read the path finds the link in place.
    std::string linkError = link_ ? link_->pointTo(device_.slavePath()) : std::string();
    std::fprintf(out_, "%s\n", device_.slavePath().c_str());
    std::fflush(out_);
    note("device " + device_.slavePath());
    // A failed link is reported only after the path was printed, as the device itself is open.
    // start() passes it on as an error, whereas the reopen command reports it and goes on.
    return linkError;
}

std::string Simulator::openControl() {
    const std::string& path = options_.controlPath;
    struct stat st {};
    // lstat() does not follow symbolic links, so a link in this place is refused even if it points
    // to a FIFO.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) return path + " exists and is not a FIFO; not replacing it";
        ::unlink(path.c_str());  // a stale FIFO of an earlier run
    }
    if (mkfifo(path.c_str(), 0600) != 0) return "mkfifo " + path + ": " + std::strerror(errno);
    // Noted before the opens, so that the destructor removes the FIFO even when one of them fails.
    controlCreated_ = true;
    // The reading end must be opened first: a non-blocking open for writing fails while a FIFO has
    // no reader.
    controlRead_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (controlRead_ < 0) return "open " + path + ": " + std::strerror(errno);
    controlKeepOpen_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (controlKeepOpen_ < 0) return "open " + path + ": " + std::strerror(errno);
    return {};
}

void Simulator::readControl() {
    char buffer[kReadChunk];
    const ssize_t n = ::read(controlRead_, buffer, sizeof buffer);
    if (n <= 0) return;
    // Commands may be split over several reads; the unfinished rest stays in controlBuffer_ until
    // its newline comes. After a quit, the remaining lines of the chunk are not run.
    for (ssize_t i = 0; i < n && !quit_; ++i) {
        if (buffer[i] != '\n') {
            if (controlBuffer_.size() < kControlLineLimit) controlBuffer_.push_back(buffer[i]);
            continue;
        }
        const std::string line = std::move(controlBuffer_);
        // A moved-from string has no guaranteed content, so it is emptied explicitly before the
        // next line.
        controlBuffer_.clear();
        executeControl(line);
    }
}

void Simulator::executeControl(std::string_view line) {
    transcript_.write(nowMillis(), "CTL", line);
    const ControlCommand c = parseControlCommand(line);
    using Kind = ControlCommand::Kind;
    switch (c.kind) {
        case Kind::Silent:
            faults_.silent = c.silent;
            // Without this, answersGiven_ would still be past the limit and the modules would stay
            // silent.
            if (c.silent == SilentModules::None) faults_.silentAfter = -1;
            break;
        case Kind::Late: faults_.lateMillis = c.number; break;
        case Kind::Garbage: faults_.garbage = c.on; break;
        case Kind::NoCr: faults_.noCarriageReturn = c.on; break;
        case Kind::Flood: faults_.floodBytes = static_cast<std::size_t>(c.number); break;
        case Kind::DropGap: gap_.setGap(c.number); break;
        // Zero ends the fault, and trickleDue() then releases what is still waiting.
        case Kind::Trickle: faults_.trickleMicros = c.number; break;
        case Kind::Hangup: hangup(); break;
        case Kind::Reopen:
            if (std::string error = reopen(); !error.empty()) {
                std::fprintf(stderr, "vemro-modsim: %s\n", error.c_str());
                note("reopen failed: " + error);
            }
            break;
        case Kind::Set: applySet(c); break;
        case Kind::Quit: quit_ = true; break;
        case Kind::Invalid:
            std::fprintf(stderr, "vemro-modsim: control: %s: %.*s\n", c.error.c_str(), static_cast<int>(line.size()),
                         line.data());
            note("control command refused: " + c.error);
            break;
    }
}

void Simulator::applySet(const ControlCommand& c) {
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "vemro-modsim: control: set %s: %s\n", c.tag.c_str(), why.c_str());
        note("control command refused: " + why);
    };
    // The time up to now is simulated with the old values; the new ones count from here.
    advancePlant();
    Temperatures temps = plant_.temperatures();
    // The three measured temperatures point into the copy temps and take effect through
    // setTemperatures(); setpoint and outside point straight into the plant's settings. These
    // names are matched before the modules' parameters, whatever module was given.
    double* temperature = c.tag == "tempbrenner"  ? &temps.burner
                          : c.tag == "tempkessel" ? &temps.tank
                          : c.tag == "tempraum"   ? &temps.room
                          : c.tag == "setpoint"   ? &plant_.settings().setpoint
                          : c.tag == "outside"    ? &plant_.settings().outside
                                                  : nullptr;
    if (temperature) {
        if (!parseReal(c.value, -100, 1000, *temperature))
            return refuse("expects a temperature, not \"" + c.value + "\"");
        plant_.setTemperatures(temps);
        return;
    }
    bool known = false;
    // With neither module named, both are tried, and one that knows the parameter is enough.
    if (c.module != "controller") known |= bus_.setParameter(ModuleId::Heater, c.tag, c.value);
    if (c.module != "heater") known |= bus_.setParameter(ModuleId::Controller, c.tag, c.value);
    if (!known) refuse("no such parameter");
}

}  // namespace vemro::modsim
