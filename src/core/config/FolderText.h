// A folder of the file system as the text the core's file functions take (AtomicFile.h: fileSystemPath).
#pragma once

#include <filesystem>
#include <string>

namespace vemro {

// On Windows the core reads a folder as Windows-1252 text, as it does a settings value, and converts it
// to the wide path; elsewhere it is UTF-8. Never through the system's ANSI code page, which on a
// Polish, Russian or Japanese Windows is not Windows-1252.
std::string folderText(const std::filesystem::path& path);

}  // namespace vemro
