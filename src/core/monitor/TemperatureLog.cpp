// Start, append to and stop the temperature log; every row reported as written is on the disk.
#include "core/monitor/TemperatureLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/config/NewFile.h"
#include "core/monitor/LogFileSystem.h"
#include "core/monitor/LogTime.h"

namespace vemro {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNameStem = "TempLog_";
constexpr std::string_view kNameExtension = ".csv";
constexpr std::string_view kTimeHeader = "Zeit";
// How many names a start tries before it gives up on a folder full of logs of that second.
constexpr int kMaxNameAttempts = 1000;

// The fields of one line, separated by ";", and the line end; `first` is the column "Zeit" or empty.
template <typename Field>
std::string logLine(std::string_view first, const Field& field) {
    std::string line;
    if (!first.empty()) line.append(first).append(";");
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        if (i > 0) line.append(";");
        line.append(field(i));
    }
    return line.append(kLineEnd);
}

// The name for the `attempt`-th try of a start at `t`: the plain name first, then "(2)", "(3)" ...
// before the extension, so the start time stays readable.
std::string candidateName(const LocalDateTime& t, int attempt) {
    std::string name = logFileName(t);
    if (attempt > 1) {
        name.insert(name.size() - kNameExtension.size(), "(" + std::to_string(attempt) + ")");
    }
    return name;
}

// Writes `line` with one write call and flushes it to the disk; 0 when it is there, else the error
// number. On any failure the file is cut back to its length before, so it never holds part of a line.
int writeLine(int fd, const std::string& line) {
    long long before = 0;
    if (!fileSize(fd, before)) return errno;
    long long written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // A file takes fewer bytes than asked only at a full disk or a file-size limit, and sets no errno.
    int error = written < 0 ? errno : ENOSPC;
    if (written == static_cast<long long>(line.size())) {
        if (flushToDisk(fd)) return 0;
        error = errno;
    }
    if (written != 0) cutTo(fd, before);
    return error;
}

}  // namespace

std::string logFileName(const LocalDateTime& t) {
    std::string name(kNameStem);
    name += std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
    name += "_" + std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" + std::to_string(t.second);
    name += kNameExtension;
    return name;
}

std::string logHeaderLine(bool timeColumn) {
    return logLine(timeColumn ? kTimeHeader : std::string_view(),
                   [](std::size_t i) { return kMonitoredSeries[i].logHeader; });
}

std::string logRowLine(bool timeColumn, const Sample& sample) {
    const std::string time = timeColumn ? logTimeText(localDateTime(sample.time)) : std::string();
    return logLine(time, [&](std::size_t i) -> const std::string& { return sample.values[i].text; });
}

bool StartLog(LogState& log, const std::string& directory, const Clock& clock) {
    if (log.open) return false;
    LocalDateTime t = clock.now();
    // Two starts within one second would give the same name, and the second must never empty the first
    // log. A start never opens an existing file: O_EXCL makes taking a name and creating the file one
    // step, and a taken name moves on to the next numbered one.
    int fd = -1;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        log.path = joinPath(directory, candidateName(t, attempt));
        fd = createNewFile(log.path);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        log.error = errno;
        return false;
    }
    const std::string header = logHeaderLine(log.timeColumn);
    if (const int error = writeLine(fd, header); error != 0) {
        // The file is ours alone and holds nothing; leave no empty log behind.
        (void)::close(fd);
        removeFile(log.path);
        log.error = error;
        return false;
    }
    log.fd = fd;
    log.open = true;
    log.lost = false;
    log.error = 0;
    return true;
}

bool AppendLog(LogState& log, const Sample& sample) {
    if (!log.open) return false;
    const std::string row = logRowLine(log.timeColumn, sample);
    if (writeLine(log.fd, row) != 0) return false;
    // Deleting or replacing an open file makes no write fail: only its path tells.
    if (!isFileAtPath(log.fd, log.path)) log.lost = true;
    return !log.lost;
}

bool RenewLog(LogState& log, const std::string& directory, const Clock& clock) {
    if (!log.lost) return false;
    if (log.open) {
        // The file is gone from its path; an error on closing it loses nothing that can be found.
        (void)::close(log.fd);
        log.fd = -1;
        log.open = false;
    }
    // The folder went with the file when the user deleted it; it was the log's folder, so it is made
    // again. A first start makes no folder: a mistyped one shows as a failed start.
    (void)makeFolders(directory);
    return StartLog(log, directory, clock);
}

bool StopLog(LogState& log) {
    log.lost = false;
    if (!log.open) return false;
    // The descriptor is released even when close reports an error, so the log counts as closed either
    // way: keeping it "open" would send later rows to a descriptor that may by then name another file.
    // Every row was flushed when it was written, so a failing close loses nothing reported as written.
    int result = ::close(log.fd);
    log.fd = -1;
    log.open = false;
    return result == 0;
}

}  // namespace vemro
