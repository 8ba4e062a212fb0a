// Files changed whole or not at all (the settings file replaced in one step, a log row appended whole),
// and the file helpers they are made of; one implementation per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vemro {

// Paths here are program paths: UTF-8 on Linux, Windows-1252 text on Windows.

// The path that the file system's own functions take for `programPath` (the wide path on Windows).
std::filesystem::path fileSystemPath(const std::string& programPath);

// The separator the system shows between folders: "/", on Windows "\" (which takes "/" as well).
char pathSeparator();

// `name` in `directory`, with the system's separator unless the folder ends with one; `name` alone for
// an empty folder.
std::string joinPath(const std::string& directory, const std::string& name);

// Creates `directory` and every missing folder above it; false when it is not there afterwards.
bool makeFolders(const std::string& directory);

// A new file at `path`, open for appending bytes as they are: never an existing one, since taking the
// name and creating the file is one step. The descriptor, or -1 with errno set (EEXIST: the name is taken).
int createNewFile(const std::string& path);

// Closes a descriptor that createNewFile gave; it is released even when the system reports an error.
bool closeFile(int fd);

// Removes the file at `path`; a file that cannot be removed stays.
void removeFile(const std::string& path);

// Appends `bytes` to the file open as `fd` with one write and flushes them to the disk; 0 when they are
// there, else the error number. On any failure the file is cut back to its length before, so it never
// holds part of them.
int appendWhole(int fd, std::string_view bytes);

// False when the file open as `fd` is known to be no longer the one at `path`: the path names no
// file, or another one (deleted, moved away, replaced). True when it is, and when the system cannot
// tell: a log keeps writing rather than leave a file it may still have.
bool isFileAtPath(int fd, const std::string& path);

// What a file that replaces another takes over from it: the permission bits on POSIX systems, the
// attributes on Windows.
using KeptFileState = std::uint32_t;

// Whether the file at `path` may be replaced: false when it cannot be looked at or is read-only by
// intent (no write permission at all on POSIX, even for a user who could override it; the read-only
// attribute on Windows). `kept` gets what its replacement takes over.
bool mayReplaceFile(const std::string& path, KeptFileState& kept);

// Writes `bytes` to a new file beside `path`, flushes it and moves it over `path`, so a crash leaves
// either the old file or the new one, never a truncated one. `kept` empty: a new file with the
// system's default permissions or attributes. The temporary files that crashed replacements left
// beside it are removed afterwards.
bool replaceFile(const std::string& path, std::string_view bytes, std::optional<KeptFileState> kept);

// The file that a replacement of `path` writes: on POSIX a link is followed to where it points (the
// link stays; a link that points to no file yet has it created there), nullopt for a link that cannot
// be read or a loop of links. Links need extra rights on Windows and are left to the system there: the
// file named is replaced where it stands.
std::optional<std::string> replacedFilePath(const std::string& path);

// The temporary file of a replacement of `name` in its folder, at the `attempt`-th try: ".<name>.<pid>.<n>".
std::string temporaryFileName(const std::string& name, int attempt);

// Removes the temporary files of replacements of `name` in `folder` whose processes no longer run.
void removeLeftoverTemporaries(const std::string& folder, const std::string& name);

// This process's number, and whether the process `pid` has ended (false when it cannot be asked).
long ownProcessId();
bool processEnded(long pid);

// The pieces of appendWhole that differ per platform: the size of an open file (false when the system
// cannot tell), flushing what was written (false when the disk refused it), cutting back to `size`.
bool fileSize(int fd, long long& size);
bool flushToDisk(int fd);
void cutTo(int fd, long long size);

}  // namespace vemro
