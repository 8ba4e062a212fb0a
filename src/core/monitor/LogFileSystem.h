// What the temperature log asks of the file system that differs per platform.
#pragma once

#include <string>

namespace vemro {

// False when the file open as `fd` is known to be no longer the one at `path`: the path names no
// file, or another one (deleted, moved away, replaced). True when it is, and when the system cannot
// tell: a log keeps writing rather than leave a file it may still have.
bool isFileAtPath(int fd, const std::string& path);

// Creates `directory` and every missing folder above it; false when it is not there afterwards.
bool makeFolders(const std::string& directory);

// The size of the file open as `fd` in `size`; false when the system cannot tell.
bool fileSize(int fd, long long& size);

// Flushes what was written to `fd` to the disk; false when the disk refused it.
bool flushToDisk(int fd);

// Cuts the file open as `fd` back to `size` bytes, as far as the system lets it.
void cutTo(int fd, long long size);

}  // namespace vemro
