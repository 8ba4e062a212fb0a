// SendCommand, ReceiveAnswer and Pause: the only code that puts bytes on the line or takes them off.
#pragma once

#include <cstdint>
#include <string>

#include "core/bus/Pump.h"
#include "core/bus/SerialPort.h"

namespace vemro {

inline constexpr std::int64_t kSendLeadPumps = 5000;      // after the leading carriage return
inline constexpr std::int64_t kPumpsPerCharacter = 1000;  // after each character of the command
inline constexpr std::int64_t kSendTailPumps = 1000;      // after the closing carriage return
inline constexpr std::int64_t kReceiveLeadPumps = 1000;   // before the first read
inline constexpr std::int64_t kReceiveGiveUp = 100000;    // the pump counter value that means time-out
inline constexpr std::int64_t kPausePumps = 1000;
// After a time-out that cut an answer, its rest is drained until the line has been quiet for as long
// as a whole answer may take to come (about a second at the default pump quantum): every answer that
// could be complete in time has shorter gaps between its bytes, so a quiet that long means the cut
// one has ended (a module sending a byte every 0.4 s is drained to its end). A module that never
// falls quiet holds the exchange at most five time-outs longer; every wait pumps, the window stays
// responsive, and the exchange counts as missed like any other time-out.
inline constexpr std::int64_t kDrainQuietPumps = kReceiveGiveUp - kReceiveLeadPumps;
inline constexpr std::int64_t kDrainLimitPumps = 5 * kReceiveGiveUp;
inline constexpr std::size_t kMaxCommandLength = 32767;  // the longest a 16-bit signed length holds

// Frames `command` as CR, its characters one at a time, CR, with the prescribed pumps in between.
// What has arrived before the leading and before the closing carriage return is discarded unread: no
// earlier answer can start this command's. Returns false when a port operation failed (the send
// stops there) or the command is too long (nothing is written). Callers may treat a failed send as done:
// the answer then does not come, which they handle as a missed one.
bool SendCommand(SerialPort& port, Pump& pump, const std::string& command);

// Collects an answer until it holds a carriage return; empty on time-out or when a read fails.
// The answer is returned as collected: carriage return and anything after it in the same read kept.
// A time-out that leaves part of an answer drains the line until it is quiet (see kDrainQuietPumps).
// An answer left unlooked-at warns: a caller that takes none says why.
[[nodiscard]] std::string ReceiveAnswer(SerialPort& port, Pump& pump);

// Waits kPausePumps pumps without touching the port.
void Pause(Pump& pump);

}  // namespace vemro
