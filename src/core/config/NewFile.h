// Files made new in a folder: the name joined to the folder, the file created only where none stands.
#pragma once

#include <string>

namespace vemro {

// `name` in `directory` (folder text: UTF-8 on Linux, Windows-1252 text on Windows), with the system's
// separator unless the folder ends with one; `name` alone for an empty folder.
std::string joinPath(const std::string& directory, const std::string& name);

// A new file at `path`, open for appending bytes as they are: never an existing one, since taking the
// name and creating the file is one step. The descriptor, or -1 with errno set (EEXIST: the name is taken).
int createNewFile(const std::string& path);

// Closes a descriptor that createNewFile gave.
void closeNewFile(int fd);

// Removes the file at `path`; a file that cannot be removed stays.
void removeFile(const std::string& path);

}  // namespace vemro
