// The simulated modules behind a port object: framing, answers, and their time on the line.
#include "core/plant/SimulatedPort.h"

#include <algorithm>
#include <utility>

namespace vemro::modsim {

namespace {

// After a suspended machine the plant does not replay days.
constexpr double kMaxPlantStepSeconds = 86'400;

// A character on the line is one start bit, the data bits, an optional parity bit and the stop
// bits: 8,N,1 gives 1 + 8 + 0 + 1 = 10.
int bitsPerCharacter(const LineSettings& line) {
    const int parity = line.parity == Parity::None ? 0 : 1;
    const int stop = line.stopBits == StopBits::One ? 1 : 2;
    return 1 + line.dataBits + parity + stop;
}

}  // namespace

// Members are built in the order of the class declaration, so plant_ exists before bus_ receives
// it; keep it declared first.
SimulatedPort::SimulatedPort(const SimulationSetup& setup, std::function<void(Clock::time_point)> wakeAt)
    : wakeAt_(std::move(wakeAt)),
      speed_(setup.speed),
      bus_(setup.heaterAddress, setup.controllerAddress, plant_),
      line_(*parseLineSettings("19200,N,8,1")),
      plantTime_(Clock::now()) {
    // Whoever picks the simulation wants to see it work: the heater runs from the start.
    plant_.startHeater();
}

// The plant stands still between messages and catches up here in one go: at speed 60, two real
// seconds become 120 simulated ones. The cap applies after scaling, and since plantTime_ moves to
// now regardless, time beyond it is dropped, not made up later.
void SimulatedPort::advancePlant(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - plantTime_).count() * speed_;
    plantTime_ = now;
    plant_.advance(std::min(seconds, kMaxPlantStepSeconds));
}

SimulatedPort::Clock::duration SimulatedPort::lineTime(std::size_t count) const {
    const double seconds = static_cast<double>(count * bitsPerCharacter(line_)) / line_.baud;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The queue is in due order, so the loop can stop at the first answer still on the line. Only that
// one gets a wake-up; the rest depend on the next call here. A call that comes too early just asks
// again.
void SimulatedPort::deliver() {
    const Clock::time_point now = Clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        input_ += pending_.front().bytes;
        pending_.pop_front();
    }
    if (!pending_.empty()) wakeAt_(pending_.front().due);
}

PortError SimulatedPort::setCommPort(std::int16_t n) {
    if (open_) return PortError::AlreadyOpen;
    commPort_ = n;
    return PortError::None;
}

PortError SimulatedPort::setSettings(const std::string& settings) {
    const std::optional<LineSettings> line = parseLineSettings(settings);
    if (!line) return PortError::InvalidArgument;
    line_ = *line;
    return PortError::None;
}

// The mode is range-checked but not kept, so it has no effect on the simulated line.
PortError SimulatedPort::setHandshaking(int mode) {
    return mode >= 0 && mode <= 3 ? PortError::None : PortError::InvalidArgument;
}

PortError SimulatedPort::setInputMode(int mode) {
    return mode == 0 || mode == 1 ? PortError::None : PortError::InvalidArgument;
}

// Zero means that read() takes everything waiting.
PortError SimulatedPort::setInputLen(int length) {
    if (length < 0) return PortError::InvalidArgument;
    inputLen_ = length;
    return PortError::None;
}

PortError SimulatedPort::open() {
    if (open_) return PortError::AlreadyOpen;
    open_ = true;
    return PortError::None;
}

// A fresh framer keeps half a message from joining the first bytes written after reopening. The
// plant and its clock are left alone.
PortError SimulatedPort::close() {
    if (!open_) return PortError::NotOpen;
    open_ = false;
    pending_.clear();
    input_.clear();
    framer_ = LineFramer();
    return PortError::None;
}

// One call may carry part of a message or several, because framer_ keeps its state between calls.
// Overlong lines and lines the bus does not route are passed over without an answer.
PortError SimulatedPort::write(std::string_view bytes) {
    if (!open_) return PortError::NotOpen;
    for (const char byte : bytes) {
        const std::optional<FramedLine> line = framer_.push(byte);
        if (!line || line->overlong) continue;
        const std::optional<RoutedMessage> routed = bus_.route(line->text);
        if (!routed) continue;
        const Clock::time_point now = Clock::now();
        // The plant must catch up before the module handles the message, or the answer would show
        // the state at the previous one.
        advancePlant(now);
        std::optional<std::string> answer = bus_.handle(routed->module, routed->rest);
        if (!answer) continue;
        // The module starts at once; its answer is complete when its last character has arrived.
        const Clock::time_point due =
            std::max(now, pending_.empty() ? now : pending_.back().due) + lineTime(answer->size());
        // Answers queue behind one another: with the last due at 10 ms, one that takes 5 ms is due
        // at 15 ms. Only the first in an empty queue asks for a wake-up, as deliver() asks for the
        // others.
        pending_.push_back({due, std::move(*answer)});
        if (pending_.size() == 1) wakeAt_(due);
    }
    return PortError::None;
}

PortError SimulatedPort::read(std::string& received) {
    received.clear();
    if (!open_) return PortError::NotOpen;
    // With a length of 4 and ten bytes waiting, four are taken and six stay. An empty input is no
    // error.
    const std::size_t count =
        inputLen_ > 0 ? std::min(input_.size(), static_cast<std::size_t>(inputLen_)) : input_.size();
    received.assign(input_, 0, count);
    input_.erase(0, count);
    return PortError::None;
}

// Answers still on the line are not dropped and arrive later.
PortError SimulatedPort::discardInput() {
    if (!open_) return PortError::NotOpen;
    input_.clear();
    return PortError::None;
}

// A closed port counts as ready; a read then returns NotOpen at once.
Readiness SimulatedPort::readiness() const { return !open_ || !input_.empty() ? Readiness::Ready : Readiness::Idle; }

}  // namespace vemro::modsim
