// Reading a file whole only when it is a regular file: a FIFO, a device or a folder is never read.
#pragma once

#include <cstddef>
#include <string>

namespace vemro {

enum class RegularFileRead {
    Ok,       // `out` holds the whole file
    Missing,  // nothing stands at the path (a dangling link included)
    Refused,  // not a regular file, larger than allowed, or it could not be read
};

// Reads the file at `path` (a program path: UTF-8 on Linux, Windows-1252 text on Windows) into `out`,
// at most `maxBytes` of it. The open never blocks (a FIFO without a writer is refused at once), and
// anything that is not a regular file after links are followed is refused without being read; so is a
// file longer than `maxBytes`. `out` is empty unless Ok.
RegularFileRead readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out);

}  // namespace vemro
