// The program's title and version, as every window and message box shows them.
#pragma once

namespace vemro {

inline constexpr char kApplicationTitle[] = "Vemro Control";

inline constexpr int kVersionMajor = VEMRO_VERSION_MAJOR;
inline constexpr int kVersionMinor = VEMRO_VERSION_MINOR;
inline constexpr int kVersionRevision = VEMRO_VERSION_PATCH;

}  // namespace vemro
