// SendCommand, ReceiveAnswer and Pause: the only code that puts bytes on the line or takes them off.
#pragma once

#include <cstdint>
#include <string>

#include "bus/Pump.h"
#include "bus/SerialPort.h"

namespace vemro {

inline constexpr std::int64_t kSendLeadPumps = 5000;     // after the leading carriage return
inline constexpr std::int64_t kPumpsPerCharacter = 1000;  // after each character of the command
inline constexpr std::int64_t kSendTailPumps = 1000;      // after the closing carriage return
inline constexpr std::int64_t kReceiveLeadPumps = 1000;   // before the first read
inline constexpr std::int64_t kReceiveGiveUp = 100000;    // the pump counter value that means time-out
inline constexpr std::int64_t kPausePumps = 1000;
inline constexpr std::size_t kMaxCommandLength = 32767;   // the longest a 16-bit signed length holds

// Frames `command` as CR, its characters one at a time, CR, with the prescribed pumps in between.
// Returns false when a port operation failed (the send stops there) or the command is too long
// (nothing is written). Callers treat a failed send as done.
bool SendCommand(SerialPort& port, Pump& pump, const std::string& command);

// Collects an answer until it holds a carriage return; empty on time-out or when a read fails.
// The answer is returned as collected: carriage return and anything after it in the same read kept.
std::string ReceiveAnswer(SerialPort& port, Pump& pump);

// Waits kPausePumps pumps without touching the port.
void Pause(Pump& pump);

}  // namespace vemro
