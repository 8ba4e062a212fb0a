// The paced exchange on the module bus.
#include "bus/SerialLink.h"

namespace vemro {

bool SendCommand(SerialPort& port, Pump& pump, const std::string& command) {
    if (command.size() > kMaxCommandLength) return false;
    if (port.write("\r") != PortError::None) return false;
    pumpTimes(pump, kSendLeadPumps);
    for (char c : command) {
        if (port.write(std::string_view(&c, 1)) != PortError::None) return false;
        pumpTimes(pump, kPumpsPerCharacter);
    }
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
    if (counter >= kReceiveGiveUp) return {};
    return collected;
}

void Pause(Pump& pump) { pumpTimes(pump, kPausePumps); }

}  // namespace vemro
