// The temperature log: a semicolon-separated file named after the time it was started.
#pragma once

#include <string>

#include "core/monitor/Clock.h"
#include "core/monitor/MonitoredSeries.h"

namespace vemro {

// Process-wide; zero at program start. A log file is open exactly while `open` is set.
struct LogState {
    bool open = false;
    int fd = -1;        // the open file's descriptor
    std::string path;   // the open file, or the one a failed start tried
    bool lost = false;  // the open file left its path: the next row goes to a new file (RenewLog)
    int error = 0;      // the system's error number of the last failed start; 0 when it gave none
    // The file's first column is "Zeit", each row's local time ("2026-12-24 18:05:02"). Set before a
    // start; a file keeps the columns it was started with.
    bool timeColumn = false;
};

// The log file name for a start at `t`: "TempLog_D.M.Y_h_m_s.csv", numbers without leading zeros.
std::string logFileName(const LocalDateTime& t);

// The header line and a sample's row as the log writes them, with their line end.
std::string logHeaderLine(bool timeColumn);
std::string logRowLine(bool timeColumn, const Sample& sample);

// Creates a new log file in `directory`, named after clock.now(), and writes the header line: the
// series' log headers in the table's order, separated by ";", after "Zeit" when `timeColumn` is set.
// True when the log is open now; false when one was open already or the file could not be made.
// Never empties an existing file.
bool StartLog(LogState& log, const std::string& directory, const Clock& clock);

// Writes the row of the sample's texts, in the table's order separated by ";" (e.g. "21;65;48"), CR LF
// and flushes it to the disk, after the sample's local time when the file has the column "Zeit". A
// missing value writes the text it kept. True when the whole row is on
// the disk; false when no log is open or the write failed (the file then holds no part of the row).
// The log stays open either way. After the row it checks that the file is still the one at its path:
// when the file was deleted, moved away or replaced (its folder too), the row went where nobody finds
// it, so the result is false and `lost` is set.
bool AppendLog(LogState& log, const Sample& sample);

// For a log whose file is lost: closes it and starts a new log file in `directory`, as StartLog does,
// after creating the folder again when it is gone. True when the new log is open; `lost` stays set
// until then, so the next call tries again. False and nothing done when the log is not lost.
bool RenewLog(LogState& log, const std::string& directory, const Clock& clock);

// Closes the open log. True when it was closed; false when none was open or the close failed. A lost
// log ends with it: nothing renews it.
bool StopLog(LogState& log);

}  // namespace vemro
