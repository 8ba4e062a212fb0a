// The system's reason for a failed file operation, in German words for a message.
#pragma once

#include <string>

namespace vemro {

// A short German phrase (Windows-1252) for the error number `error` (errno) of a file operation:
// "keine Berechtigung", "schreibgeschützt", ...; "Systemfehler <n>" for one without a phrase.
std::string systemReason(int error);

}  // namespace vemro
