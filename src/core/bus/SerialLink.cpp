// The paced exchange on the module bus.
#include "core/bus/SerialLink.h"

#include <algorithm>

namespace vemro {

namespace {

// Reads and drops what arrives until the line has been quiet for kDrainQuietPumps pumps, or for at
// most kDrainLimitPumps pumps in all. Ends early when a read fails.
void drainCutAnswer(SerialPort& port, Pump& pump) {
    const auto readable = [&port] { return port.readiness() != Readiness::Idle; };
    std::int64_t spent = 0;
    std::int64_t quiet = 0;
    std::string received;
    while (quiet < kDrainQuietPumps && spent < kDrainLimitPumps) {
        const std::int64_t left = std::min(kDrainQuietPumps - quiet, kDrainLimitPumps - spent);
        const std::int64_t ran = pump.pumpUntil(left, readable);
        spent += ran;
        quiet += ran;
        received.clear();
        if (port.read(received) != PortError::None) return;
        if (!received.empty()) quiet = 0;
    }
}

}  // namespace

bool SendCommand(SerialPort& port, Pump& pump, const std::string& command) {
    if (command.size() > kMaxCommandLength) return false;
    // Whatever the line holds now came before this command and answers none of it.
    if (port.discardInput() != PortError::None) return false;
    if (port.write("\r") != PortError::None) return false;
    pumpTimes(pump, kSendLeadPumps);
    for (char c : command) {
        if (port.write(std::string_view(&c, 1)) != PortError::None) return false;
        pumpTimes(pump, kPumpsPerCharacter);
    }
    // A module answers only once the closing carriage return has framed the command, so what arrived
    // while it went out is a late answer to an earlier one.
    if (port.discardInput() != PortError::None) return false;
    if (port.write("\r") != PortError::None) return false;
    pumpTimes(pump, kSendTailPumps);
    return true;
}

std::string ReceiveAnswer(SerialPort& port, Pump& pump) {
    pumpTimes(pump, kReceiveLeadPumps);
    std::int64_t counter = kReceiveLeadPumps + 1;
    std::string collected;
    std::string received;
    bool complete = false;
    // A read of a port that can tell it has nothing would return nothing and change nothing, so the
    // pumps run on until it has something or the give-up count is reached; the counter then stands
    // where a read after every pump would have put it.
    const auto readable = [&port] { return port.readiness() != Readiness::Idle; };
    do {
        counter += pump.pumpUntil(kReceiveGiveUp - counter, readable);
        received.clear();
        if (port.read(received) != PortError::None) return {};
        collected += received;
        // Only what just arrived can hold the first carriage return. Searching all that was collected
        // on every pump made a flood without one slow each pump down, and the time-out with it.
        complete = received.find('\r') != std::string::npos;
    } while (!complete && counter < kReceiveGiveUp);
    if (counter >= kReceiveGiveUp) {
        // The rest of a cut answer must not become the start of the next one.
        if (!collected.empty()) drainCutAnswer(port, pump);
        return {};
    }
    return collected;
}

void Pause(Pump& pump) { pumpTimes(pump, kPausePumps); }

}  // namespace vemro
