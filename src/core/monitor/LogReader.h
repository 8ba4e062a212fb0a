// Reading temperature logs into a past run: any form such a file may hold, and every bad file refused clearly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/monitor/Clock.h"
#include "core/monitor/LogRun.h"

namespace vemro {

// A line longer than this is no row of a log: it is skipped without being kept, and a file that starts
// with one is refused at once (2 GB without a line end is no log, and is never read whole).
inline constexpr std::size_t kMaxLogLineBytes = 4096;

struct LogReadOptions {
    // Set from any thread to stop reading; checked at least every 1 MiB read.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the reading thread with the bytes read so far and the bytes of all files, about every
    // 1 MiB and once at the end; it must be quick.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Tests set a smaller bound to show the rule on small files.
    std::size_t maxLineBytes = kMaxLogLineBytes;
    // Threads that read the rows of a large file; 0: as many as the machine has, at most 4.
    unsigned threads = 0;
};

enum class LogReadStatus {
    Ok,         // `run` holds the rows of all files
    Refused,    // a file cannot be read as a log: `refusedFile` and `reason` say which and why
    Cancelled,  // `cancel` was set; nothing is kept
};

struct LogReadResult {
    LogReadStatus status = LogReadStatus::Refused;
    LogRun run;
    std::filesystem::path refusedFile;
    std::string reason;  // Windows-1252 German, e.g. "enthält keine Messwerte"

    // The refusal as a message box shows it (Windows-1252), `fileText` being the refused file's name as
    // the window writes a path: "Die Datei „…“ kann nicht als Temperaturaufzeichnung geöffnet werden:" and the
    // reason on a second line.
    std::string message(std::string_view fileText) const;
};

// Reads `files` into one run. The files are joined in the order of the start time in their names
// (logStartFromName), a file whose name has none by its modification time; files of the same time
// keep the order given. A file that cannot be read refuses the whole run, so that no file is left out
// unnoticed. Files are opened read-only and never written; a FIFO, a device or a folder is refused
// without being opened for reading, and the open never blocks. A file that is being written is read up
// to its last whole line.
//
// Forms read: a decimal comma or point; CR LF or LF; Windows-1252, or UTF-8 with or without BOM; a header
// line (series matched by kMonitoredSeries' logHeader, an optional first column "Zeit"), or none (the
// series in the table's order, then an optional first column of times); ";" as the separator, or tab or
// "," where the first line plainly uses it and no ";". An empty field is a gap. A line that is no row (a
// field that is no number, a cut-off last line without its line end, an empty line, one too long) is
// skipped and counted. A file with no row is refused.
LogReadResult readLogs(const std::vector<std::filesystem::path>& files, const LogReadOptions& options = {});

// The start time in a log file's name "TempLog_D.M.Y_h_m_s.csv" (leading zeros allowed, a "(2)" before
// the extension too); nullopt when the name holds none or no valid date and time.
std::optional<LocalDateTime> logStartFromName(std::string_view fileName);

// The time "2026-12-24 18:05:02" of a "Zeit" field; nullopt for any other text or an invalid date.
std::optional<LocalDateTime> parseLogTime(std::string_view text);

// Seconds since 1970-01-01 00:00 UTC of a local date and time, in the local time zone.
std::int64_t secondsOfLocalTime(const LocalDateTime& t);

}  // namespace vemro
