// The temperature log: a semicolon-separated file named after the time it was started.
#pragma once

#include <string>

#include "monitor/Clock.h"

namespace vemro {

// Process-wide; zero at program start. A log file is open exactly while `open` is set.
struct LogState {
    bool open = false;
    int fd = -1;       // the open file's descriptor
    std::string path;  // the open file, or the one a failed start tried
};

// The log file name for a start at `t`: "TempLog_D.M.Y_h_m_s.csv", numbers without leading zeros.
std::string logFileName(const LocalDateTime& t);

// Creates a new log file in `directory`, named after clock.now(), and writes the header line.
// True when the log is open now; false when one was open already or the file could not be made.
// Never empties an existing file.
bool StartLog(LogState& log, const std::string& directory, const Clock& clock);

// Writes the row "room;burner;tank" CR LF and flushes it to the disk. True when the whole row is on
// the disk; false when no log is open or the write failed (the file then holds no part of the row).
// The log stays open either way.
bool AppendLog(LogState& log, const std::string& room, const std::string& burner, const std::string& tank);

// Closes the open log. True when it was closed; false when none was open or the close failed.
bool StopLog(LogState& log);

// True when a new file can be created in `directory` now; the probe file is removed again.
bool acceptsNewFiles(const std::string& directory);

// `preferred` when it accepts new files now, else `fallback`; `preferred` when `fallback` is empty.
std::string folderAcceptingFiles(const std::string& preferred, const std::string& fallback);

// Where log files go unless the settings name a folder: the program's folder; on Windows "C:\" when
// it accepts new files, else the user's Documents folder.
std::string defaultLogDirectory(const std::string& programDir);

}  // namespace vemro
