// Start, append to and stop the temperature log; every row reported as written is on the disk.
#include "monitor/TemperatureLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vemro {

namespace {

constexpr std::string_view kHeader = "Raumtemperatur;Brennertemperatur;Kesseltemperatur";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kNameStem = "TempLog_";
constexpr std::string_view kNameExtension = ".csv";
// How many names a start tries before it gives up on a folder full of logs of that second.
constexpr int kMaxNameAttempts = 1000;

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    char last = directory.back();
    if (last == '/' || last == '\\') return directory + name;
    return directory + "/" + name;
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

// Writes `line` with one write call and flushes it to the disk. On any failure the file is cut back to
// its length before, so it never holds part of a line.
bool writeLine(int fd, const std::string& line) {
    struct stat before {};
    if (::fstat(fd, &before) != 0) return false;
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(line.size()) && ::fdatasync(fd) == 0) return true;
    if (written != 0) (void)::ftruncate(fd, before.st_size);
    return false;
}

}  // namespace

std::string logFileName(const LocalDateTime& t) {
    std::string name(kNameStem);
    name += std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
    name += "_" + std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" + std::to_string(t.second);
    name += kNameExtension;
    return name;
}

bool StartLog(LogState& log, const std::string& directory, const Clock& clock) {
    if (log.open) return false;
    LocalDateTime t = clock.now();
    // Two starts within one second would give the same name, and the original then emptied the first
    // log. A start never opens an existing file: O_EXCL makes taking a name and creating the file one
    // step, and a taken name moves on to the next numbered one.
    int fd = -1;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        log.path = joinPath(directory, candidateName(t, attempt));
        fd = ::open(log.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return false;
    if (!writeLine(fd, std::string(kHeader) + std::string(kLineEnd))) {
        // The file is ours alone and holds nothing; leave no empty log behind.
        (void)::close(fd);
        (void)::unlink(log.path.c_str());
        return false;
    }
    log.fd = fd;
    log.open = true;
    return true;
}

bool AppendLog(LogState& log, const std::string& room, const std::string& burner, const std::string& tank) {
    if (!log.open) return false;
    std::string row;
    row.reserve(room.size() + burner.size() + tank.size() + 4);
    row.append(room).append(";").append(burner).append(";").append(tank).append(kLineEnd);
    return writeLine(log.fd, row);
}

bool StopLog(LogState& log) {
    if (!log.open) return false;
    // The descriptor is released even when close reports an error, so the log counts as closed either
    // way: keeping it "open" would send later rows to a descriptor that may by then name another file.
    // Every row was flushed when it was written, so a failing close loses nothing reported as written.
    int result = ::close(log.fd);
    log.fd = -1;
    log.open = false;
    return result == 0;
}

std::string defaultLogDirectory(const std::string& programDir) {
#ifdef _WIN32
    (void)programDir;
    return "C:\\";
#else
    return programDir;
#endif
}

}  // namespace vemro
